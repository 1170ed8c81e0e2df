// Mods inside pack folders, switched from the page against folders on disk:
// a pack inside a pack, a pack folder switched off by hand, and the demo.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { makeGame, manifestFolders: folders, rowTitled: row, open, closeBrowser, until, harness, root } = require('./fixture.js');

test.after(closeBrowser);

const OFF = '.burrow-off-';
const mod = (id, name, ...needs) => ({ UniqueID: id, Name: name, Version: '1.0', Dependencies: needs.map((UniqueID) => ({ UniqueID })) });

const dim = (r) => r.evaluate((a) => a.classList.contains('dim'));

test('pack folders: a linked set across a pack inside a pack switches off and on; a pack switched off by hand is named', async () => {
  const g = makeGame({
    'Mods/Core/manifest.json': mod('t.core', 'Core'),
    'Mods/Trio/Code/manifest.json': mod('t.code', 'Code', 't.core'),
    'Mods/Trio/Deep/Art/manifest.json': mod('t.art', 'Art', 't.code'),
    'Mods/.burrow-off-Hand/Old/manifest.json': mod('t.old', 'Old'),
  });
  const t = await open({ state: { path: g.mods }, env: { HOME: harness.tempDir() } });
  const { page, dialogs } = t;
  const toggles = [];
  page.on('request', (r) => { if (r.url().endsWith('/toggle')) toggles.push(r.postDataJSON()); });
  try {
    const start = folders(g.mods);
    assert.deepEqual(start, ['.burrow-off-Hand/Old', 'Core', 'Trio/Code', 'Trio/Deep/Art']);
    assert.equal(await dim(row(page, 'Old')), true);

    await row(page, 'Core').locator('.sw').click();
    await until('the renames', () => folders(g.mods).includes('Trio/Deep/' + OFF + 'Art'));
    assert.deepEqual(folders(g.mods), [OFF + 'Core', '.burrow-off-Hand/Old', 'Trio/' + OFF + 'Code', 'Trio/Deep/' + OFF + 'Art']);
    assert.deepEqual(toggles[0].dirs, ['Core', 'Trio/Code', 'Trio/Deep/Art']);
    assert.equal(dialogs[0], '将停用 3 项，含关联组件。更改扩展可能影响原存档，请先备份。\nCore\nCode\nArt');
    await until('the redraw', async () => (await page.locator('#list article.dim').count()) === 4);
    // The switch has ended once its result is told.
    await page.locator('#notices [role=status]', { hasText: '已停用 3 项' }).waitFor();

    // Switching the deepest one on brings what it needs back with it.
    await row(page, 'Art').locator('.sw').click();
    await until('the renames back', () => JSON.stringify(folders(g.mods)) === JSON.stringify(start));
    assert.deepEqual(toggles[1], { path: g.mods, dirs: ['Trio/Deep/Art', 'Trio/Code', 'Core'], on: true });
    await until('the redraw', async () => (await page.locator('#list article.dim').count()) === 1);
    await page.locator('#notices [role=status]', { hasText: '已启用 3 项' }).waitFor();

    // Below a pack switched off as a whole: the switch says so, and nothing
    // is asked of the server.
    await row(page, 'Old').locator('.sw').click();
    const alert = page.locator('#notices [role=alert] span');
    await alert.waitFor();
    assert.equal(await alert.textContent(), '无法启用 Old：.burrow-off-Hand/Old 所在的文件夹 .burrow-off-Hand 已整体关闭，请先把它改回原名');
    assert.equal(toggles.length, 2);
    assert.deepEqual(folders(g.mods), start);
    // Its panel finds its pictures under the name on disk.
    await row(page, 'Old').click();
    await until('the preview answer', async () => (await page.locator('#peek #shot').innerText()) === '已关闭\n.burrow-off-Hand/Old');
  } finally {
    await t.close();
  }
});

test('pack folders: the demo\'s Willow Core switches off with the parts of Willow Trio inside their pack', async () => {
  const base = harness.tempDir('burrow-demo-');
  fs.cpSync(path.join(root, 'demo', 'Stardew Valley'), path.join(base, 'Stardew Valley'), { recursive: true });
  const mods = path.join(base, 'Stardew Valley', 'Mods');
  const t = await open({ state: { path: mods }, env: { HOME: harness.tempDir() } });
  const { page, dialogs } = t;
  try {
    await row(page, 'Willow Core').locator('.sw').click();
    await until('the renames', () => !fs.existsSync(path.join(mods, 'WillowCore')));
    const off = folders(mods).filter((f) => f.split('/').pop().startsWith(OFF));
    assert.ok(off.includes(OFF + 'WillowCore'), off.join(' | '));
    assert.ok(off.includes('Willow Trio/' + OFF + 'Willow Trio Code'), off.join(' | '));
    assert.match(dialogs[0], /^将停用 \d+ 项，含关联组件。/);
    assert.ok(dialogs[0].split('\n').includes('Willow Trio (Code)'), dialogs[0]);
    await until('the redraw', () => dim(row(page, 'Willow Core')));
  } finally {
    await t.close();
  }
});
