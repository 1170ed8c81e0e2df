// Mod sets in headless Chromium against the real server: saved in the state
// document, exported as a file, imported from a file choice or a drop, and
// switched to on folders made here, undone afterwards.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { makeGame, manifestFolders: listing, open, closeBrowser, harness, until } = require('./fixture.js');

test.after(closeBrowser);

const OFF = '.burrow-off-';
const mod = (id, name, extra = {}) => ({ UniqueID: id, Name: name, Version: '1.0', ...extra });

function dropFile(page, name, text) {
  return page.evaluate(([name, text]) => {
    const dt = new DataTransfer();
    dt.items.add(new File([text], name));
    document.getElementById('list').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, [name, text]);
}

test('sets: saved, exported, imported and switched to on disk, then undone', async (t) => {
  const { game, mods: modsDir } = makeGame({
    'Mods/A/manifest.json': mod('t.a', 'Mod A', { UpdateKeys: ['Nexus:11'] }),
    'Mods/B/manifest.json': mod('t.b', 'Mod B'),
    'Mods/Core/manifest.json': mod('t.core', 'Core'),
    'Mods/Pack/Inner/manifest.json': mod('t.inner', 'Inner'),
    [`Mods/${OFF}C/manifest.json`]: mod('t.c', 'Mod C'),
    [`Mods/${OFF}Top/manifest.json`]: mod('t.top', 'Top', { Dependencies: [{ UniqueID: 'T.Core' }] }),
  });
  // The server runs in a process namespace of its own: a game started by
  // other tests on this machine must not refuse its switches.
  const user = process.getuid() === 0 ? [] : ['--user', '--map-root-user'];
  const wrap = ['unshare', ...user, '--pid', '--fork', '--kill-child', '--mount-proc'];
  const o = await open({ state: { path: modsDir }, env: { HOME: harness.tempDir() }, wrap });
  t.after(() => o.close());
  const { page, dialogs } = o;
  const sets = () => JSON.parse(o.state()).sets;
  const bar = page.locator('#sets');
  const preview = page.locator('#setPlan');
  assert.equal(await bar.isVisible(), true);

  // Saving: the mods switched on now, under the name typed; a set that
  // keeps no settings is shared as a file of the first version.
  await page.locator('#setName').fill(' 全部 ');
  await page.locator('#setKeep').uncheck();
  await bar.getByRole('button', { name: '保存为方案' }).click();
  await until('the save', () => sets());
  const all = sets();
  assert.deepEqual(all.map((s) => s.name), ['全部']);
  assert.deepEqual(all[0].mods.map((e) => [e.UniqueID, e.folder, e.nexus]).sort(),
    [['t.a', 'A', '11'], ['t.b', 'B', undefined], ['t.core', 'Core', undefined], ['t.inner', 'Pack/Inner', undefined]]);
  assert.deepEqual(Object.keys(all[0].mods[0]).slice(0, 4), ['UniqueID', 'Name', 'Version', 'folder']);

  // Export: the chosen set as <name>.json, indented.
  const [download] = await Promise.all([page.waitForEvent('download'), bar.getByRole('button', { name: '导出' }).click()]);
  assert.equal(download.suggestedFilename(), '全部.json');
  const text = fs.readFileSync(await download.path(), 'utf8');
  assert.deepEqual(JSON.parse(text), { burrowSet: 1, name: '全部', mods: all[0].mods });
  assert.match(text, /^\{\n {2}"burrowSet": 1,\n {2}"name": "全部",\n/);

  // Import from a file choice: added, and its mods not installed named with their links.
  const file = path.join(harness.tempDir('burrow-sets-'), '联机.json');
  fs.writeFileSync(file, JSON.stringify({ burrowSet: 1, name: '联机', mods: [
    { UniqueID: 't.a', Name: 'Mod A', Version: '1.0', folder: 'A' },
    { UniqueID: 't.c', Name: 'Mod C', Version: '1.0', folder: 'C' },
    { UniqueID: 't.top', Name: 'Top', Version: '1.0', folder: 'Top' },
    { UniqueID: 't.gone', Name: 'Gone Mod', Version: '2.0', folder: 'Gone', nexus: '77' },
  ] }));
  await page.locator('#setFile').setInputFiles(file);
  await until('the import report', () => preview.evaluate((d) => d.open));
  assert.equal(await preview.locator('b').innerText(), '已导入方案「联机」');
  assert.equal(await preview.locator('li').innerText(), 'Gone Mod 2.0 t.gone N 网 ↗');
  assert.equal(await preview.locator('a').getAttribute('href'), 'https://www.nexusmods.com/stardewvalley/mods/77');
  await preview.getByRole('button', { name: '关闭' }).click();
  assert.deepEqual(sets().map((s) => s.name), ['全部', '联机']);
  assert.equal(await page.locator('#setList').inputValue(), '联机');

  // The preview first: counts, what is missing, the required mod left off.
  const before = listing(modsDir);
  await bar.getByRole('button', { name: '切换到此方案' }).click();
  await until('the preview', () => preview.evaluate((d) => d.open));
  const shown = () => preview.evaluate((d) => [...d.querySelectorAll('p, summary, li')].map((x) => x.textContent));
  assert.deepEqual(await shown(), [
    '将停用 3 项，启用 2 项。',
    // Core is placed with the frameworks by its name, ahead of the mods in 其他.
    '停用 3 项', 'Core Core', 'Mod B B', 'Inner Pack/Inner',
    '启用 2 项', 'Mod C C', 'Top Top',
    '方案中有 1 项未安装：', 'Gone Mod 2.0 t.gone N 网 ↗',
    '以下模组需要的前置将处于关闭状态，SMAPI 会拒绝加载它们：', 'Top 需要 Core',
  ]);
  assert.deepEqual(listing(modsDir), before);
  await preview.getByRole('button', { name: '一并启用这些前置' }).click();
  assert.deepEqual((await shown()).slice(0, 4), ['将停用 2 项，启用 2 项。', '停用 2 项', 'Mod B B', 'Inner Pack/Inner']);
  const applied = page.waitForRequest('**/apply');
  await preview.getByRole('button', { name: '切换' }).click();
  assert.deepEqual((await applied).postDataJSON(), { path: modsDir, name: '联机', off: ['B', 'Pack/Inner'], on: ['C', 'Top'] });
  const switched = ['A', 'C', 'Core', OFF + 'B', 'Pack/' + OFF + 'Inner', 'Top'].sort();
  await until('the renames', () => JSON.stringify(listing(modsDir)) === JSON.stringify(switched));
  await until('the rescan', async () => (await page.locator('#list article.dim').count()) >= 1);
  const done = page.locator('#notices .notice').filter({ hasText: '已切换到方案「联机」：停用 2 项，启用 2 项' });
  await done.waitFor();

  // Undo, from the notice, puts every folder back as one change.
  await done.getByRole('button', { name: '撤销', exact: true }).click();
  await until('the undo', () => JSON.stringify(listing(modsDir)) === JSON.stringify(before));
  await page.locator('#notices .notice').filter({ hasText: '已撤销' }).waitFor();
  // An undo of more than one mod asks once first.
  assert.deepEqual(dialogs.splice(0), ['撤销上次更改？\n切换到方案「联机」']);

  // A dropped file that is no set is refused and changes nothing; the same
  // name asks before replacing; deleting asks first.
  const state = o.state();
  await dropFile(page, 'manifest.json', JSON.stringify(mod('t.x', 'X')));
  await page.locator('#notices .notice.warn').filter({ hasText: 'manifest.json：这不是小树洞的模组方案文件，没有做任何更改。' }).waitFor();
  assert.equal(o.state(), state);
  await dropFile(page, 'again.json', text);
  await until('the question', () => dialogs.length === 1);
  assert.equal(dialogs[0], '已有方案「全部」，要替换它吗？');
  await page.locator('#setList').selectOption('全部');
  await bar.getByRole('button', { name: '删除' }).click();
  await until('the deletion', () => sets().length === 1);
  assert.equal(dialogs[1], '删除方案「全部」？');
  assert.deepEqual(sets().map((s) => s.name), ['联机']);

  // A long list is drawn when it is opened.
  await page.evaluate(() => showDialog(planHtml({ name: '长', mods: [] },
    { off: [...mods, ...mods, ...mods], on: [], missing: [], packed: [], needs: [] })));
  const long = preview.locator('details');
  assert.equal(await long.locator('li').count(), 0);
  await long.locator('summary').click();
  await until('the long list', async () => (await long.locator('li').count()) === 18);
  await page.keyboard.press('Escape');

  // A dropped archive goes to the ZIP tab.
  await dropFile(page, 'pack.zip', 'not a zip');
  await until('the ZIP line', async () => (await page.locator('#list aside').allTextContents()).join() === 'pack.zip　未读到清单');
  assert.equal(await page.locator('#tabs button.on').innerText(), '安装模组');
  assert.equal(await bar.isVisible(), false);
  assert.ok(game);
});
