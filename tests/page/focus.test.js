// Every question in the page's own dialog, one wording from question to
// notice to undo, and the keyboard's focus on the row acted on after each
// action, never lost to the page's body.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { gameFolder, open, closeBrowser, until, harness } = require('./fixture.js');

test.after(closeBrowser);

const OFF = '.burrow-off-';
const mod = (id, name, extra = {}) => ({ UniqueID: id, Name: name, Version: '1.0', ...extra });
const map = (id, name) => mod(id, name, { UpdateKeys: ['Nexus:22591'] });

async function openPage(t, modsDir, opts = {}) {
  const { state = {}, ...rest } = opts;
  const o = await open({ state: { path: modsDir, ...state }, env: { HOME: harness.tempDir() }, answerAsk: false, ...rest });
  t.after(() => o.close());
  return o;
}

// The title of the row holding the focus, or what else holds it.
const focusedRow = (page) => page.evaluate(() => {
  const a = document.activeElement;
  const row = a && a.closest && a.closest('#list article');
  return row ? row.querySelector('b').textContent : a === document.body ? 'body' : a.tagName + '#' + a.id;
});

const asked = (page) => until('the question', () => page.locator('#ask').evaluate((d) => d.open));
const askText = (page) => page.locator('#askText').innerText();
const noticeText = (page) => page.locator('#notices .notice span').last().innerText();
const switchedOff = (modsDir, dir) => fs.existsSync(modsDir + '/' + OFF + dir);

test('one dialog and one wording: a single switch, a batch, an undo, each answered by Enter or Escape', async (t) => {
  const modsDir = gameFolder({
    Huts: map('t.huts', 'Ginger Island Huts'),
    Core: mod('t.core', 'Core'),
    ...Object.fromEntries(['A', 'B', 'C', 'D', 'E', 'F'].map((x) => ['User' + x, mod('t.user' + x, 'User ' + x, { Dependencies: [{ UniqueID: 't.core' }] })])),
  });
  const { page, dialogs } = await openPage(t, modsDir, { height: 900 });
  const undo = page.locator('#undo');
  // Nothing to undo yet: the button stands, disabled, and says why.
  assert.equal(await undo.isDisabled(), true);
  assert.match(await undo.getAttribute('title'), /^没有可以撤销的更改/);

  // A map asks even alone; Escape answers no and the focus is back on its row.
  await page.locator('#list [tabindex="0"]').focus();
  while ((await focusedRow(page)) !== 'Ginger Island Huts') await page.keyboard.press('ArrowDown');
  await page.keyboard.press(' ');
  await asked(page);
  assert.equal(await askText(page), '将停用 Ginger Island Huts。更改扩展可能影响原存档，请先备份。');
  await page.keyboard.press('Escape');
  await until('the dialog closed', async () => !(await page.locator('#ask').evaluate((d) => d.open)));
  assert.equal(await focusedRow(page), 'Ginger Island Huts');
  assert.equal(switchedOff(modsDir, 'Huts'), false);

  // Enter answers yes; notice and undo bar name it the same way, and the
  // arrow keys go on from its row.
  await page.keyboard.press(' ');
  await asked(page);
  await page.keyboard.press('Enter');
  await until('the switch', () => switchedOff(modsDir, 'Huts'));
  await until('the notice', async () => (await noticeText(page)) === '已停用 Ginger Island Huts');
  await until('the undo bar', async () => (await undo.innerText()) === '撤销：停用 Ginger Island Huts');
  assert.equal(await focusedRow(page), 'Ginger Island Huts');

  // The notice's "撤销" asks in the same dialog, then the focus is on the row again.
  await page.locator('#notices').getByRole('button', { name: '撤销', exact: true }).click();
  assert.equal(await page.locator('#ask').evaluate((d) => d.open), false, 'a lone switch is undone without a question');
  await until('the undo', () => !switchedOff(modsDir, 'Huts'));
  await until('the focus on the row', async () => (await focusedRow(page)) === 'Ginger Island Huts');
  await until('nothing to undo', () => undo.isDisabled());

  // A batch: "将停用 7 项" → "已停用 7 项" → "撤销：停用 7 项"; the undo from the
  // bar asks, and the focus comes back to the row.
  const core = page.locator('#list article').filter({ hasText: /^Core/ });
  await core.locator('.sw').click();
  await asked(page);
  assert.match(await askText(page), /^将停用 7 项，含关联组件。/);
  await page.keyboard.press('Enter');
  await until('the notice', async () => (await noticeText(page)) === '已停用 7 项');
  await until('the undo bar', async () => (await undo.innerText()) === '撤销：停用 7 项');
  await undo.click();
  await asked(page);
  assert.equal(await askText(page), '撤销上次更改？\n停用 7 项');
  await page.keyboard.press('Enter');
  await until('the undo', () => !switchedOff(modsDir, 'Core'));
  await until('the focus on the row', async () => (await focusedRow(page)) === 'Core');
  await page.keyboard.press('ArrowDown');
  assert.notEqual(await focusedRow(page), 'Core', 'the arrow keys go on working');
  // No browser dialog was ever used.
  assert.deepEqual(dialogs, []);
});

