// The benchmark's page step: the page opened as a player opens it, timed
// from navigation start in headless Chromium, by turns with a static copy of
// the same first screen (the page's own document as it stood when its first
// rows went in, without its scripts, and the same fonts, from a server of its
// own). Each load is a fresh browser context, so nothing is cached.
//
// Per case: the first screen painted (the first mod rows in, and the frame
// after them), the longest main-thread task from navigation until the whole
// list is in, the whole list in (the last time the list came to hold every
// row, after the page's last drawing), and one search keystroke painted
// (from the key's event to the frame after its drawing).
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { fork } = require('node:child_process');
const h = require('../tests/blackbox/harness');
const { browser, closeBrowser } = require('../tests/page/fixture');

const VIEWPORT = { width: 1200, height: 800 };
// Polled, so that waiting costs the page's frames nothing; no time limit,
// since the whole list can take long before the work here.
const WAIT = { polling: 50, timeout: 0 };
const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];

// Set in every document before its own scripts run.
function probe({ expected, snapshot }) {
  const b = (window.__bench = { tasks: [] });
  new PerformanceObserver((l) => {
    for (const e of l.getEntries()) b.tasks.push([e.startTime, e.duration]);
  }).observe({ type: 'longtask', buffered: true });
  let full = false;
  const seen = () => {
    const list = document.getElementById('list');
    if (!list) return;
    const n = list.getElementsByTagName('article').length;
    if (n && b.first === undefined) {
      b.first = performance.now();
      b.firstRows = n;
      if (snapshot) b.snapshot = document.documentElement.outerHTML;
      requestAnimationFrame(() => setTimeout(() => { b.painted = performance.now(); }, 0));
    }
    if (n === expected && !full) b.fullAt = performance.now();
    full = n === expected;
    b.full = full;
  };
  new MutationObserver(seen).observe(document, { childList: true, subtree: true });
  // A keystroke in the search field: from the key's event to the end of
  // the input's handlers (script) and to the frame after it (painted).
  addEventListener('keydown', (e) => { if (e.target.id === 'q') b.key = { t0: e.timeStamp }; }, true);
  addEventListener('input', (e) => {
    const k = b.key;
    if (e.target.id !== 'q' || !k) return;
    requestAnimationFrame(() => setTimeout(() => { k.painted = performance.now() - k.t0; }, 0));
  }, true);
  addEventListener('input', (e) => { if (e.target.id === 'q' && b.key) b.key.script = performance.now() - b.key.t0; });
}

// One load of url in a fresh context; resolves with the probe's marks once
// the page is done (for the real page: its last save made and the whole
// list in again after it). keys > 0 times that many keystrokes after it.
async function load(url, { expected, snapshot = false, real = true, keys = 0 }) {
  const b = await browser();
  const context = await b.newContext({ viewport: VIEWPORT });
  try {
    await context.addInitScript(probe, { expected, snapshot });
    const page = await context.newPage();
    let fontBytes = 0;
    page.on('response', (r) => { if (/\.ttf$/.test(r.url())) fontBytes += Number(r.headers()['content-length'] || 0); });
    let saved = false;
    page.on('request', (r) => { if (r.url().endsWith('/save')) saved = true; });
    await page.goto(url, { waitUntil: 'load' });
    const bench = () => page.evaluate(() => {
      const b = window.__bench;
      return { ...b, tasks: b.tasks.slice(), key: b.key && { ...b.key } };
    });
    if (real) {
      const t0 = Date.now();
      while (!saved || !(await bench()).full) {
        if (Date.now() - t0 > 300000) throw new Error(`the page at ${url} did not finish: saved ${saved}`);
        await new Promise((r) => setTimeout(r, 50));
      }
    } else {
      await page.waitForFunction(() => window.__bench.painted !== undefined, null, WAIT);
    }
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 100))));
    const m = await bench();
    const end = real ? m.fullAt : m.painted;
    const within = m.tasks.filter(([start]) => start < end);
    const scanAt = await page.evaluate(() => {
      const e = performance.getEntriesByType('resource').find((x) => /\/scan$/.test(x.name));
      return e ? e.responseEnd : undefined;
    });
    const longest = (tasks) => (tasks.length ? Math.max(...tasks.map(([, d]) => d)) : 0);
    // The tasks after the first screen: the log, the rest of the analysis
    // and the list's slices, none of which the static copy has.
    const out = { painted: m.painted, full: m.fullAt, firstRows: m.firstRows, snapshot: m.snapshot, scanAt, fontBytes,
      longest: longest(within), longestAfter: longest(within.filter(([start]) => start > m.painted)) };
    if (keys) out.keys = await keystrokes(page, keys, bench);
    return out;
  } finally {
    await context.close();
  }
}

