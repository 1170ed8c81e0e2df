// Switching, the detail panel, the ZIP tab, quit and the profile editor,
// in headless Chromium against the real server and Mods folders made here.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { gameFolder, rowTitled: row, open, closeBrowser, until, harness } = require('./fixture.js');
const { png: makePng } = require('../png.js');

const { tempDir } = harness;

const OFF = '.burrow-off-';

// ---- files made for the tests ----

// A text chunk keeps every picture above the server's 300-byte floor.
const padded = [['tEXt', Buffer.from('Comment\0' + 'x'.repeat(400), 'latin1')]];
const png = (w, h, paint) => makePng(w, h, paint, padded);
const rect = (x0, y0, w, h) => (x, y) => (x >= x0 && x < x0 + w && y >= y0 && y < y0 + h ? [200, 40, 40, 255] : [0, 0, 0, 0]);
const flat = (r, g, b) => () => [r, g, b, 255];

// A ZIP archive of stored entries.
function zip(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, text] of entries) {
    const n = Buffer.from(name);
    const data = Buffer.from(text);
    const crc = zlib.crc32(data);
    const l = Buffer.alloc(30);
    l.writeUInt32LE(0x04034b50, 0); l.writeUInt16LE(20, 4); l.writeUInt16LE(0x800, 6);
    l.writeUInt16LE(0x21, 12); l.writeUInt32LE(crc, 14); l.writeUInt32LE(data.length, 18);
    l.writeUInt32LE(data.length, 22); l.writeUInt16LE(n.length, 26);
    const c = Buffer.alloc(46);
    c.writeUInt32LE(0x02014b50, 0); c.writeUInt16LE(20, 4); c.writeUInt16LE(20, 6); c.writeUInt16LE(0x800, 8);
    c.writeUInt16LE(0x21, 14); c.writeUInt32LE(crc, 16); c.writeUInt32LE(data.length, 20);
    c.writeUInt32LE(data.length, 24); c.writeUInt16LE(n.length, 28); c.writeUInt32LE(offset, 42);
    locals.push(l, n, data);
    centrals.push(c, n);
    offset += 30 + n.length + data.length;
  }
  const cd = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0); end.writeUInt16LE(entries.length, 8); end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(cd.length, 12); end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, cd, end]);
}

const mod = (id, name, extra = {}) => ({ UniqueID: id, Name: name, Version: '1.0', ...extra });
const requires = (...ids) => ({ Dependencies: ids.map((UniqueID) => ({ UniqueID })) });
const listing = (modsDir) => fs.readdirSync(modsDir).sort();

// ---- the program and the page ----

test.after(() => closeBrowser());

// Opens the page on a state file that names modsDir and waits for the first
// scan; every alert and confirmation is accepted and kept in dialogs.
async function openPage(t, modsDir, { state = {}, width = 1280, height = 900, wrap, answerAsk } = {}) {
  const o = await open({ state: { path: modsDir, ...state }, width, height, env: { HOME: tempDir() }, wrap, answerAsk });
  t.after(() => o.close());
  return o;
}

// ---- switching ----

