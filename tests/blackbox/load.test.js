'use strict';
// Many clients at once: every answer whole and right, every loaded state a
// document that was saved, and memory that stays where it was.
// BURROW_LOAD_SECONDS lengthens each of the two rounds (default 3).
const test = require('node:test');
const assert = require('node:assert');
const http = require('node:http');
const h = require('./harness');
const { makeGame, startServer } = require('./mods_fixture');

const CLIENTS = 64;
const SECONDS = Number(process.env.BURROW_LOAD_SECONDS) || 3;

// Pictures across the window "/preview" sends, the largest at its top end.
const png = (size, fill) => Buffer.alloc(size, fill);
const PICTURES = { 'Pics/a.png': png(301, 1), 'Pics/b.png': png(40000, 2), 'Pics/Furniture.png': png(1499999, 3) };

// Each document names itself and repeats its name a number of times, so a
// document read back whole can be told from a mix of two.
function makeDoc(id, n) { return JSON.stringify({ id, n, pad: id.repeat(n) }); }
function wholeDoc(text) {
  let d;
  try { d = JSON.parse(text); } catch { return false; }
  return typeof d.id === 'string' && d.pad === d.id.repeat(d.n);
}

test('64 clients at once: whole answers, whole documents, and the memory they took given back', async (t) => {
  const mods = {};
  for (let i = 0; i < 30; i++) mods[`Mod${i}/manifest.json`] = JSON.stringify({ Name: `Mod ${i}` });
  const g = makeGame({ ...mods, ...PICTURES });
  const srv = await startServer(t);
  const scanBody = JSON.stringify({ path: g.arg, log: '' });
  const first = await h.sendPost(srv, '/scan', scanBody);
  const expectedMods = JSON.parse(first.body).mods;
  assert.strictEqual(Object.keys(expectedMods).length, 30);
  // Every preview must come back as the one asked for alone.
  const lonePreview = (await h.sendPost(srv, '/preview', '"Pics"')).body;
  const imgs = JSON.parse(lonePreview).imgs;
  assert.deepStrictEqual(imgs.map((u) => Buffer.from(u.slice(22), 'base64')),
    [PICTURES['Pics/Furniture.png'], PICTURES['Pics/a.png'], PICTURES['Pics/b.png']]);

  const sent = new Set();
  const initial = makeDoc('start', 1);
  sent.add(initial);
  assert.strictEqual((await h.sendPost(srv, '/save', initial)).body.toString(), 'true\n');

  const failures = [];
  const fail = (what) => { if (failures.length < 10) failures.push(what); };
  const ops = {
    async load(opts) {
      const r = await h.sendPost(srv, '/load', '', opts);
      const text = r.body.toString('utf8');
      if (r.status !== 200 || !wholeDoc(text) || !sent.has(text)) fail(`load: ${r.status} ${text.slice(0, 80)}`);
    },
    async save(opts, id, n) {
      const d = makeDoc(id, n);
      sent.add(d);
      const r = await h.sendPost(srv, '/save', d, opts);
      if (r.status !== 200 || r.body.toString() !== 'true\n') fail(`save: ${r.status} ${r.body}`);
    },
    async scan(opts) {
      const r = await h.sendPost(srv, '/scan', scanBody, opts);
      let mods;
      try { mods = JSON.parse(r.body).mods; } catch { /* reported below */ }
      try { assert.deepStrictEqual(mods, expectedMods); } catch { fail(`scan: ${r.status} ${r.body.toString().slice(0, 80)}`); }
    },
    async preview(opts) {
      const r = await h.sendPost(srv, '/preview', '"Pics"', opts);
      if (r.status !== 200 || !r.body.equals(lonePreview)) fail(`preview: ${r.status}, ${r.body.length} bytes`);
    },
  };
  const names = Object.keys(ops);

  // Half the clients keep their connection, half open one per request.
  async function round(label) {
    const agent = new http.Agent({ keepAlive: true, maxSockets: CLIENTS });
    const end = Date.now() + SECONDS * 1000;
    let count = 0;
    await Promise.all(Array.from({ length: CLIENTS }, async (_, c) => {
      const opts = { agent: c % 2 ? agent : false };
      for (let i = 0; Date.now() < end; i++) {
        const op = names[(c + i) % names.length];
        await ops[op](opts, `${label}.${c}.${i}`, 1 + ((c * 131 + i * 17) % 4000)).catch((e) => fail(`${op}: ${e.message}`));
        count++;
      }
    }));
    agent.destroy();
    // The server's side of the closed connections winds down.
    await new Promise((res) => setTimeout(res, 500));
    return count;
  }

  const rss0 = h.residentKiB(srv);
  const n1 = await round('one');
  assert.deepStrictEqual(failures, [], 'first round');
  const rss1 = h.residentKiB(srv);
  const n2 = await round('two');
  assert.deepStrictEqual(failures, [], 'second round');
  const rss2 = h.residentKiB(srv);
  t.diagnostic(`requests ${n1} + ${n2}; resident ${rss0} KiB before, ${rss1} KiB and ${rss2} KiB after each round`);

  if (rss0 === null || rss1 === null || rss2 === null) {
    t.skip('the program\'s resident memory is not readable from /proc here');
    return;
  }
  // A leak of a buffer per request or connection grows by far more than this.
  const bound = rss1 + Math.max(64 * 1024, rss1 / 2);
  assert.ok(rss2 <= bound, `resident memory grew from ${rss1} KiB to ${rss2} KiB`);
  // Memory freed by the request threads goes back to the system: what the
  // load took is no longer resident once it has passed.
  assert.ok(rss2 <= rss0 + 64 * 1024, `resident memory ${rss0} KiB before the load, ${rss2} KiB after`);
});
