// The clue tab's fixes on real-shaped SMAPI logs beside a matching Mods
// folder, in headless Chromium against the real server: the page of SMAPI's
// own line, switching off through the change door and back, one copy of two,
// the search for a missing ID, the "未加载" badge and filter, SMAPI's update
// line, and a stale error gone after a good scan.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { makeGame, open, closeBrowser, until, harness } = require('./fixture.js');

const { tempDir } = harness;
const OFF = '.burrow-off-';

test.after(() => closeBrowser());

const listing = (modsDir) => fs.readdirSync(modsDir).sort();

// A SMAPI 4 log as it stands on a player's disk: header, skipped list, the rest.
function writeLog(skipped, more = []) {
  const file = path.join(tempDir('burrow-log-'), 'SMAPI-latest.txt');
  fs.writeFileSync(file, [
    '[16:15:41 INFO  SMAPI] SMAPI 4.0.4 with Stardew Valley 1.6.3 build 24087 on Microsoft Windows 10 Home',
    '[16:15:41 INFO  SMAPI] Mods go here: D:\\SteamLibrary\\steamapps\\common\\Stardew Valley\\Mods',
    '[16:15:47 INFO  SMAPI] Found 3 mods with warnings:',
    '[16:15:47 ERROR SMAPI]    Skipped mods',
    '[16:15:47 ERROR SMAPI]    --------------------------------------------------',
    '[16:15:47 ERROR SMAPI]       These mods could not be added to your game.',
    '',
    ...skipped.map((e) => '[16:15:47 ERROR SMAPI]       - ' + e),
    '',
    ...more,
    '',
  ].join('\r\n'));
  return file;
}

async function openPage(t, modsDir, log, more = {}) {
  const o = await open({ state: { path: modsDir, log }, width: 1280, height: 900, env: { HOME: tempDir() }, ...more });
  t.after(() => o.close());
  return o;
}

const m = (id, name, version, extra = {}) => ({ UniqueID: id, Name: name, Version: version, Author: 'Tester', ...extra });

test('a missing requirement: "去下载 ↗" opens the page SMAPI\'s line gives; without one "搜索" finds who needs it', async (t) => {
  const modsDir = makeGame({
    'Mods/StardewValleyDutch/manifest.json': m('janfokke.StardewValleyDutch', 'StardewValley Dutch', '1.0.0',
      { ContentPackFor: { UniqueID: 'Pathoschild.ContentPatcher' } }),
    'Mods/Lantern/manifest.json': m('W.Lantern', 'Lantern', '1.0.0', { Dependencies: [{ UniqueID: 'Willow.Lib' }] }),
  }).mods;
  const log = writeLog([
    'StardewValley Dutch 1.0.0 because it requires mods which aren\'t installed (Content Patcher: https://www.nexusmods.com/stardewvalley/mods/1915).',
    'Lantern 1.0.0 because it requires mods which aren\'t installed (Willow.Lib).',
  ]);
  const { page } = await openPage(t, modsDir, log);
  await page.context().route('https://www.nexusmods.com/**', (r) => r.fulfill({ body: 'Content Patcher' }));
  const tab = page.getByRole('button', { name: /^排查线索/ });
  await until('the log read', async () => (await tab.innerText()) === '排查线索 2');
  await tab.click();
  const dutch = page.locator('#list article', { hasText: 'StardewValleyDutch' });
  assert.equal(await dutch.locator('aside').first().innerText(), 'StardewValleyDutch　缺少前置 Content Patcher');
  const popup = page.context().waitForEvent('page');
  await dutch.getByRole('link', { name: '去下载 ↗' }).click();
  const opened = await popup;
  await opened.waitForLoadState();
  assert.equal(opened.url(), 'https://www.nexusmods.com/stardewvalley/mods/1915');
  assert.match(await page.locator('#tabs button.on').innerText(), /^排查线索/, 'the link alone opens');
  await opened.close();

  const lantern = page.locator('#list article', { hasText: 'Lantern　' });
  assert.equal(await lantern.getByRole('link').count(), 0, 'no page known, no link guessed');
  await lantern.getByRole('button', { name: '搜索' }).click();
  assert.match(await page.locator('#tabs button.on').innerText(), /^全部模组/);
  assert.equal(await page.inputValue('#q'), 'Willow.Lib');
  assert.deepEqual(await page.locator('#list article b').allInnerTexts(), ['Lantern']);
});

