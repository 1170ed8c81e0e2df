'use strict';
// "/toggle": the path test, the game process check, all-or-nothing renames.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const h = require('./harness');
const { makeGame, joined, gameEnv, startServer, scannedGame, steamGame, holdOpen } = require('./mods_fixture');

const PATH_CHANGED = '路径已变动，请重新扫描';
const CHECK_FAILED = '无法检查游戏进程，暂未切换';
const GAME_RUNNING = '请先退出星露谷，再切换模组。';
const NOT_MOD_FOLDER = '只支持独立模组目录';
const FOLDER_CHANGED = '目录已变动，请重新扫描';
const TARGET_TAKEN = '目标名称已存在，未覆盖';
const OFF = '.burrow-off-';

const names = (g) => fs.readdirSync(g.mods).sort();

// A scanned server over a Mods folder holding folders A to D with manifests.
async function scanned(t, extra = {}, state = 'idle') {
  const { g, srv } = await scannedGame(t, { 'A/manifest.json': '{}', 'B/manifest.json': '{}', 'C/manifest.json': '{}',
    'D/manifest.json': '{}', ...extra }, {}, state);
  const toggle = (dirs, on, p = g.arg) => h.post(srv, '/toggle', { path: p, dirs, on });
  return { g, srv, toggle };
}

test('switching off and on again', async (t) => {
  const { g, srv, toggle } = await scanned(t);
  assert.deepStrictEqual(await toggle(['A', 'B'], false), { ok: true });
  assert.deepStrictEqual(names(g), [OFF + 'A', OFF + 'B', 'C', 'D']);
  const res = await h.call(srv, '/toggle', JSON.stringify({ PATH: g.arg, Dirs: ['A'], oN: true }));
  assert.strictEqual(res.body.toString(), '{"ok":true}\n');
  assert.deepStrictEqual(names(g), [OFF + 'B', 'A', 'C', 'D']);
  assert.deepStrictEqual(await toggle([], true), { ok: true });
  assert.deepStrictEqual(await toggle(null, null), { ok: true });
});

test('refusals leave every folder as it was', async (t) => {
  const bad = h.underWine ? 'x\\y' : 'x/y';
  const { g, srv, toggle } = await scanned(t, { [`${OFF}C/manifest.json`]: '{}', 'Empty/manifest.json': '',
    'file': 'not a folder', 'NoManifest/readme.txt': 'x' });
  const before = names(g);
  const cases = [
    [['A', 'B', bad], false, NOT_MOD_FOLDER],
    [['A', '.hidden'], false, NOT_MOD_FOLDER],
    [['A', ''], false, NOT_MOD_FOLDER],
    [['file'], true, NOT_MOD_FOLDER],
    [['A', 'C'], false, TARGET_TAKEN],
    [['B'], true, FOLDER_CHANGED],
    [['A', 'Empty'], false, FOLDER_CHANGED],
    [['NoManifest'], false, FOLDER_CHANGED],
    [['Missing'], false, FOLDER_CHANGED],
  ];
  for (const [dirs, on, want] of cases) {
    assert.deepStrictEqual(await toggle(dirs, on), { error: want }, JSON.stringify(dirs));
  }
  const upper = g.arg.replace(/Mods$/, 'MODS');
  for (const body of [
    { path: g.arg + (h.underWine ? '\\' : '/'), dirs: ['A'], on: false },
    { path: upper, dirs: ['A'], on: false },
    { path: g.arg, dirs: ['A'], on: 'true' },
    { path: g.arg, dirs: 'A', on: false },
    { path: g.arg, dirs: ['A', 1], on: false },
    { path: joined(g.arg, 'A'), dirs: ['B'], on: false },
    'not json',
  ]) {
    assert.deepStrictEqual(await h.post(srv, '/toggle', body), { error: PATH_CHANGED }, JSON.stringify(body));
  }
  assert.deepStrictEqual(names(g), before);
});

// A name given twice planned two renames of one folder, and the second
// answered the system's English text with both absolute paths.
test('a name given twice is refused in Chinese before any step', async (t) => {
  const { g, toggle } = await scanned(t);
  assert.deepStrictEqual(await toggle(['A', 'B', 'A'], false), { error: '同一目录列出了两次' });
  assert.deepStrictEqual(names(g), ['A', 'B', 'C', 'D']);
});

