// What a new player meets first: the list on the first screen, and the
// folder choice when no game is found or the path is not a Mods folder.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { makeGame, manifest, open, closeBrowser, until, harness } = require('./fixture.js');

test.after(closeBrowser);

// A home folder whose Steam library holds a game with n mods, so that the
// program finds it by itself, and a log with SMAPI's header beside it.
function foundGame(n) {
  const home = harness.tempDir('burrow-home-');
  const files = {};
  for (let i = 0; i < n; i++) files['Mods/Mod' + String(i).padStart(3, '0') + '/manifest.json'] = manifest('t.mod' + i, { Name: 'Garden Mod ' + i });
  const game = makeGame(files, path.join(home, '.local/share/Steam/steamapps/common'));
  const appData = harness.tempDir('burrow-appdata-');
  const logs = path.join(appData, 'StardewValley', 'ErrorLogs');
  fs.mkdirSync(logs, { recursive: true });
  fs.writeFileSync(path.join(logs, 'SMAPI-latest.txt'),
    '[08:41:02 INFO  SMAPI] SMAPI 4.0.8 with Stardew Valley 1.6.8 build 24119 on Microsoft Windows 11 Home\n');
  return { home, appData, ...game };
}

// Mod rows wholly inside the window, without scrolling.
const rowsOnScreen = (page) => page.evaluate(() => [...document.querySelectorAll('#list article')]
  .filter((a) => { const b = a.getBoundingClientRect(); return b.top >= 0 && b.bottom <= innerHeight; }).length);

test('first screen: a found folder shows 8 rows at 1280×800 and 4 at 800×700, settings folded', async () => {
  const g = foundGame(40);
  for (const [width, height, least] of [[1280, 800, 8], [800, 700, 4]]) {
    const t = await open({ env: { HOME: g.home, APPDATA: harness.toProgramPath(g.appData) }, width, height });
    try {
      await t.page.waitForFunction(() => document.getElementById('versionText').textContent !== '');
      assert.equal(await t.page.$eval('#settings', (e) => e.open), false);
      assert.equal(await t.page.$eval('#p', (e) => e.value), g.mods);
      const n = await rowsOnScreen(t.page);
      assert.ok(n >= least, width + '×' + height + ': ' + n + ' rows on the first screen');
    } finally {
      await t.close();
    }
  }
});

test('first run: no game found opens the settings on the path field; a game folder is taken as its Mods; wrong paths say why', async () => {
  const g = makeGame({ 'Mods/Lone/manifest.json': manifest('t.lone', { Name: 'Lone' }) });
  const t = await open({ env: { HOME: harness.tempDir('burrow-home-') } });
  const { page } = t;
  try {
    assert.equal(await page.locator('header small').innerText(), 'Willow Burrow\u2002/\u2002' + { linux: 'Linux', darwin: 'macOS', win32: 'Windows' }[process.platform]);
    assert.equal(await page.$eval('#settings', (e) => e.open), true);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'p');
    assert.equal(await page.locator('#list').innerText(), '没有找到星露谷的 Mods 文件夹：请在上方填写路径，或点「自动寻找」');
    const scanTo = async (text) => {
      await page.locator('#p').fill(text);
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.getElementById('statusText').textContent !== '正在读取本地文件…');
      return page.locator('#statusText').innerText();
    };
    assert.equal(await scanTo(path.join(g.game, 'nowhere')), '这个文件夹不存在');
    assert.equal(await page.locator('#list').innerText(), '等待扫描。');
    assert.equal(await scanTo(path.dirname(g.game)), '这里没有 SMAPI：请填写装有 SMAPI 的游戏文件夹，或其中的 Mods 文件夹。');
    assert.match(await scanTo(g.game), /^已启用 1/);
    assert.equal(await page.inputValue('#p'), g.mods);
    assert.equal(await page.locator('#list article b').textContent(), 'Lone');
  } finally {
    await t.close();
  }
});

test('an empty path field, or "自动寻找", finds the game again instead of bringing the last path back', async () => {
  const found = foundGame(2);
  const other = makeGame({ 'Mods/Elsewhere/manifest.json': manifest('t.else', { Name: 'Elsewhere' }) });
  const t = await open({ state: { path: other.mods }, env: { HOME: found.home } });
  const { page } = t;
  const scanned = (mods) => page.waitForFunction((m) => document.getElementById('p').value === m &&
    /^已启用/.test(document.getElementById('statusText').textContent), mods);
  try {
    await scanned(other.mods);
    await page.click('#settings summary');
    await page.locator('#p').click();
    await page.keyboard.press('Control+A');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Enter');
    await scanned(found.mods);
    // Found by detection, the settings fold away; opened again for the next path.
    const folded = async () => !(await page.locator('#settings').evaluate((d) => d.open));
    await until('the settings folded', folded);
    await page.click('#settings summary');
    await page.locator('#p').fill(other.mods);
    await page.getByRole('button', { name: '重新扫描' }).click();
    await scanned(other.mods);
    await until('the settings folded', folded);
    await page.click('#settings summary');
    await page.getByRole('button', { name: '自动寻找' }).click();
    await scanned(found.mods);
    await until('the path saved', () => JSON.parse(t.state()).path === found.mods);
  } finally {
    await t.close();
  }
});