test('a set switch is named the same from question to undo', async (t) => {
  const modsDir = gameFolder({ A: mod('t.a', 'Mod A'), [OFF + 'B']: mod('t.b', 'Mod B') });
  const set = { name: '日常全开', mods: [{ UniqueID: 't.b', Name: 'Mod B', Version: '1.0', folder: 'B' }] };
  const { page } = await openPage(t, modsDir, { state: { sets: [set] } });
  await page.locator('#sets').getByRole('button', { name: '切换到此方案' }).click();
  const plan = page.locator('#setPlan');
  await until('the preview', () => plan.evaluate((d) => d.open));
  assert.equal(await plan.locator('b').first().innerText(), '将切换到方案「日常全开」');
  await plan.getByRole('button', { name: '切换', exact: true }).click();
  await until('the notice', async () => (await noticeText(page)).startsWith('已切换到方案「日常全开」'));
  await until('the undo bar', async () => (await page.locator('#undo').innerText()) === '撤销：切换到方案「日常全开」');
  await page.locator('#notices').getByRole('button', { name: '撤销', exact: true }).click();
  await asked(page);
  assert.equal(await askText(page), '撤销上次更改？\n切换到方案「日常全开」');
  await page.keyboard.press('Enter');
  await until('the undo', () => fs.existsSync(modsDir + '/A'));
});

test('focus: Enter opens the panel and Space switches; Home and PageDown keep the row wholly in sight; the skip link lands on the first row', async (t) => {
  const mods = {};
  for (let i = 0; i < 60; i++) mods['M' + String(i).padStart(2, '0')] = mod('t.m' + i, 'Mod ' + String(i).padStart(2, '0'));
  const modsDir = gameFolder(mods);
  const { page } = await openPage(t, modsDir, { height: 600 });
  await page.locator('#list [tabindex="0"]').focus();
  for (let k = 0; k < 3; k++) await page.keyboard.press('ArrowDown');
  assert.equal(await focusedRow(page), 'Mod 03');
  await page.keyboard.press('Enter');
  await until('the panel', async () => (await page.locator('#peek h2').innerText()) === 'Mod 03');
  await page.keyboard.press(' ');
  await until('the switch', () => switchedOff(modsDir, 'M03'));
  await until('the redraw', async () => (await page.locator('#list article.dim').count()) === 1);
  assert.equal(await focusedRow(page), 'Mod 03');

  // The focused row stands inside the window with room around it.
  const inSight = () => page.evaluate(() => {
    const r = document.activeElement.getBoundingClientRect();
    return r.top >= r.height * 0.9 && r.bottom <= innerHeight - r.height * 0.9;
  });
  for (const key of ['PageDown', 'PageDown', 'ArrowDown', 'PageUp', 'End', 'Home']) {
    await page.keyboard.press(key);
    if (key === 'Home') {
      const r = await page.evaluate(() => document.activeElement.getBoundingClientRect().top);
      assert.ok(r >= 0, 'Home: the first item at ' + r);
    } else assert.ok(await inSight(), key + ': the focused row at the window\'s edge');
  }

  // The skip link: to the first row, whatever the panel shows.
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.locator('#skip').focus();
  await page.keyboard.press('Enter');
  assert.equal(await focusedRow(page), 'Mod 00');
});

test('notices stand in a band of their own: never over the panel or the focused row; a change\'s notice replaces the last', async (t) => {
  const mods = {};
  for (let i = 0; i < 40; i++) mods['M' + String(i).padStart(2, '0')] = mod('t.m' + i, 'Mod ' + String(i).padStart(2, '0'), { Description: '说明。'.repeat(200) });
  const modsDir = gameFolder(mods);
  for (const [width, height] of [[1280, 700], [800, 600]]) {
    const { page } = await openPage(t, modsDir, { width, height });
    await page.evaluate('noticeMs = 60000; actionMs = 60000');
    await page.locator('#list [tabindex="0"]').focus();
    for (let k = 0; k < 8; k++) await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    for (const n of [1, 2]) {
      await page.keyboard.press(' ');
      await until('the notice', async () => (await page.locator('#notices .notice').count()) === 1 &&
        /^已(停用|启用) Mod 08$/.test(await page.locator('#notices .notice span').innerText()));
      await until('the focus back on the row', async () => (await focusedRow(page)) === 'Mod 08');
      const boxes = await page.evaluate(() => {
        const b = (e) => { const r = e.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, left: r.left, right: r.right }; };
        return { notices: b(document.getElementById('notices')), peek: b(document.getElementById('peek')), row: b(document.activeElement) };
      });
      const apart = (a, c) => a.bottom <= c.top + 0.5 || c.bottom <= a.top + 0.5 || a.right <= c.left + 0.5 || c.right <= a.left + 0.5;
      assert.ok(apart(boxes.notices, boxes.row), `${width}: notice over the focused row (${n})`);
      if (width > 760) assert.ok(apart(boxes.notices, boxes.peek), `${width}: notice over the panel (${n})`);
    }
  }
});