test('an obsolete mod: "关闭" switches it off through the change door, naming it; undo brings it back', async (t) => {
  const modsDir = makeGame({
    'Mods/BetterRanching/manifest.json': m('BetterRanching', 'Better Ranching', '1.8.2', { EntryDll: 'BetterRanching.dll' }),
    'Mods/Other/manifest.json': m('T.Other', 'Other', '1.0.0'),
  }).mods;
  const log = writeLog(['Better Ranching 1.8.2 because it\'s obsolete: it was merged into the game.']);
  const { page } = await openPage(t, modsDir, log);
  const tab = page.getByRole('button', { name: /^排查线索/ });
  await until('the log read', async () => (await tab.innerText()) === '排查线索 1');
  await tab.click();
  await page.locator('#list article').getByRole('button', { name: '关闭' }).click();
  await until('the rename', () => listing(modsDir).includes(OFF + 'BetterRanching'));
  const notice = page.locator('#notices [role=status]').filter({ hasText: '已停用 Better Ranching' });
  await notice.waitFor();
  await notice.getByRole('button', { name: '撤销' }).click();
  await until('the undo', () => JSON.stringify(listing(modsDir)) === JSON.stringify(['BetterRanching', 'Other']));
});

test('a requirement SMAPI did not load: "查看" opens its own row, with the lines that tell why', async (t) => {
  const modsDir = makeGame({
    'Mods/ContentPatcher/manifest.json': m('Pathoschild.ContentPatcher', 'Content Patcher', '2.1.0', { MinimumApiVersion: '4.1.0' }),
    'Mods/[CP] Hat Shop/manifest.json': m('T.HatShop', 'Hat Shop', '2.0.0', { ContentPackFor: { UniqueID: 'Pathoschild.ContentPatcher' } }),
  }).mods;
  const log = writeLog([
    'Content Patcher 2.1.0 because it needs SMAPI 4.1.0 or later. Please update SMAPI to the latest version to use this mod.',
    'Hat Shop 2.0.0 because it needs the \'Content Patcher\' mod, which couldn\'t be loaded.',
  ]);
  const { page } = await openPage(t, modsDir, log);
  const tab = page.getByRole('button', { name: /^排查线索/ });
  await until('the log read', async () => (await tab.innerText()) === '排查线索 2');
  await tab.click();
  const frame = page.locator('#list article', { hasText: 'ContentPatcher　' });
  assert.equal(await frame.locator('details').getAttribute('open'), null);
  await page.locator('#list article', { hasText: '[CP] Hat Shop　' }).getByRole('button', { name: '查看 Content Patcher' }).click();
  await until('its row open', async () => (await frame.locator('details').getAttribute('open')) !== null);
  assert.match(await frame.locator('pre').innerText(), /Content Patcher 2\.1\.0 because it needs SMAPI 4\.1\.0 or later/);
});

test('two copies: "关闭这一份" switches off the older copy alone, not what needs the mod', async (t) => {
  const modsDir = makeGame({
    'Mods/UIInfoSuite2/manifest.json': m('Annosz.UiInfoSuite2', 'UI Info Suite 2', '2.3.7'),
    'Mods/UIInfoSuite2.2.3.4/UIInfoSuite2/manifest.json': m('Annosz.UiInfoSuite2', 'UI Info Suite 2', '2.3.4'),
    'Mods/Addon/manifest.json': m('T.Addon', 'Addon', '1.0.0', { Dependencies: [{ UniqueID: 'Annosz.UiInfoSuite2' }] }),
  }).mods;
  const log = writeLog(['UI Info Suite 2 because you have multiple copies of this mod installed. To fix this, delete these folders and reinstall the mod: Mods\\UIInfoSuite2, Mods\\UIInfoSuite2.2.3.4\\UIInfoSuite2.']);
  const { page, dialogs } = await openPage(t, modsDir, log);
  const tab = page.getByRole('button', { name: /^排查线索/ });
  await until('the log read', async () => (await tab.innerText()) === '排查线索 1');
  await tab.click();
  const row = page.locator('#list article');
  assert.equal(await row.locator('summary small').innerText(), '×2');
  await row.locator('summary').first().click();
  await row.getByRole('button', { name: '关闭这一份' }).click();
  await until('the rename', () => fs.existsSync(path.join(modsDir, 'UIInfoSuite2.2.3.4', OFF + 'UIInfoSuite2')));
  assert.deepEqual(listing(modsDir), ['Addon', 'UIInfoSuite2', 'UIInfoSuite2.2.3.4']);
  await page.locator('#notices [role=status]').filter({ hasText: '已停用 信息面板（UIInfoSuite2.2.3.4/UIInfoSuite2）' }).waitFor();
  assert.deepEqual(dialogs, []);
});

