// The ZIP tab's verdicts and actions, installing and updating from archives,
// the undo of the last change, backups in the detail panel, and the rows of
// the clue and update tabs, in headless Chromium against the real server
// and Mods folders on disk.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { makeGame, open, closeBrowser, until, versionNow, harness } = require('./fixture.js');
const z = require('../blackbox/zipfile.js');

const { tempDir } = harness;
const OFF = '.burrow-off-';
const BACKUP = '.burrow-backup';

test.after(() => closeBrowser());

const manifest = (id, version, name) => JSON.stringify({ Name: name, UniqueID: id, Version: version });
const lantern = (version, config = '{"default":true}') => [
  { name: 'Lantern Path/manifest.json', data: manifest('Lantern.Path', version, 'Lantern Path') },
  { name: 'Lantern Path/config.json', data: config },
  { name: 'Lantern Path/light.txt', data: 'light ' + version },
];

// A game folder holding Lantern Path 1.1.0 with the player's own config.json.
function game(extra = {}) {
  return makeGame({
    'Mods/Lantern Path/manifest.json': manifest('Lantern.Path', '1.1.0', 'Lantern Path'),
    'Mods/Lantern Path/config.json': '{"player":true}',
    'Mods/Lantern Path/light.txt': 'light 1.1.0',
    ...extra,
  }).mods;
}

function archive(dir, name, members) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, z.zipArchive(members));
  return file;
}

async function openPage(t, modsDir) {
  const o = await open({ state: { path: modsDir }, width: 1280, height: 900, env: { HOME: tempDir() } });
  t.after(() => o.close());
  return o;
}

const read = (modsDir, rel) => fs.readFileSync(path.join(modsDir, rel), 'utf8');
const versionOn = (modsDir, dir) => JSON.parse(read(modsDir, dir + '/manifest.json')).Version;
const zipRows = (page) => page.locator('#list article:not(.upload)').evaluateAll((rows) => rows.map((r) => [
  r.querySelector('aside').textContent, r.querySelector('.verdict').textContent, r.querySelector('.verdict').className,
  (r.querySelector('button') || {}).textContent || '']));

async function checkFiles(page, files, n) {
  await page.getByRole('button', { name: '安装模组' }).click();
  await page.locator('#pickFiles').setInputFiles(files);
  await until('the lines', async () => (await zipRows(page)).length === n && (await page.locator('#list .upload').count()) === 0);
}

test('ZIP tab: each line\'s verdict in its own colour, and one action per archive', async (t) => {
  const modsDir = game({ 'Mods/Old Star/manifest.json': manifest('t.star', '2.0-beta', 'Old Star') });
  const { page } = await openPage(t, modsDir);
  const dir = tempDir('burrow-zips-');
  const files = [
    archive(dir, 'newer.zip', lantern('1.2.0')),
    archive(dir, 'same.zip', lantern('1.1')),
    archive(dir, 'older.zip', lantern('1.0.9')),
    archive(dir, 'pack.zip', [
      { name: 'Pack/A/manifest.json', data: manifest('t.a', '1.0', 'Mod A') },
      { name: 'Pack/B/manifest.json', data: manifest('t.b', '1.0', 'Mod B') },
      // A manifest below a mod's own folder belongs to that mod.
      { name: 'Pack/B/inner/manifest.json', data: manifest('t.inner', '1.0', 'Inner') },
    ]),
    archive(dir, 'star.zip', [{ name: 'manifest.json', data: manifest('t.star', '2.0', 'Old Star') }]),
    archive(dir, 'broken.zip', [{ name: 'X/manifest.json', data: '{"UniqueID": ' }, { name: 'Y/manifest.json', data: manifest('t.y', '1', 'Y') }]),
    archive(dir, 'odd.zip', [{ name: 'manifest.json', data: manifest('lantern.path', 'latest', 'Lantern Path') }]),
  ];
  await checkFiles(page, files, 9);
  assert.deepEqual(await zipRows(page), [
    ['newer.zip　Lantern Path　已装 1.1.0　包内 1.2.0', '比已装新', 'verdict newer', '更新到 1.2.0'],
    ['same.zip　Lantern Path　已装 1.1.0　包内 1.1', '与已装相同', 'verdict same', '重新安装'],
    ['older.zip　Lantern Path　已装 1.1.0　包内 1.0.9', '比已装旧', 'verdict older', '降级到 1.0.9'],
    // Inner is part of Mod B, as the installer puts it in: no line of its own.
    ['pack.zip　Mod A　已装 未匹配　包内 1.0', '未安装', 'verdict absent', '安装 2 项'],
    ['pack.zip　Mod B　已装 未匹配　包内 1.0', '未安装', 'verdict absent', ''],
    // A prerelease stands below its release.
    ['star.zip　Old Star　已装 2.0-beta　包内 2.0', '比已装新', 'verdict newer', '更新到 2.0'],
    ['broken.zip　清单无效', '无法读取', 'verdict unreadable', ''],
    ['broken.zip　Y　已装 未匹配　包内 1', '未安装', 'verdict absent', ''],
    ['odd.zip　Lantern Path　已装 1.1.0　包内 latest', '版本无法比较', 'verdict unknown', '用包内版本替换'],
  ]);
  const colours = await page.locator('#list .verdict').evaluateAll((vs) => vs.map((v) => getComputedStyle(v).color));
  assert.equal(new Set(colours).size, 4, 'four colours: newer, same or not comparable, not installed, older or unreadable');
  // Only an older version or an archive that can't be installed is drawn in the warning colour; the lines never are.
  const warned = await page.locator('#list article').evaluateAll((rows) => rows.flatMap((r) => {
    const red = (e) => getComputedStyle(e).color === 'rgb(155, 47, 34)';
    return [red(r.querySelector('.verdict')) ? r.querySelector('.verdict').textContent : null, red(r.querySelector('aside')) ? 'line' : null];
  }).filter(Boolean));
  assert.deepEqual(warned, ['比已装旧', '无法读取']);
});

