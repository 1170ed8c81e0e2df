'use strict';
// What only the Windows build does: the browser hand-off through rundll32,
// the game check through tasklist (both the stand-ins built beside
// burrow.exe, installed in the Wine prefix's System32 by run_wine.sh), a
// missing standard output, and paths longer than MAX_PATH.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const h = require('./harness');
const { makeGame, startServer } = require('./mods_fixture');

const onlyWine = { skip: !h.underWine && 'the Windows stand-ins run only under Wine' };
const GAME_RUNNING = '请先退出星露谷，再切换模组。';
const OFF = '.burrow-off-';

// A stand-in's record: its raw command line, then the arguments it parsed.
function record(file) {
  if (!fs.existsSync(file)) return null;
  const lines = fs.readFileSync(file, 'utf8').split('\n');
  lines.pop();
  return { line: lines[0], args: lines.slice(1) };
}

test('the browser hand-off runs System32\\rundll32.exe and is waited for', onlyWine, async (t) => {
  const dir = h.tempDir('burrow-browser-');
  // [BURROW_TEST, hand-off expected]
  for (const [value, launched] of [['', true], ['0', false], ['1', false]]) {
    const file = path.join(dir, `rundll32-${launched}-${value.length}.args`);
    const srv = await h.start({ BURROW_TEST: value, RUNDLL32_RECORD: h.toProgramPath(file), RUNDLL32_SLEEP: '1500' });
    t.after(() => srv.stop());
    const urlAt = Date.now();
    const res = await h.call(srv, '/load');
    const waited = Date.now() - urlAt;
    assert.strictEqual(res.status, 200);
    const r = record(file);
    if (!launched) {
      assert.strictEqual(r, null, `BURROW_TEST=${JSON.stringify(value)} starts no browser`);
      continue;
    }
    // Wine sets SystemRoot to C:\windows in every process it starts.
    const program = 'C:\\windows\\System32\\rundll32.exe';
    assert.deepStrictEqual(r, { line: `"${program}" url.dll,FileProtocolHandler ${srv.url}`,
      args: ['url.dll,FileProtocolHandler', srv.url] });
    assert.ok(waited >= 1400, `a request made during the hand-off is answered after it (${waited} ms)`);
  }
});

test('no standard output: the page still opens and is served', onlyWine, async (t) => {
  const file = path.join(h.tempDir('burrow-nostdout-'), 'rundll32.args');
  const env = { ...process.env, BURROW_TEST: '', LOCALAPPDATA: h.toProgramPath(h.tempDir()),
    RUNDLL32_RECORD: h.toProgramPath(file) };
  const wine = process.env.BURROW_WINE || '/usr/lib/wine/wine64';
  // Descriptor 1 closed, as when started from the desktop.
  const child = spawn('sh', ['-c', 'exec 1>&-; exec "$0" "$@"', wine, h.bin], { env, stdio: ['ignore', 'ignore', 'ignore'] });
  t.after(() => child.kill('SIGKILL'));
  let r = null;
  for (let i = 0; i < 300 && !(r = record(file)); i++) await new Promise((res) => setTimeout(res, 100));
  assert.ok(r, 'the browser hand-off happened');
  const m = /^http:\/\/(127\.0\.0\.1:(\d+))\/([A-Z2-7]{26})$/.exec(r.args[1]);
  assert.ok(m, r.args[1]);
  const srv = { host: m[1], port: Number(m[2]), key: m[3], origin: 'http://' + m[1] };
  assert.strictEqual((await h.call(srv, '/load')).body.toString(), '{}');
});

test('the game check runs System32\\tasklist.exe /FO CSV /NH and searches its text in any case', onlyWine, async (t) => {
  const g = makeGame({ 'A/manifest.json': '{}' });
  const dir = h.tempDir('burrow-tasklist-');
  const text = path.join(dir, 'tasklist.out');
  const rec = path.join(dir, 'tasklist.args');
  fs.writeFileSync(text, '');
  const srv = await startServer(t, { TASKLIST_TEXT: null, TASKLIST_STATUS: null,
    TASKLIST_TEXT_FILE: h.toProgramPath(text), TASKLIST_RECORD: h.toProgramPath(rec) });
  assert.strictEqual((await h.post(srv, '/scan', { path: g.arg })).path, g.arg);
  const cases = [
    // [tasklist's text, answer]
    ['"explorer.exe","1200","Console","1","60,000 K"\r\n', { ok: true }],
    ['"StardewModdingAPI.exe","4242","Console","1","90,112 K"\r\n', { error: GAME_RUNNING }],
    ['"Stardew Valley.exe","4242","Console","1","90,112 K"\r\n', { error: GAME_RUNNING }],
    ['"STARDEWVALLEY.EXE","4242","Console","1","90,112 K"\r\n', { error: GAME_RUNNING }],
  ];
  for (const [out, want] of cases) {
    fs.writeFileSync(text, out);
    fs.rmSync(rec, { force: true });
    assert.deepStrictEqual(await h.post(srv, '/toggle', { path: g.arg, dirs: [], on: false }), want, out);
    assert.deepStrictEqual(record(rec), { line: '"C:\\windows\\System32\\tasklist.exe" /FO CSV /NH',
      args: ['/FO', 'CSV', '/NH'] });
  }
});

test('Mods folders deeper than MAX_PATH', async (t) => {
  const root = path.join(h.tempDir('burrow-deep-'), 'd'.repeat(100), 'e'.repeat(100));
  const mods = path.join(root, 'Stardew Valley', 'Mods');
  const deep = path.join('A', 'f'.repeat(100), 'Sub');
  fs.mkdirSync(path.join(mods, deep), { recursive: true });
  fs.writeFileSync(path.join(root, 'Stardew Valley', 'StardewModdingAPI.exe'), 'MZ');
  fs.mkdirSync(path.join(mods, 'B'));
  fs.writeFileSync(path.join(mods, 'B', 'manifest.json'), '{"top":1}');
  fs.writeFileSync(path.join(mods, deep, 'manifest.json'), '{"deep":1}');
  const arg = h.toProgramPath(mods);
  assert.ok(arg.length + deep.length > 300);
  const srv = await startServer(t);
  const r = await h.post(srv, '/scan', { path: arg });
  assert.strictEqual(r.path, arg);
  const key = h.underWine ? deep.replace(/\//g, '\\') : deep;
  assert.deepStrictEqual(r.mods, { B: '{"top":1}', [key]: '{"deep":1}' });
  assert.deepStrictEqual(await h.post(srv, '/toggle', { path: arg, dirs: ['B', key], on: false }), { ok: true });
  assert.deepStrictEqual(fs.readdirSync(mods), [OFF + 'B', 'A']);
  assert.deepStrictEqual(fs.readdirSync(path.dirname(path.join(mods, deep))), [OFF + 'Sub']);
});
