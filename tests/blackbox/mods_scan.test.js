'use strict';
// "/scan": finding the Mods folder, the walk's keys and issues, the log.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');
const z = require('./zipfile');
const { makeGame, joined, startServer, steamGame, sep } = require('./mods_fixture');

const NOT_INSTALLED = '请在路径设置填写已安装 SMAPI 的游戏 Mods 文件夹完整路径。';
const NO_MANIFEST = '未找到 manifest.json，请检查目录和读取权限';
const NO_SMAPI = '这里没有 SMAPI：请填写装有 SMAPI 的游戏文件夹，或其中的 Mods 文件夹。';
const NO_LOG = '未找到日志';
const LOG_TOO_BIG = '日志超过 64 MB，已跳过';

// What a Content Patcher pack changes, read from its files on disk: an
// include is followed inside the pack, not through a link (under Wine a
// Unix link looks like a plain folder or file), nor out of the pack.
test('the targets of a Content Patcher pack, its includes inside its folder only', async (t) => {
  const cp = JSON.stringify({ Name: 'Pack', UniqueID: 'a.pack', ContentPackFor: { UniqueID: 'Pathoschild.ContentPatcher' } });
  const include = (target) => JSON.stringify({ Changes: [{ Action: 'EditImage', Target: target }] });
  const g = makeGame({
    '[CP] Pack/manifest.json': cp,
    '[CP] Pack/content.json': '\uFEFF{ // seasonal\n "Changes": [ { "Action": "Include", "FromFile": "assets/in.json, linked/out.json, file.json, ../Other/x.json" },' +
      ' { "Action": "Load", "Target": "Portraits/Abigail, Characters/Abigail", "When": { "Season": "spring" }, }, ], }',
    '[CP] Pack/assets/in.json': include('LooseSprites/Cursors'),
    'Other/manifest.json': '{}',
    'Other/x.json': include('Maps/Other'),
    'Other/out.json': include('Maps/Linked'),
  });
  const srv = await startServer(t);
  fs.symlinkSync(path.join(g.mods, 'Other'), path.join(g.mods, '[CP] Pack', 'linked'));
  fs.symlinkSync(path.join(g.mods, 'Other', 'x.json'), path.join(g.mods, '[CP] Pack', 'file.json'));
  const r = await h.post(srv, '/scan', { path: g.arg, log: '' });
  assert.deepStrictEqual(r.targets, { '[CP] Pack': { EditImage: ['LooseSprites/Cursors'], 'Load/When': ['Portraits/Abigail', 'Characters/Abigail'] } });
});

test('the tree: keys, skipped dot-folders, pack folders, links', async (t) => {
  const g = makeGame({
    'manifest.json': 'top',
    'A/manifest.json': 'a',
    '.burrow-off-B/manifest.json': 'b',
    'Pack/Sub/manifest.json': 'sub',
    'Pack/.cache/manifest.json': 'hidden deep',
    'Pack/Outer/Inner/manifest.json': 'inner',
    '.git/D/manifest.json': 'git',
    '.burrow-of/manifest.json': 'short prefix',
    '.burrow-off-/manifest.json': 'prefix alone',
    'E/MANIFEST.JSON': Buffer.from([0x7b, 0xff, 0x7d]),
    'F/manifest.json/keep': 'a folder named manifest.json',
  });
  const srv = await startServer(t);
  fs.symlinkSync(path.join(g.mods, 'A'), path.join(g.mods, 'L'));
  const r = await h.post(srv, '/scan', { path: g.arg, log: '' });
  assert.strictEqual(r.error, undefined, JSON.stringify(r));
  assert.deepStrictEqual(r.mods, {
    '.': 'top', A: 'a', '.burrow-off-B': 'b', '.burrow-off-': 'prefix alone',
    [joined('Pack', 'Sub')]: 'sub', [joined('Pack', 'Outer', 'Inner')]: 'inner', E: '{\uFFFD}',
  });
  assert.deepStrictEqual(r.issues, [joined(g.arg, 'L') + ' 链接已跳过']);
  // No log where it was looked for: the answer says where that was.
  assert.deepStrictEqual(Object.keys(r).sort(), ['issues', 'log', 'logAt', 'mods', 'path', 'stamp', 'targets']);
  assert.match(r.logAt, /SMAPI-latest\.txt$/);
});

