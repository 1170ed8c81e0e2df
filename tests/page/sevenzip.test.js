// RAR and 7z archives dropped in the page: unpacked by 7-Zip in a worker and
// installed through the one install path, each exactly as the same files in
// a ZIP (the dry runs compared), or refused in the page's words. Runs under
// Wine too (BURROW_BIN=build-win/burrow.exe through tests/run_wine.sh).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { makeGame, open, closeBrowser, until, versionNow, harness } = require('./fixture.js');
const z = require('../blackbox/zipfile.js');
const { rar4, rar5, sevenZ } = require('./archives.js');

const { tempDir, toProgramPath } = harness;

test.after(() => closeBrowser());

const manifest = (id, version, name) => JSON.stringify({ Name: name, UniqueID: id, Version: version });
const lantern = (version) => [
  { name: 'Lantern Path/manifest.json', data: manifest('Lantern.Path', version, 'Lantern Path') },
  { name: 'Lantern Path/config.json', data: '{"default":true}' },
  { name: 'Lantern Path/light.txt', data: 'light ' + version },
];

// Lantern Path 1.1.0 installed, with the player's own config.json.
function game() {
  return makeGame({
    'Mods/Lantern Path/manifest.json': manifest('Lantern.Path', '1.1.0', 'Lantern Path'),
    'Mods/Lantern Path/config.json': '{"player":true}',
    'Mods/Lantern Path/light.txt': 'light 1.1.0',
  }).mods;
}

async function openPage(t, modsDir) {
  const o = await open({ state: { path: toProgramPath(modsDir) }, width: 1280, height: 900, env: { HOME: tempDir() } });
  t.after(() => o.close());
  // The dry run of each archive on the tab, by its file's name, without the
  // digest of the bytes that went up (the ZIP the page packed is not the twin's).
  o.dry = async () => new Map(await o.page.evaluate(() => archives.map((p) => [p.name, p.dry && { ...p.dry, digest: '' }])));
  return o;
}

// Every notice's text, folded ones too.
const notices = (page) => page.locator('#notices .notice span').allTextContents().then((t) => t.join('\n'));

function write(dir, name, bytes) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  return file;
}

async function choose(page, files) {
  await page.getByRole('button', { name: '安装模组' }).click();
  await page.locator('#pickFiles').setInputFiles(files);
}

