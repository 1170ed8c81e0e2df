'use strict';
// "/apply": a set switch as one change: every name checked first, off before
// on, all or nothing, rolled back after a crash, undone by "/undo".
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');
const { gameEnv, startServer, scannedGame, holdOpen } = require('./mods_fixture');

const OFF = '.burrow-off-';
const slash = h.underWine ? '\\' : '/';

const layout = {
  'A/manifest.json': '{}', 'B/manifest.json': '{}', [`${OFF}C/manifest.json`]: '{}',
  [`${OFF}D/manifest.json`]: '{}', 'Pack/E/manifest.json': '{}', [`Pack/${OFF}F/manifest.json`]: '{}',
};
const names = (g) => {
  const out = [];
  for (const n of fs.readdirSync(g.mods).sort()) {
    if (n === 'Pack') out.push(...fs.readdirSync(path.join(g.mods, n)).sort().map((m) => 'Pack/' + m));
    else out.push(n);
  }
  return out;
};
const before = [`${OFF}C`, `${OFF}D`, 'A', 'B', `Pack/${OFF}F`, 'Pack/E'];
const after = [`${OFF}A`, `${OFF}B`, `${OFF}D`, 'C', `Pack/${OFF}E`, 'Pack/F'];
const body = (g) => ({ path: g.arg, off: ['A', 'B', `Pack${slash}E`], on: ['C', `Pack${slash}F`] });

function scanned(t, env = {}, local) {
  return scannedGame(t, layout, { ...env, ...(local ? { LOCALAPPDATA: local } : {}) });
}

test('a set switch renames both lists as one change, which /undo reverses', async (t) => {
  const { g, srv } = await scanned(t);
  assert.deepStrictEqual(names(g), before);
  assert.deepStrictEqual(await h.post(srv, '/apply', body(g)), { ok: true });
  assert.deepStrictEqual(names(g), after);
  const last = (await h.post(srv, '/last', { path: g.arg })).change;
  assert.deepStrictEqual({ ...last, time: undefined },
    { kind: 'apply', off: body(g).off, on: body(g).on, time: undefined });
  assert.deepStrictEqual(await h.post(srv, '/undo', { path: g.arg }), { ok: true, change: last });
  assert.deepStrictEqual(names(g), before);
  assert.deepStrictEqual(await h.post(srv, '/apply', { path: g.arg, off: [], on: [] }), { ok: true });
});

test('a taken target or a missing folder refuses the whole change, naming the folder', async (t) => {
  const { g, srv } = await scanned(t);
  fs.mkdirSync(path.join(g.mods, `${OFF}B`));
  const cases = [
    [{ off: ['A', 'B'], on: ['C'] }, '目标名称已存在，未覆盖：B'],
    [{ off: ['A'], on: ['C', 'Missing'] }, '目录已变动，请重新扫描：Missing'],
    [{ off: ['A', '..'], on: [] }, '只支持独立模组目录：..'],
    [{ off: 'A', on: [] }, '路径已变动，请重新扫描'],
  ];
  for (const [lists, error] of cases) {
    assert.deepStrictEqual(await h.post(srv, '/apply', { path: g.arg, ...lists }), { error }, error);
  }
  assert.deepStrictEqual(names(g), [`${OFF}B`, ...before].sort((a, b) => (a < b ? -1 : 1)));
});

// On Linux a rename can't be made to fail here without a hook in the
// product; the in-memory tests fail every step of a set switch.
test('a rename failing in the middle puts the earlier ones back', { skip: !h.underWine && 'holding a folder against its rename is a Windows matter' }, async (t) => {
  const { g, srv } = await scanned(t);
  const held = await holdOpen(t, path.join(g.mods, `${OFF}C`), 4000);
  const res = await h.post(srv, '/apply', body(g));
  held.kill();
  assert.ok(res.error && res.error.startsWith(`rename ${g.arg}${slash}${OFF}C ${g.arg}${slash}C: `), JSON.stringify(res));
  assert.deepStrictEqual(names(g), before);
  assert.deepStrictEqual(await h.post(srv, '/last', { path: g.arg }), { change: null });
});

test('a set switch killed in the middle is rolled back at the next start', async (t) => {
  const local = h.toProgramPath(h.tempDir());
  const { g, srv } = await scanned(t, { BURROW_TEST_PAUSE: '2' }, local);
  const pending = h.post(srv, '/apply', body(g)).catch(() => null);
  for (let i = 0; i < 400 && !fs.existsSync(path.join(g.mods, `${OFF}B`)); i++) await new Promise((r) => setTimeout(r, 25));
  assert.deepStrictEqual(names(g).filter((n) => n.endsWith('A') || n.endsWith('B')), [`${OFF}A`, `${OFF}B`]);
  await srv.stop();
  await pending;
  const again = await startServer(t, { ...gameEnv('idle', t), LOCALAPPDATA: local });
  assert.deepStrictEqual(names(g), before);
  assert.deepStrictEqual(await h.post(again, '/last', {}),
    { change: null, notice: '上次的更改因程序意外中断而没有完成，已全部还原。' });
});

test('a switch batch of /toggle is a change too: /last names it and /undo reverses it', async (t) => {
  const { g, srv } = await scanned(t);
  assert.deepStrictEqual(await h.post(srv, '/toggle', { path: g.arg, dirs: ['A', `Pack${slash}E`], on: false }), { ok: true });
  const last = (await h.post(srv, '/last', { path: g.arg })).change;
  assert.deepStrictEqual({ ...last, time: undefined }, { kind: 'switch', dirs: ['A', `Pack${slash}E`], on: false, time: undefined });
  assert.deepStrictEqual(await h.post(srv, '/last', { path: g.arg + slash }), { change: null });
  assert.deepStrictEqual(await h.post(srv, '/undo', { path: g.arg + slash }), { error: '路径已变动，请重新扫描' });
  assert.deepStrictEqual(await h.post(srv, '/undo', { path: g.arg }), { ok: true, change: last });
  assert.deepStrictEqual(names(g), before);
});