// A Mods folder of hundreds of entries is walked on a few threads: the
// answer is still the one walk's, its problems in the walk's order.
test('a large Mods folder walked on threads answers as one walk: every manifest and target, the problems in order', async (t) => {
  const files = {};
  const mods = {};
  const targets = {};
  for (let i = 0; i < 400; i++) {
    const name = `M${String(i).padStart(3, '0')}`;
    files[`${name}/manifest.json`] = `{"Name":"${name}"}`;
    files[`${name}/assets/a.png`] = 'x';
    mods[name] = `{"Name":"${name}"}`;
    if (i % 100 === 7) {
      const cp = JSON.stringify({ Name: name, UniqueID: `t.${name}`, ContentPackFor: { UniqueID: 'Pathoschild.ContentPatcher' } });
      files[`${name}/manifest.json`] = mods[name] = cp;
      files[`${name}/content.json`] = JSON.stringify({ Changes: [{ Action: 'Load', Target: `Maps/${name}` }] });
      targets[name] = { Load: [`Maps/${name}`] };
    }
    if (i % 40 === 0) {
      files[`N${String(i).padStart(3, '0')}/Inner/manifest.json`] = 'inner';
      mods[joined(`N${String(i).padStart(3, '0')}`, 'Inner')] = 'inner';
    }
  }
  const g = makeGame(files);
  const links = [];
  for (let i = 0; i < 400; i += 40) {
    const pad = String(i).padStart(3, '0');
    fs.symlinkSync(path.join(g.mods, 'M000'), path.join(g.mods, `L${pad}`));
    fs.symlinkSync(path.join(g.mods, 'M000'), path.join(g.mods, `N${pad}`, 'link'));
    links.push(joined(g.arg, `L${pad}`), joined(g.arg, `N${pad}`, 'link'));
  }
  const srv = await startServer(t);
  const r = await h.post(srv, '/scan', { path: g.arg, logText: false });
  assert.deepStrictEqual(r.mods, mods);
  assert.deepStrictEqual(r.targets, targets);
  // The walk's order: L…, then M…, then N… with each N's link before its Inner.
  const order = [...links.filter((l) => l.includes(`${sep}L`)), ...links.filter((l) => !l.includes(`${sep}L`))];
  assert.deepStrictEqual(r.issues, order.map((l) => l + ' 链接已跳过'));
});

// SMAPI loads a folder that holds a manifest as one mod; the templates and
// old copies inside it showed up as mods of their own.
test('nothing below a folder that holds a manifest is listed', async (t) => {
  const g = makeGame({
    'Framework/manifest.json': 'framework',
    'Framework/ContentPackTemplate/manifest.json': 'template',
    'Framework/[CP] Example/manifest.json': 'example',
    'Framework/assets/old/manifest.json': 'old copy',
    'Upper/MANIFEST.JSON': 'upper',
    'Upper/Copy/manifest.json': 'copy',
    'Folder/manifest.json/manifest.json': 'a folder named manifest.json holds no manifest',
    '.burrow-off-Off/manifest.json': 'off',
    '.burrow-off-Off/Template/manifest.json': 'off template',
  });
  fs.symlinkSync(path.join(g.mods, 'Upper'), path.join(g.mods, 'Framework', 'link'));
  const srv = await startServer(t);
  const r = await h.post(srv, '/scan', { path: g.arg });
  assert.deepStrictEqual(r.mods, {
    Framework: 'framework', Upper: 'upper', [joined('Folder', 'manifest.json')]: 'a folder named manifest.json holds no manifest',
    '.burrow-off-Off': 'off',
  });
  assert.deepStrictEqual(r.issues, [], 'nothing below it is even looked at');
});

test('the path: cleaned, remembered only after a successful scan or of an empty Mods folder', async (t) => {
  const g = makeGame({ 'A/manifest.json': '{}' });
  const empty = makeGame({ 'A/readme.txt': 'no manifest' });
  fs.symlinkSync(g.mods, path.join(empty.mods, 'L'));
  const srv = await startServer(t);

  assert.deepStrictEqual(await h.post(srv, '/scan', {}), { error: NOT_INSTALLED });
  const messy = h.underWine ? g.arg.replace(/\\/g, '/') + '/./' : g.arg + '//.//';
  const r = await h.post(srv, '/scan', { PATH: messy, Log: 7 });
  assert.strictEqual(r.path, g.arg);

  // No manifest at all answers the error even though the link gave an issue,
  // with the folder's path: it is the game's, and takes the first install.
  assert.deepStrictEqual(await h.post(srv, '/scan', { path: empty.arg }), { error: NO_MANIFEST, path: empty.arg });
  assert.deepStrictEqual(await h.post(srv, '/scan', { path: joined(g.arg, 'A') }), { error: NO_SMAPI });
  assert.deepStrictEqual(await h.post(srv, '/scan', { path: joined(g.arg, 'gone') }), { error: '这个文件夹不存在' });
  // The game folder stands for its Mods folder.
  assert.strictEqual((await h.post(srv, '/scan', { path: g.arg.replace(/[\\/]Mods$/, '') })).path, g.arg);
  // No path searches afresh, here in vain, rather than answering the last good scan.
  assert.deepStrictEqual(await h.post(srv, '/scan', 'not json'), { error: NOT_INSTALLED });
});

