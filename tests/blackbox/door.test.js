'use strict';
// What a change to the Mods folder may never do: follow a hand-written
// journal outside Mods, use a backup folder that is a link, read a carried
// file through a link, or read a large carried file whole.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');
const z = require('./zipfile');
const { makeGame, gameEnv, startServer } = require('./mods_fixture');

const manifest = (id, version) => JSON.stringify({ Name: id, UniqueID: id, Version: version });
const sep = h.underWine ? '\\' : '/';
const UNFIT = '上次更改的记录无法核对，已另存为 journal.json.bad，没有移动任何目录。';

function listing(dir) {
  const out = [];
  const walk = (d, rel) => {
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      const r = rel ? rel + '/' + e.name : e.name;
      out.push(e.isSymbolicLink() ? r + ' ->' : e.isDirectory() ? r + '/' : r + ' ' + fs.readFileSync(path.join(d, e.name), 'utf8'));
      if (e.isDirectory() && !e.isSymbolicLink()) walk(path.join(d, e.name), r);
    }
  };
  walk(dir, '');
  return out.sort();
}

async function install(srv, g, members) {
  const archive = z.zipArchive(members);
  const body = z.formParts([{ name: 'path', data: g.arg }, z.filePart(archive, 'mod.zip')]);
  const res = await h.call(srv, '/install', body, [['Content-Type', z.contentType]]);
  return h.installAnswer(res, archive);
}

test('a hand-written journal naming places outside Mods is set aside and moves nothing', async (t) => {
  const cases = [
    ['a rename from outside into Mods', (g, out) => ({ moves: [{ from: out, to: g.programPath(path.join(g.mods, 'Taken')) }] })],
    ['a rename from Mods to outside', (g, out) => ({ moves: [{ from: g.programPath(path.join(g.mods, 'Pulled')), to: out + sep + 'Keep' }], done: 1 })],
    ['a stage outside', (g, out) => ({ stage: [out] })],
    ['a relative path', (g) => ({ moves: [{ from: 'Lan', to: g.programPath(path.join(g.mods, 'X')) }] })],
    ['a Mods folder that is none', (g, out) => ({ mods: out, moves: [{ from: out + sep + 'Keep', to: out + sep + 'Moved' }] })],
    ['another version', (g) => ({ version: 2, moves: [{ from: g.programPath(path.join(g.mods, 'Lan')), to: g.programPath(path.join(g.mods, 'X')) }], done: 1 })],
  ];
  for (const [what, journal] of cases) {
    const g = makeGame({ 'Lan/manifest.json': manifest('Lan', '1') });
    const outside = h.tempDir('burrow-outside-');
    fs.mkdirSync(path.join(outside, 'Keep'));
    fs.writeFileSync(path.join(outside, 'Keep', 'precious.txt'), 'kept');
    const local = h.tempDir();
    const state = path.join(local, 'WillowBurrow');
    fs.mkdirSync(state);
    const text = JSON.stringify({ version: 1, kind: 'install', state: 'running', id: '0011223344556677', mods: g.arg,
      time: '2026-12-25 10:00:00', moves: [], done: 0, stage: [], made: [], about: {}, ...journal(g, h.toProgramPath(outside)) });
    fs.writeFileSync(path.join(state, 'journal.json'), text);
    const before = [listing(g.mods), listing(outside)];
    const srv = await startServer(t, { ...gameEnv('idle', t), LOCALAPPDATA: h.toProgramPath(local) });
    assert.deepStrictEqual([listing(g.mods), listing(outside)], before, what);
    assert.strictEqual(fs.readFileSync(path.join(state, 'journal.json.bad'), 'utf8'), text, what);
    assert.deepStrictEqual(await h.post(srv, '/last', {}), { change: null, notice: UNFIT }, what);
    assert.deepStrictEqual(await h.post(srv, '/last', {}), { change: null }, what);
    await srv.stop();
  }
});

