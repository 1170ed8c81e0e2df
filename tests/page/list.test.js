// The list view: sort order, group headings, folds and their saves, the
// category bar, the status select, and the two-column layout.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { makeGame, manifest, open, closeBrowser } = require('./fixture.js');

test.after(closeBrowser);

function game(extra = {}) {
  return makeGame({
    ...extra,
    'Mods/Zed/manifest.json': manifest('T.Zed'),
    'Mods/Alpha/manifest.json': manifest('T.Alpha'),
    'Mods/.burrow-off-Alpha/manifest.json': manifest('T.AlphaOld'),
    'Mods/Mine/manifest.json': manifest('T.Mine'),
    'Mods/A SVE/manifest.json': manifest('FlashShifter.SVECode'),
    'Mods/Z Map/manifest.json': manifest('T.Map', { UpdateKeys: ['Nexus:22591'] }),
    'Mods/Bazhua/manifest.json': manifest('local.bazhuaportraits'),
    'Mods/N38814 Outfit/manifest.json': manifest('T.Outfit'),
    'Mods/ContentPatcher Thing/manifest.json': manifest('T.Cp'),
  });
}

// The list as drawn: fold buttons, group headings and rows (by folder).
// The list's pieces in order, the rows of each slice among them.
const drawn = (page) => page.evaluate(() => [...document.getElementById('list').children].flatMap((e) => (e.classList.contains('slice') ? [...e.children] : [e])).map((e) => {
  if (e.classList.contains('fold')) return `F ${e.dataset.class} ${e.getAttribute('aria-expanded')} ${e.querySelector('small').textContent}`;
  if (e.tagName === 'H3') return 'H ' + e.textContent;
  if (e.tagName === 'ARTICLE') { const m = mods[+e.dataset.i]; return (m.off ? 'off ' : '') + m.dir; }
  return e.id || e.tagName;
}));
const type = async (page, text) => { await page.fill('#q', text); };
const foldButton = (page, k) => page.locator(`#list .fold[data-class="${k}"]`);

test('sort order, sections, group headings and the status select', async () => {
  const g = game();
  const t = await open({ state: { path: g.mods, '@t.mine': { alias: '', category: '自定', source: '', url: '', note: '' } } });
  const { page } = t;
  try {
    assert.deepEqual(await drawn(page), [
      'foldbar',
      'F 自定 true 已启用 1 / 1', 'Mine',
      'F 角色与穿搭 true 已启用 2 / 2', 'N38814 Outfit', 'Bazhua',
      'F 地图扩展 true 已启用 2 / 2', 'Z Map', 'H 星露谷扩展 SVE', 'A SVE',
      'F 框架与素材 true 已启用 1 / 1', 'ContentPatcher Thing',
      'F 其他 true 已启用 2 / 3', 'off Alpha', 'Alpha', 'Zed',
    ]);
    const row = await page.$eval('#list article.dim', (a) => [a.textContent, a.querySelector('.sw').className, a.querySelector('.sw').getAttribute('aria-checked')]);
    assert.deepEqual(row, ['AlphaOld' + 'AlphaOld　·　1.0.0' + '已关闭', 'sw', 'false']);
    assert.equal(await page.$eval('#list article[data-i="1"] b', (b) => b.textContent), '无限暖暖 · 动态穿搭');
    // The panel shows the first drawn mod.
    assert.equal(await page.$eval('#peek h2', (h) => h.textContent), 'Mine');

    await page.selectOption('#mode', 'off');
    assert.deepEqual(await drawn(page), ['foldbar', 'F 其他 true 已启用 0 / 1', 'off Alpha']);
    assert.equal(await page.$eval('#cats', (e) => e.textContent), '全部 9地图扩展 2角色与穿搭 2框架与素材 1其他 3');
    await page.selectOption('#mode', 'on');
    await type(page, 'zzz-nothing');
    assert.deepEqual(await drawn(page), ['P']);
    assert.equal(await page.$eval('#list', (e) => e.textContent), '没有匹配项。');
    assert.equal(await page.$eval('#peek', (e) => getComputedStyle(e).display), 'none');
  } finally {
    await t.close();
  }
});

