'use strict';
// Changes to the Mods folder killed at every rename and at random moments of
// the whole request (the upload and unpacking included): after the next
// start the Mods folder must be exactly as before the change or exactly as
// after it, and no file of the player's may be gone. Each kind of change
// prints its table of trials. BURROW_KILL_RANDOM sets the random trials per
// kind (default 100).
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');
const z = require('./zipfile');
const { makeGame, gameEnv, startServer } = require('./mods_fixture');

const OFF = '.burrow-off-';
const BACKUP = '.burrow-backup';
const STAMP = /^\d{8}-\d{6}(-\d+)?$/;
const randomTrials = Number(process.env.BURROW_KILL_RANDOM || 100);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const manifest = (id, version) => JSON.stringify({ Name: id, UniqueID: id, Version: version });

// A mod's files, each with content of its own so that a lost one can be told.
function modFiles(dir, id, version, files = 30) {
  const out = { [`${dir}/manifest.json`]: manifest(id, version), [`${dir}/config.json`]: `{"player":"${dir}"}`,
    [`${dir}/data/save.json`]: `saved ${dir}` };
  for (let i = 0; i < files; i++) out[`${dir}/assets/${i}.txt`] = `${dir} ${version} ${i} ` + 'x'.repeat(2000);
  return out;
}

// Every folder (ending in "/") and file (with a hash of its bytes) below
// dir; backup folders this trial made are renamed NEW0, NEW1... in order,
// so that two runs of the same change compare equal.
function snapshot(dir, knownStamps) {
  const out = {};
  const walk = (d, rel) => {
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      const r = rel ? rel + '/' + e.name : e.name;
      if (e.isDirectory()) { out[r + '/'] = ''; walk(path.join(d, e.name), r); } else {
        out[r] = crypto.createHash('sha1').update(fs.readFileSync(path.join(d, e.name))).digest('hex');
      }
    }
  };
  walk(dir, '');
  const fresh = Object.keys(out).map((k) => k.split('/')).filter((p) => p[0] === BACKUP && p.length === 3 && p[2] === '')
    .map((p) => p[1]).filter((s) => !knownStamps.has(s)).sort();
  const renamed = {};
  for (const [k, v] of Object.entries(out)) {
    const p = k.split('/');
    if (p[0] === BACKUP && p.length > 1 && fresh.includes(p[1])) p[1] = 'NEW' + fresh.indexOf(p[1]);
    renamed[p.join('/')] = v;
  }
  return JSON.stringify(Object.entries(renamed).sort());
}
const hashes = (snap) => new Set(JSON.parse(snap).map(([, v]) => v).filter((v) => v));

// The sets' settings stores in the state folder, for a switch that carries
// settings: the store a switch set aside is named by its change's random
// id, which two runs don't share.
function storesSnapshot(state) {
  const dir = path.join(state, 'WillowBurrow', 'settings');
  if (!fs.existsSync(dir)) return '[]';
  return JSON.stringify(JSON.parse(snapshot(dir, new Set())).map(([k, v]) => [k.replace(/^\.burrow-old-[0-9a-f]{16}/, '.burrow-old-ID'), v]).sort());
}

