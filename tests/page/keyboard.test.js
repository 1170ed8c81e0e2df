// The page with the keyboard alone: the list as one Tab stop with arrow keys,
// Enter and Space on its rows, Enter in the fields, the editor's labels and
// keys, and the focus ring's colour. Real key presses in headless Chromium.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { makeGame, manifest, open, closeBrowser, until, harness } = require('./fixture.js');

test.after(closeBrowser);

const OFF = '.burrow-off-';

function game() {
  return makeGame({
    'Mods/Alpha/manifest.json': manifest('T.Alpha', { Name: 'Alpha' }),
    'Mods/Beta/manifest.json': manifest('T.Beta', { Name: 'Beta' }),
    'Mods/Gamma/manifest.json': manifest('T.Gamma', { Name: 'Gamma' }),
    'Mods/Map/manifest.json': manifest('T.Map', { Name: 'Map', UpdateKeys: ['Nexus:22591'] }),
  });
}

// What has the focus: a row's title, a fold button's category, or a tag.
const focused = (page) => page.evaluate(() => {
  const a = document.activeElement;
  if (a.matches('#list article')) return 'row ' + a.querySelector('b').textContent;
  if (a.matches('#list .fold')) return 'fold ' + a.dataset.class;
  return a.id || a.tagName;
});

async function tabInto(page) {
  await page.locator('#q').focus();
  for (let k = 0; k < 30; k++) {
    await page.keyboard.press('Tab');
    if ((await focused(page)).startsWith('row') || (await focused(page)).startsWith('fold')) return;
  }
  assert.fail('Tab never reached the list');
}

test('keyboard: the list is one Tab stop; arrows, Home, End, Enter and Space on its rows', async () => {
  const g = game();
  const t = await open({ state: { path: g.mods }, env: { HOME: harness.tempDir() } });
  const { page, dialogs } = t;
  try {
    // The stop is the mod in the panel; Tab goes on past the whole list.
    await tabInto(page);
    assert.equal(await focused(page), 'row Map');
    await page.keyboard.press('Tab');
    assert.ok(!(await page.evaluate(() => document.getElementById('list').contains(document.activeElement))), await focused(page));
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(page), 'row Map');

    const walk = [];
    for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'End', 'ArrowUp', 'Home', 'ArrowUp']) {
      await page.keyboard.press(key);
      walk.push(await focused(page));
    }
    assert.deepEqual(walk, ['fold 其他', 'row Alpha', 'row Beta', 'row Gamma', 'row Gamma', 'row Gamma', 'row Beta', 'fold 地图扩展', 'fold 地图扩展']);
    // The panel stays where it was until Enter.
    assert.equal(await page.locator('#peek h2').innerText(), 'Map');

    // Enter opens the focused row in the panel.
    for (let k = 0; k < 3; k++) await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    assert.equal(await page.locator('#peek h2').innerText(), 'Alpha');

    // Space flips it; after the rescan the focus is on the same row, and the
    // stop moved with it.
    await page.keyboard.press(' ');
    await until('the rename', () => fs.existsSync(g.mods + '/' + OFF + 'Alpha'));
    await until('the redraw', async () => (await page.locator('#list article.dim').count()) === 1);
    assert.equal(await focused(page), 'row Alpha');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('tabindex')), '0');
    assert.equal(await page.locator('#list [tabindex="0"]').count(), 1);

    // Space on a fold button folds it, as a button does; focus stays on it.
    await page.keyboard.press('Home');
    await page.keyboard.press(' ');
    assert.equal(await page.locator('#list .fold[data-class="地图扩展"]').getAttribute('aria-expanded'), 'false');
    assert.equal(await focused(page), 'fold 地图扩展');

    // The focus ring is the page's own colour.
    const ring = await page.evaluate(() => { const s = getComputedStyle(document.activeElement); return [s.outlineStyle, s.outlineColor]; });
    assert.deepEqual(ring, ['solid', 'rgb(105, 63, 56)']);
    assert.deepEqual(dialogs, []);
  } finally {
    await t.close();
  }
});

test('keyboard: Enter in the path and log fields rescans; the editor has labels, Enter saves, Escape cancels', async () => {
  const g = game();
  const t = await open({ state: { path: g.mods }, env: { HOME: harness.tempDir() } });
  const { page } = t;
  let scans = 0;
  page.on('request', (r) => { if (r.url().endsWith('/scan')) scans++; });
  try {
    await page.click('#settings summary');
    await page.locator('#p').press('Enter');
    await until('the rescan from the path field', () => scans === 1);
    await page.click('text=指定 SMAPI 日志文件');
    await page.locator('#l').press('Enter');
    await until('the rescan from the log field', () => scans === 2);

    await page.locator('#peek').getByRole('button', { name: '编辑档案' }).click();
    const dialog = page.locator('#edit');
    // Each field has a visible label of its own, and keeps its placeholder.
    for (const [label, id, placeholder] of [['别名', 'alias', '中文别名'], ['分类', 'category', null], ['来源', 'source', '来源，如韩网、网盘'],
      ['链接', 'url', '原帖或下载链接 https://…'], ['备注', 'note', '备注']]) {
      const field = dialog.getByLabel(label, { exact: true });
      assert.equal(await field.getAttribute('id'), id);
      assert.ok(await dialog.locator(`label[for="${id}"]`).isVisible(), label);
      assert.equal(await field.getAttribute('placeholder'), placeholder);
    }
    // The note takes lines: Enter is a line break there, Ctrl+Enter saves.
    await page.locator('#note').fill('按回车保存');
    await page.locator('#note').press('Enter');
    assert.equal(await dialog.evaluate((d) => d.open), true);
    await page.locator('#note').fill('按回车保存');
    await page.locator('#note').press('Control+Enter');
    await until('the close', async () => !(await dialog.evaluate((d) => d.open)));
    assert.equal(JSON.parse(t.state())['@t.map'].note, '按回车保存');

    const before = t.state();
    await page.locator('#peek').getByRole('button', { name: '编辑档案' }).click();
    await page.locator('#alias').fill('不存');
    await page.locator('#alias').press('Escape');
    await until('the close', async () => !(await dialog.evaluate((d) => d.open)));
    await page.waitForTimeout(200);
    assert.equal(t.state(), before);
  } finally {
    await t.close();
  }
});

