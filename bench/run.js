// The benchmark: the real server over the large game folder of generate.js,
// each figure beside a baseline measured in the same run, and the server's
// peak resident memory per step. Not a test: it prints the figures.
//
//   node bench/run.js [--runs N] [--only calls,records,scan,preview,zip,install,apply,page,unpack] [--data folder]
//
// BURROW_BIN names the program (default build/burrow; a .exe runs under Wine
// in the WINEPREFIX given, as for the black-box tests). Peak memory is read
// from /proc/<pid>/status (VmHWM, reset through clear_refs before each step),
// so it needs Linux.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const http = require('node:http');
const { spawnSync, fork } = require('node:child_process');
const h = require('../tests/blackbox/harness');
const { ensure, ensurePage, ensureScan } = require('./generate');
const { pageStep } = require('./page');
const { unpackStep } = require('./unpack');

const args = process.argv.slice(2);
const opt = (name, dflt) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : dflt; };
const runs = Number(opt('--runs', 5));
const only = new Set(opt('--only', 'calls,records,scan,preview,zip,install,apply,page,unpack').split(','));
const dataFolder = path.resolve(opt('--data', path.join(__dirname, '..', 'build', 'bench-data')));

const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];
const now = () => Number(process.hrtime.bigint()) / 1e6;

function memory(pid) {
  try {
    const s = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
    const kb = (k) => Number((new RegExp(`^${k}:\\s+(\\d+) kB`, 'm').exec(s) || [])[1]);
    return { hwm: kb('VmHWM') / 1024, rss: kb('VmRSS') / 1024 };
  } catch { return null; }
}
function resetPeak(pid) {
  try { fs.writeFileSync(`/proc/${pid}/clear_refs`, '5'); } catch { /* not Linux: no peak figures */ }
}

// One POST through the gate; the body is a Buffer or a file to stream.
// Resolves with the answer's bytes and the time to its last byte.
function post(srv, endpoint, body, headers = {}, agent = false) {
  return new Promise((resolve, reject) => {
    const file = typeof body === 'object' && body.file;
    const length = file ? fs.statSync(file).size : Buffer.byteLength(body);
    const t0 = now();
    const req = http.request({ host: '127.0.0.1', port: srv.port, path: endpoint, method: 'POST', agent,
      headers: { 'X-Key': srv.key, Origin: srv.origin, 'Content-Length': length, ...headers } }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks), ms: now() - t0 }));
      res.on('error', reject);
    });
    req.on('error', reject);
    if (file) fs.createReadStream(file, { highWaterMark: 1 << 20 }).pipe(req);
    else req.end(body);
  });
}

function shellTime(script, env) {
  const t0 = now();
  const r = spawnSync('sh', ['-c', script], { env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'pipe'] });
  if (r.status !== 0) throw new Error(`baseline failed: ${script}: ${r.stderr}`);
  return now() - t0;
}

// Runs fn and its baseline (when given) by turns, runs times each after
// one warm-up, so that a machine that slows down or speeds up meanwhile
// moves both; gives the medians, the ranges (min-max, as text) and the
// server's peak memory over the timed runs.
async function measure(srv, fn, base) {
  await fn();
  if (base) await base();
  resetPeak(srv.pid);
  const times = [];
  const bases = [];
  for (let i = 0; i < runs; i++) {
    times.push(await fn());
    if (base) bases.push(await base());
  }
  const m = memory(srv.pid);
  const range = (xs) => `${Math.min(...xs).toFixed(0)}-${Math.max(...xs).toFixed(0)} ms`;
  return { ms: median(times), base: base && median(bases), peak: m && m.hwm, range: range(times), baseRange: base && range(bases) };
}

function row(what, ms, base, peak, note = '') {
  const f = (x) => (x === undefined ? '' : `${x.toFixed(x < 10 ? 1 : 0)} ms`);
  console.log(`${what.padEnd(46)}${f(ms).padStart(11)}${f(base).padStart(12)}` +
    `${base ? (ms / base).toFixed(2).padStart(8) : ''.padStart(8)}` +
    `${peak ? `${peak.toFixed(1)} MiB`.padStart(12) : ''.padStart(12)}  ${note}`);
}