test('switching: linked sets, confirmations, refusals, checked on disk', async (t) => {
  const cases = [
    {
      name: 'switching on a mod whose required mod is off asks for both and renames both',
      mods: { [OFF + 'Needy']: mod('t.needy', 'Needy', requires('T.Base')), [OFF + 'Base']: mod('t.base', 'Base'), Other: mod('t.other', 'Other') },
      click: 'Needy',
      dialogs: ['将启用 2 项，含关联组件。更改扩展可能影响原存档，请先备份。\nNeedy\nBase'],
      after: ['Base', 'Needy', 'Other'],
    },
    {
      name: 'a dependency missing altogether is named and nothing is renamed',
      mods: { [OFF + 'Needy']: mod('t.needy', 'Needy', requires('t.base', 'T.Gone')), [OFF + 'Base']: mod('t.base', 'Base') },
      click: 'Needy',
      dialogs: [],
      refused: '无法启用 Needy 等 2 项：缺少前置 t.gone',
    },
    {
      name: 'a folder of the same name in the other state refuses before the question, naming the mod',
      mods: { Town: mod('t.town', 'Town', { UpdateKeys: ['Nexus:22591'] }), [OFF + 'Town']: mod('t.town2', 'Old Town') },
      click: 'Town',
      dialogs: [],
      refused: '无法停用 Town：已有同名文件夹 .burrow-off-Town，未覆盖',
    },
    {
      name: 'switching off a framework pulls its dependents in turn',
      mods: { Core: mod('t.core', 'Core'), Mid: mod('t.mid', 'Mid', requires('t.core')), Top: mod('t.top', 'Top', requires('t.mid')), Lone: mod('t.lone', 'Lone') },
      click: 'Core',
      dialogs: ['将停用 3 项，含关联组件。更改扩展可能影响原存档，请先备份。\nCore\nMid\nTop'],
      after: [OFF + 'Core', OFF + 'Mid', OFF + 'Top', 'Lone'].sort(),
    },
    {
      name: 'bundle parts in the same state switch together, parts already off stay',
      mods: {
        SVECode: mod('flashshifter.svecode', 'SVE Code'),
        SVEFTM: mod('flashshifter.sve-ftm', 'SVE FTM'),
        [OFF + 'SVECP']: mod('flashshifter.stardewvalleyexpandedcp', 'SVE CP'),
      },
      click: '星露谷扩展',
      nth: 0,
      dialogs: ['将停用 2 项，含关联组件。更改扩展可能影响原存档，请先备份。\nSVE Code\nSVE FTM'],
      after: [OFF + 'SVECP', OFF + 'SVECode', OFF + 'SVEFTM'].sort(),
    },
    {
      name: 'a lone mod of an ordinary category switches without a question',
      mods: { Lone: mod('t.lone', 'Lone'), Other: mod('t.other', 'Other') },
      click: 'Lone',
      dialogs: [],
      after: [OFF + 'Lone', 'Other'],
    },
    {
      name: 'a lone map mod asks with the count 1',
      mods: { [OFF + 'Town']: mod('t.town', 'Town', { UpdateKeys: ['Nexus:22591'] }) },
      click: 'Town',
      dialogs: ['将启用 Town。更改扩展可能影响原存档，请先备份。'],
      after: ['Town'],
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async (t) => {
      const modsDir = gameFolder(c.mods);
      const before = listing(modsDir);
      const { page, dialogs } = await openPage(t, modsDir);
      const sw = row(page, c.click).nth(c.nth || 0).locator('.sw');
      const was = await sw.getAttribute('aria-checked');
      await sw.click();
      if (c.after) {
        await until('the rename', () => JSON.stringify(listing(modsDir)) === JSON.stringify(c.after));
        // The rescan shows the new state.
        await until('the redraw', async () => (await sw.getAttribute('aria-checked')) !== was);
        // The panel stays on the clicked mod.
        assert.equal(await page.locator('#peek h2').innerText(), c.click);
      } else {
        const alert = page.locator('#notices [role=alert]');
        await alert.waitFor();
        assert.equal(await alert.locator('span').innerText(), c.refused);
        await page.waitForTimeout(300);
        assert.deepEqual(listing(modsDir), before);
      }
      assert.deepEqual(dialogs, c.dialogs);
    });
  }
});

test('switching: a second click while a switch runs does nothing', async (t) => {
  const modsDir = gameFolder({ A: mod('t.a', 'Mod A'), B: mod('t.b', 'Mod B') });
  const { page, dialogs } = await openPage(t, modsDir);
  const toggles = [];
  let release;
  const held = new Promise((r) => { release = r; });
  await page.route('**/toggle', async (route) => { toggles.push(route.request().postDataJSON()); await held; await route.continue(); });
  await row(page, 'Mod A').locator('.sw').click();
  await until('the first toggle', () => toggles.length === 1);
  await row(page, 'Mod B').locator('.sw').click();
  await row(page, 'Mod A').locator('.sw').click();
  await page.waitForTimeout(300);
  release();
  await until('the rename', () => listing(modsDir).includes(OFF + 'A'));
  await until('the redraw', async () => (await row(page, 'Mod A').locator('.sw').getAttribute('aria-checked')) === 'false');
  assert.deepEqual(toggles, [{ path: modsDir, dirs: ['A'], on: false }]);
  assert.deepEqual(listing(modsDir), [OFF + 'A', 'B']);
  // busy is cleared afterwards: the next click switches.
  await row(page, 'Mod B').locator('.sw').click();
  await until('the second rename', () => listing(modsDir).includes(OFF + 'B'));
  assert.deepEqual(dialogs, []);
});

