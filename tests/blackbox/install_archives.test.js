'use strict';
// "/install" on archives in the shapes real mods come in: shipped data
// updated, packs kept whole, translations laid over the mod they name, loose
// files and macOS's junk never written in silence. Every install is first
// run dry ("check"), which must change nothing and answer what the real run
// then does.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');
const z = require('./zipfile');
const { scannedGame: scanned, sep } = require('./mods_fixture');

const BACKUP = '.burrow-backup';
const OFF = '.burrow-off-';
const manifest = (id, version, name = id) => JSON.stringify({ Name: name, UniqueID: id, Version: version });
const nat = (...parts) => parts.join(sep);

function tree(dir, { modes = false } = {}) {
  const out = {};
  const walk = (d, rel) => {
    for (const e of fs.readdirSync(d, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
      const r = rel ? rel + '/' + e.name : e.name;
      const p = path.join(d, e.name);
      if (modes) out[r + (e.isDirectory() ? '/' : '')] = (fs.statSync(p).mode & 0o777).toString(8);
      if (e.isDirectory()) walk(p, r);
      else if (!modes) out[r] = fs.readFileSync(p, 'utf8');
    }
  };
  walk(dir, '');
  return out;
}
const outsideBackups = (g) => Object.fromEntries(Object.entries(tree(g.mods)).filter(([k]) => !k.startsWith(BACKUP)));

async function post(srv, g, members, filename, check) {
  const fields = [{ name: 'path', data: g.arg }];
  if (check) fields.push({ name: 'check', data: '1' });
  const archive = Buffer.isBuffer(members) ? members : z.zipArchive(members);
  const body = z.formParts([...fields, z.filePart(archive, filename)]);
  const res = await h.call(srv, '/install', body, [['Content-Type', z.contentType]]);
  assert.strictEqual(res.status, 200);
  return h.installAnswer(res, archive);
}

// The dry run, then the real one; both answers, which must agree. members:
// the archive's, or the archive itself.
async function install(srv, g, members, filename = 'mod.zip') {
  const before = tree(g.mods);
  const dry = await post(srv, g, members, filename, true);
  assert.deepStrictEqual(tree(g.mods), before, 'the dry run wrote nothing');
  const real = await post(srv, g, members, filename, false);
  if (real.error) assert.deepStrictEqual(dry, real);
  else assert.deepStrictEqual(dry, { ...real, dry: true });
  return real;
}

const contentPack = (version, data) => [
  { name: 'Ridgeside/[CP] Ridgeside/manifest.json', data: manifest('Rafseazz.RSVCP', version, '[CP] Ridgeside') },
  { name: 'Ridgeside/[CP] Ridgeside/content.json', data: '{"Format": "2.0.0"}' },
  ...Object.entries(data).map(([n, d]) => ({ name: 'Ridgeside/[CP] Ridgeside/' + n, data: d })),
];

test('shipped data comes from the archive, the player\'s own data files stay', async (t) => {
  const { g, srv } = await scanned(t, {
    '[CP] Ridgeside/manifest.json': manifest('Rafseazz.RSVCP', '1.0.0', '[CP] Ridgeside'),
    '[CP] Ridgeside/config.json': '{"player": true}',
    '[CP] Ridgeside/Data/Events.json': 'events 1',
    '[CP] Ridgeside/Data/NPCs/Lenny.json': 'lenny 1',
    '[CP] Ridgeside/Data/Old.json': 'only the old version has it',
    // A code mod's tables beside the files it writes per save.
    'Animals/manifest.json': manifest('Farm.Animals', '1.0'),
    'Animals/data/animals.json': 'table 1',
    'Animals/data/farmers/Ann_12345.json': 'ann',
    'Animals/data/Farm_SaveData.save': 'save',
  });
  const cp = await install(srv, g, contentPack('1.1.0', { 'data/events.json': 'events 2', 'data/NPCs/Lenny.json': 'lenny 2',
    'config.json': '{"player": false}' }));
  assert.deepStrictEqual(cp.changes, [{ kind: 'update', dir: '[CP] Ridgeside', id: 'Rafseazz.RSVCP', name: '[CP] Ridgeside',
    from: '1.0.0', to: '1.1.0', kept: ['config.json', 'Data (1)'] }]);
  const code = await install(srv, g, [{ name: 'Animals/manifest.json', data: manifest('Farm.Animals', '2.0') },
    { name: 'Animals/data/animals.json', data: 'table 2' }]);
  assert.deepStrictEqual(code.changes.map((c) => c.kept), [['data (2)']]);
  const after = outsideBackups(g);
  assert.deepStrictEqual(Object.fromEntries(Object.entries(after).filter(([k]) => !k.endsWith('manifest.json'))), {
    '[CP] Ridgeside/config.json': '{"player": true}',
    '[CP] Ridgeside/content.json': '{"Format": "2.0.0"}',
    '[CP] Ridgeside/data/events.json': 'events 2',
    '[CP] Ridgeside/data/NPCs/Lenny.json': 'lenny 2',
    '[CP] Ridgeside/data/Old.json': 'only the old version has it',
    'Animals/data/animals.json': 'table 2',
    'Animals/data/Farm_SaveData.save': 'save',
    'Animals/data/farmers/Ann_12345.json': 'ann',
  });
});

test('a new pack goes in whole; an update adds its new part beside the others and names the ones it lacks', async (t) => {
  const { g, srv } = await scanned(t, { 'Other/manifest.json': manifest('Other', '1') });
  const sve = (v, parts) => [
    { name: 'Stardew Valley Expanded/changelog.txt', data: 'changes ' + v },
    ...parts.map((p) => ({ name: `Stardew Valley Expanded/${p}/manifest.json`, data: manifest('SVE.' + p, v, p) })),
    { name: '__MACOSX/Stardew Valley Expanded/._changelog.txt', data: 'mac' },
    { name: 'Stardew Valley Expanded/.DS_Store', data: 'mac' },
  ];
  const first = await install(srv, g, sve('1.0', ['CP', 'FTM', 'Code']));
  assert.deepStrictEqual(first.changes.map((c) => [c.kind, c.dir, c.from]), [
    ['part', nat('Stardew Valley Expanded', 'CP'), null], ['part', nat('Stardew Valley Expanded', 'FTM'), null],
    ['part', nat('Stardew Valley Expanded', 'Code'), null]]);
  assert.deepStrictEqual([first.left, first.ignored, first.loose], [[], [], 0]);
  assert.deepStrictEqual(Object.keys(outsideBackups(g)).sort(), ['Other/manifest.json',
    'Stardew Valley Expanded/CP/manifest.json', 'Stardew Valley Expanded/Code/manifest.json',
    'Stardew Valley Expanded/FTM/manifest.json', 'Stardew Valley Expanded/changelog.txt']);

  // The next version drops FTM and adds MFM, in an archive of another top folder.
  const next = await install(srv, g, sve('1.1', ['CP', 'MFM', 'Code']).map((m) => ({ ...m, name: m.name.replace('Stardew Valley Expanded/', 'SVE 1.1/') })));
  assert.deepStrictEqual(next.changes.map((c) => [c.kind, c.dir, c.from, c.to]), [
    ['update', nat('Stardew Valley Expanded', 'CP'), '1.0', '1.1'], ['new', nat('Stardew Valley Expanded', 'MFM'), null, '1.1'],
    ['update', nat('Stardew Valley Expanded', 'Code'), '1.0', '1.1']]);
  assert.deepStrictEqual(next.left, [nat('Stardew Valley Expanded', 'FTM')]);
  // The pack's own changelog has no mod to go into.
  assert.deepStrictEqual([next.ignored, next.loose], [['SVE 1.1/changelog.txt'], 1]);
  assert.ok(fs.existsSync(path.join(g.mods, 'Stardew Valley Expanded', 'FTM', 'manifest.json')), 'left untouched');
});

test('a translation lays over the mod it names, undoably; a readme beside a mod is listed, not written', async (t) => {
  const { g, srv } = await scanned(t, {
    'Stardew Valley Expanded/[CP] SVE/manifest.json': manifest('FlashShifter.SVECode', '1.14', 'SVE'),
    'Stardew Valley Expanded/[CP] SVE/i18n/default.json': 'english',
    'Stardew Valley Expanded/[CP] SVE/config.json': 'mine',
  });
  const before = outsideBackups(g);
  const only = await install(srv, g, [
    { name: 'SVE Deutsch/[CP] SVE/i18n/de.json', data: 'deutsch' },
    { name: 'SVE Deutsch/Liesmich.txt', data: 'über die Mod entpacken' },
  ], 'SVE Deutsch-1234-1-0.zip');
  assert.deepStrictEqual(only.changes, [{ kind: 'overlay', dir: nat('Stardew Valley Expanded', '[CP] SVE'), id: 'FlashShifter.SVECode',
    name: 'SVE', from: '1.14', to: '1.14', kept: [], overlay: 1 }]);
  assert.deepStrictEqual([only.ignored, only.loose], [['SVE Deutsch/Liesmich.txt'], 1]);
  assert.deepStrictEqual(outsideBackups(g), { ...before, 'Stardew Valley Expanded/[CP] SVE/i18n/de.json': 'deutsch' });
  assert.strictEqual((await h.post(srv, '/undo', { path: g.arg })).ok, true);
  assert.deepStrictEqual(outsideBackups(g), before);

  // With a mod of its own beside it, one change: the mod and the overlay.
  const both = await install(srv, g, [
    { name: 'Lantern/manifest.json', data: manifest('Lantern', '1') },
    { name: '[CP] SVE/i18n/zh.json', data: '中文' },
    { name: 'readme.txt', data: 'read me' },
  ]);
  assert.deepStrictEqual(both.changes.map((c) => [c.dir, c.overlay]), [['Lantern', undefined], [nat('Stardew Valley Expanded', '[CP] SVE'), 1]]);
  assert.deepStrictEqual(both.ignored, ['readme.txt']);
  assert.strictEqual(fs.readFileSync(path.join(g.mods, 'Stardew Valley Expanded/[CP] SVE/i18n/zh.json'), 'utf8'), '中文');
  assert.deepStrictEqual(await post(srv, g, [{ name: 'readme.txt', data: 'x' }], 'x.zip', true), { error: '压缩包里没有模组清单' });
});

test('a translation\'s files go in below the mod folder they name, in folders it lacks too, spelled as the mod spells its own', async (t) => {
  const cp = 'Stardew Valley Expanded/[CP] Stardew Valley Expanded';
  const { g, srv } = await scanned(t, {
    [`${cp}/manifest.json`]: manifest('FlashShifter.StardewValleyExpandedCP', '1.15.11', 'Stardew Valley Expanded'),
    [`${cp}/content.json`]: '{"Format": "2.3.0"}',
    [`${cp}/i18n/default.json`]: '{"sign": "Welcome"}',
    [`${cp}/assets/Maps/Town.tmx`]: '<map/>',
  });
  const before = outsideBackups(g);
  const res = await install(srv, g, [
    { name: 'Stardew Valley Expanded - German/[CP] Stardew Valley Expanded/I18N/de.json', data: '{"sign": "Willkommen"}' },
    { name: 'Stardew Valley Expanded - German/[CP] Stardew Valley Expanded/assets/SecretNotes/SecretNotesImages.png', data: 'png de' },
  ], 'Stardew Valley Expanded - German-17019-0-0-31.zip');
  assert.deepStrictEqual(res.changes.map((c) => [c.kind, c.dir, c.overlay]), [['overlay', nat('Stardew Valley Expanded', '[CP] Stardew Valley Expanded'), 2]]);
  assert.deepStrictEqual([res.ignored, res.loose], [[], 0]);
  assert.deepStrictEqual(outsideBackups(g), { ...before, [`${cp}/i18n/de.json`]: '{"sign": "Willkommen"}',
    [`${cp}/assets/SecretNotes/SecretNotesImages.png`]: 'png de' });
});

// Translation packs ("汉化") are most often the mod's own folder holding a
// translated manifest and the translation alone, to be unpacked over it;
// taken as a new version they deleted the rest of the mod.
const lookup = (name) => JSON.stringify({ Name: name, Author: 'Pathoschild', Version: '1.40.0',
  UniqueID: 'Pathoschild.LookupAnything', EntryDll: 'LookupAnything.dll', UpdateKeys: ['Nexus:541'] });
const dll = Buffer.from([0x4d, 0x5a, 0x90, 0x00, 0xff, 0xfe, 0x80, 0x01]);

test('a code mod\'s translation carrying its manifest is laid over it, nothing removed, and undone byte for byte', async (t) => {
  const { g, srv } = await scanned(t, {
    'LookupAnything/manifest.json': lookup('Lookup Anything'),
    'LookupAnything/LookupAnything.dll': dll,
    'LookupAnything/i18n/default.json': '{"config.title": "Lookup Anything"}',
    'LookupAnything/assets/data.json': '{"Items": []}',
    'LookupAnything/config.json': '{"player": true}',
  });
  const before = outsideBackups(g);
  const res = await install(srv, g, [
    { name: 'Lookup Anything 汉化/LookupAnything/manifest.json', data: lookup('查询一切') },
    { name: 'Lookup Anything 汉化/LookupAnything/i18n/zh.json', data: '{"config.title": "查询一切"}' },
    { name: 'Lookup Anything 汉化/LookupAnything/README.txt', data: '解压到 Mods 覆盖原模组' },
  ], 'Lookup Anything 汉化-541-1-40-0.zip');
  assert.deepStrictEqual(res.changes, [{ kind: 'overlay', dir: 'LookupAnything', id: 'Pathoschild.LookupAnything', name: 'Lookup Anything',
    from: '1.40.0', to: '1.40.0', kept: [], overlay: 3 }]);
  assert.deepStrictEqual(outsideBackups(g), { ...before, 'LookupAnything/manifest.json': lookup('查询一切'),
    'LookupAnything/i18n/zh.json': '{"config.title": "查询一切"}', 'LookupAnything/README.txt': '解压到 Mods 覆盖原模组' });
  assert.ok(fs.readFileSync(path.join(g.mods, 'LookupAnything', 'LookupAnything.dll')).equals(dll));
  assert.strictEqual((await h.post(srv, '/undo', { path: g.arg })).ok, true);
  assert.deepStrictEqual(outsideBackups(g), before);
  assert.ok(fs.readFileSync(path.join(g.mods, 'LookupAnything', 'LookupAnything.dll')).equals(dll));
});

test('a Content Patcher translation keeps content.json and the assets; one that matches nothing installed is refused', async (t) => {
  const pack = {
    '[CP] Ridgeside/manifest.json': manifest('Rafseazz.RSVCP', '2.5.17', '[CP] Ridgeside Village'),
    '[CP] Ridgeside/content.json': '{"Format": "2.0.0", "Changes": []}',
    '[CP] Ridgeside/i18n/default.json': '{"npc.name": "Lenny"}',
  };
  for (let i = 0; i < 42; i++) pack[`[CP] Ridgeside/assets/Maps/map${i}.tmx`] = `<map ${i}/>`;
  const { g, srv } = await scanned(t, pack);
  const zh = JSON.stringify({ Name: '[CP] 山脊镇', UniqueID: 'Rafseazz.RSVCP', Version: '2.5.17',
    ContentPackFor: { UniqueID: 'Pathoschild.ContentPatcher' } });
  const res = await install(srv, g, [{ name: '[CP] Ridgeside/manifest.json', data: zh },
    { name: '[CP] Ridgeside/i18n/zh.json', data: '{"npc.name": "莱尼"}' }]);
  assert.deepStrictEqual(res.changes.map((c) => [c.dir, c.name, c.from, c.to, c.overlay]),
    [['[CP] Ridgeside', '[CP] Ridgeside Village', '2.5.17', '2.5.17', 2]]);
  assert.deepStrictEqual(outsideBackups(g), { ...pack, '[CP] Ridgeside/manifest.json': zh,
    '[CP] Ridgeside/i18n/zh.json': '{"npc.name": "莱尼"}' });

  // For a mod that is not installed there is nothing to lay it over.
  assert.deepStrictEqual(await install(srv, g, [
    { name: '东方汉化/manifest.json', data: JSON.stringify({ Name: '东方之地', UniqueID: 'Somebody.East', Version: '1.0',
      ContentPackFor: { UniqueID: 'Pathoschild.ContentPatcher' } }) },
    { name: '东方汉化/i18n/zh.json', data: '{}' }]), { error: '东方之地 缺少 content.json，不是完整的模组，也没有可覆盖的已装版本' });
  assert.deepStrictEqual(await install(srv, g, [{ name: 'LookupAnything/manifest.json', data: lookup('查询一切') },
    { name: 'LookupAnything/i18n/zh.json', data: '{}' }]),
  { error: '查询一切 缺少 LookupAnything.dll，不是完整的模组，也没有可覆盖的已装版本' });
});

const zipOf = async (srv, zip) => JSON.parse((await h.call(srv, '/zip', z.formParts([z.filePart(zip)]),
  [['Content-Type', z.contentType]])).body.toString('utf8'));

// All-in-one packs (整合包) hold hundreds of mods: a hundred and one were
// refused as if the 101st manifest could not be read, and /zip listed 100.
test('101 mods, and 5,000 in one pack folder, install whole and /zip lists every one; past the bound it says so', { timeout: 600000 }, async (t) => {
  const { g, srv } = await scanned(t, {});
  const mods = (n, top) => Array.from({ length: n }, (_, i) => [
    { name: `${top}M${i}/manifest.json`, data: manifest(`${top ? 'All' : 'Top'}.M${i}`, '1.0', `M${i}`) },
    { name: `${top}M${i}/content.json`, data: `{"Format": "2.0.0", "n": ${i}}` },
  ]).flat();
  for (const [n, top, kind] of [[101, '', 'new'], [5000, '整合包/', 'part']]) {
    const zip = z.zipArchive(mods(n, top));
    assert.strictEqual(Object.keys(await zipOf(srv, zip)).length, n);
    const res = await install(srv, g, zip);
    assert.strictEqual(res.changes.length, n, JSON.stringify(res).slice(0, 300));
    assert.deepStrictEqual([...new Set(res.changes.map((c) => c.kind))], [kind]);
    assert.strictEqual(fs.readFileSync(path.join(g.mods, top, `M${n - 1}`, 'content.json'), 'utf8'), `{"Format": "2.0.0", "n": ${n - 1}}`);
  }
  const over = z.zipArchive(Array.from({ length: 10001 }, (_, i) => ({ name: `X${i}/manifest.json`, data: manifest(`X${i}`, '1') })));
  const refusal = { error: '压缩包里的模组超过 10000 个，请分批安装' };
  assert.deepStrictEqual(await install(srv, g, over), refusal);
  assert.deepStrictEqual(await zipOf(srv, over), refusal);
});

// The dry run once said ok where the install then refused: it reads every
// entry it would write to its end, as the install does.
test('a bad CRC and a download cut short are refused by the dry run in the install\'s own words', async (t) => {
  const { g, srv } = await scanned(t, { 'Lantern/manifest.json': manifest('Lantern', '1') });
  const members = [{ name: 'Lantern/manifest.json', data: manifest('Lantern', '2') },
    { name: 'Lantern/assets/light.png', data: 'png '.repeat(5000) },
    { name: 'Lantern/i18n/zh.json', data: '{"light": "灯"}', crc: 1 }];
  assert.deepStrictEqual(await install(srv, g, members), { error: '压缩包条目无法解压：Lantern/i18n/zh.json（CRC-32 校验不符）' });
  // A translation laid over the mod: its loose files are read too.
  assert.deepStrictEqual(await install(srv, g, [{ name: 'Lantern/i18n/de.json', data: 'de', crc: 7 }]),
    { error: '压缩包条目无法解压：Lantern/i18n/de.json（CRC-32 校验不符）' });
  const whole = z.zipArchive(members.slice(0, 2));
  const cut = { error: '压缩包不完整，可能没有下载完，请重新下载' };
  for (const at of [100, whole.length / 2, whole.length - 3]) {
    assert.deepStrictEqual(await install(srv, g, whole.subarray(0, at)), cut, `cut at ${at}`);
    assert.deepStrictEqual(await zipOf(srv, whole.subarray(0, at)), cut, `cut at ${at}`);
  }
});

test('an update goes into the copy that is on, beside a switched-off one; two that are on refuse', async (t) => {
  const { g, srv } = await scanned(t, {
    [OFF + 'Lantern/manifest.json']: manifest('Lantern.Path', '1.0'),
    'Lantern/manifest.json': manifest(' lantern.path', '1.1'),
    'A/manifest.json': manifest('Twin', '1'), 'B/manifest.json': manifest('TWIN', '1'),
    [OFF + 'C/manifest.json']: manifest('twin', '1'),
  });
  const res = await install(srv, g, [{ name: 'Lantern Path/manifest.json', data: manifest('Lantern.Path', '2.0') }]);
  assert.deepStrictEqual(res.changes.map((c) => [c.dir, c.from, c.spare]), [['Lantern', '1.1', [OFF + 'Lantern']]]);
  assert.match(fs.readFileSync(path.join(g.mods, OFF + 'Lantern', 'manifest.json'), 'utf8'), /1\.0/);
  const twins = await install(srv, g, [{ name: 'T/manifest.json', data: manifest('Twin', '2') }]);
  const [head, list] = twins.error.split('：');
  assert.deepStrictEqual([head, list.split('、').sort()], ['已装多个同 ID 副本，请先处理重复', [OFF + 'C', 'A', 'B']]);
});

test('a manifest at the top goes into a folder named as the download, without the mod site\'s numbers', async (t) => {
  const { g, srv } = await scanned(t, { 'Other/manifest.json': manifest('Other', '1') });
  const res = await install(srv, g, [{ name: 'manifest.json', data: manifest('Cozy.Fences', '2.1.0') },
    { name: 'assets/fence.png', data: 'png' }], 'Cozy Fences-5555-2-1-0-1699999999.zip');
  assert.deepStrictEqual(res.changes.map((c) => c.dir), ['Cozy Fences']);
  assert.deepStrictEqual(Object.keys(outsideBackups(g)).sort(), ['Cozy Fences/assets/fence.png', 'Cozy Fences/manifest.json', 'Other/manifest.json']);
});

test('installed folders and files get the modes of a player\'s unzip', { skip: h.underWine && 'Windows has no modes' }, async (t) => {
  const { g, srv } = await scanned(t, { 'Lantern/manifest.json': manifest('Lantern', '1'), 'Lantern/config.json': 'mine' });
  const mask = process.umask();
  const res = await install(srv, g, [{ name: 'Lantern/manifest.json', data: manifest('Lantern', '2') },
    { name: 'Lantern/assets/a.png', data: 'png' }, { name: 'New/manifest.json', data: manifest('New', '1') }]);
  assert.strictEqual(res.ok, true, JSON.stringify(res));
  const want = (m) => (m & ~mask).toString(8);
  assert.deepStrictEqual(tree(path.join(g.mods, 'Lantern'), { modes: true }), {
    'assets/': want(0o755), 'assets/a.png': want(0o644), 'config.json': want(0o644), 'manifest.json': want(0o644) });
  assert.strictEqual((fs.statSync(path.join(g.mods, 'New')).mode & 0o777).toString(8), want(0o755));
});

test('undoing an install leaves no empty backup folder behind', async (t) => {
  const { g, srv } = await scanned(t, { 'Lantern/manifest.json': manifest('Lantern', '1') });
  assert.strictEqual((await install(srv, g, [{ name: 'New/manifest.json', data: manifest('New', '1') }])).ok, true);
  assert.strictEqual((await h.post(srv, '/undo', { path: g.arg })).ok, true);
  assert.strictEqual((await install(srv, g, [{ name: 'Lantern/manifest.json', data: manifest('Lantern', '2') }])).ok, true);
  assert.strictEqual((await h.post(srv, '/undo', { path: g.arg })).ok, true);
  const stamps = fs.readdirSync(path.join(g.mods, BACKUP));
  for (const s of stamps) assert.notDeepStrictEqual(fs.readdirSync(path.join(g.mods, BACKUP, s)), [], s);
  assert.deepStrictEqual(Object.keys(outsideBackups(g)), ['Lantern/manifest.json']);
});

test('while the game runs an install, its dry run and a restore are refused with the install\'s own text', async (t) => {
  const { g, srv } = await scanned(t, { 'Lantern/manifest.json': manifest('Lantern', '1') }, {}, 'running');
  const text = { error: '请先退出星露谷，再安装模组。' };
  assert.deepStrictEqual(await install(srv, g, [{ name: 'Lantern/manifest.json', data: manifest('Lantern', '2') }]), text);
  assert.deepStrictEqual(await h.post(srv, '/restore', { path: g.arg, dir: 'x' }), text);
  assert.notDeepStrictEqual(await h.post(srv, '/toggle', { path: g.arg, dirs: ['Lantern'], on: false }), text);
});