async function keystrokes(page, n, bench) {
  const out = [];
  await page.focus('#q');
  for (let k = 0; k < n; k++) {
    await page.keyboard.press('a');
    await page.waitForFunction(() => window.__bench.key && window.__bench.key.painted !== undefined, null, WAIT);
    out.push((await bench()).key);
    await page.keyboard.press('Backspace');
    await page.waitForFunction(() => window.__bench.full, null, WAIT);
  }
  return out;
}

// The static copy: the document as it stood when the first rows went in,
// its scripts taken out, beside the fonts it names; plain.html the same in
// the browser's default font (its @font-face rules and preloads taken out).
async function staticCopy(srv, html, folder) {
  const copy = '<!doctype html>' + html.replace(/<script[\s\S]*?<\/script>/g, '');
  fs.writeFileSync(path.join(folder, 'page.html'), copy);
  fs.writeFileSync(path.join(folder, 'plain.html'), copy.replace(/<link rel="preload"[^>]*>/g, '').replace(/@font-face\{[^}]*\}/g, ''));
  for (const name of new Set([...html.matchAll(/url\("?[^")]*\/([\w.-]+\.ttf)"?\)/g)].map((x) => x[1]))) {
    const font = await h.send(srv, 'GET', `/${srv.key}/${name}`);
    if (font.status !== 200) throw new Error(`${name}: ${font.status}`);
    fs.writeFileSync(path.join(folder, name), font.body);
  }
}

// cases: [{ name, mods, log, expected }]; row(what, ms, base, peak, note).
async function pageStep(cases, runs, row) {
  const folder = h.tempDir('burrow-bench-static-');
  const stat = fork(path.join(__dirname, 'static.js'), [folder], { stdio: ['ignore', 'ignore', 'inherit', 'ipc'] });
  const staticUrl = `http://127.0.0.1:${await new Promise((r) => stat.once('message', r))}/`;
  try {
    for (const c of cases) {
      const local = h.tempDir('burrow-bench-local-');
      fs.mkdirSync(path.join(local, 'WillowBurrow'));
      fs.writeFileSync(path.join(local, 'WillowBurrow', 'burrow.json'),
        JSON.stringify({ path: h.toProgramPath(c.mods), log: h.toProgramPath(c.log) }));
      const srv = await h.start({ HOME: h.tempDir('burrow-bench-home-'), LOCALAPPDATA: h.toProgramPath(local),
        APPDATA: h.toProgramPath(h.tempDir('burrow-bench-appdata-')) });
      try {
        // The warm-up load gives the static copy.
        const warm = await load(srv.url, { expected: c.expected, snapshot: true });
        await staticCopy(srv, warm.snapshot, folder);
        await load(staticUrl, { real: false });
        await load(staticUrl + 'plain.html', { real: false });
        const real = [];
        const base = [];
        const plain = [];
        for (let i = 0; i < runs; i++) {
          real.push(await load(srv.url, { expected: c.expected, keys: i === runs - 1 ? runs : 0 }));
          base.push(await load(staticUrl, { real: false }));
          plain.push(await load(staticUrl + 'plain.html', { real: false }));
        }
        const med = (xs, k) => median(xs.map((x) => x[k]));
        const range = (xs, k) => `${Math.min(...xs.map((x) => x[k])).toFixed(0)}-${Math.max(...xs.map((x) => x[k])).toFixed(0)} ms`;
        const keys = real[runs - 1].keys;
        row(`page ${c.name}: first screen painted`, med(real, 'painted'), med(base, 'painted'), undefined,
          `${warm.firstRows} rows; scan answered at ${med(real, 'scanAt').toFixed(0)} ms; baseline: the static copy`);
        row(`page ${c.name}: first screen, default font`, med(real, 'painted'), med(plain, 'painted'), undefined,
          `${range(real, 'painted')}; baseline: the static copy in the browser's default font, ${range(plain, 'painted')}`);
        row(`page ${c.name}: font bytes fetched`, undefined, undefined, undefined,
          `${med(real, 'fontBytes')} bytes (${Math.min(...real.map((x) => x.fontBytes))}-${Math.max(...real.map((x) => x.fontBytes))})`);
        row(`page ${c.name}: longest task`, med(real, 'longest'), med(base, 'longest'), undefined,
          `${range(real, 'longest')} over the loads, navigation to the whole list (0: none over 50 ms)`);
        row(`page ${c.name}: longest task after the first screen`, med(real, 'longestAfter'), undefined, undefined,
          `${range(real, 'longestAfter')} over the loads`);
        row(`page ${c.name}: whole list in`, med(real, 'full'), undefined, undefined, `${c.expected} rows; ${range(real, 'full')}`);
        row(`page ${c.name}: search keystroke`, med(keys, 'painted'), undefined, undefined,
          `painted; script ${med(keys, 'script').toFixed(0)} ms; ${range(keys, 'painted')}`);
      } finally {
        await srv.stop();
      }
    }
  } finally {
    await closeBrowser();
    stat.kill();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

module.exports = { pageStep };