test('switching: with the game running the error is shown and nothing renamed', async (t) => {
  const bin = path.join(tempDir('burrow-game-proc-'), 'StardewModdingAPI');
  fs.copyFileSync('/bin/sleep', bin);
  fs.chmodSync(bin, 0o755);
  // The game runs beside the server in a process namespace of their own:
  // servers of other tests running meanwhile must not see it.
  const wrap = [...harness.isolation, 'sh', '-c', `"${bin}" 120 & exec "$0"`];
  const modsDir = gameFolder({ Lone: mod('t.lone', 'Lone') });
  const { page, dialogs } = await openPage(t, modsDir, { wrap });
  let scans = 0;
  page.on('request', (r) => { if (r.url().endsWith('/scan')) scans++; });
  // Twice: the error path clears busy too. The second notice takes the
  // place of the first, which says the same.
  const alerts = page.locator('#notices [role=alert] span');
  for (const n of [1, 2]) {
    await row(page, 'Lone').locator('.sw').click();
    await until('the refusal', async () => (await page.evaluate(() => document.querySelectorAll('#notices .warn').length)) === 1);
    if (n === 1) await page.evaluate(() => { document.querySelector('#notices .warn').id = 'first'; });
  }
  await until('the second notice', async () => (await page.locator('#first').count()) === 0);
  assert.deepEqual(await alerts.allInnerTexts(), ['无法停用 Lone：请先退出星露谷，再切换模组。']);
  assert.deepEqual(dialogs, []);
  assert.deepEqual(listing(modsDir), ['Lone']);
  assert.equal(scans, 0);
});

// ---- notices ----

test('notices: a switch\'s result is announced and fades, an error stays until closed, an action runs once', async (t) => {
  const modsDir = gameFolder({ Lone: mod('t.lone', 'Lone') });
  const { page } = await openPage(t, modsDir);
  await page.evaluate('noticeMs = 600; actionMs = 600');
  const status = page.locator('#statusText');
  const before = await status.innerText();
  await row(page, 'Lone').locator('.sw').click();
  const done = page.locator('#notices [role=status]');
  await done.waitFor();
  assert.equal(await done.locator('span').innerText(), '已停用 Lone');
  // The status line still gives the counts of the scan after the switch.
  await until('the rescan', async () => (await status.innerText()) !== before && /^已启用 0　已关闭 1/.test(await status.innerText()));
  await until('the fading', async () => (await done.count()) === 0, 4000);

  await page.evaluate(() => notice('出错了', { error: true }));
  const alert = page.locator('#notices [role=alert]');
  await page.waitForTimeout(1500);
  assert.equal(await alert.locator('span').innerText(), '出错了');
  assert.equal(await alert.evaluate((n) => getComputedStyle(n).backgroundColor), 'rgb(155, 47, 34)');
  await alert.getByRole('button', { name: '关闭' }).press('Enter');
  assert.equal(await alert.count(), 0);

  await page.evaluate(() => { window.ran = 0; notice('可以撤销', { action: { label: '撤销', run: () => { window.ran++; } } }); });
  await page.locator('#notices').getByRole('button', { name: '撤销' }).press('Enter');
  assert.equal(await page.evaluate('ran'), 1);
  assert.equal(await page.locator('#notices .notice').count(), 0);
});