// A fresh server for each step, so that each peak is the step's own.
async function server(fn, env = {}) {
  const srv = await h.start({ HOME: h.tempDir('burrow-bench-home-'), ...env });
  try {
    return await fn(srv);
  } finally { await srv.stop(); }
}

// The browser sends every call after the first on a kept-alive connection:
// the median of 30 "/load" calls on one, against 30 on fresh connections.
async function callsStep() {
  await server(async (srv) => {
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    const thirty = async (a) => {
      const ms = [];
      for (let i = 0; i < 30; i++) ms.push((await post(srv, '/load', '', {}, a)).ms);
      return median(ms);
    };
    const c = await measure(srv, () => thirty(agent), () => thirty(false));
    agent.destroy();
    row('/load, kept-alive connection', c.ms, c.base, c.peak, 'median of 30 calls; baseline: 30 on fresh connections');
  });
}

async function scanStep(d, name, log) {
  await server(async (srv) => {
    const body = JSON.stringify({ path: h.toProgramPath(d.mods), log: h.toProgramPath(log || path.join(d.folder, 'no-log.txt')) });
    let mods = 0;
    let bytes = 0;
    const env = { MODS: d.mods, LOG: log || '/dev/null' };
    const s = await measure(srv, async () => {
      const r = await post(srv, '/scan', body);
      const a = JSON.parse(r.body);
      if (r.status !== 200 || typeof a.mods !== 'object' || a.mods === null) throw new Error('scan failed: ' + r.body.slice(0, 200));
      mods = Object.keys(a.mods).length;
      bytes = r.body.length;
      return r.ms;
    }, () => shellTime('find "$MODS" \\( -iname manifest.json -o -iname content.json -o -path "*/assets/data.json" \\) -exec cat {} + >/dev/null; cat "$LOG" >/dev/null', env));
    row(`/scan, ${name}`, s.ms, s.base, s.peak, `${mods} manifests, ${d.files} files, answer ${(bytes / 1048576).toFixed(2)} MiB; ` +
      `baseline: find and cat of the manifests, content.json and include files; ${s.range} (baseline ${s.baseRange})`);
  });
}

async function previewStep(d) {
  await server(async (srv) => {
    await post(srv, '/scan', JSON.stringify({ path: h.toProgramPath(d.mods), log: h.toProgramPath(path.join(d.folder, 'no-log.txt')) }));
    const body = JSON.stringify(d.bigMod);
    let imgs = 0;
    const env = { BIG: path.join(d.mods, d.bigMod) };
    const p = await measure(srv, async () => {
      const r = await post(srv, '/preview', body);
      imgs = JSON.parse(r.body).imgs.length;
      return r.ms;
    }, () => shellTime('find "$BIG" -iname "*.png" -size +300c -size -1500000c -exec cat {} + >/dev/null', env));
    row('/preview, mod of 5,000 files', p.ms, p.base, p.peak, `${imgs} pictures; peak includes the scan before`);
  });
}

// Uploads up to 32 MiB are read in memory, larger ones into a temporary
// file; for those the note gives what writing the same bytes to a file in
// the temporary folder and removing it costs by itself.
async function zipStep(d) {
  const sink = fork(path.join(__dirname, 'sink.js'), [], { stdio: ['ignore', 'ignore', 'inherit', 'ipc'] });
  const sinkPort = await new Promise((r) => sink.once('message', r));
  const type = { 'Content-Type': require('../tests/blackbox/zipfile').contentType };
  const sinkSrv = { port: sinkPort, key: '', origin: '', child: sink };
  const temp = h.tempDir('burrow-bench-tmp-');
  try {
    for (const [name, file] of Object.entries(d.uploads)) {
      const size = name.replace(/^upload-|\.zip$/g, '');
      const spooled = fs.statSync(file).size > 32 << 20;
      const write = spooled && (await measure(sinkSrv, async () => shellTime('cat "$F" > "$T/copy"; rm "$T/copy"', { F: file, T: temp }))).ms;
      await server(async (srv) => {
        let got = 0;
        const zr = await measure(srv, async () => {
          const r = await post(srv, '/zip', { file }, type);
          got = Object.keys(JSON.parse(r.body)).length;
          return r.ms;
        }, async () => (await post(sinkSrv, '/', { file }, type)).ms);
        if (fs.readdirSync(temp).length) throw new Error('temporary files left behind');
        row(`/zip, upload of ${size}`, zr.ms, zr.base, zr.peak,
          `${got} manifests; baseline: the same bytes to a loopback sink` +
          (spooled ? `; writing them to a temporary file and removing it: ${write.toFixed(0)} ms` : ''));
      }, { TMPDIR: temp, TEMP: h.toProgramPath(temp), TMP: h.toProgramPath(temp) });
    }
  } finally {
    sink.kill();
    fs.rmSync(temp, { recursive: true, force: true });
  }
}