test('the mods tab: "未加载" beside the switch with its reason, the filter, the count; SMAPI\'s update line', async (t) => {
  const modsDir = makeGame({
    'Mods/BigMod/manifest.json': m('Big.Mod', 'Big Mod', '2.0.0', { MinimumApiVersion: '4.1.0' }),
    'Mods/Needs/manifest.json': m('T.Needs', 'Needs Frame', '1.0.0', { Dependencies: [{ UniqueID: 'T.Frame' }] }),
    'Mods/.burrow-off-Frame/manifest.json': m('T.Frame', 'Frame', '1.0.0'),
    'Mods/Fine/manifest.json': m('T.Fine', 'Fine', '1.0.0'),
  }).mods;
  const log = writeLog(['Big Mod 2.0.0 because it needs SMAPI 4.1.0 or later. Please update SMAPI to the latest version to use this mod.'], [
    '[16:15:50 ALERT SMAPI] You can update SMAPI to 4.0.5: https://smapi.io',
  ]);
  const { page } = await openPage(t, modsDir, log);
  await until('the status', async () => (await page.locator('#statusText').innerText()).startsWith('已启用 3　已关闭 1　未加载 2　／'));
  const badge = (title) => page.locator('#list article', { hasText: title }).locator('.unloaded');
  assert.equal(await badge('Big Mod').getAttribute('title'), '需要 SMAPI 4.1.0 或更高版本（当前 4.0.4）：请更新 SMAPI');
  assert.equal(await badge('Needs Frame').getAttribute('title'), '前置 Frame 已关闭');
  assert.equal(await badge('Fine').count(), 0);
  await page.selectOption('#mode', 'skipped');
  assert.deepEqual(await page.locator('#list article b').allInnerTexts(), ['Big Mod', 'Needs Frame']);

  // The clue offers SMAPI's page; the update tab counts SMAPI's own line.
  await page.getByRole('button', { name: /^排查线索/ }).click();
  const link = page.locator('#list article', { hasText: 'BigMod' }).getByRole('link', { name: '更新 SMAPI ↗' });
  assert.equal(await link.getAttribute('href'), 'https://smapi.io');
  const hints = page.getByRole('button', { name: /^更新提示/ });
  assert.equal(await hints.innerText(), '更新提示 1');
  await hints.click();
  const hint = page.locator('#list article');
  await until('the hint drawn', async () => (await hint.locator('div').innerText()) === 'SMAPI 4.0.5（已装 4.0.4）');
  assert.equal(await hint.locator('a').getAttribute('href'), 'https://smapi.io');
});

test('a failed scan\'s error stands until a scan goes through, which says so', async (t) => {
  const g = makeGame({ 'Mods/One/manifest.json': m('T.One', 'One', '1.0.0'), 'Mods/Two/manifest.json': m('T.Two', 'Two', '1.0.0') });
  const o = await open({ state: { path: path.join(g.game, 'nowhere') }, width: 1280, height: 900 });
  t.after(() => o.close());
  const { page } = o;
  const alert = page.locator('#notices [role=alert]');
  await alert.waitFor();
  await page.click('#settings summary');
  await page.fill('#p', g.mods);
  await page.click('text=重新扫描');
  await page.locator('#notices [role=status]').filter({ hasText: '已找到 2 个模组' }).waitFor();
  assert.equal(await alert.count(), 0);
});

test('a refused switch\'s error stands until a change goes through', async (t) => {
  const modsDir = makeGame({
    'Mods/.burrow-off-Needy/manifest.json': m('T.Needy', 'Needy', '1.0.0', { Dependencies: [{ UniqueID: 'T.Gone' }] }),
    'Mods/Other/manifest.json': m('T.Other', 'Other', '1.0.0'),
  }).mods;
  const o = await open({ state: { path: modsDir }, width: 1280, height: 900 });
  t.after(() => o.close());
  const { page } = o;
  const row = (title) => page.locator('#list article', { hasText: title });
  await row('Needy').locator('.sw').click();
  const alert = page.locator('#notices [role=alert]');
  await alert.waitFor();
  assert.equal(await alert.locator('span').innerText(), '无法启用 Needy：缺少前置 t.gone');
  await row('Other').locator('.sw').click();
  await until('the rename', () => listing(modsDir).includes(OFF + 'Other'));
  await page.locator('#notices [role=status]').filter({ hasText: '已停用 Other' }).waitFor();
  assert.equal(await alert.count(), 0);
});
