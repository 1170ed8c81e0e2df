// A real folder's first screen: 13 categories, pack folders and a set leave
// room for the list at the window sizes players use.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { open, closeBrowser, harness } = require('./fixture.js');
const { realFolder } = require('./real_folder.js');

test.after(closeBrowser);

// Rows wholly inside the window, the tops of the category bar's and the set
// bar's controls, and whether the status and SMAPI's line share a line.
async function firstScreen(page) {
  return page.evaluate(() => {
    // How many lines the boxes stand on: a box that starts below the bottom of
    // the line so far starts a new one.
    const tops = (sel) => {
      const boxes = [...document.querySelectorAll(sel)].filter((e) => !e.hidden)
        .map((e) => e.getBoundingClientRect()).filter((b) => b.height > 0).sort((x, y) => x.top - y.top);
      let lines = 0;
      let bottom = -Infinity;
      for (const b of boxes) {
        if (b.top >= bottom - 2) lines++;
        bottom = Math.max(b.top >= bottom - 2 ? -Infinity : bottom, b.bottom);
      }
      return lines;
    };
    const rows = [...document.querySelectorAll('#list article')].filter((a) => {
      const b = a.getBoundingClientRect();
      return b.height > 0 && b.top >= 0 && b.bottom <= innerHeight;
    }).length;
    const top = (id) => Math.round(document.getElementById(id).getBoundingClientRect().top);
    return { rows, catLines: tops('#cats button'), setLines: tops('#sets > *'), statusWithSettings: top('statusText') - top('settings') < 12 };
  });
}

test('first screen: a real folder shows at least 10 rows at 1280×800 and 4 at 800×600, each bar one line', async (t) => {
  const { mods, set, log } = realFolder();
  for (const [width, height, least] of [[1280, 800, 10], [800, 600, 4]]) {
    const o = await open({ state: { path: mods, log, sets: [set] }, env: { HOME: harness.tempDir() }, width, height });
    t.after(() => o.close());
    await o.page.locator('#cats button').nth(12).waitFor();
    await o.page.waitForFunction(() => document.getElementById('versionText').textContent !== '');
    const s = await firstScreen(o.page);
    assert.ok(s.rows >= least, `${width}×${height}: ${s.rows} rows`);
    assert.equal(s.catLines, 1, `${width}×${height}: category bar on ${s.catLines} lines`);
    assert.equal(s.setLines, 1, `${width}×${height}: set bar on ${s.setLines} lines`);
    if (width === 1280) assert.ok(s.statusWithSettings, 'the status line stands beside the settings');
    // The last category is reached by the keyboard and scrolled into the bar.
    await o.page.locator('#cats button.on').focus();
    await o.page.keyboard.press('End');
    const seen = await o.page.evaluate(() => {
      const b = document.activeElement.getBoundingClientRect();
      const bar = document.querySelector('#cats nav').getBoundingClientRect();
      return document.activeElement.closest('#cats') && b.left >= bar.left - 1 && b.right <= bar.right + 1;
    });
    assert.ok(seen, `${width}×${height}: the last category is in sight when focused`);
  }
});