test('ZIP tab: its words, rows across the list\'s width at 800 px, names broken at separators, rows kept through a switch and 刷新', async (t) => {
  const modsDir = game({ 'Mods/Lone/manifest.json': manifest('t.lone', '1.0', 'Lone') });
  const o = await open({ state: { path: modsDir }, width: 800, height: 700, env: { HOME: tempDir() } });
  t.after(() => o.close());
  const { page } = o;
  const dir = tempDir('burrow-zips-');
  const long = 'Lantern_Path-Extended_Edition_With_Many_Words.1.2.0-for-Stardew.zip';
  await checkFiles(page, [archive(dir, long, lantern('1.2.0'))], 1);
  assert.equal(await page.locator('#tabs button.on').innerText(), '安装模组');
  assert.match(await page.locator('#drop').innerText(), /^拖入或选择模组压缩包（ZIP、RAR、7z）或解压后的文件夹\n/);
  const widths = await page.evaluate(() => ({ list: document.getElementById('layout').getBoundingClientRect().width,
    row: document.querySelector('#list article').getBoundingClientRect().width }));
  assert.ok(widths.row >= widths.list - 1, JSON.stringify(widths));
  // Each line of the wrapped name ends at a separator.
  const ends = await page.locator('#list article aside').evaluate((aside) => {
    const range = document.createRange();
    const text = aside.textContent;
    const out = [];
    let top = null;
    let walked = 0;
    for (const node of aside.childNodes) {
      if (node.nodeType !== 3) continue;
      for (let i = 0; i < node.length; i++) {
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        const y = Math.round(range.getBoundingClientRect().top);
        if (top !== null && y > top) out.push(text[walked + i - 1]);
        top = y;
      }
      walked += node.length;
    }
    return out;
  });
  assert.ok(ends.length >= 1, 'the line wraps');
  for (const c of ends) assert.match(c, /[_.\-\s　]/, 'a line ends inside a word: ' + JSON.stringify(ends));

  // A switch on the mods tab and 刷新 leave the checked archive's line in place.
  await page.getByRole('button', { name: /^全部模组/ }).click();
  await page.locator('#list article').filter({ hasText: 'Lone' }).locator('.sw').click();
  await until('the switch', () => fs.existsSync(path.join(modsDir, OFF + 'Lone')));
  await page.getByRole('button', { name: '刷新' }).click();
  await page.getByRole('button', { name: '安装模组' }).click();
  assert.deepEqual(await zipRows(page), [[long + '　Lantern Path　已装 1.1.0　包内 1.2.0', '比已装新', 'verdict newer', '更新到 1.2.0']]);
});


// The archive bytes the page sends: every Blob in a form it posts, counted
// as it goes out.
function countUploads() {
  window.__uploaded = 0;
  const count = (body) => {
    if (body instanceof FormData) for (const [, v] of body.entries()) if (v instanceof Blob) window.__uploaded += v.size;
  };
  const send = XMLHttpRequest.prototype.send;
  XMLHttpRequest.prototype.send = function (body) { count(body); return send.call(this, body); };
  const fetched = window.fetch;
  window.fetch = (url, init) => { count(init && init.body); return fetched(url, init); };
}

test('ZIP tab: each archive goes up once; after a switch the three dry runs and an install name their digests, and one the server lost goes up again', async (t) => {
  const modsDir = game({ 'Mods/Lone/manifest.json': manifest('t.lone', '1.0', 'Lone') });
  const o = await open({ state: { path: modsDir }, width: 1280, height: 900, env: { HOME: tempDir() }, wait: false });
  t.after(() => o.close());
  const { page } = o;
  await page.evaluate(countUploads);
  const dir = tempDir('burrow-zips-');
  const files = [archive(dir, 'lantern-2.zip', lantern('1.2.0')), archive(dir, 'lantern-3.zip', lantern('1.3.0')),
    archive(dir, 'fern.zip', [{ name: 'Fern/manifest.json', data: manifest('t.fern', '1.0', 'Fern') }])];
  let installs = 0;
  page.on('requestfinished', (r) => { if (r.url().endsWith('/install')) installs++; });
  await checkFiles(page, files, 3);
  const sizes = files.reduce((n, f) => n + fs.statSync(f).size, 0);
  // Each went up to /zip and to its first dry run.
  assert.equal(await page.evaluate(() => window.__uploaded), 2 * sizes);

  const before = installs;
  await page.getByRole('button', { name: /^全部模组/ }).click();
  await page.locator('#list article').filter({ hasText: 'Lone' }).locator('.sw').click();
  await until('the switch', () => fs.existsSync(path.join(modsDir, OFF + 'Lone')));
  await until('the three dry runs again', () => installs >= before + 3);
  assert.equal(await page.evaluate(() => window.__uploaded), 2 * sizes, 'no archive bytes after the switch');

  // The server lost one: the page sends it again, and installs it by its digest after.
  let lost = 1;
  await page.route('**/install', (route) => {
    if (lost && route.request().postDataBuffer().includes('name="digest"')) {
      lost = 0;
      return route.fulfill({ contentType: 'application/json', body: '{"error":"gone","gone":true}' });
    }
    return route.continue();
  });
  await page.getByRole('button', { name: '安装模组' }).click();
  await page.locator('#list article').filter({ hasText: 'fern.zip' }).getByRole('button', { name: '安装', exact: true }).click();
  await until('Fern installed', () => fs.existsSync(path.join(modsDir, 'Fern', 'manifest.json')));
  assert.equal(await page.evaluate(() => window.__uploaded), 2 * sizes + fs.statSync(files[2]).size, 'only the lost archive again');
});

