// The benchmark's unpacking step: the mod of 5,000 files and 200 MB chosen in
// the page as a 7z (made once by the 7-Zip build the page runs, LZMA2) and as
// a RAR (stored, the test helpers' writer), by turns with the same mod as a
// ZIP: the time from the choice to the dry run's line (its install button
// drawn) and to the installed notice, and the browser's peak memory (every
// process of headless Chromium, page and worker included, sampled every
// 50 ms; Linux only) and its rise over the page as it stood before the
// choice. Each run is a fresh browser context on a fresh page.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const h = require('../tests/blackbox/harness');
const { browser, closeBrowser, settled } = require('../tests/page/fixture');
const { rar5, sevenZ } = require('../tests/page/archives');

const WAIT = { polling: 50, timeout: 0 };
const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];
const now = () => Number(process.hrtime.bigint()) / 1e6;

// The resident memory in MiB of every process below this one but the
// server's: the browser's.
function browserMemory(server) {
  const parent = new Map();
  const rss = new Map();
  for (const pid of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      parent.set(pid, stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      rss.set(pid, Number((/^VmRSS:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8')) || [0, 0])[1]));
    } catch { /* gone meanwhile */ }
  }
  const mine = (pid) => {
    for (let p = pid; p && p !== '0'; p = parent.get(p)) {
      if (p === String(server)) return false;
      if (p === String(process.pid)) return pid !== p;
    }
    return false;
  };
  let kb = 0;
  for (const [pid, n] of rss) if (mine(pid)) kb += n;
  return kb / 1024;
}

// One choice of the archive on a fresh page: the ms to the dry run's line and
// to the installed notice, the browser's peak memory meanwhile and its rise.
async function once(srv, file, mods) {
  fs.rmSync(path.join(mods, 'Big Furniture'), { recursive: true, force: true });
  const context = await (await browser()).newContext({ viewport: { width: 1280, height: 900 } });
  let peak = 0;
  const sampler = setInterval(() => { peak = Math.max(peak, browserMemory(srv.pid)); }, 50);
  try {
    const page = await context.newPage();
    await page.goto(srv.url);
    await settled(page);
    await page.getByRole('button', { name: '安装模组' }).click();
    const before = browserMemory(srv.pid);
    peak = before;
    const t0 = now();
    await page.locator('#pickFiles').setInputFiles(file);
    await page.waitForFunction(() => document.querySelector('#list [data-install="0"]'), null, WAIT);
    const dry = now() - t0;
    await page.locator('#list [data-install="0"]').click();
    const said = await page.waitForFunction(() => {
      const n = document.querySelector('#notices .notice span');
      return n && n.textContent;
    }, null, WAIT);
    const done = now() - t0;
    const text = await said.jsonValue();
    if (!/^已安装/.test(text)) throw new Error('not installed: ' + text);
    return { dry, done, peak, rise: peak - before };
  } finally {
    clearInterval(sampler);
    await context.close();
  }
}

// The 7z and the RAR of the mod, made once beside the ZIP.
async function archivesOf(folder, members) {
  const out = { '7z': path.join(folder, 'install-5000-v2.7z'), rar: path.join(folder, 'install-5000-v2.rar') };
  if (!fs.existsSync(out.rar) || !fs.existsSync(out['7z'])) {
    const list = members();
    fs.writeFileSync(out.rar, rar5(list));
    fs.writeFileSync(out['7z'], await sevenZ(list));
  }
  return out;
}

async function unpackStep(folder, zip, members, runs, row) {
  const packed = await archivesOf(folder, members);
  const game = h.tempDir('burrow-bench-unpack-');
  const mods = path.join(game, 'Mods');
  fs.mkdirSync(path.join(mods, 'Other'), { recursive: true });
  fs.writeFileSync(path.join(mods, 'Other', 'manifest.json'), JSON.stringify({ Name: 'Other', UniqueID: 'other', Version: '1' }));
  for (const l of ['StardewModdingAPI', 'StardewModdingAPI.exe']) fs.writeFileSync(path.join(game, l), '');
  const local = h.tempDir('burrow-bench-local-');
  fs.mkdirSync(path.join(local, 'WillowBurrow'));
  fs.writeFileSync(path.join(local, 'WillowBurrow', 'burrow.json'), JSON.stringify({ path: h.toProgramPath(mods) }));
  const srv = await h.start({ HOME: h.tempDir('burrow-bench-home-'), LOCALAPPDATA: h.toProgramPath(local) });
  try {
    for (const kind of ['7z', 'rar']) {
      const mine = [];
      const base = [];
      await once(srv, packed[kind], mods);
      await once(srv, zip, mods);
      for (let i = 0; i < runs; i++) {
        mine.push(await once(srv, packed[kind], mods));
        base.push(await once(srv, zip, mods));
      }
      const m = (list, k) => median(list.map((r) => r[k]));
      const mb = (f) => (fs.statSync(f).size / 2 ** 20).toFixed(0) + ' MiB';
      const most = (list, k) => Math.max(...list.map((r) => r[k]));
      row(`page: ${kind} of 5,000 files, 200 MB, dry run`, m(mine, 'dry'), m(base, 'dry'), most(mine, 'peak'),
        `the ${kind} ${mb(packed[kind])}; baseline: the same mod as a ZIP (${mb(zip)}); peak: the browser's processes, ` +
        `${most(mine, 'rise').toFixed(0)} MiB over the page before the choice (ZIP: ${most(base, 'peak').toFixed(0)} MiB, ` +
        `${most(base, 'rise').toFixed(0)} over)`);
      row(`page: ${kind} of 5,000 files, 200 MB, installed`, m(mine, 'done'), m(base, 'done'), undefined,
        'from the choice to the installed notice');
    }
  } finally {
    await srv.stop();
    await closeBrowser();
    for (const d of [game, local]) fs.rmSync(d, { recursive: true, force: true });
  }
}

module.exports = { unpackStep };
