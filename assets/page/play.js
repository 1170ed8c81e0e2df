// "开始游戏": the game started through SMAPI from the page; the header says
// whether it runs and why it can't be started; while it runs, SMAPI's log is
// followed a new piece at a time and its errors join the clue tab as they
// are written; once it has ended, the folder is scanned again, and a crash
// opens the clue tab.

// running and why as "/game" last told them; follow, while the log is
// followed: the byte to read from, the start's time (a log older than it is
// the last run's), the line not yet ended, the messages seen, whether an
// error was told yet and the log's last lines.
let game = { running: false, why: '', missing: false, follow: null };
let gameTimer = 0;

const GAME_EVERY = 5000;   // looking, while the game doesn't run
const FOLLOW_EVERY = 1000; // following its log, while it does

function drawGame() {
  const b = el('play');
  b.disabled = Boolean(game.why) || game.running;
  b.title = game.running ? '游戏运行中' : game.why;
  // The header has room for a few words: the whole reason is the button's title.
  const state = el('gameState');
  state.textContent = game.running ? '游戏运行中' : game.missing ? '未找到启动程序' : '';
  state.title = game.missing ? game.why : '';
}

// One look at the game, and a piece of the log when it is followed; then
// the next look, sooner while it runs.
async function watchGame() {
  clearTimeout(gameTimer);
  // A page out of sight asks nothing until a game it follows needs it.
  if (document.hidden && !game.follow) {
    gameTimer = setTimeout(watchGame, GAME_EVERY);
    return;
  }
  let d = null;
  try {
    d = await api('game', gameBody());
  } catch {
    d = null;
  }
  if (d && !d.error) await sawGame(d);
  gameTimer = setTimeout(watchGame, game.running || game.follow ? FOLLOW_EVERY : GAME_EVERY);
}

function gameBody() {
  const body = { path: db.path || '', log: db.log || '' };
  const f = game.follow;
  if (f) Object.assign(body, f.end ? { end: true } : { from: f.from, since: f.since });
  return body;
}

async function sawGame(d) {
  game.running = d.running;
  game.why = d.why || '';
  game.missing = d.missing === true;
  // A game started elsewhere is followed from the log's end.
  if (d.running && !game.follow) game.follow = newFollow(d.now, true);
  // Told once a run: changes wait until the game has ended.
  if (d.running && !game.follow.toldRunning) {
    game.follow.starting = false;
    game.follow.toldRunning = true;
    notice('请先退出星露谷，再切换模组。');
  }
  if (game.follow && typeof d.next === 'number') followed(d);
  drawGame();
  if (!d.running && game.follow && !game.follow.starting) await gameEnded(d);
}

function newFollow(since, end = false) {
  return { from: 0, since, end, partial: '', seen: new Set(), told: false, tail: [], crash: 0 };
}

// The new bytes of the log: each line ended goes through the log's own
// reading; a new error is a clue at once, and the first one a notice.
function followed(d) {
  const f = game.follow;
  f.end = false;
  // A launcher that wrote nothing for half a minute has not started the game.
  f.starting = f.starting && !d.text && d.now - f.since < 30;
  if (d.restart) f.partial = '';
  f.from = d.next;
  f.crash = d.crash || 0;
  const lines = (f.partial + d.text).split('\n');
  f.partial = lines.pop();
  const before = errors.length;
  let first = null;
  for (const line of lines) {
    const raw = line.replace(/\r$/, '');
    f.tail = f.tail.concat(raw).slice(-20);
    if (!logLine(raw, f.seen)) continue;
    // The trace after it comes in later pieces: the row has its source alone.
    clueFacts[errors.length - 1] = logFacts(raw, '');
    if (!first) first = raw;
  }
  if (errors.length === before) return;
  render();
  if (first && !f.told) {
    f.told = true;
    notice('游戏中出现新的报错：' + errorMod(first), { error: true });
  }
}

// The mod an error line is about: its source, or for SMAPI's list of
// skipped mods the mod it names.
function errorMod(raw) {
  const s = bareLine(raw, 0).s.trim();
  const skipped = skippedEntry(s);
  return skipped ? skipped.name : logSource(raw) || s;
}

// SMAPI left its crash file after the start, or its last lines say the game
// stopped on an error.
function crashed(f) {
  return f.crash >= f.since || f.tail.some((l) => /^\[[^\]]*\bERROR\b[^\]]*\]\s*(An error occurred in the base update loop|.*\bcrash)/i.test(l));
}

async function gameEnded() {
  const f = game.follow;
  game.follow = null;
  await scan();
  if (crashed(f)) {
    openTab(TAB_CLUES);
    notice('游戏崩溃了，已打开排查线索', { error: true });
  } else notice('游戏已退出，已重新扫描');
}

// Starts the game, first switching to the set chosen in the set bar when
// it differs from the folder and the player wants it.
async function play() {
  if (busy || game.why) return;
  const set = savedSets().find((x) => x.name === el('setList').value);
  if (set && setDiffers(set) && (await ask('选中的方案「' + set.name + '」与当前模组不同，先切换到它再开始游戏吗？（取消则按当前模组开始）', [], '切换后开始'))) {
    const plan = setPlan(set, mods);
    shownPlan = { set, plan, sides: settingSides(set, plan) };
    el('setPlan').innerHTML = '';
    if (!(await applyPlan())) return;
  }
  const d = await api('play', { path: db.path });
  if (!d || d.error) {
    notice(d && d.error ? d.error : '无法启动游戏', { error: true });
    return;
  }
  game.follow = newFollow(d.started);
  // Until SMAPI writes its first line, the game may not be seen running yet.
  game.follow.starting = true;
  game.running = true;
  drawGame();
  notice('正在启动游戏…');
  watchGame();
}

// Whether switching to the set would change anything: folders, or the
// settings of a set that keeps them and is not the current one.
function setDiffers(set) {
  const plan = setPlan(set, mods);
  return plan.off.length + plan.on.length > 0 || (Boolean(set.settings) && set.name !== db.setNow);
}