test('install: an update shows its progress, rescans, keeps config.json and is undone from its notice', async (t) => {
  const modsDir = game();
  const { page, dialogs } = await openPage(t, modsDir);
  const dir = tempDir('burrow-zips-');
  await checkFiles(page, [archive(dir, 'lantern.zip', lantern('1.2.0'))], 1);
  let release;
  const held = new Promise((r) => { release = r; });
  const sent = [];
  await page.route('**/install', async (route) => { sent.push(route.request().postDataBuffer()); await held; await route.continue(); });
  await page.getByRole('button', { name: '更新到 1.2.0' }).click();
  // While it runs the line shows its progress and no action.
  await page.locator('#list article progress').waitFor();
  assert.equal(await page.locator('#list .zipact').count(), 0);
  release();
  const done = page.locator('#notices [role=status]');
  await done.waitFor();
  assert.equal(await done.locator('span').innerText(), '已更新 Lantern Path 1.1.0 → 1.2.0，保留 config.json');
  assert.ok(sent[0].includes('name="path"'));
  assert.equal(versionOn(modsDir, 'Lantern Path'), '1.2.0');
  assert.equal(read(modsDir, 'Lantern Path/config.json'), '{"player":true}');
  assert.equal(read(modsDir, 'Lantern Path/light.txt'), 'light 1.2.0');
  // The line is drawn again against the rescanned list.
  assert.deepEqual(await zipRows(page), [['lantern.zip　Lantern Path　已装 1.2.0　包内 1.2.0', '与已装相同', 'verdict same', '重新安装']]);
  await until('the undo button', () => page.locator('#undo').isEnabled());
  assert.match(await page.locator('#undo').getAttribute('title'),
    /^上次更改（\d{4}-\d\d-\d\d \d\d:\d\d:\d\d）：已更新 Lantern Path 1\.1\.0 → 1\.2\.0，保留 config\.json$/);
  // The keyboard stays on the archive's line.
  assert.equal(await page.evaluate(() => document.activeElement.textContent), '重新安装');

  // The filter row's button names what it undoes; an install's undo asks once.
  assert.equal(await page.locator('#undo').innerText(), '撤销：更新 Lantern Path');
  await done.getByRole('button', { name: '撤销' }).click();
  await until('the undo', () => versionNow(modsDir, 'Lantern Path') === '1.1.0');
  await until('its notice', async () => (await page.locator('#notices [role=status] span').allInnerTexts()).includes('已撤销：更新 Lantern Path 1.2.0 → 1.1.0'));
  assert.equal(read(modsDir, 'Lantern Path/config.json'), '{"player":true}');
  await until('the undo button disabled', async () => page.locator('#undo').isDisabled());
  assert.deepEqual(dialogs, ['撤销上次更改？\n更新 Lantern Path 1.2.0 → 1.1.0']);
});

test('install: a downgrade asks first, a refusal shows the server\'s text on its line and in a notice', async (t) => {
  const modsDir = game({ 'Mods/Taken/manifest.json': manifest('t.other', '1.0', 'Other') });
  const { page, dialogs } = await openPage(t, modsDir);
  const dir = tempDir('burrow-zips-');
  await checkFiles(page, [
    archive(dir, 'old.zip', lantern('1.0.0')),
    archive(dir, 'taken.zip', [{ name: 'Taken/manifest.json', data: manifest('t.new', '1.0', 'New') }]),
  ], 2);
  await page.getByRole('button', { name: '降级到 1.0.0' }).click();
  await until('the downgrade', () => versionNow(modsDir, 'Lantern Path') === '1.0.0');
  assert.deepEqual(dialogs, ['将把 Lantern Path 从 1.1.0 降级到 1.0.0。\n旧设置会保留，原目录会备份，可以撤销。']);
  await until('its notice', async () => (await page.locator('#notices [role=status] span').allInnerTexts()).includes('已降级 Lantern Path 1.1.0 → 1.0.0，保留 config.json'));

  // The server's dry run refused it when it was dropped: no button, its reason on the line.
  assert.equal(await page.getByRole('button', { name: '安装', exact: true }).count(), 0);
  assert.equal(await page.locator('#list small.failed').innerText(), '已有同名目录，未安装：Taken');
  assert.equal(versionOn(modsDir, 'Taken'), '1.0');
});

