// The calls to the program: api, the scan, profiles and folds saved, quitting.

// progress, when given, hears the share of the body sent so far (0 to 1, or
// undefined when the size is unknown): fetch can't tell, so such a call goes
// out as an XMLHttpRequest.
async function api(path, data = {}, progress) {
  const body = data instanceof FormData ? data : JSON.stringify(data);
  if (!progress) return JSON.parse(await (await post(path, body)).text());
  const text = await new Promise((resolve, reject) => {
    const x = new XMLHttpRequest();
    x.open('POST', '/' + path);
    x.setRequestHeader('X-Key', pageKey);
    x.upload.onprogress = (e) => progress(e.lengthComputable ? e.loaded / e.total : undefined);
    x.onload = () => resolve(x.responseText);
    x.onerror = x.onabort = () => reject(new Error('call failed: ' + path));
    x.send(body);
  });
  return JSON.parse(text);
}

// Profiles stand in the state document under "@" and the mod's key.
function profileKey(m) {
  return '@' + m.key;
}

function info(m) {
  return db[profileKey(m)] || {};
}

function cleanField(id) {
  return cleanPath(el(id).value);
}

// The steps in tasks of their own, not the rest of the task that asked for
// them, and then a task of its own for the drawing that follows.
async function stepsThenTask(steps, stillWanted) {
  await nextTask();
  if (!(await inTasks(steps, stillWanted))) return false;
  await nextTask();
  return stillWanted();
}

// asked, when given, is the scan call made already (the first one, by the
// first script).
async function scan(asked) {
  const status = el('statusText');
  status.textContent = '正在读取本地文件…';
  const path = cleanField('p');
  const log = cleanField('l');
  // The folder's records alone; the log's text, which may be tens of MB,
  // is asked for once the first screen is painted. The answer is read as it
  // arrives.
  const d = await readAnswer(await (asked || post('scan', scanBody(path, log))), 'mods');
  if (d.error) {
    scanSeq++;
    mods = [];
    errors = [];
    updates = [];
    packs = [];
    clueFacts = [];
    notes = new Map();
    header = null;
    status.textContent = d.error;
    el('versionText').textContent = '';
    // The game's Mods folder holding no mod yet (emptied for a clean
    // reinstall, or made by hand) still takes installs: the list says so,
    // and the checked archives are compared against nothing installed.
    emptyMods = typeof d.path === 'string' && d.path !== '';
    if (emptyMods) {
      if (dismissStale()) notice('已找到 0 个模组');
      el('p').value = d.path;
      db.path = d.path;
      db.log = log;
      const token = scanSeq;
      await recheck();
      if (token !== scanSeq) return;
      packs = archives.flatMap(zipRows);
    } else notice(d.error, { error: true, cause: 'scan' });
    lostFolder = !emptyMods;
    // Asked to find the game by itself and found none: the path is the way on.
    noGame = !path && !emptyMods;
    render();
    if (noGame) {
      el('settings').open = true;
      el('p').focus();
    }
    if (emptyMods) await Promise.all([api('save', db), lastChange()]);
    return;
  }
  // Found at last (by detection, or typed and scanned): the settings fold
  // away again, giving their room back to the list.
  if (noGame || lostFolder || d.path !== db.path) el('settings').open = false;
  noGame = false;
  emptyMods = false;
  lostFolder = false;
  // The errors of an earlier scan or change stand no more: this one found the folder.
  if (dismissStale()) notice('已找到 ' + Object.keys(d.mods).length + ' 个模组');
  el('p').value = d.path;
  db.path = d.path;
  db.log = log;
  const token = ++scanSeq;
  const current = () => token === scanSeq;
  // The list first, its records read in tasks of their own; the catalogue's
  // guesses follow once that screen is painted, then the log is fetched and
  // read, and the page is drawn again with what they say.
  if (!(await stepsThenTask(folderSteps(d), current))) return;
  // The ZIP tab's lines stand through every scan, each archive's dry run
  // asked anew of the folder as it is now.
  await recheck();
  if (!current()) return;
  packs = archives.flatMap(zipRows);
  header = null;
  // What SMAPI does not load, which the rows and the status line show, worked
  // out in tasks of their own before they are drawn.
  if (!(await inTasks(planSteps(), current))) return;
  statusLine(d.stamp, d.logAt);
  el('versionText').textContent = '';
  render();
  await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  if (!current()) return;
  const guessed = new Map();
  if (!(await inTasks(guessSteps(mods, guessed), current))) return;
  guesses = guessed;
  if (!(await inTasks(mods.map((m) => () => placeOf(m)), current))) return;
  // The log's text, tens of MB at times, read in tasks as the records were.
  const l = await readAnswer(await post('log', JSON.stringify({ path: d.path, log })), 'log', stringSteps);
  Object.assign(d, l.error ? { log: '' } : l);
  if (!(await stepsThenTask(logSteps(d), current))) return;
  if (!(await inTasks(planSteps(), current))) return;
  el('versionText').textContent = header ? 'SMAPI ' + header.smapi + '　·　星露谷 ' + header.game : '';
  statusLine(d.stamp, d.logAt);
  render();
  const [saved] = await Promise.all([api('save', db), lastChange()]);
  if (saved !== true) notice('路径保存失败，请解压到可写目录', { error: true });
  // Each record's search text, made now in tasks of their own, so that the
  // first keystroke finds them made.
  await inTasks(mods.map((m) => () => searchText(m, titleOf(m), groupOf(m))), current);
}

// The counts of the scan, with the mods SMAPI does not load once they are known.
function statusLine(stamp, logAt) {
  const on = mods.filter((m) => !m.off).length;
  const skipped = mods.filter((m) => notLoadedWhy(m)).length;
  el('statusText').textContent = '已启用 ' + on + '　已关闭 ' + (mods.length - on) + (skipped ? '　未加载 ' + skipped : '') +
    '　／　日志时间　' + logStamp(stamp, logAt) + '　·　仅显示本次日志中的更新提示，未联网查新。';
}

// A log not found says where the program looked, and where to point it.
function logStamp(stamp, logAt) {
  return stamp === '未找到日志' && logAt ? '未找到日志（查找位置：' + logAt + '），可在设置中指定' : stamp;
}

// An empty path field has the program look for the game again.
function findGame() {
  el('p').value = '';
  return scan();
}

// Fold saves run one after another; each sends the document as it is when
// its turn comes, and a failure never stops the ones queued behind it.
function saveFolds() {
  saving = saving.then(async () => {
    try {
      if ((await api('save', db)) !== true) notice('折叠状态保存失败', { error: true });
    } catch (e) {
      notice('折叠状态保存失败', { error: true });
    }
  });
}

async function quit() {
  await api('exit');
  document.body.textContent = '小树洞已退出，可以关闭此页。';
}
