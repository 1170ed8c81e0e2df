// What the clue and update rows offer: the switch of a requirement that is
// only switched off, the swap of two copies of one mod, and update hints that
// know the installed mod, in headless Chromium against the real server and
// Mods folders on disk.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { makeGame, open, closeBrowser, until, versionNow, harness } = require('./fixture.js');
const z = require('../blackbox/zipfile.js');

const { tempDir } = harness;
const OFF = '.burrow-off-';

test.after(() => closeBrowser());

const manifest = (id, name, version, extra = {}) => ({ UniqueID: id, Name: name, Version: version, ...extra });
const needsFrame = (name) => manifest('T.' + name, name, '1.0.0', { Dependencies: [{ UniqueID: 'Pathoschild.ContentPatcher' }] });
const listing = (modsDir) => fs.readdirSync(modsDir).sort();

async function openPage(t, modsDir, state = {}) {
  const o = await open({ state: { path: modsDir, ...state }, width: 1280, height: 900, env: { HOME: tempDir() } });
  t.after(() => o.close());
  return o;
}

test('a requirement only switched off: one clue, whose "启用" switches it on with the usual question', async (t) => {
  const modsDir = makeGame({
    'Mods/.burrow-off-ContentPatcher/manifest.json': manifest('Pathoschild.ContentPatcher', 'Content Patcher', '2.0.5'),
    'Mods/Alpha/manifest.json': needsFrame('Alpha'),
    'Mods/Beta/manifest.json': needsFrame('Beta'),
    'Mods/Gamma/manifest.json': needsFrame('Gamma'),
  }).mods;
  const { page, dialogs } = await openPage(t, modsDir);
  await page.getByRole('button', { name: '排查线索 1' }).click();
  const clue = page.locator('#list article');
  assert.deepEqual(await clue.locator('summary aside').allTextContents(),
    ['ContentPatcher　前置 Content Patcher（Pathoschild.ContentPatcher）已安装但已关闭，被 3 个模组需要']);
  // The lines it opens to name the mods that need it.
  assert.equal(await clue.locator('pre').textContent(), 'Alpha\nBeta\nGamma');
  await clue.getByRole('button', { name: '启用' }).click();
  await until('the rename', () => listing(modsDir).includes('ContentPatcher'));
  await until('the clue gone', async () => (await page.locator('#tabs').innerText()).includes('排查线索 0'));
  assert.deepEqual(dialogs, ['将启用 Content Patcher。更改扩展可能影响原存档，请先备份。']);
});

test('a copy switched off beside one switched on: no duplicate, and switching it on asks to swap them', async (t) => {
  const modsDir = makeGame({
    'Mods/Barn/manifest.json': manifest('T.Barn', 'Barn', '2.0.0'),
    'Mods/.burrow-off-Barn Old/manifest.json': manifest('t.barn', 'Barn', '1.0.0'),
  }).mods;
  const { page, dialogs } = await openPage(t, modsDir);
  assert.match(await page.locator('#tabs').innerText(), /排查线索 0/);
  await page.locator('#list article.dim .sw').click();
  await until('the swap', () => JSON.stringify(listing(modsDir)) === JSON.stringify([OFF + 'Barn', 'Barn Old']));
  assert.deepEqual(dialogs, ['已有启用的同 ID 模组：Barn。停用它并启用这一份？']);
  const notice = page.locator('#notices [role=status] span');
  await until('the notice', async () => (await notice.count()) > 0 && (await notice.first().innerText()) === '已停用 1 项，启用 1 项');
  // One change: the undo puts both back.
  await page.locator('#undo').click();
  await until('the undo', () => JSON.stringify(listing(modsDir)) === JSON.stringify([OFF + 'Barn Old', 'Barn']));
});

test('an update hint: the installed version, its mod opened by name or Enter, a checked archive\'s update, then done', async (t) => {
  const logDir = tempDir('burrow-log-');
  const log = path.join(logDir, 'SMAPI-latest.txt');
  fs.writeFileSync(log, [
    '[12:00:00 ALERT SMAPI] You can update 1 mod:',
    '[12:00:00 ALERT SMAPI]    Lantern Path 1.3.0: https://example.com/lantern (you have 1.1.0)',
    '',
  ].join('\r\n'));
  const modsDir = makeGame({ 'Mods/Lantern Path/manifest.json': manifest('Lantern.Path', 'Lantern Path', '1.1.0') }).mods;
  const { page } = await openPage(t, modsDir, { log });
  const hints = page.getByRole('button', { name: /^更新提示/ });
  assert.equal(await hints.innerText(), '更新提示 1');
  await hints.click();
  const hint = page.locator('#list article');
  // The tab's rows are drawn anew by the click: read once they stand.
  await until('the hint drawn', async () => (await hint.locator('div').innerText()) === 'Lantern Path 1.3.0 (已装 1.1.0)');

  // The name opens the mod in the panel; Enter on the row does too.
  await hint.locator('.hintmod').click();
  await until('the panel', async () => (await page.locator('#peek h2').count()) === 1 && (await page.locator('#peek h2').innerText()) === 'Lantern Path');
  assert.match(await page.locator('#tabs button.on').innerText(), /^全部模组/);
  await hints.click();
  await hint.focus();
  await page.keyboard.press('Enter');
  await until('the panel again', async () => (await page.locator('#tabs button.on').innerText()).startsWith('全部模组'));
  assert.equal(await page.locator('#peek h2').innerText(), 'Lantern Path');

  // With the new version checked in the ZIP tab, the hint offers its update.
  const zipFile = path.join(tempDir('burrow-zips-'), 'lantern.zip');
  fs.writeFileSync(zipFile, z.zipArchive([{ name: 'Lantern Path/manifest.json', data: JSON.stringify(manifest('Lantern.Path', 'Lantern Path', '1.3.0')) }]));
  await page.getByRole('button', { name: '安装模组' }).click();
  await page.locator('#pickFiles').setInputFiles([zipFile]);
  await until('the archive line', async () => (await page.locator('#list .verdict').count()) === 1);
  await hints.click();
  await hint.getByRole('button', { name: '更新到 1.3.0' }).click();
  await until('the update', () => versionNow(modsDir, 'Lantern Path') === '1.3.0');
  await until('the hint done', async () => (await hints.innerText()) === '更新提示 0');
  // A row just drawn again shows no text until the browser lays out what
  // content-visibility held back.
  await until('the hint drawn done', async () => (await hint.locator('div').innerText()) === 'Lantern Path 1.3.0　已是 1.3.0');
  assert.equal(await hint.getAttribute('class'), 'done');
});