test('keyboard: the skip link is the first Tab stop; PageDown and PageUp move by a screen; Home brings the first row back into view', async () => {
  const files = {};
  for (let i = 0; i < 60; i++) files['Mods/M' + String(i).padStart(2, '0') + '/manifest.json'] = manifest('t.m' + i, { Name: 'Mod ' + String(i).padStart(2, '0') });
  const g = makeGame(files);
  const t = await open({ state: { path: g.mods }, width: 1280, height: 800, env: { HOME: harness.tempDir() } });
  const { page } = t;
  const at = () => page.evaluate(() => {
    const a = document.activeElement;
    const r = a.getBoundingClientRect();
    return { title: a.matches('#list article') ? a.querySelector('b').textContent : a.id, inView: r.top >= -1 && r.bottom <= innerHeight + 1 };
  });
  try {
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => [document.activeElement.id, document.activeElement.textContent].join()), 'skip,跳到模组列表');
    await page.keyboard.press('Enter');
    assert.deepEqual(await at(), { title: 'Mod 00', inView: true });
    await page.keyboard.press('PageDown');
    const down = await at();
    const n = Number(down.title.slice(4));
    assert.ok(n >= 5 && down.inView, JSON.stringify(down));
    await page.keyboard.press('PageDown');
    assert.equal(Number((await at()).title.slice(4)), 2 * n);
    await page.keyboard.press('PageUp');
    assert.equal(Number((await at()).title.slice(4)), n);
    // The wheel takes the page away from the focused row; Home on the first one brings it back.
    await page.keyboard.press('Home');
    await page.mouse.move(400, 400);
    for (const key of ['ArrowUp', 'Home']) {
      await page.mouse.wheel(0, 4000);
      await until('the wheel', async () => !(await at()).inView);
      await page.keyboard.press(key);
      assert.equal((await at()).inView, true, key);
      assert.equal(await page.evaluate(() => document.activeElement.matches('#list .fold')), true);
    }
  } finally {
    await t.close();
  }
});

test('keyboard: the category bar and the set bar are one Tab stop each, with the arrow keys inside', async () => {
  const g = game();
  const t = await open({ state: { path: g.mods }, env: { HOME: harness.tempDir() } });
  const { page } = t;
  const where = () => page.evaluate(() => {
    const a = document.activeElement;
    return a.closest('#cats') ? 'cat ' + a.textContent : a.closest('#sets') ? 'set ' + (a.id || a.textContent) : a.id || a.textContent;
  });
  try {
    await page.locator('#q').focus();
    const stops = [];
    for (let k = 0; k < 6; k++) {
      await page.keyboard.press('Tab');
      stops.push(await where());
    }
    // 刷新, the category toggle, one stop in the category bar, one in the set bar, then the list.
    assert.deepEqual(stops, ['刷新', 'catToggle', 'cat 全部 4', 'set setList', '全部展开', '全部折叠']);
    for (let k = 0; k < 3; k++) await page.keyboard.press('Shift+Tab');
    assert.equal(await where(), 'cat 全部 4');
    await page.keyboard.press('ArrowRight');
    assert.equal(await where(), 'cat 地图扩展 1');
    await page.keyboard.press('Enter');
    assert.deepEqual(await page.locator('#list article b').allTextContents(), ['Map']);
    assert.equal(await where(), 'cat 地图扩展 1');
    await page.keyboard.press('Tab');
    assert.equal(await where(), 'set setList');
    await page.keyboard.press('ArrowRight');
    assert.equal(await where(), 'set setName');
    await page.keyboard.type('ab');
    // Inside the name field the arrows move the caret until its end.
    await page.keyboard.press('ArrowLeft');
    assert.equal(await where(), 'set setName');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    assert.equal(await where(), 'set setKeep');
    await page.keyboard.press('ArrowRight');
    assert.equal(await where(), 'set 保存为方案');
    await page.keyboard.press('End');
    assert.equal(await where(), 'set 删除');
    await page.keyboard.press('Tab');
    assert.ok(!(await where()).startsWith('set '), await where());
  } finally {
    await t.close();
  }
});