test('install: the dry run on drop puts the server\'s reason on the line and offers no button for it', async (t) => {
  const modsDir = game({ 'Mods/A/manifest.json': manifest('t.twin', '1', 'Twin'), 'Mods/B/manifest.json': manifest('T.Twin', '1', 'Twin') });
  const { page } = await openPage(t, modsDir);
  const dir = tempDir('burrow-zips-');
  const whole = z.zipArchive(lantern('1.2.0'));
  const cut = path.join(dir, 'cut.zip');
  fs.writeFileSync(cut, whole.subarray(0, whole.length - 30));
  await checkFiles(page, [
    cut,
    archive(dir, 'readme.zip', [{ name: 'readme.txt', data: 'no mod' }]),
    archive(dir, 'twin.zip', [{ name: 'Twin/manifest.json', data: manifest(' T.TWIN ', '2', 'Twin') }]),
    archive(dir, 'fine.zip', lantern('1.2.0')),
  ], 4);
  const lines = await page.locator('#list article').evaluateAll((rows) => rows.map((r) => [
    (r.querySelector('small.failed') || {}).textContent || '', (r.querySelector('button') || {}).textContent || '']));
  assert.deepEqual(lines, [
    ['压缩包不完整，可能没有下载完，请重新下载', ''], ['压缩包里没有模组清单', ''], ['已装多个同 ID 副本，请先处理重复：A、B', ''], ['', '更新到 1.2.0']]);
  // The same key as the server's: the padded ID is the installed one.
  assert.match((await zipRows(page))[2][0], /已装 1 \/ 1/);
});

test('install: a pack update names the parts it no longer has and switches them off in one click; loose files are told', async (t) => {
  const modsDir = game({
    'Mods/Expanded/[CP] Expanded/manifest.json': manifest('t.cp', '1.0', 'Expanded CP'),
    'Mods/Expanded/[FTM] Expanded/manifest.json': manifest('t.ftm', '1.0', 'Expanded FTM'),
    'Mods/Expanded/Code/manifest.json': manifest('t.code', '1.0', 'Expanded Code'),
  });
  const { page } = await openPage(t, modsDir);
  const dir = tempDir('burrow-zips-');
  await checkFiles(page, [archive(dir, 'expanded.zip', [
    { name: 'Expanded/[CP] Expanded/manifest.json', data: manifest('t.cp', '1.1', 'Expanded CP') },
    { name: 'Expanded/Code/manifest.json', data: manifest('t.code', '1.1', 'Expanded Code') },
    { name: 'Expanded/readme.txt', data: 'read me' },
  ])], 2);
  // The dry run says it first, under the archive's first line.
  assert.deepEqual(await page.locator('#list .zip small.also').allInnerTexts(),
    ['新版本不再包含：Expanded FTM（保持原样）', '不会安装 1 个不属于任何模组的文件（如 readme.txt）']);
  await page.getByRole('button', { name: '更新 2 项' }).click();
  const left = page.locator('#notices .notice').filter({ hasText: '新版本不再包含' });
  await left.waitFor();
  assert.equal(await left.locator('span').innerText(), '新版本不再包含：Expanded FTM');
  assert.deepEqual(await page.locator('#notices .notice span').allInnerTexts(), [
    '已更新 Expanded CP 1.0 → 1.1\n已更新 Expanded Code 1.0 → 1.1', '新版本不再包含：Expanded FTM',
    '未安装 1 个不属于任何模组的文件（如 readme.txt）']);
  await left.getByRole('button', { name: '全部停用' }).click();
  await until('the part switched off', () => fs.existsSync(path.join(modsDir, 'Expanded', OFF + '[FTM] Expanded')));
  assert.equal(versionOn(modsDir, 'Expanded/Code'), '1.1');
});

// A folder dropped as the browser hands it over: entries read on demand.
function dropFolders(page, folders) {
  return page.evaluate((folders) => {
    const entry = (name, node) => typeof node === 'string'
      ? { isFile: true, isDirectory: false, name, file: (ok) => ok(new File([node], name)) }
      : { isFile: false, isDirectory: true, name, createReader() {
        let given = false;
        return { readEntries(ok) { ok(given ? [] : Object.entries(node).map(([n, v]) => entry(n, v))); given = true; } };
      } };
    const roots = Object.entries(folders).map(([n, v]) => entry(n, v));
    const dataTransfer = { types: ['Files'], files: roots.map((r) => new File([], r.name)),
      items: roots.map((r) => ({ kind: 'file', webkitGetAsEntry: () => r })) };
    const e = new Event('drop', { bubbles: true, cancelable: true });
    Object.defineProperty(e, 'dataTransfer', { value: dataTransfer });
    document.getElementById('statusText').dispatchEvent(e);
  }, folders);
}