test('notices: a result with an action stays while focused and 10 s at least, clear of the focused row; errors fold beyond three', async (t) => {
  const mods = {};
  for (let i = 0; i < 30; i++) mods['M' + String(i).padStart(2, '0')] = mod('t.m' + i, 'Mod ' + String(i).padStart(2, '0'));
  const { page } = await openPage(t, gameFolder(mods), { height: 700 });
  await page.evaluate('noticeMs = 300; actionMs = 1500');
  // The keyboard walks down the list to the row at the window's bottom edge.
  await page.locator('#list article').first().focus();
  for (;;) {
    const low = await page.evaluate(() => document.activeElement.getBoundingClientRect().bottom > innerHeight - 60);
    if (low) break;
    await page.keyboard.press('ArrowDown');
  }
  await page.keyboard.press(' ');
  const done = page.locator('#notices [role=status]').filter({ hasText: /^已停用 Mod \d\d/ });
  await done.waitFor();
  const clear = () => page.evaluate(() => {
    const r = document.activeElement.getBoundingClientRect();
    const n = document.getElementById('notices').getBoundingClientRect();
    return r.bottom <= n.top || r.top >= n.bottom;
  });
  await until('the focused row clear of the notice', clear);
  await page.waitForTimeout(800);
  assert.equal(await done.count(), 1, 'gone before its 10 s');
  // Focus inside it holds it past its time; leaving lets it go.
  await done.getByRole('button', { name: '撤销' }).focus();
  await page.waitForTimeout(1500);
  assert.equal(await done.count(), 1, 'gone while focused');
  await page.keyboard.press('Shift+Tab');
  await until('the fading', async () => (await done.count()) === 0, 4000);

  // Three stand; older errors fold under one button that opens them.
  await page.evaluate(() => { for (const k of [1, 2, 3, 4, 5]) notice('错误 ' + k, { error: true }); });
  const shown = () => page.locator('#notices .notice:visible span').allInnerTexts();
  assert.deepEqual(await shown(), ['错误 3', '错误 4', '错误 5']);
  const more = page.locator('#notices .more');
  assert.equal(await more.innerText(), '还有 2 条提示');
  await more.click();
  assert.deepEqual(await shown(), ['错误 1', '错误 2', '错误 3', '错误 4', '错误 5']);
  await page.locator('#notices .notice').filter({ hasText: '错误 5' }).getByRole('button', { name: '关闭' }).click();
  assert.equal(await more.innerText(), '还有 1 条提示');
  // The action's word never breaks.
  await page.evaluate(() => notice('可以撤销'.repeat(40), { action: { label: '撤销', run() {} } }));
  const lines = await page.locator('#notices [data-act=run]').evaluate((b) => new Set([...b.getClientRects()].map((r) => Math.round(r.top))).size);
  assert.equal(lines, 1);
});

test('switching a batch of more than 10 asks in the page\'s own dialog, naming 10 and then all', async (t) => {
  const mods = { Core: mod('t.core', 'Core') };
  for (let i = 0; i < 12; i++) mods['User' + i] = mod('t.user' + i, 'User ' + String(i).padStart(2, '0'), requires('t.core'));
  const modsDir = gameFolder(mods);
  const { page, dialogs } = await openPage(t, modsDir, { answerAsk: false });
  const ask = page.locator('#ask');
  // Escape and "取消" answer no.
  for (const answer of ['Escape', '取消', '停用']) {
    await row(page, 'Core').locator('.sw').click();
    await until('the dialog', () => ask.evaluate((d) => d.open));
    assert.equal(await page.locator('#askText').innerText(), '将停用 13 项，含关联组件。更改扩展可能影响原存档，请先备份。');
    assert.equal(await ask.locator('li').count(), 10);
    assert.match(await ask.innerText(), /以及另外 3 项/);
    await ask.getByRole('button', { name: '查看全部' }).click();
    assert.equal(await ask.locator('li').count(), 13);
    if (answer === 'Escape') await page.keyboard.press('Escape');
    else await ask.getByRole('button', { name: answer, exact: true }).click();
    assert.equal(await ask.evaluate((d) => d.open), false);
    if (answer !== '停用') {
      await page.waitForTimeout(300);
      assert.equal(listing(modsDir).filter((n) => n.startsWith(OFF)).length, 0, answer);
    }
  }
  await until('the switch', () => listing(modsDir).filter((n) => n.startsWith(OFF)).length === 13);
  assert.deepEqual(dialogs, []);
});

