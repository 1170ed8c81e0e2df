'use strict';
// Folder chains far deeper than any mod and folders of tens of thousands of
// files: bounded work, answered promptly on both systems (under Wine every
// call on a path costs in proportion to its depth, and every new name in a
// folder a look through the whole folder).
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const h = require('./harness');
const z = require('./zipfile');
const { makeGame, startServer, scannedGame, sep } = require('./mods_fixture');

const manifest = (id) => JSON.stringify({ Name: id, UniqueID: id, Version: '1' });
const png = Buffer.alloc(400, 0x89);

// A chain of `depth` folders named d below base, made one level at a time
// (its full path outgrows what the system takes in one call), holding file at
// its bottom; removed after the test.
function chain(t, base, depth, file) {
  const here = process.cwd();
  try {
    process.chdir(base);
    for (let i = 0; i < depth; i++) {
      fs.mkdirSync('d');
      process.chdir('d');
    }
    fs.writeFileSync(file.name, file.data);
  } finally {
    process.chdir(here);
  }
  t.after(() => execFileSync('rm', ['-rf', path.join(base, 'd')]));
}

test('a scan of a chain 10,000 folders deep names where it stopped; previews keep to the same bound', { timeout: 120000 }, async (t) => {
  const g = makeGame({ 'A/manifest.json': manifest('A'), 'Deep/keep.txt': '' });
  chain(t, g.mods, 10000, { name: 'manifest.json', data: manifest('Lost') });
  chain(t, path.join(g.mods, 'Deep'), 1000, { name: 'far.png', data: png });
  fs.writeFileSync(path.join(g.mods, 'Deep', 'near.png'), png);
  const srv = await startServer(t);
  const scan = await h.post(srv, '/scan', { path: g.arg });
  assert.deepStrictEqual(Object.keys(scan.mods), ['A']);
  assert.deepStrictEqual(scan.issues, [g.arg + sep + 'Deep' + (sep + 'd').repeat(63) + ' 无法读取',
    g.arg + (sep + 'd').repeat(64) + ' 无法读取']);
  const preview = await h.post(srv, '/preview', JSON.stringify('Deep'));
  assert.strictEqual(preview.imgs.length, 1, 'the picture at the top, not the one 1,000 folders down');
  assert.deepStrictEqual(await h.post(srv, '/preview', JSON.stringify('Deep' + '/d'.repeat(1000))), {});
});

test('65,535 files go into one folder; an entry 65 folders deep is refused', { timeout: 300000 }, async (t) => {
  const { g, srv } = await scannedGame(t, { 'Other/manifest.json': manifest('Other') });
  const members = [{ name: 'Full/manifest.json', data: manifest('Full') }];
  for (let i = 0; i < 65535; i++) members.push({ name: `Full/f${i}.txt`, data: String(i), method: 0 });
  // Seconds alone; the whole suite running beside it on a loaded machine may take longer.
  const install = async (ms) => {
    const archive = z.zipArchive(ms);
    const body = z.formParts([{ name: 'path', data: g.arg }, z.filePart(archive, 'mod.zip')]);
    const res = await h.sendPost(srv, '/install', body, { headers: { 'Content-Type': z.contentType }, timeout: 240000 });
    return h.installAnswer(res, archive);
  };
  assert.strictEqual((await install(members)).ok, true);
  const names = fs.readdirSync(path.join(g.mods, 'Full'));
  assert.strictEqual(names.length, 65536);
  assert.strictEqual(fs.readFileSync(path.join(g.mods, 'Full', 'f65534.txt'), 'utf8'), '65534');
  const deep = 'Deep/' + 'd/'.repeat(63) + 'x.txt';
  assert.deepStrictEqual(await install([{ name: 'Deep/manifest.json', data: manifest('Deep') }, { name: deep, data: 'x' }]),
    { error: `压缩包条目无法解压：${deep}（文件夹层级超过 64 层）` });
});