test('a profile category that is not a text no longer stops the drawing', async () => {
  // A hand-edited state file: the category is kept as written and drawn as its text.
  const g = makeGame({ 'Mods/One/manifest.json': manifest('T.One') });
  const t = await open({ state: { path: g.mods, '@t.one': { category: 7 } } });
  try {
    assert.deepEqual(await drawn(t.page), ['foldbar', 'F 7 true 已启用 1 / 1', 'One']);
    assert.match(await t.page.$eval('#statusText', (e) => e.textContent), /^已启用 1/);
  } finally {
    await t.close();
  }
});

test('saved folds, folds during a search, and focus on the fold button', async () => {
  const g = game();
  const t = await open({ state: { path: g.mods, folded: { 其他: true, 地图扩展: false } } });
  const { page } = t;
  const savedFolds = () => JSON.parse(t.state()).folded;
  try {
    // Mine's words put it with the mines; the other three stay in 其他.
    let view = await drawn(page);
    assert.ok(view.includes('F 其他 false 已启用 2 / 3') && !view.includes('Zed'), view.join('|'));

    // A search starts with every category unfolded; its folds are not saved.
    await type(page, 'uniqueid');
    assert.ok((await drawn(page)).includes('Zed'));
    await foldButton(page, '地图扩展').click();
    view = await drawn(page);
    assert.ok(view.includes('F 地图扩展 false 已启用 2 / 2') && !view.includes('Z Map'), view.join('|'));
    assert.equal(await page.evaluate(() => document.activeElement.dataset.class), '地图扩展');
    await type(page, 'uniqueid"');
    assert.ok((await drawn(page)).includes('Z Map'));
    await type(page, 'outfit');
    assert.deepEqual(await drawn(page), ['foldbar', 'F 角色与穿搭 true 已启用 1 / 1', 'N38814 Outfit']);
    await page.click('text=全部折叠');
    assert.deepEqual(await drawn(page), ['foldbar', 'F 角色与穿搭 false 已启用 1 / 1']);
    assert.equal(await page.$eval('#peek', (e) => e.innerHTML), '');
    await page.waitForLoadState('networkidle');
    assert.deepEqual(savedFolds(), { 其他: true, 地图扩展: false });

    // Clearing the search brings the saved folds back.
    await type(page, '');
    view = await drawn(page);
    assert.ok(view.includes('F 其他 false 已启用 2 / 3') && view.includes('Z Map') && view.includes('N38814 Outfit'), view.join('|'));

    // Two quick fold changes: the second save waits for the first answer and
    // carries both changes.
    const saves = [];
    await page.route('**/save', async (route) => {
      const n = saves.length;
      saves.push({ start: Date.now(), body: route.request().postData() });
      if (n === 0) await new Promise((r) => setTimeout(r, 400));
      const res = await route.fetch();
      saves[n].answered = Date.now();
      await route.fulfill({ response: res });
    });
    await foldButton(page, '角色与穿搭').click();
    await foldButton(page, '框架与素材').click();
    await new Promise((r) => setTimeout(r, 600));
    await page.waitForLoadState('networkidle');
    assert.equal(saves.length, 2);
    assert.ok(saves[1].start >= saves[0].answered, JSON.stringify(saves));
    assert.deepEqual(JSON.parse(saves[0].body).folded, { 其他: true, 地图扩展: false, 角色与穿搭: true });
    assert.deepEqual(JSON.parse(saves[1].body).folded, { 其他: true, 地图扩展: false, 角色与穿搭: true, 框架与素材: true });
    assert.deepEqual(savedFolds(), { 其他: true, 地图扩展: false, 角色与穿搭: true, 框架与素材: true });
    assert.equal(await page.evaluate(() => document.activeElement.dataset.class), '框架与素材');
    await page.unroute('**/save');

    await page.click('text=全部展开');
    await page.waitForLoadState('networkidle');
    assert.deepEqual(savedFolds(), { 其他: false, 地图扩展: false, 角色与穿搭: false, 框架与素材: false, 矿洞与战斗: false });
    assert.deepEqual(t.dialogs, []);
  } finally {
    await t.close();
  }
});