// ---- detail panel ----

test('detail panel: content, links, pager and late answers', async (t) => {
  const pics = [png(20, 20, flat(255, 0, 0)), png(20, 20, flat(0, 255, 0)), png(20, 20, flat(0, 0, 255))];
  const modsDir = gameFolder({
    Shiny: mod('t.shiny', 'Shiny Hat', {
      Version: '2.1', Author: 'Ann', Description: 'A hat <b>bold</b> // not a comment',
      UpdateKeys: ['Nexus: 4321'],
      Dependencies: [{ UniqueID: 'T.Base' }, { UniqueID: 'T.Gone' }, { UniqueID: 't.opt', IsRequired: false }],
    }),
    Base: mod('t.base', 'Base Lib'),
  }, { 'Shiny/a.png': pics[0], 'Shiny/b.png': pics[1], 'Shiny/sub/c.png': pics[2] });
  const { page } = await openPage(t, modsDir, { state: { '@t.shiny': { url: 'https://example.com/post', note: '我的备注' } } });
  await row(page, 'Shiny Hat').click();
  const peek = page.locator('#peek');
  await peek.locator('#shot img').waitFor();

  // Unknown to the catalogue, the mod is placed by the words of its name.
  assert.equal(await peek.locator('small').first().innerText(), 'Preview\n♡　角色与穿搭　♡');
  assert.equal(await peek.locator('h2').innerText(), 'Shiny Hat');
  assert.equal(await peek.locator('p').nth(0).innerText(), 'A hat <b>bold</b> // not a comment');
  assert.equal(await peek.locator(':scope > small').nth(1).innerText(), 'Shiny Hat　v2.1\nAnn\n前置　Base Lib、t.gone');
  assert.equal(await peek.locator('p').nth(1).innerText(), '我的备注');
  const links = await peek.locator('a').evaluateAll((as) => as.map((a) => [a.textContent, a.href, a.target, a.rel]));
  assert.deepEqual(links, [
    ['原帖 ↗', 'https://example.com/post', '_blank', 'noopener noreferrer'],
    ['N 网 ↗', 'https://www.nexusmods.com/stardewvalley/mods/4321', '_blank', 'noopener noreferrer'],
  ]);
  assert.deepEqual(await page.locator('#list article').evaluateAll((as) => as.map((a) => [a.querySelector('b').textContent, a.classList.contains('focus')])),
    [['Shiny Hat', true], ['Base Lib', false]]);

  // The pager walks the three pictures in walk order and wraps round.
  const seen = [];
  for (let k = 0; k < 4; k++) {
    seen.push([await peek.locator('#shot small').innerText(), await peek.locator('#shot img').getAttribute('src')]);
    if (k < 3) await peek.getByRole('button', { name: '下一张' }).click();
  }
  const uri = (b) => 'data:image/png;base64,' + b.toString('base64');
  assert.deepEqual(seen, [
    ['包内素材　1 / 3', uri(pics[0])], ['包内素材　2 / 3', uri(pics[1])], ['包内素材　3 / 3', uri(pics[2])], ['包内素材　1 / 3', uri(pics[0])],
  ]);

  // A mod without pictures shows its state and folder; an answer that
  // arrives after a later click is dropped.
  let release;
  const held = new Promise((r) => { release = r; });
  await page.route('**/preview', async (route) => {
    if (route.request().postDataJSON() === 'Shiny') await held;
    await route.continue();
  });
  await row(page, 'Shiny Hat').click();
  await row(page, 'Base Lib').click();
  await peek.locator('#shot strong').waitFor();
  release();
  await page.waitForTimeout(500);
  assert.equal(await peek.locator('#shot').innerText(), '已启用\nBase');
  assert.equal(await peek.locator('h2').innerText(), 'Base Lib');
  assert.equal(await peek.locator(':scope > small').nth(1).innerText(), 'Base Lib　v1.0\n\n前置　未声明');
  assert.equal(await peek.locator('a').count(), 0);
});