// Under Wine a program the killed server had started (tasklist's stand-in)
// can hang on for good, and enough of them keep Wine from starting more:
// those of this scenario's servers, known by their state folder, are ended.
function endOrphans(localAppData) {
  if (!h.underWine) return;
  const mine = 'LOCALAPPDATA=' + localAppData;
  for (const pid of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    let env;
    try { env = fs.readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0'); } catch { continue; }
    if (!env.includes(mine) || !env.includes('WINEPREFIX=' + process.env.WINEPREFIX)) continue;
    try { process.kill(Number(pid), 'SIGKILL'); } catch { /* gone */ }
  }
}

// A start the Wine loader fails (the harness tries again) is most often met
// while a killed server's leftovers wind down: they are ended first.
function start(t, env) {
  return startServer(t, env, { beforeRetry: () => endOrphans(env.LOCALAPPDATA) });
}

// One kind of change: a game folder and state folder kept at fixed places
// (the journal names absolute paths), put back from a template before each
// trial.
async function scenario(t, { name, files, prepare, request, stores = false }) {
  const work = h.tempDir('burrow-kill-');
  const g = makeGame(files);
  fs.mkdirSync(path.join(g.game, 'Saves', 'Farm_1'), { recursive: true });
  fs.writeFileSync(path.join(g.game, 'Saves', 'Farm_1', 'Farm_1'), 'a save beside Mods');
  const state = path.join(work, 'local');
  fs.mkdirSync(state);
  const env = { ...gameEnv('idle', t), LOCALAPPDATA: h.toProgramPath(state) };
  const template = path.join(work, 'template');
  const save = () => { fs.cpSync(g.root, path.join(template, 'game'), { recursive: true }); fs.cpSync(state, path.join(template, 'state'), { recursive: true }); };
  const reset = () => {
    for (const [d, s] of [[g.root, 'game'], [state, 'state']]) {
      fs.rmSync(d, { recursive: true, force: true });
      fs.cpSync(path.join(template, s), d, { recursive: true });
    }
  };
  if (prepare) {
    const srv = await start(t, env);
    await h.post(srv, '/scan', { path: g.arg });
    await prepare(srv, g);
    await srv.stop();
  }
  save();
  const stampsOf = () => new Set(fs.existsSync(path.join(g.mods, BACKUP)) ? fs.readdirSync(path.join(g.mods, BACKUP)) : []);
  const known = stampsOf();
  // The Mods folder, and with stores the settings stores beside it, as one.
  const whole = () => (stores ? JSON.stringify([...JSON.parse(snapshot(g.mods, known)), ...JSON.parse(storesSnapshot(state)).map(([k, v]) => ['(settings)/' + k, v])])
    : snapshot(g.mods, known));
  const before = whole();
  // The game folder around Mods, which no change may touch.
  const inMods = path.relative(g.root, g.mods).split(path.sep).join('/') + '/';
  const outside = () => JSON.stringify(JSON.parse(snapshot(g.root, new Set())).filter(([k]) => !k.startsWith(inMods)));
  const outsideBefore = outside();

  // One trial: the server started with extra env, the request sent and
  // kill(srv, answered) deciding when to end it; then a fresh start.
  async function trial(extra, kill) {
    reset();
    const srv = await start(t, { ...env, ...extra });
    await h.post(srv, '/scan', { path: g.arg });
    const started = Date.now();
    let answer = null;
    const pending = request(srv, g).then((a) => { answer = a; }, () => {});
    await kill(srv, () => answer !== null, pending);
    const ms = Date.now() - started;
    await srv.stop();
    await pending;
    endOrphans(env.LOCALAPPDATA);
    const again = await start(t, env);
    await h.post(again, '/last', {});
    await again.stop();
    endOrphans(env.LOCALAPPDATA);
    return { snap: whole(), around: outside(), answer, ms };
  }
  const clean = await trial({}, (srv, answered, pending) => pending);
  assert.strictEqual(clean.answer && clean.answer.ok, true, JSON.stringify(clean.answer));
  const after = clean.snap;
  assert.notStrictEqual(after, before);
  const kept = hashes(before);

  const table = { trials: 0, before: 0, after: 0, lost: 0 };
  const failures = [];
  const judge = (what, { snap, around }) => {
    table.trials++;
    const present = hashes(snap);
    if ([...kept].some((x) => !present.has(x))) table.lost++;
    if (around !== outsideBefore) failures.push(what + ': outside Mods');
    if (snap === before) table.before++;
    else if (snap === after) table.after++;
    else failures.push(what);
  };
  // At every rename: the server stops for good after it, and is killed once
  // the disk has stood still a while.
  let renames = 0;
  for (let n = 1; n < 50; n++) {
    const r = await trial({ BURROW_TEST_PAUSE: String(n) }, async (srv, answered) => {
      let last = '';
      for (let still = 0; still < 8 && !answered(); await sleep(50)) {
        let now = null;
        try { now = snapshot(g.mods, known); } catch { /* a folder renamed while it was read */ }
        still = now === last ? still + 1 : 0;
        last = now;
      }
    });
    if (r.answer) break;
    renames = n;
    judge(`after rename ${n}`, r);
  }
  assert.ok(renames > 0);
  for (let i = 0; i < randomTrials; i++) {
    const at = Math.random() * clean.ms * 1.2;
    const r = await trial({}, (srv, answered, pending) => Promise.race([pending, sleep(at)]));
    judge(`at ${at.toFixed(1)} ms`, r);
  }
  t.diagnostic(`${name}: ${renames} renames, a whole run ${clean.ms} ms; trials ${table.trials}, ` +
    `exactly before ${table.before}, exactly after ${table.after}, anything lost ${table.lost}`);
  fs.rmSync(work, { recursive: true, force: true });
  fs.rmSync(g.root, { recursive: true, force: true });
  assert.deepStrictEqual({ lost: table.lost, neither: failures }, { lost: 0, neither: [] });
}

const three = { ...modFiles('A', 'A.Mod', '1.0'), ...modFiles('B', 'B.Mod', '1.0'), ...modFiles('Pack/C', 'C.Mod', '1.0') };
const update = [];
for (const [dir, id] of [['A', 'A.Mod'], ['B', 'B.Mod'], ['C', 'C.Mod']]) {
  for (const [name, data] of Object.entries(modFiles(dir, id, '2.0', 60))) {
    if (!name.endsWith('config.json') && !name.includes('/data/')) update.push({ name, data });
  }
}
async function install(srv, g) {
  const archive = z.zipArchive(update);
  const body = z.formParts([{ name: 'path', data: g.arg }, z.filePart(archive, 'three.zip')]);
  const res = await h.call(srv, '/install', body, [['Content-Type', z.contentType]]);
  return h.installAnswer(res, archive);
}

// A translation carrying the mod's manifest, laid over the installed mod.
const translated = { ...modFiles('LookupAnything', 'Pathoschild.LookupAnything', '1.40.0'),
  'LookupAnything/LookupAnything.dll': 'MZ' + 'c'.repeat(4000) };
const translation = [
  { name: 'Lookup Anything 汉化/LookupAnything/manifest.json',
    data: JSON.stringify({ Name: '查询一切', UniqueID: 'Pathoschild.LookupAnything', Version: '1.40.0', EntryDll: 'LookupAnything.dll' }) },
  { name: 'Lookup Anything 汉化/LookupAnything/i18n/zh.json', data: '{"title": "查询一切"}' },
  { name: 'Lookup Anything 汉化/LookupAnything/assets/0.txt', data: '汉化后的文本' },
];
async function overlay(srv, g) {
  const archive = z.zipArchive(translation);
  const body = z.formParts([{ name: 'path', data: g.arg }, z.filePart(archive, 'Lookup Anything 汉化.zip')]);
  const res = await h.call(srv, '/install', body, [['Content-Type', z.contentType]]);
  return h.installAnswer(res, archive);
}

test('killed at any moment, a change is undone whole or done whole, and nothing is lost', { concurrency: true }, async (t) => {
  await Promise.all([
    t.test('a three-mod install', (t) => scenario(t, { name: 'install', files: three, request: install })),
    t.test('a translation laid over its mod', (t) => scenario(t, { name: 'overlay', files: translated, request: overlay })),
    t.test('a restore', (t) => scenario(t, {
      name: 'restore',
      files: { ...modFiles('Lan', 'Lan', '2.0'), ...modFiles(`${BACKUP}/20250101-000000/Lan`, 'Lan', '1.0', 60) },
      request: async (srv, g) => {
        const list = await h.post(srv, '/backups', { path: g.arg, id: 'Lan' });
        return h.post(srv, '/restore', { path: g.arg, dir: list.backups[0].dir });
      },
    })),
    t.test('a set switch', (t) => scenario(t, {
      name: 'apply',
      files: { ...modFiles('A', 'A', '1'), ...modFiles('B', 'B', '1'), ...modFiles(`${OFF}C`, 'C', '1'),
        ...modFiles(`${OFF}D`, 'D', '1'), ...modFiles('Pack/E', 'E', '1'), ...modFiles(`Pack/${OFF}F`, 'F', '1') },
      request: (srv, g) => h.post(srv, '/apply', { path: g.arg, off: ['A', 'B', ['Pack', 'E'].join(h.underWine ? '\\' : '/')],
        on: ['C', 'D', ['Pack', 'F'].join(h.underWine ? '\\' : '/')] }),
    })),
    t.test('a set switch that carries settings', (t) => scenario(t, {
      name: 'apply with settings', stores: true,
      files: { ...modFiles('A', 'A', '1'), ...modFiles('B', 'B', '1'), ...modFiles(`${OFF}C`, 'C', '1'), ...modFiles('D', 'D', '1') },
      prepare: async (srv, g) => {
        // The set left: A, B and D as they are; the set entered: its own
        // settings for B, C and D, and for E, which is not installed.
        const left = await h.post(srv, '/keep', { path: g.arg, set: 'aaaaaaaaaaaaaaaa',
          mods: ['A', 'B', 'D'].map((d) => ({ UniqueID: d, Name: d, dir: d })) });
        assert.strictEqual(left.kept, 3, JSON.stringify(left));
        const entered = await h.post(srv, '/keep', { set: 'bbbbbbbbbbbbbbbb',
          copies: ['B', 'C', 'D', 'E'].map((d) => ({ UniqueID: d, text: `{"farm":"other ${d}"}` })) });
        assert.strictEqual(entered.kept, 4, JSON.stringify(entered));
        for (const d of ['A', 'B']) fs.writeFileSync(path.join(g.mods, d, 'config.json'), `{"played":"${d}"}`);
      },
      request: (srv, g) => h.post(srv, '/apply', { path: g.arg, off: ['A'], on: ['C'],
        leave: { set: 'aaaaaaaaaaaaaaaa', mods: ['A', 'B', 'D'].map((d) => ({ UniqueID: d, Name: d, dir: d })) },
        enter: { set: 'bbbbbbbbbbbbbbbb', mods: ['B', 'C', 'D'].map((d) => ({ UniqueID: d, Name: d, dir: d })) } }),
    })),
    t.test('an undo of a three-mod install', (t) => scenario(t, {
      name: 'undo', files: three,
      prepare: async (srv, g) => assert.strictEqual((await install(srv, g)).ok, true),
      request: (srv, g) => h.post(srv, '/undo', { path: g.arg }),
    })),
  ]);
});