test('install: an unpacked folder dropped on the page installs as its archive would; one without a manifest says so', async (t) => {
  const modsDir = game();
  const { page } = await openPage(t, modsDir);
  await dropFolders(page, {
    '小路 Lantern Path': { 'manifest.json': manifest('Lantern.Path', '1.4.0', 'Lantern Path'), 'config.json': '{"default":true}',
      assets: { '灯.txt': 'light 1.4.0' } },
    Notes: { 'readme.txt': 'nothing to install' },
  });
  await until('the line', async () => (await zipRows(page)).length === 1);
  assert.deepEqual(await zipRows(page), [['小路 Lantern Path　Lantern Path　已装 1.1.0　包内 1.4.0', '比已装新', 'verdict newer', '更新到 1.4.0']]);
  assert.deepEqual(await page.locator('#notices [role=alert] span').allInnerTexts(), ['文件夹 Notes 里没有模组清单（manifest.json），未安装']);
  await page.getByRole('button', { name: '更新到 1.4.0' }).click();
  await until('its notice', async () => (await page.locator('#notices [role=status] span').allInnerTexts())
    .includes('已更新 Lantern Path 1.1.0 → 1.4.0，保留 config.json'));
  assert.equal(versionOn(modsDir, 'Lantern Path'), '1.4.0');
  assert.equal(read(modsDir, 'Lantern Path/config.json'), '{"player":true}');
  assert.equal(read(modsDir, 'Lantern Path/assets/灯.txt'), 'light 1.4.0');
});

// The server's own word on a RAR upload stays for what reaches it; the page
// unpacks a RAR first, and this one is cut off after its signature.
test('install tab: a RAR archive that is only its signature is said to be cut off, and gets no line', async (t) => {
  const { page } = await openPage(t, game());
  const dir = tempDir('burrow-zips-');
  const rar = path.join(dir, 'mod.rar');
  fs.writeFileSync(rar, Buffer.from('Rar!\x1a\x07\x01\x00 the rest', 'latin1'));
  await page.getByRole('button', { name: '安装模组' }).click();
  await page.locator('#pickFiles').setInputFiles([rar]);
  await until('its notice', async () => (await page.locator('#notices .notice span').allTextContents())
    .includes('mod.rar：压缩包不完整，可能没有下载完，请重新下载'));
  assert.deepEqual(await zipRows(page), []);
});

test('install: an archive dropped anywhere opens the ZIP tab and is checked', async (t) => {
  const modsDir = game();
  const { page } = await openPage(t, modsDir);
  const bytes = [...z.zipArchive(lantern('1.3.0'))];
  await page.evaluate((bytes) => {
    const dt = new DataTransfer();
    dt.items.add(new File([new Uint8Array(bytes)], 'dropped.zip'));
    document.getElementById('statusText').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, bytes);
  await until('the line', async () => (await zipRows(page)).length === 1);
  assert.equal(await page.locator('#tabs button.on').innerText(), '安装模组');
  assert.deepEqual(await zipRows(page), [['dropped.zip　Lantern Path　已装 1.1.0　包内 1.3.0', '比已装新', 'verdict newer', '更新到 1.3.0']]);
});

test('install tab: 选择文件夹 chooses an unpacked mod folder, checked as the folder dropped', async (t) => {
  const modsDir = game();
  const { page } = await openPage(t, modsDir);
  const dir = tempDir('burrow-folder-');
  for (const m of lantern('1.3.0')) {
    fs.mkdirSync(path.dirname(path.join(dir, m.name)), { recursive: true });
    fs.writeFileSync(path.join(dir, m.name), m.data);
  }
  await page.getByRole('button', { name: '安装模组' }).click();
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.getByRole('button', { name: '选择文件夹' }).click()]);
  await chooser.setFiles(path.join(dir, 'Lantern Path'));
  await until('the line', async () => (await zipRows(page)).length === 1);
  assert.deepEqual(await zipRows(page), [['Lantern Path　Lantern Path　已装 1.1.0　包内 1.3.0', '比已装新', 'verdict newer', '更新到 1.3.0']]);
});

test('install: a large archive shows its upload\'s progress', async (t) => {
  const modsDir = game();
  const { page } = await openPage(t, modsDir);
  const dir = tempDir('burrow-zips-');
  const big = archive(dir, 'big.zip', [...lantern('1.2.0'), { name: 'Lantern Path/big.bin', data: Buffer.alloc(48 << 20, 7), method: 0 }]);
  await page.evaluate(() => {
    window.shares = [];
    const shown = showProgress;
    showProgress = (name, share) => { window.shares.push(share); shown(name, share); };
  });
  await page.getByRole('button', { name: '安装模组' }).click();
  await page.locator('#pickFiles').setInputFiles([big]);
  await page.locator('#list .upload progress').waitFor();
  await until('the line', async () => (await zipRows(page)).length === 1);
  const shares = await page.evaluate('shares');
  assert.ok(shares.some((s) => s > 0 && s < 1), JSON.stringify(shares));
  assert.equal(shares[shares.length - 1], 1);
});