test('detail panel: a row clicked by hand on a narrow window scrolls the panel into view, a redraw never', async (t) => {
  const mods = {};
  for (let k = 0; k < 14; k++) mods['M' + String(k).padStart(2, '0')] = mod('t.m' + k, 'Mod ' + k);
  const { page } = await openPage(t, gameFolder(mods), { width: 700, height: 600 });
  const bottom = () => page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  await bottom();
  await row(page, 'Mod 13').click();
  await until('the scroll', async () => Math.abs(await page.evaluate(() => document.getElementById('peek').getBoundingClientRect().top)) <= 10);
  await bottom();
  const y = await page.evaluate(() => scrollY);
  await page.evaluate(() => render());
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => scrollY), y);
});

test('detail panel: the sprite crop of code 38814, read back from the canvas', async (t) => {
  const sprite = png(160, 160, rect(30, 40, 10, 20));
  const thin = png(150, 150, rect(5, 10, 1, 21));
  const modsDir = gameFolder({ 'N38814 Nikki': mod('t.nikki', 'Nikki') },
    { 'N38814 Nikki/shirts/a.png': sprite, 'N38814 Nikki/shirts/b.png': thin });
  const { page } = await openPage(t, modsDir);
  const peek = page.locator('#peek');
  assert.equal(await peek.locator('h2').innerText(), '无限暖暖 · 动态穿搭');
  assert.equal(await peek.locator('p').first().innerText(), '使用 Fashion Sense 手持镜换装，快捷键以本机设置为准。');
  // Bounding box of the pixels above alpha 16, and the canvas's own make-up.
  const readBack = () => peek.locator('#shot canvas').evaluate((c) => {
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let l = 999, t = 999, r = -1, b = -1;
    for (let y = 0; y < c.height; y++) for (let x = 0; x < c.width; x++) {
      if (d[(y * c.width + x) * 4 + 3] > 16) { l = Math.min(l, x); t = Math.min(t, y); r = Math.max(r, x); b = Math.max(b, y); }
    }
    return { size: [c.width, c.height], style: [c.style.width, c.style.maxWidth, c.style.imageRendering], box: [l, t, r, b], imgs: c.parentNode.querySelectorAll('img').length };
  });
  await peek.locator('#shot canvas').waitFor();
  const a = await readBack();
  assert.deepEqual(a.size, [144, 144]);
  assert.deepEqual(a.style, ['195px', '100%', 'pixelated']);
  assert.equal(a.imgs, 0);
  // 10 × 20 scaled by 115 / 20: 57.5 × 115 with its top-left at (43.25, 14.5).
  const [l, tp, r, b] = a.box;
  assert.ok(Math.abs(l - 43.25) <= 1 && Math.abs(r + 1 - 100.75) <= 1, 'columns ' + l + '..' + r);
  assert.ok(Math.abs(tp - 14.5) <= 1 && Math.abs(b + 1 - 129.5) <= 1, 'rows ' + tp + '..' + b);
  // A one-pixel-wide figure keeps the plain 1:1 copy.
  await peek.getByRole('button', { name: '下一张' }).click();
  await until('the second crop', async () => (await readBack()).box[0] === 5);
  assert.deepEqual((await readBack()).box, [5, 10, 5, 30]);
  assert.equal(await peek.locator('#shot small').innerText(), '包内素材　2 / 2');
});

// ---- ZIP tab ----

