// The demo game folder as the page reads it: clues in their order, update
// hints and error lines from a log with Windows line ends.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { open, closeBrowser, harness, root } = require('./fixture.js');

test.after(closeBrowser);

test('demo folder: clues, update hints and the clue tab', async () => {
  // A copy, so that nothing done on the page touches the repository.
  const base = harness.tempDir('burrow-demo-');
  fs.cpSync(path.join(root, 'demo', 'Stardew Valley'), path.join(base, 'Stardew Valley'), { recursive: true });
  const mods = path.join(base, 'Stardew Valley', 'Mods');
  const t = await open({ state: { path: mods }, wait: false });
  const logDir = path.join(t.appData, 'StardewValley', 'ErrorLogs');
  fs.mkdirSync(logDir, { recursive: true });
  fs.copyFileSync(path.join(root, 'demo', 'SMAPI-latest.txt'), path.join(logDir, 'SMAPI-latest.txt'));
  const { page } = t;
  try {
    // The page may have scanned before the log was in place: scan again.
    await page.waitForFunction(() => /^已启用/.test(document.getElementById('statusText').textContent));
    await page.click('text=刷新');
    // Three mods miss a required mod; SMAPI skipped one of them.
    await page.waitForFunction(() => /^已启用 12　已关闭 1　未加载 3　／　日志时间　\d{4}-\d\d-\d\d \d\d:\d\d　·/.test(document.getElementById('statusText').textContent));
    // The status line stands before the log is read; the version line only after.
    await page.waitForFunction(() => document.getElementById('versionText').textContent !== '');

    // Nested keys carry the server's own separator; the page keeps them as given.
    const clues = (await page.evaluate(() => errors)).map((c) => c.replace(/^Willow Trio\//, 'Willow Trio\\'));
    assert.deepEqual(clues, [
      'BrokenBench　清单无法解析或缺少 UniqueID，请检查 manifest.json',
      'HarvestCalendarPlus　未扫描到前置 WillowBurrow.MissingLibrary，请检查是否已安装或被禁用',
      'LanternPath　重复 ID WillowBurrow.LanternPath，请核对安装目录',
      'LanternPath (copy)　重复 ID WillowBurrow.LanternPath，请核对安装目录',
      'Willow Trio\\[CP] Willow Trio　未扫描到前置 Pathoschild.ContentPatcher，请检查是否已安装或被禁用',
      'Willow Trio\\[FTM] Willow Trio　未扫描到前置 Esca.FarmTypeManager，请检查是否已安装或被禁用',
      '检查缺失的前置或文件\n[08:41:04 ERROR SMAPI]    - Harvest Calendar Plus 0.9.0 because it requires mods which aren\'t installed (WillowBurrow.MissingLibrary).',
      '检查版本兼容性\n[08:41:07 ERROR Cozy Cellar Storage] This mod is no longer compatible with the current game version; please look for a newer version.',
      '日志异常，请查看报错来源\n[08:41:10 ERROR Magical Signposts] This mod failed in the GameLoop.SaveLoaded event. Technical details:',
      '检查缺失的前置或文件\n[08:52:40 ERROR Cozy Cellar Storage] Failed loading texture: asset \'Shelves/barrel\' is missing from the mod folder.',
      'HarvestCalendarPlus　SMAPI 未加载：it requires mods which aren\'t installed (WillowBurrow.MissingLibrary).',
    ]);
    // One row per mod with a problem: the three clues of Harvest Calendar Plus
    // (its manifest, SMAPI's line and its reason) stand in one, the two
    // copies of Lantern Path in one, the two clues of Cozy Cellar Storage in one.
    assert.equal(await page.$eval('#tabs', (e) => e.textContent), '全部模组 13更新提示 2排查线索 7安装模组');
    assert.equal(await page.$eval('#versionText', (e) => e.textContent), 'SMAPI 4.0.8　·　星露谷 1.6.8 build 24119');

    // The mod SMAPI skipped: a mark on its row, the reason in its panel.
    const skipped = 'SMAPI 未加载：it requires mods which aren\'t installed (WillowBurrow.MissingLibrary).';
    const harvest = page.locator('#list article', { hasText: 'Harvest Calendar Plus' });
    assert.equal(await harvest.locator('mark').getAttribute('title'), skipped);
    assert.equal(await page.locator('#list article mark').count(), 1);
    await harvest.click();
    assert.equal(await page.$eval('#peek [role=note]', (e) => e.textContent), skipped);

    // Update tab: the installed mod, the hint with the version SMAPI saw, and
    // the address as a link.
    await page.click('#tabs button:nth-child(2)');
    const hints = await page.$$eval('#list article', (rows) => rows.map((r) => [r.querySelector('div').textContent, r.querySelector('a').href, r.querySelector('a').textContent]));
    assert.deepEqual(hints, [
      ['Lantern Path 1.3.0', 'https://example.org/willow-burrow/lantern-path', '查看发布页 ↗'],
      ['Elegant Scarves 2.1.0-beta (已装 2.0.0)', 'https://example.org/willow-burrow/elegant-scarves', '查看发布页 ↗'],
    ]);

    // Clue tab: a clue with a line break stands on two lines.
    await page.click('#tabs button:nth-child(3)');
    const heights = await page.$$eval('#list article', (rows) => rows.map((r) => r.querySelector('aside').getClientRects()[0].height));
    assert.equal(heights.length, 7);
    assert.ok(heights[6] > heights[0] * 1.6, JSON.stringify(heights));

    // The failing event opens, on a click, to the exception SMAPI wrote after it.
    const failed = page.locator('#list article', { hasText: 'GameLoop.SaveLoaded' });
    assert.equal(await failed.locator('pre').isVisible(), false);
    await failed.locator('summary').click();
    assert.equal(await failed.locator('pre').textContent(),
      'NullReferenceException: Object reference not set to an instance of an object.\n   at MagicalSignposts.ModEntry.OnSaveLoaded(Object sender, SaveLoadedEventArgs e)');
    // The source's row opens on Enter to both of its clues.
    const cellar = page.locator('#list article', { hasText: 'Cozy Cellar Storage' });
    assert.equal(await cellar.locator('summary small').textContent(), '×2');
    await cellar.locator('summary').first().focus();
    await page.keyboard.press('Enter');
    assert.deepEqual(await cellar.locator('details div aside').allTextContents(), [clues[7], clues[9]]);
    assert.equal(await page.$eval('#peek', (e) => getComputedStyle(e).display), 'none');
    assert.ok(await page.$eval('#catToggle', (e) => e.hidden && getComputedStyle(e).display === 'none'));
    assert.ok(await page.$eval('#mode', (e) => e.hidden));
    assert.deepEqual(t.dialogs, []);
  } finally {
    await t.close();
  }
});
