// A long list is drawn in slices: the rows on screen first, the rest a slice
// a frame, while counts, folds and the search cover the whole list.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { makeGame, manifest, open, closeBrowser } = require('./fixture.js');

test.after(closeBrowser);

const COUNT = 500;

function longGame() {
  const files = {};
  for (let i = 0; i < COUNT; i++) files[`Mods/M${String(i).padStart(3, '0')}/manifest.json`] = manifest('T.M' + i, { Name: 'Mod ' + i });
  files['Mods/.burrow-off-M999/manifest.json'] = manifest('T.Off', { Name: 'Mod off' });
  return makeGame(files);
}

const allDrawn = (page) => page.waitForFunction((n) => document.querySelectorAll('#list article').length === n, COUNT + 1);
const dirs = (page) => page.evaluate(() => [...document.querySelectorAll('#list article')].map((a) => mods[+a.dataset.i].dir));

test('a long list: the first screen at once, the rest in slices, with whole-list counts', async () => {
  const g = longGame();
  const t = await open({ state: { path: g.mods }, height: 700 });
  const { page } = t;
  try {
    await allDrawn(page);
    const order = await dirs(page);
    assert.equal(order[0], 'M000');
    assert.equal(order.length, COUNT + 1);
    assert.deepEqual(order, [...order].sort((a, b) => a.localeCompare(b)));

    // One drawing: a screenful of rows now, the counts of all of them.
    const now = await page.evaluate(() => {
      render();
      return { rows: document.querySelectorAll('#list article').length, counts: document.querySelector('#list .fold small').textContent,
        bar: !!document.getElementById('foldbar'), shown: lastDrawing.shown.length };
    });
    assert.ok(now.rows > 10 && now.rows < COUNT / 2, JSON.stringify(now));
    assert.deepEqual([now.counts, now.bar, now.shown], [`已启用 ${COUNT} / ${COUNT + 1}`, true, COUNT + 1]);
    await allDrawn(page);
    assert.deepEqual(await dirs(page), order);

    // End goes to the list's last row, drawn or not yet.
    await page.evaluate(() => render());
    await page.locator('#list article').first().focus();
    await page.keyboard.press('End');
    assert.equal(await page.evaluate(() => mods[+document.activeElement.dataset.i].dir), 'M999');
    await page.evaluate(() => scrollTo(0, 0));

    // The search sees rows that the first slice doesn't hold.
    await page.fill('#q', 'mod 498');
    assert.deepEqual(await dirs(page), ['M498']);
    await page.fill('#q', '');
    await allDrawn(page);

    // A redraw with the window far down the list keeps the row at the top
    // of the window where it was, once the rows above it are in again.
    const top = () => page.evaluate(() => {
      const row = [...document.querySelectorAll('#list article')].find((a) => mods[+a.dataset.i].dir === 'M350');
      return row && Math.round(row.getBoundingClientRect().top);
    });
    await page.evaluate(() => {
      const row = [...document.querySelectorAll('#list article')].find((a) => mods[+a.dataset.i].dir === 'M350');
      row.scrollIntoView({ block: 'start' });
      scrollBy(0, -40);
    });
    const before = await top();
    // A few pixels of play: a web font arriving meanwhile reflows the rows.
    const near = async (what) => { const now = await top(); assert.ok(Math.abs(now - before) <= 4, `${what}: ${now} against ${before}`); };
    await page.evaluate(() => render());
    await near('at once');
    await allDrawn(page);
    await near('with every row in');
    assert.deepEqual(await dirs(page), order);

    // A fold click far down: the section folds, the fold bar and counts stay.
    await page.locator('#list .fold').click();
    assert.equal(await page.locator('#list article').count(), 0);
    assert.equal(await page.locator('#list .fold small').textContent(), `已启用 ${COUNT} / ${COUNT + 1}`);
  } finally {
    await t.close();
  }
});