test('backups: the panel lists them and restores one, itself undoable; a switch is undone by the filter row\'s button', async (t) => {
  const modsDir = game({ 'Mods/Lone/manifest.json': manifest('t.lone', '1.0', 'Lone') });
  const { page } = await openPage(t, modsDir);
  const dir = tempDir('burrow-zips-');
  await checkFiles(page, [archive(dir, 'lantern.zip', lantern('1.2.0'))], 1);
  await page.getByRole('button', { name: '更新到 1.2.0' }).click();
  await until('the update', () => versionNow(modsDir, 'Lantern Path') === '1.2.0');
  await page.getByRole('button', { name: /^全部模组/ }).click();
  await page.locator('#list article').filter({ hasText: 'Lantern Path' }).click();
  const items = page.locator('#backups li');
  await items.first().waitFor();
  const text = await items.allInnerTexts();
  assert.equal(text.length, 1);
  assert.match(text[0], /^v1\.1\.0　\d{4}-\d\d-\d\d \d\d:\d\d:\d\d 恢复此版本$/);
  await items.getByRole('button', { name: '恢复此版本' }).click();
  await until('the restore', () => versionNow(modsDir, 'Lantern Path') === '1.1.0');
  const done = page.locator('#notices [role=status]').filter({ hasText: '已恢复' });
  await done.waitFor();
  assert.equal(await done.locator('span').innerText(), '已恢复 Lantern Path 1.2.0 → 1.1.0，保留 config.json');
  assert.equal(read(modsDir, 'Lantern Path/config.json'), '{"player":true}');
  await page.locator('#undo').click();
  await until('the undone restore', () => versionNow(modsDir, 'Lantern Path') === '1.2.0');
  await page.locator('#notices [role=status]').filter({ hasText: '已撤销：恢复 Lantern Path 1.1.0 → 1.2.0' }).waitFor();

  // A switch, then "撤销上次更改" until the next change.
  const row = page.locator('#list article').filter({ hasText: 'Lone' });
  await row.locator('.sw').click();
  await until('the switch', () => fs.existsSync(path.join(modsDir, OFF + 'Lone')));
  await until('the undo button', () => page.locator('#undo').isEnabled());
  await page.locator('#undo').click();
  await until('the switch undone', () => fs.existsSync(path.join(modsDir, 'Lone')));
  await until('the undo button disabled', async () => page.locator('#undo').isDisabled());
  assert.ok(fs.readdirSync(modsDir).includes(BACKUP));
});

test('other tabs: a clue naming a mod folder opens that mod far down a long folded list, an update hint opens its address in a new tab', async (t) => {
  const logDir = tempDir('burrow-log-');
  const log = path.join(logDir, 'SMAPI-latest.txt');
  fs.writeFileSync(log, '[12:00:00 ALERT SMAPI] You can update 1 mod:\n[12:00:00 ALERT SMAPI]    Lantern Path 1.3.0: https://example.com/lantern\n');
  // Needy stands last of 313, far below the slices drawn first.
  const many = {};
  for (let i = 0; i < 311; i++) many['Mods/Filler ' + String(i).padStart(3, '0') + '/manifest.json'] = manifest('t.filler' + i, '1.0', 'Filler ' + i);
  const modsDir = game({ ...many, 'Mods/Needy/manifest.json': { Name: 'Needy', UniqueID: 't.needy', Version: '1.0', Dependencies: [{ UniqueID: 't.gone' }] } });
  const o = await open({ state: { path: modsDir, log, folded: { '其他': true } }, width: 1280, height: 900, env: { HOME: tempDir() } });
  t.after(() => o.close());
  const { page } = o;
  await page.getByRole('button', { name: /^排查线索/ }).click();
  await page.locator('#list article').filter({ hasText: 'Needy　未扫描到前置 t.gone' }).click();
  await until('the mods tab', async () => (await page.locator('#tabs button.on').innerText()).startsWith('全部模组'));
  await until('the panel', async () => (await page.locator('#peek h2').count()) === 1 && (await page.locator('#peek h2').innerText()) === 'Needy');
  // Its section, folded before, is open now; its row is on screen and holds the focus.
  assert.equal(await page.locator('#list article.focus b').innerText(), 'Needy');
  const seen = await page.evaluate(() => {
    const row = document.activeElement.closest('article');
    const b = row.getBoundingClientRect();
    return { title: row.querySelector('b').textContent, inView: b.top >= 0 && b.bottom <= innerHeight };
  });
  assert.deepEqual(seen, { title: 'Needy', inView: true });

  await page.getByRole('button', { name: /^更新提示/ }).click();
  await page.context().route('https://example.com/**', (r) => r.fulfill({ body: 'lantern', contentType: 'text/plain' }));
  const popup = page.context().waitForEvent('page');
  await page.locator('#list article div').first().click();
  const opened = await popup;
  await opened.waitForLoadState();
  assert.equal(opened.url(), 'https://example.com/lantern');
  assert.equal(await page.evaluate(() => document.querySelector('#list article a').rel), 'noopener noreferrer');
  await opened.close();
});