test('an empty Mods folder: the scan refuses it, the first mod goes in, dry run and all', async (t) => {
  const g = makeGame();
  const srv = await startServer(t);
  assert.deepStrictEqual(await h.post(srv, '/scan', { path: g.arg }), { error: NO_MANIFEST, path: g.arg });
  const mod = z.zipArchive([{ name: 'First/manifest.json', data: JSON.stringify({ Name: 'First', UniqueID: 't.first', Version: '1.0' }) }]);
  const install = async (dry) => h.installAnswer(await h.call(srv, '/install', z.formParts([{ name: 'path', data: g.arg },
    ...(dry ? [{ name: 'check', data: '1' }] : []), z.filePart(mod, 'first.zip')]), [['Content-Type', z.contentType]]), mod);
  const change = { kind: 'new', dir: 'First', id: 't.first', name: 'First', from: null, to: '1.0', kept: [] };
  assert.deepStrictEqual(await install(true), { ok: true, dry: true, changes: [change], left: [], ignored: [], loose: 0 });
  assert.deepStrictEqual(fs.readdirSync(g.mods), []);
  assert.deepStrictEqual(await install(false), { ok: true, changes: [change], left: [], ignored: [], loose: 0 });
  assert.deepStrictEqual(Object.keys((await h.post(srv, '/scan', { path: g.arg })).mods), ['First']);
});

test('the log: name, size limit, stamp, default place', async (t) => {
  const g = makeGame({ 'A/manifest.json': '{}' });
  const dir = h.tempDir('burrow-log-');
  const at = (name) => path.join(dir, name);
  fs.writeFileSync(at('SMAPI-latest.TXT'), 'upper case .TXT');
  fs.writeFileSync(at('SMAPI-latest.log'), 'not a .txt');
  fs.mkdirSync(at('folder.txt'));
  fs.writeFileSync(at('exact.txt'), Buffer.alloc(67108864, 'a'));
  fs.closeSync(fs.openSync(at('over.txt'), 'w'));
  fs.truncateSync(at('over.txt'), 67108865);
  const when = new Date(2024, 2, 5, 9, 5, 30);  // 5 March, 9:05 local time
  fs.utimesSync(at('SMAPI-latest.TXT'), when, when);

  const config = h.tempDir('burrow-config-');
  fs.mkdirSync(path.join(config, 'StardewValley', 'ErrorLogs'), { recursive: true });
  fs.writeFileSync(path.join(config, 'StardewValley', 'ErrorLogs', 'SMAPI-latest.txt'), 'default log');
  const env = h.underWine ? { APPDATA: h.toProgramPath(config) } : { XDG_CONFIG_HOME: config };
  const srv = await startServer(t, env);
  const scan = async (log) => JSON.parse((await h.sendPost(srv, '/scan', JSON.stringify({ path: g.arg, log: log === '' ? '' : h.toProgramPath(log) }))).body);

  const upper = await scan(at('SMAPI-latest.TXT'));
  assert.deepStrictEqual([upper.log, upper.stamp], ['upper case .TXT', '2024-03-05 09:05']);
  for (const name of ['SMAPI-latest.log', 'folder.txt', 'missing.txt']) {
    const r = await scan(at(name));
    assert.deepStrictEqual([r.log, r.stamp], ['', NO_LOG], name);
  }
  const exact = await scan(at('exact.txt'));
  assert.strictEqual(exact.log.length, 67108864);
  const over = await scan(at('over.txt'));
  assert.deepStrictEqual([over.log, over.stamp], ['', LOG_TOO_BIG]);
  assert.strictEqual((await scan('')).log, 'default log');
  if (!h.underWine) {
    fs.symlinkSync(at('SMAPI-latest.TXT'), at('link.txt'));
    assert.strictEqual((await scan(at('link.txt'))).log, 'upper case .TXT', 'links to the log are followed');
  }
});

