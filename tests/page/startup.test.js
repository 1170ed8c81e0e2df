// Start-up, the scan cycle and the state document, in Chromium against the
// real server.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { makeGame, manifest, open, settled, closeBrowser, harness } = require('./fixture.js');

test.after(closeBrowser);

const text = (page, sel) => page.$eval(sel, (e) => e.textContent);

test('first start without a state file finds the game and saves path, log and folded', async () => {
  const home = harness.tempDir('burrow-home-');
  const steam = path.join(home, '.steam', 'steam', 'steamapps', 'common');
  fs.mkdirSync(steam, { recursive: true });
  const g = makeGame({ 'Mods/A/manifest.json': manifest('T.A') }, steam);
  const t = await open({ env: { HOME: home } });
  try {
    assert.equal(await t.page.inputValue('#p'), g.mods);
    assert.equal(await t.page.inputValue('#l'), '');
    const saved = t.state();
    assert.deepEqual(Object.keys(JSON.parse(saved)), ['path', 'log', 'folded']);
    assert.equal(saved, JSON.stringify({ path: g.mods, log: '', folded: {} }));
  } finally {
    await t.close();
  }
});

test('failed scan, quoted path, counts, and members the page does not know', async () => {
  const g = makeGame({
    'Mods/On/manifest.json': manifest('T.On'),
    'Mods/Also/manifest.json': manifest('T.Also'),
    'Mods/.burrow-off-Off/manifest.json': manifest('T.Off'),
    'Mods/Broken/manifest.json': '{ "Name": ',
  });
  const before = '{"zeta":{"keep":[1,"两"]},"path":"/nowhere/Mods","@t.on":{"alias":"开"}}';
  const t = await open({ state: before });
  const { page } = t;
  try {
    // The stored path is no folder: the server's message, empty tabs.
    assert.equal(await text(page, '#statusText'), '这个文件夹不存在');
    assert.equal(await page.inputValue('#p'), '/nowhere/Mods');
    assert.equal(await text(page, '#tabs'), '全部模组 0更新提示 0排查线索 0安装模组');
    assert.equal(await text(page, '#cats'), '全部 0');
    assert.equal(await text(page, '#list'), '等待扫描。');
    assert.equal(t.state(), before);

    await page.click('#settings summary');
    await page.fill('#p', '  "' + g.mods + '" ');
    await page.click('text=指定 SMAPI 日志文件');
    await page.fill('#l', ' "' + path.join(g.game, 'no log.txt') + '"');
    await page.click('text=重新扫描');
    await settled(page);
    assert.equal(await page.inputValue('#p'), g.mods);
    // The log not found says where it was looked for.
    assert.equal(await text(page, '#statusText'), '已启用 2　已关闭 1　／　日志时间　未找到日志（查找位置：' +
      path.join(g.game, 'no log.txt') + '），可在设置中指定　·　仅显示本次日志中的更新提示，未联网查新。');
    // Found at last, the folder's settings fold away again.
    assert.equal(await page.locator('#settings').evaluate((d) => d.open), false);
    const saved = JSON.parse(t.state());
    assert.deepEqual(Object.keys(saved), ['zeta', 'path', '@t.on', 'folded', 'log']); // folded: made by the failed scan's drawing
    assert.deepEqual(saved.zeta, { keep: [1, '两'] });
    assert.equal(saved.path, g.mods);
    assert.equal(saved.log, path.join(g.game, 'no log.txt'));
    assert.match(await text(page, '#tabs'), /^全部模组 3更新提示 0排查线索 1安装模组$/);

    // A later failure empties every list but keeps the last good path saved.
    const wrong = path.join(g.game, 'nowhere');
    await page.click('#settings summary');
    await page.fill('#p', wrong);
    await page.click('text=刷新');
    await settled(page);
    assert.equal(await page.inputValue('#p'), wrong);
    assert.equal(await text(page, '#tabs'), '全部模组 0更新提示 0排查线索 0安装模组');
    assert.equal(JSON.parse(t.state()).path, g.mods);
    assert.deepEqual(t.dialogs, []);
  } finally {
    await t.close();
  }
});

test('a server that has gone leaves the failure text', async () => {
  const g = makeGame({ 'Mods/A/manifest.json': manifest('T.A') });
  const t = await open({ state: { path: g.mods } });
  try {
    await t.srv.stop();
    await t.page.click('text=刷新');
    await t.page.waitForFunction(() => document.getElementById('statusText').textContent.startsWith('操作失败'));
    assert.equal(await text(t.page, '#statusText'), '操作失败，请检查小树洞是否仍在运行，以及目录写入权限。');
  } finally {
    await t.close();
  }
});