// Each archive beside the same files as a ZIP: the same lines on the tab
// and the same dry run. The 7z ones are made by the 7-Zip the page runs.
test('RAR 4, RAR 5 and 7z archives: the same lines and dry runs as the same files in a ZIP', { timeout: 120000 }, async (t) => {
  const modsDir = game();
  const o = await openPage(t, modsDir);
  const { page } = o;
  const dir = tempDir('burrow-packed-');
  const chinese = [
    { name: '星露谷汉化/manifest.json', data: manifest('cn.pack', '1.0.0', '汉化包') },
    { name: '星露谷汉化/i18n/zh.json', data: '{"你好":"世界"}' },
  ];
  const three = ['A', 'B', 'C'].flatMap((x) => [
    { name: 'Three Mods/' + x + '/manifest.json', data: manifest('t.' + x, '2.0', 'Mod ' + x) },
    { name: 'Three Mods/' + x + '/assets/' + x + '.png', data: Buffer.alloc(3000, x) },
  ]);
  // A manifest at the archive's top: its folder is named from the download.
  // An empty file, which 7-Zip lists first and with no CRC: it mustn't take the next file's.
  const top = [{ name: 'manifest.json', data: manifest('t.top', '1.0', 'Top') }, { name: 'content.json', data: '{}' },
    { name: 'empty.txt', data: '' }];
  const linked = (to) => [{ name: 'Linked/manifest.json', data: manifest('t.link', '1.0', 'Linked') }, { name: 'Linked/to.json', link: to }];
  const zipLinked = (to) => [linked(to)[0], { name: 'Linked/to.json', data: to, method: 0, mode: 0o120777 }];
  const climb = [{ name: 'Climb/manifest.json', data: manifest('t.climb', '1.0', 'Climb') }, { name: '../evil.txt', data: 'x' }];
  const cases = [
    ['汉化-123-1-0.7z', await sevenZ(chinese), chinese],
    ['three.7z', await sevenZ(three), three],
    ['Lantern Path-555-1-2.7z', await sevenZ(lantern('1.2.0')), lantern('1.2.0')],
    ['Top Mod-77-1-0.7z', await sevenZ(top), top],
    ['three4.rar', rar4(three), three],
    ['汉化5.rar', rar5(chinese), chinese],
    // A RAR renamed .zip is unpacked all the same.
    ['renamed.zip', rar5(top), top],
    // 7-Zip unpacks a name that climbs out below the folder; the installer
    // still sees it, and refuses the archive as it refuses the ZIP.
    ['climb.rar', rar4(climb), climb],
    // Links, one pointing outside (which 7-Zip leaves out), one inside: refused as in a ZIP.
    ['outside.7z', await sevenZ(linked('/etc/passwd')), zipLinked('/etc/passwd')],
    ['inside.7z', await sevenZ(linked('manifest.json')), zipLinked('manifest.json')],
  ];
  // The twins first, named as the archives are: the page checks ZIPs first, then unpacks the rest.
  fs.mkdirSync(path.join(dir, 'twins'));
  const twins = cases.map(([name, , members]) => write(dir, 'twins/' + name.replace(/\.\w+$/, '.zip'), z.zipArchive(members)));
  await choose(page, [...twins, ...cases.map(([name, bytes]) => write(dir, name, bytes))]);
  const n = cases.length;
  await until('every dry run', async () => (await page.locator('#list .upload').count()) === 0 &&
    (await page.evaluate(() => archives.filter((p) => p.dry).length)) === 2 * n, 60000)
    .catch(async (e) => assert.fail(e.message + '\n' + (await notices(page))));
  // Each archive's lines without its name, their verdicts and its action, and its dry run.
  const seen = await page.evaluate(() => archives.map((p) => ({
    lines: packs.filter((r) => r.pack === p).map((r) => [r.text.slice(p.name.length), r.verdict.kind]),
    action: p.action, dry: p.dry && { ...p.dry, digest: '' }, name: p.name })));
  cases.forEach(([name], j) => {
    const [twin, mine] = [seen[j], seen[n + j]];
    assert.equal(mine.name, name);
    assert.ok(mine.lines.length > 0 && !mine.dry.error === !/^(climb|outside|inside)\./.test(name), name);
    assert.deepEqual({ ...mine, name: '' }, { ...twin, name: '' }, name);
  });
  const dry = new Map(seen.map((p) => [p.name, p.dry]));
  assert.equal(dry.get('three.7z').changes.length, 3);
  assert.equal(dry.get('Top Mod-77-1-0.7z').changes[0].dir, 'Top Mod');
  assert.equal(await page.locator('#drop').innerText().then((s) => s.split('\n')[0]), '拖入或选择模组压缩包（ZIP、RAR、7z）或解压后的文件夹');

  // Installed from the 7z: the update keeps the player's config.json; the
  // Chinese folder arrives by its name.
  for (const name of ['Lantern Path-555-1-2.7z', '汉化-123-1-0.7z', 'Top Mod-77-1-0.7z']) {
    await until('the change done', () => page.evaluate(() => !busy));
    await page.locator('#list article').filter({ hasText: name + '　' }).getByRole('button').click();
    const [dir, version] = { L: ['Lantern Path', '1.2.0'], 汉: ['星露谷汉化', '1.0.0'], T: ['Top Mod', '1.0'] }[name[0]];
    await until('installed ' + name, () => versionNow(modsDir, dir) === version);
  }
  await until('the list', async () => !(await page.locator('#list .running').count()));
  assert.equal(fs.readFileSync(path.join(modsDir, 'Lantern Path', 'config.json'), 'utf8'), '{"player":true}');
  assert.equal(fs.readFileSync(path.join(modsDir, 'Lantern Path', 'light.txt'), 'utf8'), 'light 1.2.0');
  assert.equal(fs.readFileSync(path.join(modsDir, '星露谷汉化', 'i18n', 'zh.json'), 'utf8'), '{"你好":"世界"}');
  assert.equal(fs.readFileSync(path.join(modsDir, 'Top Mod', 'empty.txt'), 'utf8'), '');
});

// An archive whose files, stored, would be over what the installer takes
// goes with them deflated; over it even so, it is refused.
test('7z archives too large for the installer stored go deflated, and are refused when even that is too large', { timeout: 120000 }, async (t) => {
  const modsDir = game();
  const o = await openPage(t, modsDir);
  const { page } = o;
  await page.evaluate(() => { uploadMost = 50000; });
  const dir = tempDir('burrow-packed-');
  const plain = [...lantern('1.4.0'), { name: 'Lantern Path/lines.txt', data: 'a lantern on the path\n'.repeat(10000) }];
  const noise = crypto.randomBytes(60000);
  await choose(page, [write(dir, 'plain.zip', z.zipArchive(plain)), write(dir, 'Lantern.7z', await sevenZ(plain)),
    write(dir, 'Noisy.7z', await sevenZ([...plain, { name: 'Lantern Path/noise.bin', data: noise }]))]);
  await until('the refusal', async () => (await notices(page)).includes('Noisy.7z：压缩包解压后重新打包仍超过 1 GB，无法安装，请先用解压软件解压'), 60000)
    .catch(async (e) => assert.fail(e.message + '\n' + (await notices(page)) + JSON.stringify([...(await o.dry())])));
  const dry = await until('both dry runs', async () => (await o.dry()).size === 2 && o.dry());
  assert.deepEqual(dry.get('Lantern.7z'), dry.get('plain.zip'));
  await page.locator('#list article').filter({ hasText: 'Lantern.7z' }).getByRole('button').first().click();
  await until('installed', () => versionNow(modsDir, 'Lantern Path') === '1.4.0');
  assert.equal(fs.readFileSync(path.join(modsDir, 'Lantern Path', 'lines.txt'), 'utf8'), plain[3].data);
});