// An archive whose 65,534 directory records all name one 300 KB manifest:
// the work it costs is bounded, whatever its records ask for.
async function recordsStep() {
  const sink = fork(path.join(__dirname, 'sink.js'), [], { stdio: ['ignore', 'ignore', 'inherit', 'ipc'] });
  const sinkPort = await new Promise((r) => sink.once('message', r));
  const sinkSrv = { port: sinkPort, key: '', origin: '', child: sink };
  const { repeatedRecords, formParts, filePart, contentType } = require('../tests/blackbox/zipfile');
  const type = { 'Content-Type': contentType };
  const temp = h.tempDir('burrow-bench-tmp-');
  const form = path.join(temp, 'records.form');
  fs.writeFileSync(form, formParts([filePart(repeatedRecords(65534, '{"pad":"' + 'x'.repeat(300000) + '"}'))]));
  try {
    await server(async (srv) => {
      const zr = await measure(srv, async () => (await post(srv, '/zip', { file: form }, type)).ms,
        async () => (await post(sinkSrv, '/', { file: form }, type)).ms);
      row('/zip, 65,534 records of one manifest', zr.ms, zr.base, zr.peak, '3.9 MB; baseline: the same bytes to a loopback sink');
    });
  } finally {
    sink.kill();
    fs.rmSync(temp, { recursive: true, force: true });
  }
}

// The mod of 5,000 files and 200 MB the install is measured on: text that
// deflates well and sprite-like bytes that don't, as mods hold them; as
// members of an archive (zipfile.js's form, the deflated ones marked).
function installMembers() {
  const members = [{ name: 'Big Furniture/manifest.json',
    data: JSON.stringify({ Name: 'Big Furniture', UniqueID: 'bench.big', Version: '1.0.0' }) }];
  let seed = 7;
  // In 32 bits: a plain product loses its low bits past 2^53, and the bytes
  // fell into a short cycle that packed to nothing.
  const rand = () => { seed = (Math.imul(seed, 1103515245) + 12345) >>> 0; return seed >>> 8; };
  for (let i = 0; i < 4999; i++) {
    const size = 20000 + (rand() % 40000);
    const data = Buffer.alloc(size);
    if (i % 2) {
      // The top bits: the low ones of such a generator repeat soon.
      for (let k = 0; k < size; k++) data[k] = rand() >>> 16;
    } else {
      const line = Buffer.from(`{"Id": "item_${i}", "Texture": "assets/sprite_${i}.png", "Price": ${i * 7}},\n`);
      for (let k = 0; k < size; k++) data[k] = line[k % line.length];
    }
    members.push({ name: `Big Furniture/assets/${i % 50}/sprite_${i}.${i % 2 ? 'png' : 'json'}`, data,
      method: i % 2 ? 0 : 8 });
  }
  return members;
}

// That mod as a ZIP, made once.
function installArchive(folder) {
  const file = path.join(folder, 'install-5000-v2.zip');
  if (fs.existsSync(file)) return file;
  fs.writeFileSync(file, require('../tests/blackbox/zipfile').zipArchive(installMembers()));
  return file;
}