test('a backup folder that is a link is refused, and nothing is moved into it or pruned', async (t) => {
  const g = makeGame({ 'Lan/manifest.json': manifest('Lan', '1') });
  const kept = h.tempDir('burrow-kept-');
  for (let i = 1; i <= 4; i++) {
    const d = path.join(kept, `2020010${i}-000000`, 'Lan');
    fs.mkdirSync(d, { recursive: true });
    fs.writeFileSync(path.join(d, 'manifest.json'), manifest('Lan', `0.${i}`));
  }
  fs.symlinkSync(kept, path.join(g.mods, '.burrow-backup'));
  const before = [listing(g.mods), listing(kept)];
  const srv = await startServer(t, gameEnv('idle', t));
  await h.post(srv, '/scan', { path: g.arg });
  assert.deepStrictEqual(await install(srv, g, [{ name: 'Lan/manifest.json', data: manifest('Lan', '2') }]),
    { error: '备份目录 .burrow-backup 是链接，未做任何更改' });
  assert.deepStrictEqual([listing(g.mods), listing(kept)], before);
  assert.deepStrictEqual(await h.post(srv, '/backups', { path: g.arg, id: 'Lan' }), { backups: [] });
});

test('a carried file that is a link is left out, and a large one is copied in pieces', async (t) => {
  const g = makeGame({ 'Lan/manifest.json': manifest('Lan', '1'), 'Lan/data/save.json': 'saved' });
  const outside = h.tempDir('burrow-outside-');
  fs.writeFileSync(path.join(outside, 'secret.json'), 'not the player\'s');
  fs.symlinkSync(path.join(outside, 'secret.json'), path.join(g.mods, 'Lan', 'config.json'));
  fs.symlinkSync(path.join(outside, 'secret.json'), path.join(g.mods, 'Lan', 'data', 'linked.json'));
  const big = path.join(g.mods, 'Lan', 'data', 'big.bin');
  const size = 600 * 1024 * 1024;
  fs.closeSync(fs.openSync(big, 'w'));
  fs.truncateSync(big, size);
  const srv = await startServer(t, gameEnv('idle', t));
  await h.post(srv, '/scan', { path: g.arg });
  const res = await install(srv, g, [{ name: 'Lan/manifest.json', data: manifest('Lan', '2') }]);
  // The data folder's two files, not the links beside them.
  assert.deepStrictEqual(res.changes && res.changes[0].kept, ['data (2)'], JSON.stringify(res));
  const lan = path.join(g.mods, 'Lan');
  assert.deepStrictEqual(fs.readdirSync(lan).sort(), ['data', 'manifest.json']);
  assert.deepStrictEqual(fs.readdirSync(path.join(lan, 'data')).sort(), ['big.bin', 'save.json']);
  assert.strictEqual(fs.statSync(path.join(lan, 'data', 'big.bin')).size, size);
  const peak = /^VmHWM:\s+(\d+) kB$/m.exec(fs.readFileSync(`/proc/${srv.pid}/status`, 'latin1'));
  if (peak) assert.ok(Number(peak[1]) < 200 * 1024, `peak ${peak[1]} KiB`);
});

// A journal left in a state folder, as the next start finds it.
function journalled(g, journal, doc) {
  const local = h.tempDir();
  const state = path.join(local, 'WillowBurrow');
  fs.mkdirSync(state);
  const text = JSON.stringify({ version: 1, kind: 'install', state: 'running', id: '0011223344556677', mods: g.arg,
    time: '2026-12-25 10:00:00', moves: [], done: 0, stage: [], made: [], about: {}, ...journal });
  fs.writeFileSync(path.join(state, 'journal.json'), text);
  if (doc) fs.writeFileSync(path.join(state, 'burrow.json'), JSON.stringify(doc));
  return { env: { ...gameEnv('idle'), LOCALAPPDATA: h.toProgramPath(local) }, state, text };
}