// What can't be unpacked is said in the page's words, and nothing goes to
// the installer for it.
test('RAR and 7z archives refused: a password, a cut-off download, a part of a split set', { timeout: 120000 }, async (t) => {
  const modsDir = game();
  const o = await openPage(t, modsDir);
  const { page } = o;
  const dir = tempDir('burrow-packed-');
  const whole = await sevenZ(lantern('1.3.0'));
  const cases = [
    ['locked.7z', await sevenZ(lantern('1.3.0'), { password: 'secret' }), '压缩包有密码，请先用解压软件解压'],
    ['cut.7z', whole.subarray(0, whole.length - 40), '压缩包不完整，可能没有下载完，请重新下载'],
    ['half.rar', rar5(lantern('1.3.0')).subarray(0, 150), '压缩包不完整，可能没有下载完，请重新下载'],
    ['Lantern.part1.rar', rar4(lantern('1.3.0'), { volume: true }), '这是分卷压缩包的一部分，请先解压全部分卷'],
    // A first volume under a plain name is known by its own header.
    ['Lantern.rar', rar5(lantern('1.3.0'), { volume: true }), '这是分卷压缩包的一部分，请先解压全部分卷'],
    ['Lantern.7z.001', whole, '这是分卷压缩包的一部分，请先解压全部分卷'],
    // Over the bound, here made small: told before anything is unpacked.
    ['Huge.7z', await sevenZ([...lantern('1.3.0'), { name: 'Lantern Path/huge.txt', data: 'x'.repeat(9000) }]),
      '压缩包解压后超过 2 GiB，超出页面能解压的大小，请先用解压软件解压'],
  ];
  await page.evaluate(() => { unpackMost = 8000; });
  await choose(page, cases.map(([name, bytes]) => write(dir, name, bytes)));
  const said = await until('every refusal', async () => {
    const text = await notices(page);
    return cases.every(([name, , why]) => text.includes(name + '：' + why)) && text;
  }, 60000).catch(async (e) => assert.fail(e.message + '\n' + (await notices(page))));
  assert.ok(said);
  assert.equal((await o.dry()).size, 0);
  assert.equal(await page.locator('#list .upload').count(), 0);
  assert.equal(versionNow(modsDir, 'Lantern Path'), '1.1.0');
});

// The first screen fetches none of 7-Zip; an archive's progress line has a
// cancel that ends the worker with nothing sent.
test('7-Zip is fetched only for a RAR or 7z archive; the progress line and its cancel', { timeout: 120000 }, async (t) => {
  const modsDir = game();
  const o = await openPage(t, modsDir);
  const { page } = o;
  const asked = [];
  // The worker's own requests (7-Zip's loader and WebAssembly) aren't the
  // page's to see; the worker's script is, and nothing comes before it.
  page.on('request', (r) => asked.push(new URL(r.url()).pathname.split('/').pop()));
  await choose(page, [write(tempDir('burrow-packed-'), 'plain.zip', z.zipArchive(lantern('1.2.0')))]);
  await until('the dry run', async () => (await o.dry()).size === 1);
  assert.deepEqual(asked.filter((n) => /7zz|unpack/.test(n)), []);

  // Large, so that the cancel comes while 7-Zip works.
  const big = write(tempDir('burrow-packed-'), 'Slow.rar', rar5([...lantern('1.2.0'), { name: 'Lantern Path/big.bin', data: Buffer.alloc(160 << 20, 1) }]));
  await choose(page, [big]);
  const line = page.locator('#list .unpack');
  await until('the progress line', async () => /^正在解压 Slow\.rar：\d+%$/.test(await line.locator('div').innerText().catch(() => '')));
  assert.ok(asked.includes('unpack.js'));
  await line.getByRole('button', { name: '取消' }).click();
  await until('the line gone', async () => (await line.count()) === 0);
  // The worker is ended, so nothing follows.
  await page.waitForTimeout(1000);
  assert.ok(!(await o.dry()).has('Slow.rar'));
  assert.equal(versionNow(modsDir, 'Lantern Path'), '1.1.0');
});
