'use strict';
// Links and devices inside the Mods folder: nothing outside it is walked,
// read or renamed, and nothing that never ends is read. Under Wine a Unix
// link looks like a plain folder or file, so the same tests run there.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const h = require('./harness');
const { makeGame, joined, gameEnv, startServer } = require('./mods_fixture');

const NOT_MOD_FOLDER = '只支持独立模组目录';
const FOLDER_CHANGED = '目录已变动，请重新扫描';
const LINK = ' 链接已跳过';
const png = (tag) => Buffer.concat([Buffer.from(tag + ':'), Buffer.alloc(400, 0x89)]);
const tagOf = (uri) => { const b = Buffer.from(uri.slice(22), 'base64'); return b.subarray(0, b.indexOf(':')).toString(); };

// A Mods folder with a pack folder that holds two links back to itself, and
// links to a mod folder, a picture and a manifest outside the Mods folder.
async function linkedGame(t) {
  const outside = h.tempDir('burrow-outside-');
  fs.mkdirSync(path.join(outside, 'Far', 'Sub'), { recursive: true });
  fs.writeFileSync(path.join(outside, 'Far', 'manifest.json'), '{"far":1}');
  fs.writeFileSync(path.join(outside, 'Far', 'far.png'), png('far'));
  fs.writeFileSync(path.join(outside, 'manifest.json'), '{"outside":1}');
  const g = makeGame({ 'A/manifest.json': '{}', 'A/a.png': png('a'), 'B/readme.txt': 'x', 'Pack/C/manifest.json': '{}',
    'Loop/M/manifest.json': '{}' });
  const link = (target, rel) => fs.symlinkSync(target, path.join(g.mods, rel));
  link(path.join(g.mods, 'Loop'), 'Loop/self');
  link('../Loop', 'Loop/up');
  link(path.join(outside, 'Far', 'far.png'), 'A/b.png');
  link(path.join(outside, 'Far'), 'Far');
  link(path.join(outside, 'Far'), 'Pack/Far');
  link(path.join(outside, 'manifest.json'), 'B/manifest.json');
  const srv = await startServer(t, gameEnv('idle', t));
  return { g, srv, outside };
}

test('links to their own folder and to places outside are not walked, read or renamed', async (t) => {
  const { g, srv, outside } = await linkedGame(t);
  const r = await h.post(srv, '/scan', { path: g.arg });
  const folderLinks = [joined(g.arg, 'Far'), joined(g.arg, 'Loop', 'self'), joined(g.arg, 'Loop', 'up'), joined(g.arg, 'Pack', 'Far')];
  const mods = { A: '{}', [joined('Loop', 'M')]: '{}', [joined('Pack', 'C')]: '{}' };
  // Under Wine a link to a file looks like the file; it is still not read.
  if (h.underWine) {
    assert.deepStrictEqual(r.mods, { ...mods, B: '' });
    assert.deepStrictEqual(r.issues.sort(), folderLinks.map((p) => p + LINK).sort());
  } else {
    assert.deepStrictEqual(r.mods, mods);
    assert.deepStrictEqual(r.issues.sort(), [...folderLinks, joined(g.arg, 'B', 'manifest.json')].map((p) => p + LINK).sort());
  }

  const preview = async (name) => { const p = await h.post(srv, '/preview', JSON.stringify(name)); return p.imgs ? p.imgs.map(tagOf) : p; };
  assert.deepStrictEqual(await preview('A'), ['a']);
  assert.deepStrictEqual(await preview('Far'), {});
  assert.deepStrictEqual(await preview('Pack/Far'), {});
  assert.deepStrictEqual(await preview('Loop/self/M'), {});

  const toggle = (dirs) => h.post(srv, '/toggle', { path: g.arg, dirs, on: false });
  assert.deepStrictEqual(await toggle(['Far']), { error: NOT_MOD_FOLDER });
  assert.deepStrictEqual(await toggle(['Pack/Far']), { error: NOT_MOD_FOLDER });
  assert.deepStrictEqual(await toggle(['Far/Sub']), { error: NOT_MOD_FOLDER });
  assert.deepStrictEqual(await toggle(['Loop/up/M']), { error: NOT_MOD_FOLDER });
  assert.deepStrictEqual(await toggle(['B']), { error: FOLDER_CHANGED }, 'its manifest lies outside');
  assert.deepStrictEqual(fs.readdirSync(outside).sort(), ['Far', 'manifest.json']);
  assert.ok(fs.lstatSync(path.join(g.mods, 'Far')).isSymbolicLink());
});

// Read when the mod was switched (the scan skipped the link), until memory
// ran out; a device of that name was read by the scan.
test('a manifest that never ends: a link to /dev/zero, a device of that name', async (t) => {
  const g = makeGame({ 'Z/readme.txt': 'x', 'A/manifest.json': '{}' });
  fs.symlinkSync('/dev/zero', path.join(g.mods, 'Z', 'manifest.json'));
  const device = process.getuid() === 0 &&
    spawnSync('mknod', [path.join(g.mods, 'D', 'manifest.json'), 'c', '1', '5'], { stdio: 'ignore' }, fs.mkdirSync(path.join(g.mods, 'D'))).status === 0;
  const srv = await startServer(t, gameEnv('idle', t));
  const r = await h.post(srv, '/scan', { path: g.arg });
  assert.strictEqual(r.mods.A, '{}');
  if (device) assert.strictEqual(r.mods.D, '');
  if (h.underWine) assert.strictEqual(r.mods.Z, '');
  assert.deepStrictEqual(await h.post(srv, '/toggle', { path: g.arg, dirs: ['Z'], on: false }), { error: FOLDER_CHANGED });
  if (device) assert.deepStrictEqual(await h.post(srv, '/toggle', { path: g.arg, dirs: ['D'], on: false }), { error: FOLDER_CHANGED });
  assert.deepStrictEqual(fs.readdirSync(g.mods).sort(), device ? ['A', 'D', 'Z'] : ['A', 'Z']);
});