test('a change that a crash cut short is rolled back at the start, and the page says so once', async (t) => {
  const modsDir = game();
  // The journal as an update leaves it when the process dies between its
  // two renames: the old folder in the backup folder (that rename recorded),
  // the new one staged with its change's marker.
  const stamp = path.join(modsDir, BACKUP, '20261222-120000');
  const backup = path.join(stamp, 'Lantern Path');
  const stage = path.join(modsDir, '.burrow-stage-20261222-120000-1');
  fs.mkdirSync(path.dirname(backup), { recursive: true });
  fs.renameSync(path.join(modsDir, 'Lantern Path'), backup);
  fs.mkdirSync(stage);
  fs.writeFileSync(path.join(stage, '.burrow-change-0011223344556677'), '');
  fs.writeFileSync(path.join(stage, 'manifest.json'), manifest('Lantern.Path', '1.2.0', 'Lantern Path'));
  const journal = JSON.stringify({ version: 1, kind: 'install', id: '0011223344556677', mods: modsDir, state: 'running',
    time: '2026-12-22 12:00:00', done: 1, made: [path.join(modsDir, BACKUP), stamp],
    moves: [{ from: path.join(modsDir, 'Lantern Path'), to: backup }, { from: stage, to: path.join(modsDir, 'Lantern Path'), staged: true }],
    stage: [stage], about: {} });
  const o = await open({ state: { path: modsDir }, stateFiles: { 'journal.json': journal }, env: { HOME: tempDir() } });
  t.after(() => o.close());
  const alert = o.page.locator('#notices [role=alert] span');
  await alert.waitFor();
  assert.equal(await alert.innerText(), '上次的更改因程序意外中断而没有完成，已全部还原。');
  assert.equal(versionOn(modsDir, 'Lantern Path'), '1.1.0');
  assert.equal(fs.existsSync(stage), false);
  assert.equal(fs.existsSync(path.join(modsDir, BACKUP)), false, 'no empty backup folder left');
  assert.equal(await o.page.locator('#undo').isDisabled(), true);
  // Told once: a new page load hears nothing of it.
  await o.page.reload();
  await o.page.waitForLoadState('networkidle');
  assert.equal(await o.page.locator('#notices [role=alert]').count(), 0);
});

test('install: with the server gone, the line loses its progress and the failure text shows', async (t) => {
  const modsDir = game();
  const o = await openPage(t, modsDir);
  const { page } = o;
  await checkFiles(page, [archive(tempDir('burrow-zips-'), 'lantern.zip', lantern('1.2.0'))], 1);
  await page.route('**/install', (route) => route.abort());
  await page.getByRole('button', { name: '更新到 1.2.0' }).click();
  const alert = page.locator('#notices [role=alert] span');
  await alert.waitFor();
  assert.equal(await alert.innerText(), '操作失败，请检查小树洞是否仍在运行，以及目录写入权限。');
  assert.equal(await page.locator('#list progress').count(), 0);
  assert.deepEqual(await zipRows(page), [['lantern.zip　Lantern Path　已装 1.1.0　包内 1.2.0', '比已装新', 'verdict newer', '更新到 1.2.0']]);
  assert.equal(versionOn(modsDir, 'Lantern Path'), '1.1.0');
});

test('install: the first mod into an empty Mods folder, and its undo back to the empty folder', async (t) => {
  const modsDir = makeGame().mods;
  const { page, dialogs } = await openPage(t, modsDir);
  const emptyLine = 'Mods 文件夹是空的：拖入模组压缩包或文件夹即可安装';
  await until('the empty list', async () => (await page.locator('#list').innerText()) === emptyLine);
  // The scan's own words stay on the status line; nothing is wrong, so no error stands.
  assert.equal(await page.locator('#statusText').innerText(), '未找到 manifest.json，请检查目录和读取权限');
  assert.equal(await page.locator('#notices [role=alert]').count(), 0);
  await checkFiles(page, [archive(tempDir('burrow-zips-'), 'lantern.zip', lantern('1.0.0'))], 1);
  assert.deepEqual(await zipRows(page), [['lantern.zip　Lantern Path　已装 未匹配　包内 1.0.0', '未安装', 'verdict absent', '安装']]);
  await page.getByRole('button', { name: '安装', exact: true }).click();
  await until('its notice', async () => (await page.locator('#notices [role=status] span').allInnerTexts()).includes('已安装 Lantern Path 1.0.0'));
  assert.equal(versionOn(modsDir, 'Lantern Path'), '1.0.0');
  assert.deepEqual(await zipRows(page), [['lantern.zip　Lantern Path　已装 1.0.0　包内 1.0.0', '与已装相同', 'verdict same', '重新安装']]);
  await page.getByRole('button', { name: /^全部模组/ }).click();
  assert.equal(await page.locator('#list article b').innerText(), 'Lantern Path');

  // Undone, the folder is empty again and the list says so once more.
  await until('the undo button', () => page.locator('#undo').isEnabled());
  await page.locator('#undo').click();
  await until('the empty list again', async () => (await page.locator('#list').innerText()) === emptyLine);
  assert.deepEqual(fs.readdirSync(modsDir).filter((n) => n !== BACKUP), []);
  await until('the undo button disabled', () => page.locator('#undo').isDisabled());
  assert.deepEqual(dialogs, ['撤销上次更改？\n安装 Lantern Path']);
});

