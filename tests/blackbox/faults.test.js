'use strict';
// The machine misbehaving under a running program: the state folder gone, the
// disk full, connections held open by clients that never finish.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const h = require('./harness');

const load = async (srv) => (await h.call(srv, '/load')).body.toString('latin1');
const save = async (srv, doc) => (await h.sendPost(srv, '/save', doc)).body.toString('latin1');

test('the state folder removed while running', async (t) => {
  const srv = await h.start();
  t.after(() => srv.stop());
  const dir = h.stateDir(srv);
  assert.strictEqual(await save(srv, '{"before":1}'), 'true\n');
  fs.rmSync(dir, { recursive: true, force: true });

  assert.strictEqual(await save(srv, '{"lost":1}'), 'false\n');
  assert.strictEqual(await load(srv), '{}');
  assert.ok(!fs.existsSync(dir), 'nothing written where the folder was');
  const page = await h.raw(srv.port, h.request('GET', '/' + srv.key, [['Host', srv.host]]));
  assert.strictEqual(page.status, 200, 'still serving');

  // Once the folder is back, saving works again without a restart.
  fs.mkdirSync(dir);
  assert.strictEqual(await save(srv, '{"after":1}'), 'true\n');
  assert.strictEqual(await load(srv), '{"after":1}');
  assert.strictEqual(fs.readFileSync(path.join(dir, 'burrow.json'), 'latin1'), '{"after":1}');
});

// A document of n bytes, valid JSON.
const sized = (n, c) => '"' + c.repeat(n - 2) + '"';

test('a save that fills the disk keeps the old state and leaves no partial file behind', async (t) => {
  if (process.getuid() !== 0) return t.skip('mounting a small disk needs root');
  const disk = h.tempDir('burrow-disk-');
  const m = spawnSync('mount', ['-t', 'tmpfs', '-o', 'size=1m', 'tmpfs', disk], { encoding: 'utf8' });
  if (m.status !== 0) return t.skip('cannot mount a tmpfs here: ' + (m.stderr || m.error));
  let srv;
  t.after(async () => {
    if (srv) await srv.stop();
    // A process still winding down may hold the disk; then detach it lazily.
    if (spawnSync('umount', [disk]).status !== 0) spawnSync('umount', ['-l', disk]);
    fs.rmSync(disk, { recursive: true, force: true });
  });

  srv = await h.start({ LOCALAPPDATA: h.toProgramPath(disk) });
  const file = path.join(h.stateDir(srv), 'burrow.json');
  const kept = sized(300 * 1024, 'k');
  assert.strictEqual(await save(srv, kept), 'true\n');

  assert.strictEqual(await save(srv, sized(2 * 1024 * 1024, 'x')), 'false\n', 'larger than the free space');
  assert.strictEqual(await load(srv), kept);
  assert.ok(fs.readFileSync(file).equals(Buffer.from(kept)), 'the state file on disk intact');
  assert.deepStrictEqual(fs.readdirSync(path.dirname(file)), ['burrow.json'], 'no partial temporary file');

  const smaller = sized(600 * 1024, 's');
  assert.strictEqual(await save(srv, smaller), 'true\n');
  assert.strictEqual(await load(srv), smaller);
});

test('slow clients holding many connections don\'t keep the page from being served', async (t) => {
  const srv = await h.start();
  t.after(() => srv.stop());
  const get = (target) => h.send(srv, 'GET', target);
  const targets = ['/' + srv.key, ...['lace-0.ttf', 'script-0.ttf', 'type-0.ttf'].map((f) => `/${srv.key}/${f}`)];
  const whole = {};
  for (const target of targets) whole[target] = (await get(target)).body;
  assert.strictEqual(await save(srv, '{"slow":"clients"}'), 'true\n');

  // Half trickle a request head a byte at a time and never end it; half
  // connect and say nothing.
  const count = 200;
  const socks = [];
  const timers = [];
  t.after(() => { for (const x of timers) clearInterval(x); for (const s of socks) s.destroy(); });
  const head = Buffer.from(`POST /load HTTP/1.1\r\nHost: ${srv.host}\r\nX-Key: ${srv.key}\r\nX-Pad: ${'p'.repeat(4000)}`);
  await Promise.all(Array.from({ length: count }, (_, i) => new Promise((resolve, reject) => {
    const s = net.connect(srv.port, '127.0.0.1', () => {
      if (i % 2 === 0) {
        let at = 0;
        timers.push(setInterval(() => { if (at < head.length) s.write(head.subarray(at, ++at)); }, 50));
      }
      resolve();
    });
    s.on('error', reject);
    socks.push(s);
  })));

  // The server accepts in order, so these are taken after all the slow ones.
  for (let round = 0; round < 3; round++) {
    const answers = await Promise.all(targets.map(get));
    answers.forEach((r, i) => {
      assert.strictEqual(r.status, 200, targets[i]);
      assert.ok(r.body.equals(whole[targets[i]]), `${targets[i]} whole (${r.body.length} bytes)`);
    });
    assert.strictEqual(await load(srv), '{"slow":"clients"}');
  }
  assert.ok(socks.every((s) => !s.destroyed), 'the slow clients are still connected');
});
