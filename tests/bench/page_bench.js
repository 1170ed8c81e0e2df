// Page drawing speed with a large Mods folder: 2,000 mods and a 20 MB log.
// Measures, in Chromium, the time from the scan answer to the finished
// drawing (script, then the next painted frame), and the redraw after one
// search keystroke. Not a test: prints the figures.
//   node tests/bench/page_bench.js [mods] [log MB]
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { makeGame, open, closeBrowser, harness } = require('../page/fixture.js');

const count = Number(process.argv[2] || 2000);
const logMB = Number(process.argv[3] || 20);
const codes = ['3753', '20236', '9969', '2341', '1536', '28033', '7098', '16856', '52625', '10384', '21001', '2736', '4242', '5555'];

function buildGame() {
  const files = {};
  for (let i = 0; i < count; i++) {
    const id = `Bench.Author${i % 97}.Mod${i}`;
    const m = {
      Name: `Bench Mod ${i}`, Author: `Author ${i % 97}`, Version: `1.${i % 10}.${i % 7}`,
      Description: `A made-up mod number ${i} for measuring how quickly the page draws a very long list of mods.`,
      UniqueID: id, EntryDll: `Mod${i}.dll`, MinimumApiVersion: '4.0.0',
      UpdateKeys: [`Nexus:${codes[i % codes.length]}`],
      Dependencies: [{ UniqueID: `Bench.Author${i % 97}.Mod${(i * 7) % count}` }, { UniqueID: 'Bench.Missing' + (i % 13), IsRequired: i % 3 === 0 }],
    };
    const dir = (i % 10 === 0 ? '.burrow-off-' : '') + (i % 50 === 0 ? `N38814 Outfit ${i}` : `Mod${String(i).padStart(4, '0')} ${['Automate', 'Farm', 'Map', 'Cat'][i % 4]}`);
    files[`Mods/${dir}/manifest.json`] = m;
  }
  return makeGame(files);
}

function buildLog() {
  const lines = [];
  let size = 0;
  for (let i = 0; size < logMB * 1024 * 1024; i++) {
    const t = `${String(8 + (i >> 16) % 12).padStart(2, '0')}:${String((i >> 6) % 60).padStart(2, '0')}:${String(i % 60).padStart(2, '0')}`;
    let line;
    if (i % 5000 === 0) line = `[${t} ALERT SMAPI]    Bench Mod ${i % count} 2.${i % 9}.0: https://example.org/mods/${i % count}`;
    else if (i % 700 === 0) line = `[${t} ERROR Bench Mod ${i % count}] Something failed while loading asset number ${i % 300}: missing file.`;
    else line = `[${t} TRACE Bench Mod ${i % count}] Loaded content for location ${i % 1000} with ${i % 37} tiles and ${i % 11} layers, patch ${i}.`;
    lines.push(line);
    size += line.length + 2;
  }
  return lines.join('\r\n');
}

async function main() {
  const g = buildGame();
  const logFile = path.join(harness.tempDir('burrow-benchlog-'), 'SMAPI-latest.txt');
  fs.writeFileSync(logFile, buildLog());
  // Start on a path that is no game, so that the first drawing of the mods
  // happens under measurement.
  const t = await open({ state: { path: '/nowhere/Mods', log: logFile } });
  const { page } = t;
  try {
    await page.$eval('#p', (e, v) => { e.value = v; }, g.mods);
    const first = await page.evaluate(async () => {
      const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const marks = {};
      const realApi = api;
      const realRender = render;
      window.api = async (p, d) => {
        if (p !== 'scan') return realApi(p, d);
        marks.sent = performance.now();
        const a = await realApi(p, d);
        marks.answer = performance.now();
        return a;
      };
      window.render = () => {
        realRender();
        marks.drawn = performance.now();
      };
      let painted;
      const done = new Promise((r) => { painted = r; });
      const wrapped = window.render;
      window.render = () => { wrapped(); frame().then(() => { marks.painted = performance.now(); painted(); }); };
      scan();
      await done;
      window.api = realApi;
      window.render = realRender;
      return { fetchAndParse: marks.answer - marks.sent, script: marks.drawn - marks.answer, painted: marks.painted - marks.answer, mods: mods.length, log: document.getElementById('statusText').textContent };
    });
    await page.waitForLoadState('networkidle');
    // One keystroke into an empty search box, five times over.
    const keystrokes = await page.evaluate(async () => {
      const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const q = document.getElementById('q');
      q.focus();
      const runs = [];
      for (let k = 0; k < 5; k++) {
        q.value = '';
        render();
        await frame();
        const t0 = performance.now();
        q.value = 'a';
        q.dispatchEvent(new Event('input'));
        const t1 = performance.now();
        await frame();
        runs.push({ script: t1 - t0, painted: performance.now() - t0, rows: document.querySelectorAll('#list article').length });
      }
      return runs;
    });
    const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];
    const keystroke = { script: median(keystrokes.map((r) => r.script)), painted: median(keystrokes.map((r) => r.painted)), rows: keystrokes[0].rows };
    const ms = (x) => x.toFixed(1) + ' ms';
    console.log(`${first.mods} mods, log ${logMB} MB`);
    console.log(`scan answer fetched and parsed: ${ms(first.fetchAndParse)}`);
    console.log(`first drawing after the answer: ${ms(first.script)} script, ${ms(first.painted)} to the next painted frame`);
    console.log(`redraw after one keystroke:     ${ms(keystroke.script)} script, ${ms(keystroke.painted)} to the next painted frame (median of 5, ${keystroke.rows} rows)`);
  } finally {
    await t.close();
    await closeBrowser();
  }
}

if (require.main === module) {
  main().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}
module.exports = { buildGame, buildLog };
