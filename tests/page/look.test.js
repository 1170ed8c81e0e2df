// How the page looks where earlier versions went wrong: words split in the
// middle, the panel's trim scrolling away, the narrow panel landing above the
// window, the browser's own file button, a wrapping button, switched-off rows
// that look like the others and the missing icon.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { gameFolder, open, closeBrowser, harness } = require('./fixture.js');
const { png } = require('../png.js');

test.after(closeBrowser);

const mod = (id, name, extra = {}) => ({ UniqueID: id, Name: name, Version: '1.0', ...extra });

async function openPage(t, modsDir, opts = {}) {
  const o = await open({ state: { path: modsDir }, env: { HOME: harness.tempDir() }, ...opts });
  t.after(() => o.close());
  return o;
}

// A picture above the server's 300-byte floor.
const picture = png(40, 40, (x, y) => [(x * 6) & 255, (y * 6) & 255, 90, 255],
  [['tEXt', Buffer.from('Comment\0' + 'x'.repeat(400), 'latin1')]]);

test('look: ordinary words wrap whole, only words longer than the line break', async (t) => {
  const long = 'Q'.repeat(120);
  const modsDir = gameFolder({
    Cellar: mod('t.cellar', 'Cozy cellar storage Switched lanterns version', { Version: 'v1.1.5.10', Description: 'Cozy cellar storage Switched lanterns ' + long }),
  });
  const { page } = await openPage(t, modsDir, { width: 800 });
  // Every word of the row's and the panel's texts stands on one line,
  // except the one that is wider than the panel.
  const split = await page.evaluate(() => {
    const out = [];
    const walk = document.createTreeWalker(document.getElementById('layout'), NodeFilter.SHOW_TEXT);
    for (let n; (n = walk.nextNode()); ) {
      for (const m of n.data.matchAll(/[A-Za-z0-9.]+/g)) {
        const r = document.createRange();
        r.setStart(n, m.index);
        r.setEnd(n, m.index + m[0].length);
        const tops = new Set([...r.getClientRects()].map((b) => Math.round(b.top)));
        if (tops.size > 1) out.push(m[0].slice(0, 12));
      }
    }
    return out;
  });
  assert.deepEqual(split, ['QQQQQQQQQQQQ']);
});

test('look: on a wide window the panel\'s band and lace stay on its top edge while it scrolls', async (t) => {
  const modsDir = gameFolder({ Tall: mod('t.tall', 'Tall', { Description: '很长的说明。'.repeat(400) }) });
  const { page } = await openPage(t, modsDir, { width: 1280, height: 600 });
  // The panel's own content is hidden for the pictures, so that they show
  // only what the panel draws on its top edge.
  await page.addStyleTag({ content: '#peek>*{visibility:hidden}' });
  // Rows from..from+height of the panel's top edge, scrolled to scrollTop.
  const strip = async (scrollTop, from = 0, height = 40) => {
    const clip = await page.evaluate(([y, from, height]) => {
      const peek = document.getElementById('peek');
      peek.scrollTop = y;
      const b = peek.getBoundingClientRect();
      return { x: b.left, y: b.top + from, width: b.width, height, scrollTop: peek.scrollTop, scrollable: peek.scrollHeight > peek.clientHeight };
    }, [scrollTop, from, height]);
    await page.waitForTimeout(50);
    const { scrollTop: at, scrollable, ...box } = clip;
    return { at, scrollable, shot: (await page.screenshot({ clip: box })).toString('base64') };
  };
  const top = await strip(0);
  const scrolled = await strip(500);
  assert.ok(top.scrollable, 'the panel scrolls inside itself');
  assert.equal(scrolled.at, 500);
  assert.ok(top.shot === scrolled.shot, 'the top edge changed when the panel scrolled');
  // And they are there: the band in the top 12 rows, the lace over and below it.
  const lace = (await strip(0, 12, 20)).shot;
  await page.addStyleTag({ content: '#peek::before,#peek::after{visibility:hidden}' });
  assert.notEqual((await strip(0, 12, 20)).shot, lace, 'no lace below the band');
  const band = await page.evaluate(() => getComputedStyle(document.getElementById('peek')).backgroundImage);
  assert.match(band, /^linear-gradient\(rgb\(150, 115, 109\), rgb\(150, 115, 109\)\)/);
});

test('look: at 760 px a row tapped puts the panel\'s top at the window\'s top once its pictures are drawn', async (t) => {
  const mods = {};
  const files = {};
  for (let k = 0; k < 30; k++) {
    const dir = 'M' + String(k).padStart(2, '0');
    mods[dir] = mod('t.m' + k, 'Mod ' + k);
    files[dir + '/a.png'] = picture;
    files[dir + '/b.png'] = picture;
  }
  const { page } = await openPage(t, gameFolder(mods, files), { width: 760, height: 700 });
  for (const title of ['Mod 20', 'Mod 12']) {
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    await page.locator('#list article').filter({ hasText: title }).first().click();
    await page.locator('#peek #shot img').waitFor();
    await page.waitForTimeout(300);
    const top = await page.evaluate(() => document.getElementById('peek').getBoundingClientRect().top);
    assert.ok(top >= 0 && top <= 10, title + ': panel top at ' + top);
  }
});

