'use strict';
// "/play" and "/game": SMAPI's launcher (a stand-in that writes a SMAPI log a
// line at a time, then ends, once normally and once leaving a crash file)
// started on its own in the game folder; the refusals while it runs; its
// log followed a new piece at a time; the crash file's time once it ended.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');
const { makeGame, gameEnv, startServer } = require('./mods_fixture');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const LAUNCHER = h.underWine ? 'StardewModdingAPI.exe' : 'StardewModdingAPI';
// SMAPI's lines as a real log has them, a skipped mod and a mod's error among them.
const LINES = [
  '[08:41:02 INFO  SMAPI] SMAPI 4.0.8 with Stardew Valley 1.6.8 build 24119 on Microsoft Windows 11 Home',
  '[08:41:03 INFO  SMAPI] Loading mods...',
  '[08:41:04 ERROR SMAPI] Skipped mods',
  '[08:41:04 ERROR SMAPI]    - Harvest Calendar Plus 0.9.0 because it requires mods which aren\'t installed (WillowBurrow.MissingLibrary).',
  '[08:41:04 INFO  SMAPI] Loaded 1 mods:',
  '[08:41:10 ERROR Magical Signposts] This mod failed in the GameLoop.SaveLoaded event. Technical details:',
  'NullReferenceException: Object reference not set to an instance of an object.',
  '[08:55:02 INFO  SMAPI] Game closed.',
].map((l) => l + '\n');

function standIn(g) {
  const to = path.join(g.game, LAUNCHER);
  if (h.underWine) fs.copyFileSync(path.join(path.dirname(h.bin), 'smapi.exe'), to);
  else fs.copyFileSync(path.join(__dirname, '..', 'standins', 'StardewModdingAPI'), to);
  fs.chmodSync(to, 0o755);
}

test('the launcher starts in the game folder, changes wait while it runs, its log is followed as written', async (t) => {
  const g = makeGame({ 'A/manifest.json': '{"UniqueID": "A"}' });
  const work = h.tempDir('burrow-play-');
  const file = (name) => path.join(work, name);
  fs.writeFileSync(file('lines.txt'), LINES.join(''));
  const logs = path.join(work, 'ErrorLogs');
  fs.mkdirSync(logs);
  const log = path.join(logs, 'SMAPI-latest.txt');
  fs.writeFileSync(log, 'the last run\'s log\n');
  const env = { ...gameEnv('idle', t), STANDIN_SMAPI_LOG: h.toProgramPath(log), STANDIN_SMAPI_LINES: h.toProgramPath(file('lines.txt')),
    STANDIN_SMAPI_CWD: h.toProgramPath(file('cwd.txt')), STANDIN_SMAPI_CRASH: h.toProgramPath(file('crash-now')),
    STANDIN_SMAPI_DELAY_MS: '250', TASKLIST_RUNNING: h.toProgramPath(file('running.txt')) };
  const srv = await startServer(t, env);
  const game = (body = {}) => h.post(srv, '/game', { path: g.arg, log: h.toProgramPath(log), ...body });
  assert.ok((await h.post(srv, '/scan', { path: g.arg })).mods);

  if (!h.underWine) {
    // Beside Mods only SMAPI's Windows launcher: none to start here.
    const why = '找不到 SMAPI 的启动程序 StardewModdingAPI';
    assert.strictEqual((await game()).why, why);
    assert.deepStrictEqual(await h.post(srv, '/play', { path: g.arg }), { error: why });
  }
  standIn(g);
  assert.deepStrictEqual([(await game()).running, (await game()).why], [false, '']);

  // One run, followed to its end: the pieces as they came, the refusals while it ran.
  async function run() {
    const played = await h.post(srv, '/play', { path: g.arg });
    assert.strictEqual(played.ok, true, JSON.stringify(played));
    const pieces = [];
    let from = 0, seen = false, refused = null, last = null;
    for (const end = Date.now() + 60000; Date.now() < end; await sleep(100)) {
      last = await game({ from, since: played.started });
      if (last.text) pieces.push(last.text);
      from = last.next;
      if (last.running && !seen) {
        seen = true;
        refused = [await h.post(srv, '/toggle', { path: g.arg, dirs: ['A'], on: false }), await h.post(srv, '/play', { path: g.arg }),
          (await h.post(srv, '/restore', { path: g.arg, dir: '20250101-000000/A' })).error];
      }
      if (seen && !last.running) break;
    }
    // What the log held when the game ended, read to its end.
    for (let d = await game({ from, since: played.started }); d.text; d = await game({ from, since: played.started })) {
      pieces.push(d.text);
      from = d.next;
    }
    return { played, pieces, refused, last };
  }
  const first = await run();
  assert.deepStrictEqual(first.refused, [{ error: '请先退出星露谷，再切换模组。' }, { error: '游戏运行中' }, '请先退出星露谷，再安装模组。']);
  assert.strictEqual(first.pieces.join(''), LINES.join(''), 'the new run\'s log alone, whole');
  assert.ok(first.pieces.length >= 3, 'written a line at a time, followed as written: ' + first.pieces.length + ' pieces');
  assert.strictEqual(first.last.running, false);
  assert.strictEqual(first.last.crash, 0);
  const cwd = fs.readFileSync(file('cwd.txt'), 'utf8').trim();
  assert.strictEqual(cwd.toLowerCase(), h.toProgramPath(g.game).toLowerCase());

  // Once more, ending in a crash: SMAPI's crash file, newer than the start.
  fs.writeFileSync(file('crash-now'), '');
  const second = await run();
  assert.strictEqual(second.pieces.join(''), LINES.join(''));
  assert.ok(second.last.crash >= second.played.started, JSON.stringify(second.last));
  fs.rmSync(work, { recursive: true, force: true });
  fs.rmSync(g.root, { recursive: true, force: true });
});