test('ZIP tab: a framework with examples and parts inside its folder is one line, its button on it, installed whole', async (t) => {
  const modsDir = makeGame({
    'Mods/Frame Work/manifest.json': { Name: 'Frame Work', UniqueID: 't.frame', Version: '1.0', EntryDll: 'FrameWork.dll' },
    'Mods/Frame Work/FrameWork.dll': 'dll 1.0',
    'Mods/Frame Work/config.json': '{"player":true}',
  }).mods;
  const { page } = await openPage(t, modsDir);
  const pack = (id, name) => JSON.stringify({ Name: name, UniqueID: id, Version: '1.0', ContentPackFor: { UniqueID: 't.frame' } });
  // The examples come first in the archive, as they often do; one part shares the framework's ID.
  await checkFiles(page, [archive(tempDir('burrow-zips-'), 'Frame Work 2.0-1234-2-0.zip', [
    { name: 'Frame Work/Sample Content/manifest.json', data: pack('t.frame.sample', 'Sample Content') },
    { name: 'Frame Work/SamplePack/[CP] Sample/manifest.json', data: pack('t.frame.cp', '[CP] Sample') },
    { name: 'Frame Work/SamplePack/[CP] Sample/content.json', data: '{"Format": "2.0.0", "Changes": []}' },
    { name: 'Frame Work/[MFM] Frame Work/manifest.json', data: pack('t.frame', '[MFM] Frame Work') },
    { name: 'Frame Work/manifest.json', data: JSON.stringify({ Name: 'Frame Work', UniqueID: 't.frame', Version: '2.0', EntryDll: 'FrameWork.dll' }) },
    { name: 'Frame Work/FrameWork.dll', data: 'dll 2.0' },
  ])], 1);
  assert.deepEqual(await zipRows(page), [['Frame Work 2.0-1234-2-0.zip　Frame Work　已装 1.0　包内 2.0', '比已装新', 'verdict newer', '更新到 2.0']]);
  await page.getByRole('button', { name: '更新到 2.0' }).click();
  await until('its notice', async () => (await page.locator('#notices [role=status] span').allInnerTexts())
    .includes('已更新 Frame Work 1.0 → 2.0，保留 config.json'));
  assert.deepEqual([versionOn(modsDir, 'Frame Work'), read(modsDir, 'Frame Work/FrameWork.dll'), read(modsDir, 'Frame Work/config.json')],
    ['2.0', 'dll 2.0', '{"player":true}']);
  for (const part of ['Sample Content', 'SamplePack/[CP] Sample', '[MFM] Frame Work']) {
    assert.ok(fs.existsSync(path.join(modsDir, 'Frame Work', part, 'manifest.json')), part);
  }
  assert.deepEqual(fs.readdirSync(modsDir).filter((n) => n !== BACKUP), ['Frame Work']);
});

test('ZIP tab: translations laid over their installed mod are overlay lines; installed, they say what they covered and remove nothing', async (t) => {
  const modsDir = game({ 'Mods/Lantern Path/i18n/default.json': '{"light": "Light"}' });
  const { page } = await openPage(t, modsDir);
  const dir = tempDir('burrow-zips-');
  // Loose files below the mod's folder, and the mod's own folder with its manifest translated.
  await checkFiles(page, [
    archive(dir, 'Lantern Path 汉化.zip', [{ name: 'Lantern Path/i18n/zh.json', data: '{"light": "灯"}' }]),
    archive(dir, 'Lantern Path 汉化版.zip', [
      { name: 'Lantern Path/manifest.json', data: manifest('Lantern.Path', '1.1.0', '灯笼小路') },
      { name: 'Lantern Path/i18n/zh.json', data: '{"light": "灯笼"}' },
    ]),
  ], 2);
  assert.deepEqual(await zipRows(page), [
    ['Lantern Path 汉化.zip　汉化/补丁：覆盖到已装的 Lantern Path', '覆盖 1 个文件', 'verdict overlay', '覆盖安装'],
    ['Lantern Path 汉化版.zip　汉化/补丁：覆盖到已装的 Lantern Path', '覆盖 2 个文件', 'verdict overlay', '覆盖安装'],
  ]);
  const notices = () => page.locator('#notices [role=status] span').allInnerTexts();
  await page.locator('[data-install="1"]').click();
  await until('its notice', async () => (await notices()).includes('已覆盖 2 个文件到 Lantern Path'));
  assert.deepEqual([read(modsDir, 'Lantern Path/i18n/zh.json'), versionOn(modsDir, 'Lantern Path')], ['{"light": "灯笼"}', '1.1.0']);
  await page.locator('[data-install="0"]').click();
  await until('its notice', async () => (await notices()).includes('已覆盖 1 个文件到 灯笼小路'));
  assert.deepEqual(['i18n/zh.json', 'i18n/default.json', 'light.txt', 'config.json'].map((f) => read(modsDir, 'Lantern Path/' + f)),
    ['{"light": "灯"}', '{"light": "Light"}', 'light 1.1.0', '{"player":true}']);
});

test('ZIP tab: 刷新 asks the dry run again, so a mod updated by hand meanwhile changes the line', async (t) => {
  const modsDir = game();
  const { page } = await openPage(t, modsDir);
  await checkFiles(page, [archive(tempDir('burrow-zips-'), 'lantern.zip', lantern('1.2.0'))], 1);
  assert.deepEqual((await zipRows(page))[0].slice(1), ['比已装新', 'verdict newer', '更新到 1.2.0']);
  fs.writeFileSync(path.join(modsDir, 'Lantern Path/manifest.json'), manifest('Lantern.Path', '1.2.0', 'Lantern Path'));
  await page.getByRole('button', { name: '刷新' }).click();
  await until('the line anew', async () => (await zipRows(page))[0][1] === '与已装相同');
  assert.deepEqual(await zipRows(page), [['lantern.zip　Lantern Path　已装 1.2.0　包内 1.2.0', '与已装相同', 'verdict same', '重新安装']]);
});
