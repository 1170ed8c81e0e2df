// The page's preview of a set switch at 2,000 mods: the time from the click
// on "切换到此方案" to the preview's last line of script, and to its first
// painted frame, switching between two sets that differ in 1,000 mods. Not a
// test: it prints the figures.
//
//   node bench/sets.js [--runs N]
//
// The game folder is made here (manifests only): 2,000 mods, 200 of them in
// 25 pack folders, one in ten requiring one of 20 frameworks; mods 0-1499
// are on, as the first set has them, and the second set holds mods 500-1999.
'use strict';
const path = require('node:path');
const { makeGame, open, closeBrowser, harness } = require('../tests/page/fixture');

const args = process.argv.slice(2);
const runs = Number(args.includes('--runs') ? args[args.indexOf('--runs') + 1] : 9);
const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];

function folder() {
  const files = {};
  for (let i = 0; i < 2000; i++) {
    const name = 'Mod ' + String(i).padStart(4, '0');
    const dir = (i % 10 === 0 && i < 2000 ? 'Pack ' + String(i % 25).padStart(2, '0') + '/' : '') + (i >= 1500 ? '.burrow-off-' : '') + name;
    const m = { UniqueID: 'bench.mod' + i, Name: name, Version: '1.' + (i % 7) + '.0', Author: 'Bench', UpdateKeys: ['Nexus:' + (10000 + i)] };
    if (i >= 20 && i % 10 === 5) m.Dependencies = [{ UniqueID: 'bench.mod' + (i % 20) }];
    files['Mods/' + dir + '/manifest.json'] = m;
  }
  return makeGame(files).mods;
}

(async () => {
  const modsDir = folder();
  const t = await open({ state: { path: modsDir }, env: { HOME: harness.tempDir('burrow-bench-home-') } });
  try {
    const out = await t.page.evaluate(async (runs) => {
      const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const index = (m) => Number(m.key.slice('bench.mod'.length));
      const entries = mods.slice().sort((a, b) => index(a) - index(b)).map(setEntry);
      db.sets = [{ name: 'first', mods: entries.slice(0, 1500) }, { name: 'second', mods: entries.slice(500) }];
      drawSets('second');
      const times = [];
      let plan;
      for (let k = 0; k < runs; k++) {
        const t0 = performance.now();
        switchSet();
        const t1 = performance.now();
        await frame();
        times.push({ script: t1 - t0, painted: performance.now() - t0 });
        plan = shownPlan.plan;
        el('setPlan').close();
        await frame();
      }
      return { times, mods: mods.length, off: plan.off.length, on: plan.on.length, needs: plan.needs.length, packed: plan.packed.length };
    }, runs);
    const script = median(out.times.map((x) => x.script));
    const painted = median(out.times.map((x) => x.painted));
    console.log(`set switch preview at ${out.mods} mods (${out.off} off, ${out.on} on, ${out.needs} required mods left off): ` +
      `script ${script.toFixed(1)} ms, painted ${painted.toFixed(1)} ms (median of ${out.times.length}; program ${path.relative(process.cwd(), harness.bin)})`);
  } finally {
    await t.close();
    await closeBrowser();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
