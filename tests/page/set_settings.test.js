// Sets that keep their mods' settings, in headless Chromium against the
// real server: two sets with different settings for the same three mods,
// each switched to and away from after the player changed a setting; the
// settings carried by a set file; a switch undone.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { makeGame, open, closeBrowser, harness, until } = require('./fixture.js');

test.after(closeBrowser);

const mod = (id) => ({ UniqueID: id, Name: 'Mod ' + id, Version: '1.0' });

test('two sets keep different settings for the same mods; switching saves one and puts in the other', async (t) => {
  const { mods: modsDir } = makeGame({
    'Mods/A/manifest.json': mod('t.a'), 'Mods/A/config.json': '{"Chest": "left"}',
    'Mods/B/manifest.json': mod('t.b'), 'Mods/B/Config.json': '{"Bundle": "remixed"}',
    'Mods/C/manifest.json': mod('t.c'),
  });
  const config = (dir, name = 'config.json') => fs.readFileSync(path.join(modsDir, dir, name), 'utf8');
  const write = (dir, text, name = 'config.json') => fs.writeFileSync(path.join(modsDir, dir, name), text);
  const files = () => [config('A'), config('B', 'Config.json'), fs.existsSync(path.join(modsDir, 'C', 'config.json')) ? config('C') : null];
  // A game other tests start must not refuse the switches: a namespace of its own.
  const wrap = harness.isolation;
  const o = await open({ state: { path: modsDir }, env: { HOME: harness.tempDir() }, wrap });
  t.after(() => o.close());
  const { page } = o;
  const bar = page.locator('#sets');
  const preview = page.locator('#setPlan');
  const sets = () => JSON.parse(o.state()).sets || [];
  const saveAs = async (name) => {
    await page.locator('#setName').fill(name);
    await bar.getByRole('button', { name: '保存为方案' }).click();
    await page.locator('#notices .notice').filter({ hasText: '已保存方案「' + name + '」' }).waitFor();
  };
  const switchTo = async (name, said) => {
    await page.locator('#setList').selectOption(name);
    await bar.getByRole('button', { name: '切换到此方案' }).click();
    const line = preview.locator('#setSettings');
    await until('the settings preview', async () => !/正在/.test(await line.innerText()));
    if (said) assert.equal(await line.innerText(), said);
    const texts = await preview.locator('li').allInnerTexts();
    // The notices of earlier switches go first, so that the one waited for is this one's.
    await page.evaluate(() => document.getElementById('notices').replaceChildren());
    await preview.getByRole('button', { name: '切换' }).click();
    await page.locator('#notices .notice').filter({ hasText: '已切换到方案「' + name + '」' }).waitFor();
    return texts;
  };

  assert.equal(await page.locator('#setKeep').isChecked(), true, 'on by default');
  await saveAs('单人');
  assert.match(sets()[0].settings, /^[0-9a-f]{16}$/);
  const solo = files();
  // Set up for the friend's farm, then saved as its own set.
  write('A', '{"Chest": "right"}');
  write('B', '{"Bundle": "standard"}', 'Config.json');
  write('C', '{"Hard": true}');
  await saveAs('联机');

  // Played on the friend's farm: a setting changed in game.
  write('A', '{"Chest": "middle"}');
  const duoPlayed = files();
  await switchTo('单人', '将保存当前组合「联机」的 3 个设置，并换上「单人」的 2 个设置');
  assert.deepEqual(files(), [solo[0], solo[1], duoPlayed[2]], 'C has no copy in 单人: its file stays');
  write('B', '{"Bundle": "chaos"}', 'Config.json');
  const soloPlayed = files();
  await switchTo('联机');
  assert.deepEqual(files(), duoPlayed, 'the setting changed in game came back');
  await switchTo('单人');
  assert.deepEqual(files(), soloPlayed);

  // Undone: every file as before the switch, and the set left is current again.
  await page.locator('#notices .notice').filter({ hasText: '已切换到方案「单人」' })
    .getByRole('button', { name: '撤销', exact: true }).click();
  await page.locator('#notices .notice').filter({ hasText: '已撤销' }).waitFor();
  assert.deepEqual(files(), duoPlayed);
  assert.equal(JSON.parse(o.state()).setNow, '联机');

  // Shared as a file of the second version, with each copy's text.
  await page.locator('#setList').selectOption('联机');
  const [download] = await Promise.all([page.waitForEvent('download'), bar.getByRole('button', { name: '导出' }).click()]);
  const shared = JSON.parse(fs.readFileSync(await download.path(), 'utf8'));
  assert.equal(shared.burrowSet, 2);
  assert.deepEqual(shared.settings.map((c) => [c.UniqueID, c.file, c.text]).sort(),
    [['t.a', 'config.json', duoPlayed[0]], ['t.b', 'Config.json', duoPlayed[1]], ['t.c', 'config.json', duoPlayed[2]]]);

  // Read back under another name, with C no longer installed: its copy is
  // kept and named, the others written.
  const file = path.join(harness.tempDir('burrow-sets-'), '朋友.json');
  fs.writeFileSync(file, JSON.stringify({ ...shared, name: '朋友' }));
  await page.locator('#setFile').setInputFiles(file);
  await until('the import', () => sets().some((s) => s.name === '朋友'));
  if (await preview.evaluate((d) => d.open)) await preview.getByRole('button', { name: '关闭' }).click();
  fs.renameSync(path.join(modsDir, 'C'), path.join(path.dirname(modsDir), 'C away'));
  await page.locator('#filter').getByRole('button', { name: '刷新' }).click();
  await until('the rescan', async () => (await page.locator('#list article').count()) === 2);
  write('A', '{"Chest": "elsewhere"}');
  const listed = await switchTo('朋友', '将保存当前组合「联机」的 2 个设置，并换上「朋友」的 2 个设置');
  assert.ok(listed.includes('Mod t.c t.c（未安装，设置已保留）'), JSON.stringify(listed));
  assert.deepEqual([config('A'), config('B', 'Config.json')], duoPlayed.slice(0, 2));
});