// The page asks for the folder's records first and the log's text after its
// first screen; a long text is escaped as it goes out, in pieces.
test('the log left out of the scan and asked for apart gives the answer of one scan', async (t) => {
  const g = makeGame({ 'A/manifest.json': '{"Name":"A"}' });
  const dir = h.tempDir('burrow-log-');
  const lines = [];
  for (let i = 0; i < 60000; i++) lines.push(`[12:00:${i % 60} INFO  <Mod${i}>] "quoted" & \\ back\t\u2028 柳溪`);
  const text = lines.join('\r\n');
  fs.writeFileSync(path.join(dir, 'SMAPI-latest.txt'), Buffer.concat([Buffer.from(text), Buffer.from([0xff, 0x0a])]));
  fs.writeFileSync(path.join(dir, 'SMAPI-crash.txt'), 'crash <text>');
  const srv = await startServer(t);
  const body = { path: g.arg, log: h.toProgramPath(path.join(dir, 'SMAPI-latest.txt')) };
  const res = await h.sendPost(srv, '/scan', JSON.stringify(body));
  // The log goes out as it is read: its length is known only at the end.
  assert.strictEqual(res.headers['transfer-encoding'], 'chunked');
  const whole = JSON.parse(res.body);
  assert.strictEqual(whole.log, text + '\ufffd\n');
  assert.strictEqual(whole.crash, 'crash <text>');

  const bare = await h.post(srv, '/scan', { ...body, logText: false });
  assert.deepStrictEqual(Object.keys(bare).sort(), ['crashstamp', 'issues', 'mods', 'path', 'stamp', 'targets']);
  const log = await h.post(srv, '/log', body);
  assert.deepStrictEqual(Object.keys(log).sort(), ['crash', 'crashstamp', 'log', 'stamp']);
  assert.deepStrictEqual({ ...bare, ...log }, whole);
});

// The largest log read, 64 MiB, its characters falling at every offset
// against the pieces it is read in: "/scan" and "/log" give it back byte for
// byte, and the program never holds it whole (its peak grows by well under
// the log's size).
test('a 64 MiB log goes out as it is read: byte for byte in /scan and /log, never held whole', async (t) => {
  const g = makeGame({ 'A/manifest.json': '{"Name":"A"}' });
  const dir = h.tempDir('burrow-biglog-');
  const file = path.join(dir, 'SMAPI-latest.txt');
  const size = 64 * 1024 * 1024;
  const line = (i) => `[12:00:${i % 60} INFO  <Mod${i}>] "quoted" & \\ back\t\u2028 柳溪 🌳 ${'x'.repeat(i % 7)}\r\n`;
  const parts = [];
  let n = 0;
  for (let i = 0; n < size - 200; i++) {
    const b = Buffer.from(line(i));
    parts.push(b);
    n += b.length;
  }
  parts.push(Buffer.alloc(size - n, 'z'));
  const bytes = Buffer.concat(parts);
  assert.strictEqual(bytes.length, size);
  fs.writeFileSync(file, bytes);
  const srv = await startServer(t);
  const body = JSON.stringify({ path: g.arg, log: h.toProgramPath(file) });
  await h.post(srv, '/scan', { path: g.arg, log: h.toProgramPath(path.join(dir, 'none.txt')) });
  const status = () => { try { return fs.readFileSync(`/proc/${srv.pid}/status`, 'latin1'); } catch { return ''; } };
  const peak = () => Number((/^VmHWM:\s+(\d+) kB$/m.exec(status()) || [])[1]);
  const before = peak();
  for (const endpoint of ['/scan', '/log']) {
    const res = await h.sendPost(srv, endpoint, body, { timeout: 120000 });
    assert.strictEqual(res.headers['transfer-encoding'], 'chunked', endpoint);
    const log = JSON.parse(res.body).log;
    assert.ok(Buffer.from(log, 'utf8').equals(bytes), `${endpoint}: the log byte for byte`);
  }
  if (before) assert.ok(peak() - before < 24 * 1024, `peak grew by ${peak() - before} KiB for a log of ${size >> 10} KiB`);
});