// The player made a new folder of the mod's name before the next start: the
// roll-back said "已全部还原" and left the old version in the backup unsaid.
test('a roll-back that finds the name taken says where the old version is', async (t) => {
  const stamp = '20261225-100000';
  const g = makeGame({ [`.burrow-backup/${stamp}/Lan/manifest.json`]: manifest('Lan', '1'),
    'Lan/mine.txt': 'new', '.burrow-stage-1/.burrow-change-0011223344556677': '' });
  const p = (rel) => g.programPath(path.join(g.mods, rel));
  const { env } = journalled(g, { stage: [p('.burrow-stage-1')], made: [p('.burrow-backup'), p(`.burrow-backup/${stamp}`)],
    moves: [{ from: p('Lan'), to: p(`.burrow-backup/${stamp}/Lan`) }, { from: p('.burrow-stage-1'), to: p('Lan'), staged: true }] });
  const srv = await startServer(t, env);
  const copy = ['.burrow-backup', stamp, 'Lan'].join(sep);
  assert.deepStrictEqual(await h.post(srv, '/last', {}), { change: null,
    notice: `上次的更改因程序意外中断而没有完成；还原时有目录未能移回：Lan 的旧版本在 ${copy}，因为 Mods 里已有同名文件夹` });
  assert.deepStrictEqual(listing(g.mods), ['.burrow-backup/', `.burrow-backup/${stamp}/`, `.burrow-backup/${stamp}/Lan/`,
    `.burrow-backup/${stamp}/Lan/manifest.json ${manifest('Lan', '1')}`, 'Lan/', 'Lan/mine.txt new']);
});

// A journal naming another installed game's Mods folder was acted on at start.
test('a journal of another Mods folder than the state names is set aside and moves nothing', async (t) => {
  const g = makeGame({ 'Lan/manifest.json': manifest('Lan', '1') });
  const other = makeGame({ '.burrow-off-Lan/manifest.json': manifest('Lan', '1') });
  const p = (rel) => other.programPath(path.join(other.mods, rel));
  const { env, state, text } = journalled(other, { kind: 'switch', done: 1,
    moves: [{ from: p('Lan'), to: p('.burrow-off-Lan') }] }, { path: g.arg });
  const before = listing(other.mods);
  const srv = await startServer(t, env);
  assert.deepStrictEqual(listing(other.mods), before);
  assert.strictEqual(fs.readFileSync(path.join(state, 'journal.json.bad'), 'utf8'), text);
  assert.deepStrictEqual(await h.post(srv, '/last', {}), { change: null, notice: UNFIT });
});

// Parsed whole, 60 MiB of journal cost 1.7 GB at start.
test('a journal larger than any this program writes is set aside unread', async (t) => {
  const g = makeGame({ 'Lan/manifest.json': manifest('Lan', '1') });
  const { env, state } = journalled(g, { moves: [], pad: 'x'.repeat(60 * 1024 * 1024) });
  const srv = await startServer(t, env);
  assert.deepStrictEqual(await h.post(srv, '/last', {}), { change: null, notice: UNFIT });
  assert.ok(fs.existsSync(path.join(state, 'journal.json.bad')));
  const peak = /^VmHWM:\s+(\d+) kB$/m.exec(fs.readFileSync(`/proc/${srv.pid}/status`, 'latin1'));
  if (peak) assert.ok(Number(peak[1]) < 100 * 1024, `peak ${peak[1]} KiB`);
});

// A plain file of that name was refused as "是链接".
test('a backup folder that is a plain file is refused for what it is', async (t) => {
  const g = makeGame({ 'Lan/manifest.json': manifest('Lan', '1'), '.burrow-backup': 'a file' });
  const before = listing(g.mods);
  const srv = await startServer(t, gameEnv('idle', t));
  await h.post(srv, '/scan', { path: g.arg });
  assert.deepStrictEqual(await install(srv, g, [{ name: 'Lan/manifest.json', data: manifest('Lan', '2') }]),
    { error: '备份目录 .burrow-backup 不是文件夹，未做任何更改' });
  assert.deepStrictEqual(listing(g.mods), before);
});