test('ZIP tab: archives chosen or dropped give the three line forms', async (t) => {
  const modsDir = gameFolder({ ModA: mod('t.a', 'Mod A'), [OFF + 'ModAOld']: mod('t.a', 'Mod A', { Version: '0.9' }) });
  const { page } = await openPage(t, modsDir);
  const dir = tempDir('burrow-zips-');
  const pack = path.join(dir, 'pack.zip');
  const empty = path.join(dir, 'empty.zip');
  fs.writeFileSync(pack, zip([
    ['Broken/manifest.json', '{"UniqueID": '],
    ['ModA/manifest.json', JSON.stringify({ UniqueID: 'T.A', Name: 'Mod A', Version: '2.0' })],
    ['New/manifest.json', JSON.stringify({ UniqueID: 't.new', Name: '' })],
  ]));
  fs.writeFileSync(empty, zip([['readme.txt', 'hello']]));
  await page.getByRole('button', { name: '安装模组' }).click();
  const lines = () => page.locator('#list aside').allTextContents();

  await page.locator('#pickFiles').setInputFiles([pack, empty]);
  await until('both files', async () => (await lines()).length === 4);
  assert.deepEqual(await lines(), [
    'pack.zip　清单无效',
    'pack.zip　Mod A　已装 1.0 / 0.9　包内 2.0',
    'pack.zip　t.new　已装 未匹配　包内 未知',
    'empty.zip　未读到清单',
  ]);

  // A drop starts a new report; a file that is no archive reads as empty.
  await page.evaluate(() => {
    const dt = new DataTransfer();
    dt.items.add(new File(['not a zip'], 'notes.zip'));
    document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  });
  await until('the drop', async () => (await lines()).length === 1);
  assert.deepEqual(await lines(), ['notes.zip　未读到清单']);
});

// ---- profile editor ----

test('profile editor: save, cancel and Escape, and what title, category and search show', async (t) => {
  const modsDir = gameFolder({ Lone: mod('t.lone', 'Lone Mod'), Other: mod('t.other', 'Other Mod') });
  const { page, dialogs, stateFile } = await openPage(t, modsDir, { state: { keep: [1, 2] } });
  const dialog = page.locator('#edit');
  const open = async (title) => {
    await row(page, title).click();
    await page.locator('#peek').getByRole('button', { name: '编辑档案' }).click();
    await until('the dialog', () => dialog.evaluate((d) => d.open));
  };
  await open('Lone Mod');
  assert.equal(await page.locator('#titleText').innerText(), 'Lone Mod');
  await page.locator('#alias').fill('  孤独  ');
  await page.locator('#category').selectOption('地图扩展');
  await page.locator('#source').fill(' 韩网 ');
  await page.locator('#url').fill(' https://example.com/l ');
  await page.locator('#note').fill('　 ');
  await dialog.getByRole('button', { name: '保存档案' }).click();
  await until('the close', async () => !(await dialog.evaluate((d) => d.open)));
  const saved = JSON.parse(fs.readFileSync(stateFile, 'utf8'));
  assert.deepEqual(Object.entries(saved['@t.lone']), [['alias', '孤独'], ['category', '地图扩展'], ['source', '韩网'], ['url', 'https://example.com/l'], ['note', '']]);
  assert.deepEqual(saved.keep, [1, 2]);
  // Title and category follow the profile; the source is searched.
  assert.equal(await row(page, '孤独').count(), 1);
  assert.deepEqual(await page.locator('#list .fold span').allInnerTexts(), ['地图扩展', '其他']);
  assert.equal(await page.locator('#peek a').innerText(), '原帖 ↗');
  await page.locator('#q').fill('韩网');
  assert.deepEqual(await page.locator('#list article b').allTextContents(), ['孤独']);
  await page.locator('#q').fill('');

  // Cancel and Escape close without saving anything.
  const before = fs.readFileSync(stateFile, 'utf8');
  for (const close of [() => dialog.getByRole('button', { name: '取消' }).click(), () => page.keyboard.press('Escape')]) {
    await open('孤独');
    assert.equal(await page.locator('#alias').inputValue(), '孤独');
    assert.equal(await page.locator('#category').inputValue(), '地图扩展');
    await page.locator('#alias').fill('别的');
    await close();
    await until('the close', async () => !(await dialog.evaluate((d) => d.open)));
    await page.waitForTimeout(200);
    assert.equal(await row(page, '孤独').count(), 1);
    assert.equal(fs.readFileSync(stateFile, 'utf8'), before);
  }

  // A refused save keeps the dialog open.
  await page.route('**/save', (route) => route.fulfill({ status: 200, contentType: 'application/json', body: 'false' }));
  await open('孤独');
  await dialog.getByRole('button', { name: '保存档案' }).click();
  await until('the alert', () => dialogs.length === 1);
  assert.deepEqual(dialogs, ['保存失败']);
  assert.equal(await dialog.evaluate((d) => d.open), true);
});