// An all-in-one pack of 5,000 mods, as 整合包 come: in one top folder when
// packed is true, else each mod at the archive's top; each mod a manifest,
// a content.json, an i18n file and a sprite sheet that doesn't deflate.
function modsArchive(folder, packed) {
  const file = path.join(folder, packed ? 'mods-5000-pack.zip' : 'mods-5000.zip');
  if (fs.existsSync(file)) return file;
  const z = require('../tests/blackbox/zipfile');
  const members = [];
  let seed = 11;
  const rand = () => { seed = (seed * 1103515245 + 12345) >>> 0; return seed >>> 8; };
  for (let i = 0; i < 5000; i++) {
    const dir = `${packed ? '整合包/' : ''}[CP] Mod ${i}`;
    const sprite = Buffer.alloc(2000 + (rand() % 6000));
    for (let k = 0; k < sprite.length; k++) sprite[k] = rand() & 0xff;
    members.push(
      { name: `${dir}/manifest.json`, data: JSON.stringify({ Name: `Mod ${i}`, Author: 'bench', Version: '1.0.0',
        UniqueID: `bench.pack.${i}`, ContentPackFor: { UniqueID: 'Pathoschild.ContentPatcher' } }, null, 2) },
      { name: `${dir}/content.json`, data: JSON.stringify({ Format: '2.3.0', Changes: [{ Action: 'Load', Target: `Mods/bench/${i}`,
        FromFile: 'assets/sprite.png' }] }, null, 2) },
      { name: `${dir}/i18n/default.json`, data: JSON.stringify({ name: `Mod ${i}`, description: 'x'.repeat(200) }) },
      { name: `${dir}/assets/sprite.png`, data: sprite, method: 0 });
  }
  fs.writeFileSync(file, z.zipArchive(members));
  return file;
}

// "/install" of an archive into a Mods folder holding one other mod, beside
// `unzip -q` of the same file into the same folder, and its dry run beside
// `unzip -t` of it (which reads every entry and checks its CRC-32, as the
// dry run does); each run's folders are removed untimed.
async function installRows(folder, file, what) {
  const z = require('../tests/blackbox/zipfile');
  const game = h.tempDir('burrow-bench-install-');
  const mods = path.join(game, 'Mods');
  fs.mkdirSync(path.join(mods, 'Other'), { recursive: true });
  fs.writeFileSync(path.join(mods, 'Other', 'manifest.json'), JSON.stringify({ UniqueID: 'other', Version: '1' }));
  for (const l of ['StardewModdingAPI', 'StardewModdingAPI.exe']) fs.writeFileSync(path.join(game, l), '');
  const temp = h.tempDir('burrow-bench-tmp-');
  const formOf = (dry) => {
    const form = path.join(temp, '..', path.basename(temp) + (dry ? '-dry' : '-form'));
    const field = (name, value) => Buffer.from(`--${z.BOUNDARY}\r\nContent-Disposition: form-data; name="${name}"\r\n\r\n${value}\r\n`);
    fs.writeFileSync(form, Buffer.concat([field('path', h.toProgramPath(mods)), ...(dry ? [field('check', '1')] : []),
      Buffer.from(`--${z.BOUNDARY}\r\nContent-Disposition: form-data; name="file"; filename="${path.basename(file)}"\r\n\r\n`),
      fs.readFileSync(file), Buffer.from(`\r\n--${z.BOUNDARY}--\r\n`)]));
    return form;
  };
  const form = formOf(false), dryForm = formOf(true);
  const clear = () => {
    for (const n of fs.readdirSync(mods)) if (n !== 'Other') fs.rmSync(path.join(mods, n), { recursive: true, force: true });
  };
  const install = async (body) => {
    const a = await post(srv0, '/install', { file: body }, { 'Content-Type': z.contentType });
    const j = JSON.parse(a.body);
    if (!j.ok) throw new Error('install failed: ' + a.body.slice(0, 300));
    return { ms: a.ms, changes: j.changes.length };
  };
  let srv0;
  try {
    await server(async (srv) => {
      srv0 = srv;
      await post(srv, '/scan', JSON.stringify({ path: h.toProgramPath(mods), log: h.toProgramPath(path.join(folder, 'no-log.txt')) }));
      let changes = 0;
      const r = await measure(srv, async () => {
        clear();
        const a = await install(form);
        changes = a.changes;
        return a.ms;
      }, async () => {
        clear();
        return shellTime('unzip -q "$F" -d "$M/unzipped"', { F: file, M: mods });
      });
      const count = (dir) => fs.readdirSync(dir, { withFileTypes: true })
        .reduce((n, e) => n + (e.isDirectory() ? count(path.join(dir, e.name)) : 1), 0);
      clear();
      await install(form);
      const files = count(mods) - 1;
      clear();
      const write = (await measure({ child: srv.child }, async () => shellTime('cat "$F" > "$T/copy"; rm "$T/copy"', { F: form, T: temp }))).ms;
      row(`/install, ${what}`, r.ms, r.base, r.peak,
        `${changes} changes, ${files} files written; baseline: unzip -q of the same archive into the same Mods folder; ` +
        `the upload's spooling to a temporary file by itself: ${write.toFixed(0)} ms`);
      const unzipT = async () => shellTime('unzip -tq "$F" >/dev/null', { F: file });
      const dry = await measure(srv, async () => (await install(dryForm)).ms, unzipT);
      row(`/install dry run, ${what}, uploaded`, dry.ms, dry.base, dry.peak,
        'every entry read to its end, the upload kept by its SHA-256 first; baseline: unzip -tq of the same archive');
      // The ZIP tab's later dry runs name the kept archive by its digest.
      const digest = JSON.parse((await post(srv, '/install', { file: dryForm }, { 'Content-Type': z.contentType })).body).digest;
      const field = (name, value) => `--${z.BOUNDARY}\r\nContent-Disposition: form-data; name="${name}"\r\n\r\n${value}\r\n`;
      const named = Buffer.from(field('path', h.toProgramPath(mods)) + field('check', '1') + field('digest', digest) +
        field('filename', path.basename(file)) + `--${z.BOUNDARY}--\r\n`);
      const kept = await measure(srv, async () => {
        const a = await post(srv, '/install', named, { 'Content-Type': z.contentType });
        if (!JSON.parse(a.body).ok) throw new Error('dry run failed: ' + a.body.slice(0, 300));
        return a.ms;
      }, unzipT);
      row(`/install dry run, ${what}, kept`, kept.ms, kept.base, kept.peak,
        'every entry read to its end, the archive named by its digest; baseline: unzip -tq of the same archive');
    }, { TMPDIR: temp, TEMP: h.toProgramPath(temp), TMP: h.toProgramPath(temp) });
  } finally {
    fs.rmSync(game, { recursive: true, force: true });
    fs.rmSync(temp, { recursive: true, force: true });
    fs.rmSync(form, { force: true });
    fs.rmSync(dryForm, { force: true });
  }
}