test('category bar, its toggle, and tabs', async () => {
  const g = game();
  const t = await open({ state: { path: g.mods, folded: { 其他: true } } });
  const { page } = t;
  const toggle = () => page.$eval('#catToggle', (b) => [b.hidden, b.getAttribute('aria-expanded'), b.textContent,
    document.getElementById('cats').hidden, getComputedStyle(document.getElementById('cats')).display]);
  try {
    assert.deepEqual(await toggle(), [false, 'true', '分类筛选全部 · 9', false, 'block']);
    assert.deepEqual(await page.$$eval('#cats button', (bs) => bs.map((b) => b.className + ':' + b.textContent)),
      ['on:全部 9', ':地图扩展 2', ':角色与穿搭 2', ':矿洞与战斗 1', ':框架与素材 1', ':其他 3']);

    // Choosing a folded category unfolds it and saves that.
    await page.click('#cats >> text=其他 3');
    assert.deepEqual(await drawn(page), ['foldbar', 'F 其他 true 已启用 2 / 3', 'off Alpha', 'Alpha', 'Zed']);
    assert.equal(await page.$eval('#cats .on', (b) => b.textContent), '其他 3');
    await page.selectOption('#mode', 'on');
    assert.equal(await page.$eval('#catCurrent', (e) => e.textContent), '其他 · 3');
    await page.waitForLoadState('networkidle');
    assert.deepEqual(JSON.parse(t.state()).folded, { 其他: false });

    await page.click('#catToggle');
    assert.deepEqual(await toggle(), [false, 'false', '分类筛选其他 · 3', true, 'none']);
    await page.waitForLoadState('networkidle');
    assert.equal(JSON.parse(t.state()).categoriesClosed, true);

    // Another tab: search and category cleared, toggle and select hidden;
    // the select keeps its value for the mods tab.
    await type(page, 'x');
    await page.click('#tabs button:nth-child(3)');
    assert.equal(await page.inputValue('#q'), '');
    assert.deepEqual(await toggle(), [true, 'false', '分类筛选全部 · 9', true, 'none']);
    assert.equal(await page.$eval('#catToggle', (b) => getComputedStyle(b).display), 'none');
    assert.equal(await page.$eval('#cats', (e) => e.innerHTML), '');
    assert.equal(await page.$eval('#tabs .on', (b) => b.textContent), '排查线索 0');
    await page.click('#tabs button:nth-child(1)');
    assert.equal(await page.inputValue('#mode'), 'on');
    assert.ok(!(await drawn(page)).includes('off Alpha'));
    await page.click('#catToggle');
    assert.deepEqual(await toggle(), [false, 'true', '分类筛选全部 · 9', false, 'block']);
  } finally {
    await t.close();
  }
});

test('layout: one column at 760 px, panel beside the list at 761 px', async () => {
  const more = {};
  for (let i = 0; i < 20; i++) more[`Mods/More${i}/manifest.json`] = manifest('T.More' + i);
  const g = game(more);
  const t = await open({ state: { path: g.mods }, width: 760, height: 400 });
  const { page } = t;
  const boxes = () => page.evaluate(() => {
    const box = (id) => { const r = document.getElementById(id).getBoundingClientRect(); return { top: r.top, left: r.left, right: r.right, width: r.width }; };
    return { peek: box('peek'), list: box('list'), layout: box('layout'), position: getComputedStyle(document.getElementById('peek')).position };
  });
  try {
    let b = await boxes();
    assert.notEqual(b.position, 'sticky');
    assert.ok(b.peek.top < b.list.top, JSON.stringify(b));
    assert.equal(b.peek.width, b.layout.width);
    assert.equal(b.list.width, b.layout.width);

    await page.setViewportSize({ width: 761, height: 400 });
    b = await boxes();
    assert.equal(b.position, 'sticky');
    assert.ok(b.peek.left >= b.list.right + 21, JSON.stringify(b));
    // 30% of the grid, but never below 280 px (which wins at this width).
    assert.equal(b.peek.width, Math.max(280, b.layout.width * 0.3));
    // Sticky: 18 px below the top of the viewport while the list scrolls.
    await page.evaluate(() => scrollTo(0, document.getElementById('layout').offsetTop + 30));
    assert.equal(await page.$eval('#peek', (e) => e.getBoundingClientRect().top), 18);

    // The other tabs have no panel: their list takes the whole width.
    await page.click('#tabs button:nth-child(3)');
    b = await boxes();
    assert.equal(b.peek.width, 0);
    assert.equal(b.list.width, b.layout.width);
  } finally {
    await t.close();
  }
});
