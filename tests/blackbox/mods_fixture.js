// Game folders built on disk for the Mods folder tests, and the server
// started so that it finds none of the machine's own.
'use strict';
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const h = require('./harness');

const sep = h.underWine ? '\\' : '/';

// A game folder with SMAPI's launcher and a Mods folder; files maps paths
// below Mods to their contents (a string or Buffer; null makes a folder).
function makeGame(files = {}) {
  const root = h.tempDir('burrow-game-');
  const game = path.join(root, 'Stardew Valley');
  const mods = path.join(game, 'Mods');
  fs.mkdirSync(mods, { recursive: true });
  fs.writeFileSync(path.join(game, 'StardewModdingAPI.exe'), 'MZ');
  for (const [rel, body] of Object.entries(files)) put(mods, rel, body);
  return { root, game, mods, arg: h.toProgramPath(mods), programPath: (p) => h.toProgramPath(p) };
}

function put(base, rel, body) {
  const p = path.join(base, rel);
  if (body === null) return fs.mkdirSync(p, { recursive: true });
  fs.mkdirSync(path.dirname(p), { recursive: true });
  fs.writeFileSync(p, body);
}

// A program path as the server forms it: base joined with parts by the
// system's separator.
function joined(base, ...parts) { return [base, ...parts].join(sep); }

// The game process check as the tests want it. On Linux the running game
// is a real process under SMAPI's name, started by startServer beside the
// server in a process namespace of their own, so that servers of other
// tests running at the same time don't see it; under Wine, tasklist's
// stand-in. state: 'idle', 'running' or 'broken'.
function gameEnv(state) {
  if (!h.underWine) {
    if (state !== 'running') return {};
    const dir = h.tempDir('burrow-proc-');
    const exe = path.join(dir, 'StardewModdingAPI');
    fs.copyFileSync('/bin/sleep', exe);
    fs.chmodSync(exe, 0o755);
    return { BURROW_FAKE_GAME: exe };
  }
  const sysRoot = h.tempDir('burrow-sysroot-');
  fs.mkdirSync(path.join(sysRoot, 'System32'));
  fs.copyFileSync(path.join(path.dirname(h.bin), 'tasklist.exe'), path.join(sysRoot, 'System32', 'tasklist.exe'));
  const text = state === 'running' ? '"StardewModdingAPI.exe","4242","Console","1","90,112 K"\r\n'
    : '"explorer.exe","1200","Console","1","60,000 K"\r\n';
  return { SystemRoot: h.toProgramPath(sysRoot), TASKLIST_TEXT: text, TASKLIST_STATUS: state === 'broken' ? '1' : '0' };
}

// The server with no Steam folder to find and no default log.
function startServer(t, env = {}, opts = {}) {
  const home = h.tempDir('burrow-home-');
  const base = { HOME: home, XDG_CONFIG_HOME: path.join(home, 'config'), APPDATA: '' };
  if (env.BURROW_FAKE_GAME && !h.underWine) {
    const game = `"${env.BURROW_FAKE_GAME}" 60 & exec "$0"`;
    opts = { ...opts, wrap: [...h.isolation, 'sh', '-c', game] };
  }
  return h.start({ ...base, ...env }, opts).then((srv) => { t.after(() => srv.stop()); return srv; });
}

// A server that has scanned a game folder made of files, beside a game in
// the given state; env goes to the server too.
async function scannedGame(t, files, env = {}, state = 'idle') {
  const g = makeGame(files);
  const srv = await startServer(t, { ...gameEnv(state), ...env });
  assert.strictEqual((await h.post(srv, '/scan', { path: g.arg })).path, g.arg);
  return { g, srv };
}

// A Steam game folder below home (rel is the library's path from home) with
// SMAPI's launcher and one mod, A.
function steamGame(home, rel) {
  const game = path.join(home, rel, 'steamapps/common/Stardew Valley');
  put(path.join(game, 'Mods'), 'A/manifest.json', '{}');
  fs.writeFileSync(path.join(game, 'StardewModdingAPI'), '');
  return game;
}

// Under Wine: holdopen.exe holding the folder at p open for ms against its
// rename, as Explorer or a virus scanner would; resolves once it holds it.
function holdOpen(t, p, ms) {
  const wine = process.env.BURROW_WINE || '/usr/lib/wine/wine64';
  return new Promise((resolve, reject) => {
    const child = spawn(wine, [path.join(path.dirname(h.bin), 'holdopen.exe'), h.toProgramPath(p), String(ms)],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    t.after(() => child.kill());
    child.stdout.once('data', () => resolve(child));
    child.on('exit', (code) => reject(new Error(`holdopen ended with ${code}`)));
  });
}

module.exports = { makeGame, put, joined, gameEnv, startServer, scannedGame, steamGame, holdOpen, sep };
