'use strict';
// "/install", "/undo", "/last", "/backups" and "/restore": archives put into
// the Mods folder as one change, the player's files kept, every change
// undoable, a crash in the middle rolled back at the next start.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');
const z = require('./zipfile');
const { makeGame, gameEnv, startServer, scannedGame: scanned } = require('./mods_fixture');

const OFF = '.burrow-off-';
const BACKUP = '.burrow-backup';
const manifest = (id, version, name = id) => JSON.stringify({ Name: name, UniqueID: id, Version: version });

function tree(dir) {
  const out = {};
  const walk = (d, rel) => {
    for (const e of fs.readdirSync(d, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
      const r = rel ? rel + '/' + e.name : e.name;
      if (e.isDirectory()) walk(path.join(d, e.name), r);
      else out[r] = fs.readFileSync(path.join(d, e.name), 'utf8');
    }
  };
  walk(dir, '');
  return out;
}
const outsideBackups = (g) => Object.fromEntries(Object.entries(tree(g.mods)).filter(([k]) => !k.startsWith(BACKUP)));

async function install(srv, g, members, filename = 'mod.zip', p = g.arg) {
  const archive = z.zipArchive(members);
  const body = z.formParts([{ name: 'path', data: p }, z.filePart(archive, filename)]);
  const res = await h.call(srv, '/install', body, [['Content-Type', z.contentType]]);
  assert.strictEqual(res.status, 200);
  return h.installAnswer(res, archive);
}

const lantern = (version, extra = []) => [
  { name: 'Lantern Path/manifest.json', data: manifest('Lantern.Path', version, 'Lantern Path') },
  { name: 'Lantern Path/config.json', data: '{"default":true}' },
  { name: 'Lantern Path/assets/light.png', data: 'png ' + version },
  ...extra,
];

test('a new mod goes in, is described by /last and undone into the backup folder', async (t) => {
  const { g, srv } = await scanned(t, { 'Other/manifest.json': manifest('Other', '1.0') });
  assert.deepStrictEqual(await h.post(srv, '/last', { path: g.arg }), { change: null });
  const res = await install(srv, g, [...lantern('1.0.0'), { name: 'README.txt', data: 'outside the root' }]);
  // The readme beside the mod's folder belongs to no mod: listed, not written.
  assert.deepStrictEqual(res, { ok: true, changes: [
    { kind: 'new', dir: 'Lantern Path', id: 'Lantern.Path', name: 'Lantern Path', from: null, to: '1.0.0', kept: [] }],
  left: [], ignored: ['README.txt'], loose: 1 });
  assert.deepStrictEqual(outsideBackups(g), {
    'Lantern Path/assets/light.png': 'png 1.0.0', 'Lantern Path/config.json': '{"default":true}',
    'Lantern Path/manifest.json': manifest('Lantern.Path', '1.0.0', 'Lantern Path'),
    'Other/manifest.json': manifest('Other', '1.0') });
  const last = await h.post(srv, '/last', { path: g.arg });
  assert.strictEqual(last.change.kind, 'install');
  assert.match(last.change.time, /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/);
  assert.deepStrictEqual(last.change.changes, res.changes);

  const undone = await h.post(srv, '/undo', { path: g.arg });
  assert.strictEqual(undone.ok, true);
  assert.deepStrictEqual(undone.change, last.change);
  assert.deepStrictEqual(fs.readdirSync(g.mods).sort(), [BACKUP, 'Other']);
  const kept = tree(path.join(g.mods, BACKUP));
  assert.deepStrictEqual(Object.keys(kept).map((k) => k.replace(/^[^/]+\//, '')).sort(),
    ['Lantern Path/assets/light.png', 'Lantern Path/config.json', 'Lantern Path/manifest.json']);
  assert.deepStrictEqual(await h.post(srv, '/last', { path: g.arg }), { change: null });
  assert.deepStrictEqual(await h.post(srv, '/undo', { path: g.arg }), { error: '没有可以撤销的更改' });
});

test('an update keeps its place, its off state and the player\'s files, backs up the old folder and undoes', async (t) => {
  const old = {
    'Pack/.burrow-off-Lantern/manifest.json': manifest('lantern.path ', '1.1.0', 'Lantern Path'),
    'Pack/.burrow-off-Lantern/config.json': '{"player":1}',
    'Pack/.burrow-off-Lantern/assets/config.json': '{"player":2}',
    'Pack/.burrow-off-Lantern/data/save.json': 'saved',
    'Pack/.burrow-off-Lantern/old-only.txt': 'gone after the update',
  };
  const { g, srv } = await scanned(t, old);
  const res = await install(srv, g, lantern('1.2.0', [{ name: 'Lantern Path/data/seed.json', data: 'seed' }]));
  const dir = ['Pack', OFF + 'Lantern'].join(h.underWine ? '\\' : '/');
  assert.deepStrictEqual(res, { ok: true, changes: [{ kind: 'update', dir, id: 'Lantern.Path', name: 'Lantern Path',
    from: '1.1.0', to: '1.2.0', kept: ['assets/config.json', 'config.json', 'data (1)'] }], left: [], ignored: [], loose: 0 });
  assert.deepStrictEqual(outsideBackups(g), {
    'Pack/.burrow-off-Lantern/assets/config.json': '{"player":2}',
    'Pack/.burrow-off-Lantern/assets/light.png': 'png 1.2.0',
    'Pack/.burrow-off-Lantern/config.json': '{"player":1}',
    'Pack/.burrow-off-Lantern/data/save.json': 'saved',
    'Pack/.burrow-off-Lantern/data/seed.json': 'seed',
    'Pack/.burrow-off-Lantern/manifest.json': manifest('Lantern.Path', '1.2.0', 'Lantern Path') });
  const stamps = fs.readdirSync(path.join(g.mods, BACKUP));
  assert.strictEqual(stamps.length, 1);
  assert.match(stamps[0], /^\d{8}-\d{6}$/);
  assert.deepStrictEqual(tree(path.join(g.mods, BACKUP, stamps[0])), old);

  const list = await h.post(srv, '/backups', { path: g.arg, id: 'LANTERN.PATH' });
  assert.strictEqual(list.backups.length, 1);
  assert.strictEqual(list.backups[0].version, '1.1.0');
  assert.match(list.backups[0].time, /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/);

  assert.strictEqual((await h.post(srv, '/undo', { path: g.arg })).ok, true);
  assert.deepStrictEqual(outsideBackups(g), old);
  // The new version went into a backup of its own: nothing was deleted.
  const versions = (await h.post(srv, '/backups', { path: g.arg, id: 'lantern.path' })).backups.map((b) => b.version);
  assert.deepStrictEqual(versions.sort(), ['1.2.0']);
});

test('refused archives change nothing and leave no staging folder', async (t) => {
  const files = { 'A/manifest.json': manifest('Dup', '1'), 'B/manifest.json': manifest('dup', '1'),
    'Taken/manifest.json': manifest('Someone.Else', '1') };
  const { g, srv } = await scanned(t, files);
  const before = tree(g.mods);
  const cases = [
    [[{ name: 'M/manifest.json', data: manifest('M', '1') }, { name: 'M/../../evil.txt', data: 'x' }],
      '压缩包条目无法解压：M/../../evil.txt（含有上级目录“..”）'],
    [[{ name: 'readme.txt', data: 'no mod here' }], '压缩包里没有模组清单'],
    [[{ name: 'M/manifest.json', data: '{"Name": "no id"}' }], '压缩包里的清单无法读取：M/manifest.json'],
    [[{ name: 'M/manifest.json', data: manifest('DUP', '2') }], '已装多个同 ID 副本，请先处理重复：A、B'],
    [[{ name: 'Taken/manifest.json', data: manifest('New.One', '1') }], '已有同名目录，未安装：Taken'],
    [[{ name: 'M/manifest.json', data: manifest('M', '1') }, { name: 'M/a.txt', data: 'abc', crc: 1 }],
      '压缩包条目无法解压：M/a.txt（CRC-32 校验不符）'],
  ];
  for (const [members, error] of cases) {
    assert.deepStrictEqual(await install(srv, g, members), { error }, error);
    assert.deepStrictEqual(tree(g.mods), before);
  }
  assert.deepStrictEqual(await install(srv, g, lantern('1'), 'x.zip', g.arg + (h.underWine ? '\\' : '/')),
    { error: '路径已变动，请重新扫描' });
  assert.deepStrictEqual(await h.post(srv, '/last', {}), { change: null });
});

test('a manifest at the top installs under the archive\'s name; three backups are kept', async (t) => {
  const { g, srv } = await scanned(t, { 'Other/manifest.json': manifest('Other', '1') });
  for (let v = 1; v <= 5; v++) {
    const res = await install(srv, g, [{ name: 'manifest.json', data: manifest('Top', `${v}.0`) },
      { name: 'sub/manifest.json', data: manifest('Nested', '9') }], 'Top Mod 1.0.zip');
    assert.strictEqual(res.ok, true, JSON.stringify(res));
    assert.deepStrictEqual(res.changes.map((c) => [c.dir, c.id]), [['Top Mod 1.0', 'Top']]);
  }
  const list = await h.post(srv, '/backups', { path: g.arg, id: 'top' });
  assert.deepStrictEqual(list.backups.map((b) => b.version), ['4.0', '3.0', '2.0']);
  const restored = await h.post(srv, '/restore', { path: g.arg, dir: list.backups[2].dir });
  assert.strictEqual(restored.ok, true, JSON.stringify(restored));
  assert.deepStrictEqual(restored.changes.map((c) => [c.from, c.to]), [['5.0', '2.0']]);
  assert.strictEqual(JSON.parse(fs.readFileSync(path.join(g.mods, 'Top Mod 1.0', 'manifest.json'))).Version, '2.0');
  assert.strictEqual((await h.post(srv, '/last', { path: g.arg })).change.kind, 'restore');
  assert.strictEqual((await h.post(srv, '/undo', { path: g.arg })).ok, true);
  assert.strictEqual(JSON.parse(fs.readFileSync(path.join(g.mods, 'Top Mod 1.0', 'manifest.json'))).Version, '5.0');
  assert.deepStrictEqual(await h.post(srv, '/restore', { path: g.arg, dir: '../../elsewhere' }),
    { error: '找不到这个备份，请刷新后再试' });
});

// An upload is kept by its SHA-256: the page's later dry runs and its
// install name the digest (with the file's name, which a manifest at the
// archive's top takes) and send nothing again; a digest the server doesn't
// have says so, for the page to send the file.
test('an uploaded archive is kept by its SHA-256: later dry runs and the install name it; one it lacks is gone', async (t) => {
  const { g, srv } = await scanned(t, { 'Other/manifest.json': manifest('Other', '1') });
  const archive = z.zipArchive([{ name: 'manifest.json', data: manifest('Top', '1.0') }]);
  const digest = require('node:crypto').createHash('sha256').update(archive).digest('hex');
  const send = async (fields, file) => JSON.parse((await h.call(srv, '/install', z.formParts([{ name: 'path', data: g.arg }, ...fields,
    ...(file ? [z.filePart(file, 'Top Mod.zip')] : [])]), [['Content-Type', z.contentType]])).body.toString('utf8'));
  const check = { name: 'check', data: '1' };
  const named = [{ name: 'digest', data: digest }, { name: 'filename', data: 'Top Mod.zip' }];
  const first = await send([check], archive);
  assert.strictEqual(first.digest, digest);
  assert.deepStrictEqual(first.changes.map((c) => [c.dir, c.to]), [['Top Mod', '1.0']]);
  assert.deepStrictEqual(await send([check, ...named]), first);
  const real = await send(named);
  assert.strictEqual(real.ok, true, JSON.stringify(real));
  assert.strictEqual(real.digest, digest);
  assert.strictEqual(JSON.parse(fs.readFileSync(path.join(g.mods, 'Top Mod', 'manifest.json'))).Version, '1.0');
  assert.deepStrictEqual(await send([check, { name: 'digest', data: '0'.repeat(64) }, named[1]]),
    { error: '程序已不再保留这个压缩包，请重新选择它', gone: true });
  assert.deepStrictEqual(await send([check]), { error: '没有收到可读取的压缩包' });
});

test('an undo refuses when the disk no longer looks as the change left it', async (t) => {
  const { g, srv } = await scanned(t, { 'Lantern/manifest.json': manifest('Lantern.Path', '1.0') });
  assert.strictEqual((await install(srv, g, lantern('2.0'))).ok, true);
  fs.renameSync(path.join(g.mods, 'Lantern'), path.join(g.mods, 'Moved'));
  const res = await h.post(srv, '/undo', { path: g.arg });
  assert.match(res.error, /^磁盘上的目录已和上次更改后不同，无法撤销：找不到 .*Lantern$/);
  assert.deepStrictEqual(fs.readdirSync(g.mods).sort(), [BACKUP, 'Moved']);
});

test('an update killed between its renames is rolled back at the next start, and the page is told once', async (t) => {
  const files = { 'Lantern/manifest.json': manifest('Lantern.Path', '1.0'), 'Lantern/config.json': 'mine' };
  const g = makeGame(files);
  const local = h.toProgramPath(h.tempDir());
  const env = { ...gameEnv('idle', t), LOCALAPPDATA: local };
  const srv = await startServer(t, { ...env, BURROW_TEST_PAUSE: '1' });
  await h.post(srv, '/scan', { path: g.arg });
  const pending = install(srv, g, lantern('2.0')).catch(() => null);
  const backup = path.join(g.mods, BACKUP);
  for (let i = 0; i < 400 && !(fs.existsSync(backup) && !fs.existsSync(path.join(g.mods, 'Lantern'))); i++) {
    await new Promise((r) => setTimeout(r, 25));
  }
  assert.ok(!fs.existsSync(path.join(g.mods, 'Lantern')), 'the first rename was made');
  await srv.stop();
  await pending;
  assert.ok(fs.readdirSync(g.mods).some((n) => n.startsWith('.burrow-stage-')), 'the staged folder is there');

  const again = await startServer(t, env);
  assert.deepStrictEqual(outsideBackups(g), files);
  assert.ok(!fs.readdirSync(g.mods).some((n) => n.startsWith('.burrow-stage-')));
  const first = await h.post(again, '/last', {});
  assert.deepStrictEqual(first, { change: null, notice: '上次的更改因程序意外中断而没有完成，已全部还原。' });
  assert.deepStrictEqual(await h.post(again, '/last', {}), { change: null });
});

// 7-Zip, WinRAR and Windows' own zip write the system's code page without
// the UTF-8 flag: GBK on a Chinese system. Such archives were refused whole.
test('entry names in the code pages Chinese players\' tools write install under the same names everywhere', async (t) => {
  const { g, srv } = await scanned(t, { 'Other/manifest.json': manifest('Other', '1') });
  const gbk = (s) => Buffer.from(s, 'latin1');
  const folder = gbk('\xC4\xA3\xD7\xE9/');  // 模组/ in code page 936
  const other = Buffer.concat([folder, gbk('\xCB\xB5\xC3\xF7.md')]);
  const res = await install(srv, g, [
    { name: Buffer.concat([folder, gbk('manifest.json')]), data: manifest('Gbk.Mod', '1') },
    { name: Buffer.concat([folder, gbk('\xCB\xB5\xC3\xF7.txt')]), data: 'gbk' },
    { name: other, data: 'field', extra: z.unicodePath(other, '模组/Ünïcode.md') },
    { name: '模组/中文.txt', data: 'utf-8 without the flag' },
    // Not valid GBK: code page 437, as the whole name.
    { name: gbk('Caf\x82/manifest.json'), data: manifest('Cp437.Mod', '1') },
    { name: gbk('Caf\x82/na\xA4a.txt'), data: 'cp437' },
  ]);
  assert.strictEqual(res.ok, true, JSON.stringify(res));
  assert.deepStrictEqual(Object.entries(tree(g.mods)).filter(([k]) => /^(模组|Café)\//.test(k)).sort(), [
    ['Café/manifest.json', manifest('Cp437.Mod', '1')], ['Café/naña.txt', 'cp437'],
    ['模组/manifest.json', manifest('Gbk.Mod', '1')], ['模组/Ünïcode.md', 'field'],
    ['模组/中文.txt', 'utf-8 without the flag'], ['模组/说明.txt', 'gbk']]);
});

test('RAR, 7z, names no encoding reads and a count that hides entries are refused', async (t) => {
  const { g, srv } = await scanned(t, { 'Other/manifest.json': manifest('Other', '1') });
  const before = tree(g.mods);
  const post = async (bytes) => {
    const body = z.formParts([{ name: 'path', data: g.arg }, z.filePart(bytes, 'mod.zip')]);
    return h.installAnswer(await h.call(srv, '/install', body, [['Content-Type', z.contentType]]), bytes);
  };
  const mod = [{ name: 'M/manifest.json', data: manifest('M', '1') }, { name: 'M/a.txt', data: 'a' },
    { name: 'M/b.txt', data: 'b' }];
  const cases = [
    [Buffer.from('Rar!\x1a\x07\x01\x00 the rest', 'latin1'), '这是 RAR 压缩包，请先用解压软件解压，再把模组文件夹拖进来'],
    [Buffer.from('7z\xbc\xaf\x27\x1c\x00\x04 the rest', 'latin1'), '这是 7z 压缩包，请先用解压软件解压，再把模组文件夹拖进来'],
    [z.zipArchive([...mod, { name: Buffer.from('M/\xC4\xA3\xD7\xE9', 'latin1'), data: 'x', flags: 0x800 }]),
      '压缩包里有编码无法识别的文件名'],
    [z.zipArchive(mod, { count: 1 }), '压缩包无法读取'],
  ];
  for (const [bytes, error] of cases) assert.deepStrictEqual(await post(bytes), { error }, error);
  assert.deepStrictEqual(tree(g.mods), before);
});

test('names only Windows refuses, and case-only twins, refuse there and install elsewhere', async (t) => {
  const { g, srv } = await scanned(t, { 'Other/manifest.json': manifest('Other', '1') });
  const devices = ['CON.txt', 'CLOCK$', 'com0.json', 'LPT0', 'COM¹.txt', 'lpt³', 'CONIN$', 'conout$.log'];
  const cases = [
    ...devices.map((d, i) => [[{ name: `Dev${i}/manifest.json`, data: manifest(`Dev${i}`, '1') },
      { name: `Dev${i}/${d}`, data: 'x' }], `压缩包条目无法解压：Dev${i}/${d}（是 Windows 的设备名）`]),
    [[{ name: 'Twin/manifest.json', data: manifest('Twin', '1') }, { name: 'Twin/A.png', data: '1' },
      { name: 'Twin/a.png', data: '2' }], '压缩包条目无法解压：Twin/a.png（与条目 Twin/A.png 只差字母大小写或重名）'],
  ];
  for (const [members, error] of cases) {
    const res = await install(srv, g, members);
    if (h.underWine) assert.deepStrictEqual(res, { error });
    else assert.strictEqual(res.ok, true, JSON.stringify(res));
  }
});