// The install steps need no game folder, only a place for their archives.
async function installStep(folder) {
  fs.mkdirSync(folder, { recursive: true });
  await installRows(folder, installArchive(folder), '5,000 files, 200 MB');
  await installRows(folder, modsArchive(folder, true), '5,000 mods in one pack folder');
  await installRows(folder, modsArchive(folder, false), '5,000 mods at the top');
}

// "/apply" on a Mods folder of 2,000 mods between two sets that differ in
// 1,000 (500 going off, 500 on), beside the same checks and renames made by
// a small script: each source's status and manifest, each target's status,
// the rename.
async function applyStep() {
  const game = h.tempDir('burrow-bench-apply-');
  const mods = path.join(game, 'Mods');
  const OFF = '.burrow-off-';
  const name = (i) => `Mod ${String(i).padStart(4, '0')}`;
  for (let i = 0; i < 2000; i++) {
    const dir = path.join(mods, (i >= 1500 ? OFF : '') + name(i));
    fs.mkdirSync(dir, { recursive: true });
    fs.writeFileSync(path.join(dir, 'manifest.json'), JSON.stringify({ Name: name(i), UniqueID: `bench.${i}`, Version: '1.0.0' }));
  }
  for (const l of ['StardewModdingAPI', 'StardewModdingAPI.exe']) fs.writeFileSync(path.join(game, l), '');
  const range = (a, b) => Array.from({ length: b - a }, (_, k) => name(a + k));
  // From set X (0-1499 on) to set Y (500-1999 on) and back, by turns.
  const toY = { off: range(0, 500), on: range(1500, 2000) };
  const toX = { off: range(1500, 2000), on: range(0, 500) };
  const script = (set) => {
    const t0 = now();
    const moves = [];
    for (const [list, on] of [[set.off, false], [set.on, true]]) {
      for (const n of list) {
        const from = path.join(mods, on ? OFF + n : n);
        const to = path.join(mods, on ? n : OFF + n);
        if (!fs.lstatSync(from).isDirectory() || fs.readFileSync(path.join(from, 'manifest.json')).length === 0) throw new Error('changed');
        let free = false;
        try { fs.lstatSync(to); } catch (e) { free = e.code === 'ENOENT'; }
        if (!free) throw new Error('taken');
        moves.push([from, to]);
      }
    }
    for (const [from, to] of moves) fs.renameSync(from, to);
    return now() - t0;
  };
  try {
    await server(async (srv) => {
      const p = h.toProgramPath(mods);
      await post(srv, '/scan', JSON.stringify({ path: p, log: h.toProgramPath(path.join(game, 'no-log.txt')) }));
      let toggled = false;
      const apply = async (set) => {
        const r = await post(srv, '/apply', JSON.stringify({ path: p, ...set }));
        if (!JSON.parse(r.body).ok) throw new Error('apply failed: ' + r.body);
        return r.ms;
      };
      // Each side switches there and back within its turn, so both start from set X.
      const r = await measure(srv, async () => (await apply(toY)) + (await apply(toX)),
        async () => script(toY) + script(toX));
      toggled = fs.existsSync(path.join(mods, name(0)));
      row('/apply, 2,000 mods, 1,000 switched', r.ms / 2, r.base / 2, r.peak,
        `per switch; baseline: the same checks and renames by a script in the benchmark's process${toggled ? '' : ' (FAILED to restore)'}`);
    });
  } finally {
    fs.rmSync(game, { recursive: true, force: true });
  }
}