// Under Windows rules "A" was found as "a" or "A." and renamed to
// ".burrow-off-a", changing its letter case: a name is taken only when it
// is the folder's own.
test('a name in another letter case or with a trailing dot is refused and the folder keeps its name', async (t) => {
  const { g, srv, toggle } = await scanned(t);
  for (const name of ['a', 'A.', 'A ']) {
    assert.deepStrictEqual(await toggle([name], false), { error: FOLDER_CHANGED }, name);
    assert.deepStrictEqual(await h.post(srv, '/apply', { path: g.arg, off: [name], on: [] }),
      { error: `${FOLDER_CHANGED}：${name}` }, name);
  }
  assert.deepStrictEqual(names(g), ['A', 'B', 'C', 'D']);
  assert.deepStrictEqual(await toggle(['A'], false), { ok: true });
  assert.deepStrictEqual(names(g), [OFF + 'A', 'B', 'C', 'D']);
});

test('an empty folder that takes the target name is never replaced', async (t) => {
  const { g, toggle } = await scanned(t);
  fs.mkdirSync(path.join(g.mods, OFF + 'A'));
  assert.deepStrictEqual(await toggle(['A'], false), { error: TARGET_TAKEN });
  assert.ok(fs.existsSync(path.join(g.mods, 'A', 'manifest.json')));
});

test('the game running refuses', async (t) => {
  const { g, toggle } = await scanned(t, {}, 'running');
  assert.deepStrictEqual(await toggle(['A'], false), { error: GAME_RUNNING });
  assert.deepStrictEqual(names(g), ['A', 'B', 'C', 'D']);
});

// Without /proc, and with ps failing for want of it, the list can't be had.
const canHideProc = !h.underWine && process.getuid() === 0 &&
  spawnSync('unshare', ['-m', 'sh', '-c', 'mount -t tmpfs none /proc'], { stdio: 'ignore' }).status === 0;
test('a failing process check refuses', { skip: !h.underWine && !canHideProc && 'needs root and unshare to hide /proc' }, async (t) => {
  const g = makeGame({ 'A/manifest.json': '{}' });
  const wrap = h.underWine ? [] : ['unshare', '-m', 'sh', '-c', 'mount -t tmpfs none /proc && exec "$0" "$@"'];
  const srv = await startServer(t, gameEnv('broken', t), { wrap });
  await h.post(srv, '/scan', { path: g.arg });
  assert.deepStrictEqual(await h.post(srv, '/toggle', { path: g.arg, dirs: ['A'], on: false }), { error: CHECK_FAILED });
  assert.deepStrictEqual(names(g), ['A']);
});

test('before any scan the path must be the Steam folder detect finds', { skip: h.underWine && 'the Steam candidates lie on drives Wine does not have' }, async (t) => {
  const home = h.tempDir('burrow-home-');
  const game = steamGame(home, '.steam/steam');
  const other = makeGame({ 'A/manifest.json': '{}' });
  const srv = await startServer(t, { HOME: home });
  const mods = path.join(game, 'Mods');
  assert.deepStrictEqual(await h.post(srv, '/toggle', { path: other.arg, dirs: ['A'], on: false }), { error: PATH_CHANGED });
  assert.deepStrictEqual(await h.post(srv, '/toggle', { path: mods, dirs: ['A'], on: false }), { ok: true });
  assert.ok(fs.existsSync(path.join(mods, OFF + 'A')));
});