test('the crash file beside a read log: its text and time, only when it is a regular file', async (t) => {
  const g = makeGame({ 'A/manifest.json': '{}' });
  const srv = await startServer(t);
  const place = (files) => {
    const dir = h.tempDir('burrow-crash-');
    for (const [name, content] of Object.entries(files)) {
      if (content === null) fs.mkdirSync(path.join(dir, name));
      else fs.writeFileSync(path.join(dir, name), content);
    }
    return dir;
  };
  const scan = (dir, log = 'SMAPI-latest.txt') => h.post(srv, '/scan', { path: g.arg, log: h.toProgramPath(path.join(dir, log)) });
  const crashText = '[12:00:00 ERROR game] An error occurred in the base update loop\r\n\u00e9\n';

  const dir = place({ 'SMAPI-latest.txt': 'log', 'SMAPI-crash.txt': crashText });
  const when = new Date(2025, 10, 7, 23, 4, 50);
  fs.utimesSync(path.join(dir, 'SMAPI-crash.txt'), when, when);
  const r = await scan(dir);
  assert.deepStrictEqual([r.crash, r.crashstamp, r.log], [crashText, '2025-11-07 23:04', 'log']);
  assert.deepStrictEqual(Object.keys(r).sort(), ['crash', 'crashstamp', 'issues', 'log', 'mods', 'path', 'stamp', 'targets']);

  const big = place({ 'SMAPI-latest.txt': 'log' });
  fs.closeSync(fs.openSync(path.join(big, 'SMAPI-crash.txt'), 'w'));
  fs.truncateSync(path.join(big, 'SMAPI-crash.txt'), 16777217);
  const tooBig = await scan(big);
  assert.deepStrictEqual([tooBig.crash, typeof tooBig.crashstamp], ['', 'string'], 'too large: the time without the text');

  const cases = [
    ['no crash file', place({ 'SMAPI-latest.txt': 'log' })],
    ['a folder of that name', place({ 'SMAPI-latest.txt': 'log', 'SMAPI-crash.txt': null })],
    ['no log beside it', place({ 'SMAPI-crash.txt': crashText })],
  ];
  const linked = place({ 'SMAPI-latest.txt': 'log' });
  fs.symlinkSync(path.join(dir, 'SMAPI-crash.txt'), path.join(linked, 'SMAPI-crash.txt'));
  // Under Wine a link to a file looks like the file; its text is still not read.
  if (h.underWine) assert.strictEqual((await scan(linked)).crash, '', 'a link of that name');
  else cases.push(['a link of that name', linked]);
  for (const [name, d] of cases) {
    const answer = await scan(d);
    const found = name === 'no log beside it' ? ['logAt'] : [];
    assert.deepStrictEqual(Object.keys(answer).sort(), ['issues', 'log', ...found, 'mods', 'path', 'stamp', 'targets'], name);
  }
});

test('detect finds the Steam game folder when no path is given', { skip: h.underWine && 'the Steam candidates lie on drives Wine does not have' }, async (t) => {
  const home = h.tempDir('burrow-home-');
  const game = steamGame(home, '.local/share/Steam');
  const srv = await startServer(t, { HOME: home });
  assert.strictEqual((await h.post(srv, '/scan', { path: '', log: '' })).path, path.join(game, 'Mods'));
});

// Under Wine the drive letters are links in the prefix's dosdevices folder,
// so the Windows search order can be shown with drives made for the test.
// Tests in this file run one after another, and no other file asks detect
// before a scan of its own, so the drives added here mislead no one.
test('detect tries the drive letters, then the Steam roots, in order', { skip: !h.underWine && 'Windows drives exist only under Wine' }, async (t) => {
  const devices = path.join(process.env.WINEPREFIX, 'dosdevices');
  const made = [];
  const drive = (letter) => {
    const dir = h.tempDir(`burrow-drive-${letter}-`);
    fs.symlinkSync(dir, path.join(devices, letter + ':'));
    made.push(path.join(devices, letter + ':'));
    return dir;
  };
  const install = (base, root) => {
    const game = path.join(base, root, 'steamapps/common/Stardew Valley');
    fs.mkdirSync(path.join(game, 'Mods', 'A'), { recursive: true });
    fs.writeFileSync(path.join(game, 'Mods', 'A', 'manifest.json'), '{}');
    fs.writeFileSync(path.join(game, 'StardewModdingAPI.exe'), 'MZ');
  };
  t.after(() => { for (const m of made) fs.rmSync(m, { force: true }); });
  const tail = '\\steamapps\\common\\Stardew Valley\\Mods';
  const d = drive('d');
  const e = drive('e');
  install(e, 'Program Files (x86)/Steam');
  install(d, 'SteamLibrary');
  install(d, 'Games/Steam');
  let srv = await startServer(t);
  assert.strictEqual((await h.post(srv, '/scan', { path: '', log: '' })).path, 'D:\\SteamLibrary' + tail,
    'drive D before drive E, SteamLibrary before Games\\Steam');
  await srv.stop();
  fs.rmSync(path.join(d, 'SteamLibrary'), { recursive: true });
  srv = await startServer(t);
  assert.strictEqual((await h.post(srv, '/scan', { path: '', log: '' })).path, 'D:\\Games\\Steam' + tail);
});