(async () => {
  const t0 = Date.now();
  // The calls, records, install and apply steps need no game folder.
  const d = ['scan', 'preview', 'zip', 'page'].some((s) => only.has(s)) ? ensure(dataFolder) : null;
  console.log(`data: ${d ? `${d.folder} (${d.files} files, ${d.modCount} mods, ready in ${((Date.now() - t0) / 1000).toFixed(1)} s)` : 'none'}; ` +
    `program: ${h.bin}; ${runs} runs per figure, median, warm cache`);
  console.log(`${"step".padEnd(46)}${'burrow'.padStart(11)}${'baseline'.padStart(12)}${'ratio'.padStart(8)}${'peak RSS'.padStart(12)}`);
  await server(async (srv) => {
    const idle = memory(srv.pid);
    console.log(`server idle: ${idle ? idle.rss.toFixed(1) + ' MiB resident' : 'memory not readable here'}`);
  });
  if (only.has('calls')) await callsStep();
  if (only.has('records')) await recordsStep();
  if (only.has('scan')) {
    await scanStep(d, 'no log', null);
    for (const [name, log] of Object.entries(d.logs)) await scanStep(d, `log ${name.replace(/^SMAPI-|\.txt$/g, '')}`, log);
    const large = ensureScan(dataFolder);
    await scanStep({ ...d, mods: large.mods, files: large.files }, '50,000 mods, no log', null);
  }
  if (only.has('preview')) await previewStep(d);
  if (only.has('zip')) await zipStep(d);
  if (only.has('install')) await installStep(d ? d.folder : dataFolder);
  if (only.has('apply')) await applyStep();
  if (only.has('page')) {
    const p = ensurePage(dataFolder);
    const none = path.join(d.folder, 'no-log.txt');
    const rows = (count, broken, more) => count - broken + more;
    await pageStep([
      { name: '2,000 mods, no log', mods: d.mods, log: none, expected: rows(d.modCount, d.broken, 1) },
      { name: '2,000 mods, 17 MB log', mods: d.mods, log: p.log, expected: rows(d.modCount, d.broken, 1) },
      { name: '10,000 mods, no log', mods: p.mods, log: none, expected: rows(p.modCount, p.broken, 0) },
    ], runs, row);
  }
  // The unpacking step needs only its archives, made once into the data folder.
  if (only.has('unpack')) {
    fs.mkdirSync(dataFolder, { recursive: true });
    await unpackStep(dataFolder, installArchive(dataFolder), installMembers, runs, row);
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