test('mods inside pack folders switch by their own folder', async (t) => {
  const sep = h.underWine ? '\\' : '/';
  const { g, toggle } = await scanned(t, { 'Pack/Mod/manifest.json': '{}', 'Pack/Other/manifest.json': '{}',
    'Outer/Inner/Deep/manifest.json': '{}', 'Pack/NoManifest/readme.txt': 'x',
    [`${OFF}Shut/Mod/manifest.json`]: '{}', 'Pack/file': 'x' });
  const inside = (...p) => fs.readdirSync(path.join(g.mods, ...p)).sort();
  assert.deepStrictEqual(await toggle(['Pack/Mod', 'Outer/Inner/Deep', 'A'], false), { ok: true });
  assert.deepStrictEqual(inside('Pack'), [OFF + 'Mod', 'NoManifest', 'Other', 'file']);
  assert.deepStrictEqual(inside('Outer', 'Inner'), [OFF + 'Deep']);
  assert.deepStrictEqual(await toggle([`Pack${sep}Mod`, 'Outer/Inner/Deep'], true), { ok: true });
  assert.deepStrictEqual(inside('Pack'), ['Mod', 'NoManifest', 'Other', 'file']);
  assert.deepStrictEqual(inside('Outer', 'Inner'), ['Deep']);

  const before = [names(g), inside('Pack')];
  for (const [dirs, on, want] of [
    [['Pack/Other', 'Pack/'], false, NOT_MOD_FOLDER],
    [['Pack/Other', 'Pack//Mod'], false, NOT_MOD_FOLDER],
    [['Pack/Other', '/Pack/Mod'], false, NOT_MOD_FOLDER],
    [['/'], false, NOT_MOD_FOLDER],
    [[`${OFF}Shut/Mod`], false, NOT_MOD_FOLDER],
    [[`Pack/${OFF}Mod`], true, NOT_MOD_FOLDER],
    [['Pack/../Pack/Mod'], false, NOT_MOD_FOLDER],
    [['Missing/Mod'], false, NOT_MOD_FOLDER],
    [['Pack/file'], true, NOT_MOD_FOLDER],
    [['Pack/Other', 'Pack/NoManifest'], false, FOLDER_CHANGED],
    [['Pack'], false, FOLDER_CHANGED],
    [['Pack/Other', 'Pack/Mod'], true, FOLDER_CHANGED],
  ]) {
    assert.deepStrictEqual(await toggle(dirs, on), { error: want }, JSON.stringify(dirs));
  }
  fs.mkdirSync(path.join(g.mods, 'Pack', OFF + 'Mod'));
  assert.deepStrictEqual(await toggle(['Pack/Other', 'Pack/Mod'], false), { error: TARGET_TAKEN });
  fs.rmdirSync(path.join(g.mods, 'Pack', OFF + 'Mod'));
  assert.deepStrictEqual([names(g), inside('Pack')], before);
});

test('the demo folder: Willow Core and the parts of Willow Trio switch together', async (t) => {
  const root = h.tempDir('burrow-demo-');
  fs.cpSync(path.join(h.root, 'demo', 'Stardew Valley'), path.join(root, 'Stardew Valley'), { recursive: true });
  const mods = path.join(root, 'Stardew Valley', 'Mods');
  const arg = h.toProgramPath(mods);
  const srv = await startServer(t, gameEnv('idle', t));
  const scan = await h.post(srv, '/scan', { path: arg });
  const trio = ['[CP] Willow Trio', '[FTM] Willow Trio', 'Willow Trio Code'];
  for (const part of trio) assert.ok(scan.mods[joined('Willow Trio', part)], part);
  const batch = ['WillowCore', ...trio.map((p) => `Willow Trio/${p}`)];
  assert.deepStrictEqual(await h.post(srv, '/toggle', { path: arg, dirs: batch, on: false }), { ok: true });
  assert.deepStrictEqual(fs.readdirSync(path.join(mods, 'Willow Trio')).sort(), trio.map((p) => OFF + p).sort());
  assert.ok(fs.existsSync(path.join(mods, OFF + 'WillowCore', 'manifest.json')));
  const again = await h.post(srv, '/scan', { path: arg });
  for (const part of trio) assert.ok(again.mods[joined('Willow Trio', OFF + part)], part);
  assert.deepStrictEqual(await h.post(srv, '/toggle', { path: arg, dirs: batch, on: true }), { ok: true });
  assert.deepStrictEqual(fs.readdirSync(path.join(mods, 'Willow Trio')).sort(), trio.slice().sort());
});

// Under Wine a switch made while a scan or a preview read inside the folder
// failed with "Sharing violation"; on Windows, Explorer, the indexer and
// virus scanners hold folders open like that all the time.
test('a folder held open for a moment is renamed once let go; one held longer puts the batch back', { skip: !h.underWine && 'holding a folder against its rename is a Windows matter' }, async (t) => {
  const { g, toggle } = await scanned(t);
  const hold = (rel, ms) => holdOpen(t, path.join(g.mods, rel), ms);
  await hold('A', 400);
  const started = Date.now();
  assert.deepStrictEqual(await toggle(['B', 'A'], false), { ok: true });
  assert.ok(Date.now() - started >= 200, 'renamed only once let go');
  assert.deepStrictEqual(names(g), [OFF + 'A', OFF + 'B', 'C', 'D']);

  await hold('C', 4000);
  const r = await toggle(['D', 'C'], false);
  assert.ok(r.error && r.error.startsWith(`rename ${joined(g.arg, 'C')} ${joined(g.arg, OFF + 'C')}: `), JSON.stringify(r));
  assert.deepStrictEqual(names(g), [OFF + 'A', OFF + 'B', 'C', 'D']);
});
