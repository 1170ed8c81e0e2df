// "开始游戏" in headless Chromium against the real server, with a stand-in
// for SMAPI's launcher that writes a SMAPI log a line at a time and ends:
// disabled with its reason while there is no launcher; the chosen set
// switched to first when the player wants it; the header while the game
// runs; its errors on the clue tab as they are written; the scan after it
// ends; a crash opening the clue tab.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { makeGame, open, closeBrowser, harness, until } = require('./fixture.js');

test.after(closeBrowser);

const OFF = '.burrow-off-';
const mod = (id, name) => ({ UniqueID: id, Name: name, Version: '1.0' });
const LINES = [
  '[08:41:02 INFO  SMAPI] SMAPI 4.0.8 with Stardew Valley 1.6.8 build 24119 on Microsoft Windows 11 Home',
  '[08:41:03 INFO  SMAPI] Loading mods...',
  '[08:41:04 ERROR SMAPI] Skipped mods',
  '[08:41:04 ERROR SMAPI]    - Harvest Calendar Plus 0.9.0 because it requires mods which aren\'t installed (WillowBurrow.MissingLibrary).',
  '[08:41:04 INFO  SMAPI] Loaded 2 mods:',
  '[08:41:06 INFO  SMAPI] Context: loaded save.',
  '[08:41:10 ERROR Magical Signposts] This mod failed in the GameLoop.SaveLoaded event. Technical details:',
  'NullReferenceException: Object reference not set to an instance of an object.',
  '[08:41:12 INFO  SMAPI] Context: day started.',
  '[08:55:02 INFO  SMAPI] Game closed.',
];

test('开始游戏: starts SMAPI, follows its log while the game runs, scans again after it, opens the clues on a crash', async (t) => {
  const { game, mods: modsDir } = makeGame({
    'Mods/Signposts/manifest.json': mod('t.signposts', 'Magical Signposts'),
    [`Mods/${OFF}Lantern/manifest.json`]: mod('t.lantern', 'Lantern Path'),
  });
  const work = harness.tempDir('burrow-play-');
  const log = path.join(work, 'SMAPI-latest.txt');
  fs.writeFileSync(log, '[08:00:00 INFO  SMAPI] the last run\n');
  fs.writeFileSync(path.join(work, 'lines.txt'), LINES.join('\n') + '\n');
  const crashFlag = path.join(work, 'crash-now');
  const env = { HOME: harness.tempDir(), STANDIN_SMAPI_LOG: log, STANDIN_SMAPI_LINES: path.join(work, 'lines.txt'),
    STANDIN_SMAPI_CWD: path.join(work, 'cwd.txt'), STANDIN_SMAPI_CRASH: crashFlag, STANDIN_SMAPI_DELAY_MS: '400' };
  // The game runs in a process namespace of the server's own (the harness's
  // isolation): other tests' games are not seen.
  const wrap = harness.isolation;
  const sets = [{ name: '全部', mods: [mod('t.signposts', 'Magical Signposts'), mod('t.lantern', 'Lantern Path')].map((m, i) =>
    ({ ...m, folder: ['Signposts', 'Lantern'][i] })) }];
  const o = await open({ state: { path: modsDir, log, sets }, env, wrap });
  t.after(() => o.close());
  const { page, dialogs } = o;
  const button = page.locator('#play');
  const state = page.locator('#gameState');
  const notices = page.locator('#notices .notice');

  // No launcher of this system's name beside Mods: disabled, and why.
  const why = '找不到 SMAPI 的启动程序 StardewModdingAPI';
  await until('the reason', async () => (await state.innerText()) === '未找到启动程序');
  assert.equal(await button.isDisabled(), true);
  assert.equal(await button.getAttribute('title'), why);
  assert.equal(await state.getAttribute('title'), why);
  fs.copyFileSync(path.join(__dirname, '..', 'standins', 'StardewModdingAPI'), path.join(game, 'StardewModdingAPI'));
  fs.chmodSync(path.join(game, 'StardewModdingAPI'), 0o755);
  await page.evaluate(() => watchGame());
  await until('the button', async () => !(await button.isDisabled()));

  // The chosen set differs from the folder: asked, switched to, then started.
  await button.click();
  await until('the question', () => dialogs.length === 1);
  assert.match(dialogs[0], /^选中的方案「全部」与当前模组不同，先切换到它再开始游戏吗？/);
  await until('the switch', () => fs.existsSync(path.join(modsDir, 'Lantern')));
  await until('the header', async () => (await state.innerText()) === '游戏运行中', 15000);
  assert.equal(await button.isDisabled(), true);
  // Changes wait until the game has ended, as the server's refusal words it.
  await notices.filter({ hasText: '请先退出星露谷，再切换模组。' }).first().waitFor();
  assert.equal(fs.readFileSync(path.join(work, 'cwd.txt'), 'utf8').trim(), game);
  // Errors join the clue tab while the game runs, the first one told.
  await notices.filter({ hasText: '游戏中出现新的报错：Harvest Calendar Plus' }).waitFor({ timeout: 15000 });
  assert.equal(await state.innerText(), '游戏运行中');
  const running = await until('the mod\'s error, as written', () => page.evaluate(() =>
    (errors.some((e) => e.includes('Magical Signposts')) ? document.getElementById('gameState').textContent : '')), 15000);
  assert.equal(running, '游戏运行中', 'on the clue tab before the game ended');

  // The game ends: scanned again by itself, the log's clues read whole.
  await notices.filter({ hasText: '游戏已退出，已重新扫描' }).waitFor({ timeout: 20000 });
  assert.equal(await state.innerText(), '');
  assert.equal(await button.isDisabled(), false);
  assert.notEqual(await page.locator('#tabs button.on').innerText().then((x) => x.startsWith('排查线索')), true);

  // Once more, ending in a crash: the clue tab opens on it.
  fs.writeFileSync(crashFlag, '');
  await button.click();
  await notices.filter({ hasText: '游戏崩溃了，已打开排查线索' }).waitFor({ timeout: 30000 });
  assert.match(await page.locator('#tabs button.on').innerText(), /^排查线索/);
  assert.match(await page.locator('#list').innerText(), /游戏上次崩溃/);
  fs.rmSync(work, { recursive: true, force: true });
});