test('look: the file input, "刷新" at 400 px and switched-off rows', async (t) => {
  const modsDir = gameFolder({ On: mod('t.on', 'Mod On'), '.burrow-off-Off': mod('t.off', 'Mod Off') });
  const { page } = await openPage(t, modsDir, { width: 400, height: 800 });
  const lines = await page.evaluate(() => {
    const b = [...document.querySelectorAll('#filter button')].find((x) => x.textContent === '刷新');
    const r = document.createRange();
    r.selectNodeContents(b);
    return new Set([...r.getClientRects()].map((x) => Math.round(x.top))).size;
  });
  assert.equal(lines, 1);
  // With the undo button shown beside it, the search box keeps room to type in.
  const search = await page.evaluate(() => {
    document.getElementById('undo').hidden = false;
    return document.getElementById('q').getBoundingClientRect().width;
  });
  assert.ok(search >= 100, 'search box ' + search + ' px wide');

  // An off row differs from an on row in more than its title's colour: its
  // second line and its background differ too.
  const look = await page.evaluate(() => [...document.querySelectorAll('#list article')].map((a) => {
    const s = getComputedStyle(a);
    const small = a.querySelector('small');
    return {
      off: a.classList.contains('dim'),
      background: s.backgroundImage + ' ' + s.backgroundColor,
      small: getComputedStyle(small).color + ' ' + getComputedStyle(small).opacity + ' ' + getComputedStyle(a.querySelector('div')).opacity,
    };
  }));
  const on = look.find((x) => !x.off);
  const off = look.find((x) => x.off);
  assert.notEqual(off.small, on.small);
  assert.notEqual(off.background, on.background);

  await page.getByRole('button', { name: '安装模组' }).click();
  const button = await page.locator('#pickFiles').evaluate((i) => {
    const s = getComputedStyle(i, '::file-selector-button');
    return { background: s.backgroundColor, border: s.borderTopStyle, font: s.fontFamily };
  });
  assert.equal(button.background, 'rgb(84, 45, 42)');
  assert.match(button.font, /WBType/);
});

test('look: the page brings its own icon, so no request goes to /favicon.ico', async (t) => {
  const modsDir = gameFolder({ On: mod('t.on', 'Mod On') });
  const { page } = await openPage(t, modsDir);
  const icon = await page.evaluate(async () => {
    const link = document.querySelector('link[rel~="icon"]');
    if (!link) return null;
    const img = new Image();
    img.src = link.href;
    await img.decode();
    return { scheme: link.href.slice(0, 5), width: img.naturalWidth };
  });
  assert.deepEqual(icon, { scheme: 'data:', width: 32 });
});

test('look: the other tabs take the whole width at 800 px; versions never break; a very long name takes two lines, whole in its title', async (t) => {
  const long = 'Very Long Name '.repeat(19);
  const log = [
    '[12:00:00 INFO  SMAPI] SMAPI 4.1.10 with Stardew Valley 1.6.15 on Microsoft Windows 10 Pro',
    '[12:00:05 ALERT SMAPI] You can update 1 mod:',
    '[12:00:05 ALERT SMAPI]    Lookup Anything 1.49.10: https://www.nexusmods.com/stardewvalley/mods/541 (you have 1.49.0)',
    '[12:00:05 ERROR Lookup Anything] Something failed in version 1.49.0 of the mod.',
  ].join('\n');
  const g = gameFolder({ Lookup: mod('Pathoschild.LookupAnything', 'Lookup Anything', { Version: '1.49.0' }), Long: mod('t.long', long) },
    { '../SMAPI-latest.txt': log });
  const { page } = await openPage(t, g, { width: 800, height: 700, state: { path: g, log: require('node:path').join(g, '..', 'SMAPI-latest.txt') } });
  const row = page.locator('#list article').filter({ hasText: 'Very Long Name' }).locator('b');
  const lines = await row.evaluate((b) => Math.round(b.getBoundingClientRect().height / parseFloat(getComputedStyle(b).lineHeight)));
  assert.equal(lines, 2);
  assert.equal(await row.getAttribute('title'), long);
  for (const label of [/^更新提示/, /^排查线索/]) {
    await page.getByRole('button', { name: label }).click();
    assert.ok((await page.locator('#list article').count()) > 0, label + ': rows');
    const widths = await page.evaluate(() => [document.getElementById('list').getBoundingClientRect().width, document.getElementById('layout').getBoundingClientRect().width]);
    assert.ok(widths[0] >= widths[1] - 1, label + ': the list ' + widths[0] + ' of ' + widths[1]);
    // No version number stands on two lines.
    const broken = await page.evaluate(() => [...document.querySelectorAll('#list article')].flatMap((a) => {
      const out = [];
      const walk = document.createTreeWalker(a, NodeFilter.SHOW_TEXT);
      for (let n; (n = walk.nextNode()); ) {
        for (const m of n.data.matchAll(/\d+(\.\d+)+/g)) {
          const r = document.createRange();
          r.setStart(n, m.index);
          r.setEnd(n, m.index + m[0].length);
          if (new Set([...r.getClientRects()].map((b) => Math.round(b.top))).size > 1) out.push(m[0]);
        }
      }
      return out;
    }));
    assert.deepEqual(broken, [], label);
  }
});