test('profile editor: a link typed without a scheme is saved with https://, another scheme is refused aloud; the panel shows the source', async (t) => {
  const modsDir = gameFolder({ Lone: mod('t.lone', 'Lone Mod') });
  const { page, dialogs, stateFile } = await openPage(t, modsDir);
  const dialog = page.locator('#edit');
  const edit = async (url) => {
    await row(page, 'Lone Mod').click();
    await page.locator('#peek').getByRole('button', { name: '编辑档案' }).click();
    await page.locator('#url').fill(url);
    await page.locator('#source').fill('韩网');
    await page.locator('#url').press('Enter');
  };
  await edit('example.com/lone');
  await until('the close', async () => !(await dialog.evaluate((d) => d.open)));
  assert.equal(JSON.parse(fs.readFileSync(stateFile, 'utf8'))['@t.lone'].url, 'https://example.com/lone');
  assert.equal(await page.locator('#peek a', { hasText: '原帖' }).getAttribute('href'), 'https://example.com/lone');
  assert.match(await page.locator('#peek').innerText(), /来源　韩网/);
  const before = fs.readFileSync(stateFile, 'utf8');
  await edit('javascript:alert(1)');
  await until('the refusal', () => dialogs.length === 1);
  assert.deepEqual(dialogs, ['链接只能是 http:// 或 https:// 开头的网址']);
  assert.equal(await dialog.evaluate((d) => d.open), true);
  assert.equal(fs.readFileSync(stateFile, 'utf8'), before);
});

// ---- quit ----

test('quit leaves the closing text and the process is gone a second later', async (t) => {
  const { page, srv } = await openPage(t, gameFolder({ Lone: mod('t.lone', 'Lone') }));
  const clicked = Date.now();
  await page.getByRole('button', { name: '退出小树洞' }).click();
  await until('the closing text', async () => (await page.locator('body').innerText()) === '小树洞已退出，可以关闭此页。');
  const ended = await Promise.race([srv.exited, new Promise((r) => setTimeout(() => r(null), 4000))]);
  assert.ok(ended, 'the process is still running');
  assert.equal(ended.code, 0);
  assert.ok(ended.time - clicked >= 900 && ended.time - clicked < 3000, 'ended after ' + (ended.time - clicked) + ' ms');
});

// ---- look ----

test('look: the title block takes the header\'s free width, so the quit button stands at its right end', async (t) => {
  const modsDir = gameFolder({ SVECode: mod('flashshifter.svecode', 'SVE Code'), Lone: mod('t.lone', 'Lone') });
  // The subtitle grows with the viewport between its bounds, and the narrow
  // rules take over at 760 px and below.
  const cases = [
    { width: 700, subtitle: '22px', word: 'none' },
    { width: 1280, subtitle: '25.6px', word: 'block' },
    { width: 1600, subtitle: '27px', word: 'block' },
  ];
  for (const c of cases) {
    await t.test(c.width + ' px', async (t) => {
      const { page } = await openPage(t, modsDir, { width: c.width });
      const got = await page.evaluate(() => {
        const header = document.querySelector('header');
        const s = getComputedStyle(header);
        const inner = header.getBoundingClientRect().right - parseFloat(s.paddingRight);
        return {
          gap: Math.round(inner - document.querySelector('header button:last-of-type').getBoundingClientRect().right),
          subtitle: getComputedStyle(document.querySelector('header small')).fontSize,
          word: getComputedStyle(header, '::before').display,
          heading: getComputedStyle(document.querySelector('#list h3')).color,
        };
      });
      assert.deepEqual(got, { gap: 0, subtitle: c.subtitle, word: c.word, heading: 'rgb(98, 56, 53)' });
    });
  }
});
