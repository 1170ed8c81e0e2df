// Changes to the Mods folder: switching and what switches with it, undo, backups and restore.

// The records that switch with m, in the order in which they join: the other
// parts of its bundle, and, switching on, what the members require or,
// switching off, what requires them. Only records in m's state join. The set
// grows while it is walked, so members that join are walked too. An optional
// file of a bundled mod is no part of the bundle, but it needs its parent:
// switching a part off takes it along, not the other way round.
function linkedSet(m, all) {
  const on = m.off;
  const set = [m];
  for (let j = 0; j < set.length; j++) {
    const x = set[j];
    const cx = code(x);
    const bundled = special.bundleCodes.includes(cx) && !optional(x);
    const xNeeds = needs(x);
    for (const y of all) {
      if (y.off !== m.off || set.includes(y)) continue;
      const family = bundled && code(y) === cx && (!optional(y) || !on);
      if (family || (on ? xNeeds.includes(y.key) : needs(y).includes(x.key))) set.push(y);
    }
  }
  return set;
}

// Switching on: the keys that members require and no record holds at all,
// duplicates kept.
function missingNeeds(set, all) {
  const missing = [];
  for (const x of set) for (const k of needs(x)) if (!all.some((y) => y.key === k)) missing.push(k);
  return missing;
}

// The question a switch asks first, or the empty text when it asks none: a
// set of more than one, or one mod of a category that always asks. A set
// of one names its mod; a larger one lists them after the question.
function switchQuestion(set, on, category) {
  if (set.length === 1 && !special.askCategories.includes(category)) return '';
  if (set.length === 1) return '将' + switchWhat(set, on) + '。' + BACKUP_FIRST;
  return switchHead(set, on) + '\n' + set.map((x) => x.Name).join('\n');
}

const BACKUP_FIRST = '更改扩展可能影响原存档，请先备份。';

function switchHead(set, on) {
  return '将' + switchWhat(set, on) + '，含关联组件。' + BACKUP_FIRST;
}

// What a switch does, as its question, its notice and its undo all name it:
// "停用 Ginger Island Huts", "停用 7 项".
function switchWhat(set, on) {
  return (on ? '启用 ' : '停用 ') + (set.length === 1 ? titleOf(set[0]) : set.length + ' 项');
}

// Whether the player goes on with a switch, asked in the page's own dialog,
// which lists the names of a batch.
async function switchAsked(set, on, category) {
  if (!switchQuestion(set, on, category)) return true;
  const yes = on ? '启用' : '停用';
  return set.length === 1 ? ask(switchQuestion(set, on, category), [], yes) : ask(switchHead(set, on), set.map((x) => x.Name), yes);
}

// Why the page already knows that a switch would be refused, or the empty
// text: a required mod missing altogether (switching on), or a member whose
// folder would be renamed onto one that stands there (the same folder
// name in the other state).
function switchRefusal(set, on, all) {
  const packed = set.find((x) => x.packOff);
  if (packed) return packed.dir + ' 所在的文件夹 ' + offPack(packed.dir) + ' 已整体关闭，请先把它改回原名';
  if (on) {
    const missing = missingNeeds(set, all);
    if (missing.length) return '缺少前置 ' + missing.join(', ');
  }
  for (const x of set) {
    if (all.some((y) => y !== x && y.off !== x.off && y.dir === x.dir)) {
      return '已有同名文件夹 ' + (on ? x.dir : offName(x.dir)) + '，未覆盖';
    }
  }
  return '';
}

// Names the mod a refused switch was for, and what it would have done.
function refusedText(m, set, on, why) {
  return '无法' + (on ? '启用' : '停用') + ' ' + titleOf(m) + (set.length > 1 ? ' 等 ' + set.length + ' 项' : '') + '：' + why;
}

// named: the notice names the mod switched, as a clue's fix does.
async function flip(i, named = false) {
  if (busy) return;
  const m = mods[i];
  if (!m) return;
  const on = m.off;
  const set = linkedSet(m, mods);
  const refusal = switchRefusal(set, on, mods);
  if (refusal) {
    notice(refusedText(m, set, on, refusal), { error: true, cause: 'change', kind: 'refusal' });
    return;
  }
  const twins = on ? switchedOnTwins(set, mods) : [];
  if (twins.length && !(await ask(swapQuestion(twins), [], '启用这一份'))) return;
  if (!(await switchAsked(set, on, classify(m)))) return;
  const dirs = set.map((x) => x.dir);
  await runChange(() => (twins.length ? api('apply', { path: db.path, off: twins.map((x) => x.dir), on: dirs })
    : api('toggle', { path: db.path, dirs, on })), {
    refused: (why) => notice(refusedText(m, set, on, why), { error: true, cause: 'change', kind: 'refusal' }),
    went: () => { chosen = m.key; },
    said: () => (twins.length ? '已停用 ' + twins.length + ' 项，启用 ' + set.length + ' 项'
      : named && set.length > 1 ? '已' + (on ? '启用 ' : '停用 ') + titleOf(m) + ' 等 ' + set.length + ' 项' : '已' + switchWhat(set, on)),
  });
}

// A clue's "关闭": the mod and what switches with it, as its switch does,
// or, for one copy of a mod installed twice, that copy alone (the other copy
// holds the same ID, so what needs it stays). The notice names the mod.
async function switchOffClue(m, alone) {
  if (!alone) {
    await flip(mods.indexOf(m), true);
    return;
  }
  if (busy) return;
  await runChange(() => api('toggle', { path: db.path, dirs: [m.dir], on: false }), {
    refused: (why) => notice(refusedText(m, [m], false, why), { error: true, cause: 'change', kind: 'refusal' }),
    went: () => { chosen = m.key; },
    // Both copies carry the same title: the folder tells which one went.
    said: () => '已停用 ' + titleOf(m) + '（' + m.dir + '）',
  });
}

// Every change to the Mods folder runs here, one at a time: busy is set
// and the server called; a refusal goes to refused (an error notice unless
// given); a change that went through runs went(d), then the rescan, which
// draws the ZIP tab's lines anew too, then the notice said(d) words, with
// the undo as its action while there is one. Answers the server's answer
// of a change that went through.
async function runChange(call, { said, went = () => {}, refused = (why) => notice(why, { error: true, cause: 'change', kind: 'refusal' }), failure = '操作失败', action = undoAction }) {
  if (busy) return undefined;
  busy = true;
  try {
    const d = await call();
    if (!d || d.error) {
      refused(d && d.error ? d.error : failure);
      return undefined;
    }
    await went(d);
    // Its notice stands for them: the errors before it are out of date.
    dismissStale();
    await afterChange();
    notice(said(d), el('undo').disabled ? { kind: 'change' } : { action, kind: 'change' });
    // The change was made from a row, a notice or the undo button: the
    // keyboard goes on from the row it was about.
    if (tab === TAB_MODS && !el('list').contains(document.activeElement)) focusStop();
    return d;
  } finally {
    busy = false;
  }
}

// The rescan after a change, which asks the checked archives' dry runs
// again: what they would do has changed with the folder.
async function afterChange() {
  await scan();
}

// Switching on: the switched-on records, outside the set, that hold an ID
// of one of its members. SMAPI would load only one of them.
function switchedOnTwins(set, all) {
  const keys = new Set(set.map((x) => x.key));
  return all.filter((y) => !y.off && keys.has(y.key) && !set.includes(y));
}

function swapQuestion(twins) {
  return '已有启用的同 ID 模组：' + twins.map((y) => y.dir).join('、') + '。停用它并启用这一份？';
}

// How an install or a restore changed one mod, as a verb.
function changeVerb(c, restored) {
  if (c.overlay) return '覆盖 ' + c.overlay + ' 个文件到';
  if (restored) return '恢复';
  const c2 = c.from == null ? NaN : compareVersions(c.to, c.from);
  return c.from == null ? '安装' : c2 > 0 ? '更新' : c2 < 0 ? '降级' : '重新安装';
}

// The change a finished install or restore made, for its notice; a mod
// that stays switched off in all says so.
function changeText(changes, restored, all = mods) {
  return (Array.isArray(changes) ? changes : []).map((c) => {
    const name = c.name || c.id;
    // Files laid over a mod leave its version as it was: the count says it.
    const versions = c.overlay ? '' : ' ' + (c.from == null || c.from === c.to ? c.to : c.from + ' → ' + c.to);
    const kept = Array.isArray(c.kept) && c.kept.length ? '，保留 ' + c.kept.join('、') : '';
    const spare = Array.isArray(c.spare) && c.spare.length ? '；已关闭的副本 ' + c.spare.join('、') + ' 保持原样' : '';
    const key = idKey(c.id || '');
    const records = all.filter((m) => m.key === key);
    const off = records.length && records.every((m) => m.off) ? '（仍为关闭状态）' : '';
    return '已' + changeVerb(c, restored) + ' ' + name + versions + kept + spare + off;
  }).join('\n');
}

const undoAction = { label: '撤销', run: () => undo() };

// The last change as /last describes it, while it can be undone.
let lastUndo = null;

// What a change did, in a few words: "停用 3 项", "更新 Lantern Path".
function changeWhat(c) {
  const named = (names) => (names.length === 1 ? names[0] : names.length + ' 项');
  if (c.kind === 'switch' && Array.isArray(c.dirs)) {
    return (c.on ? '启用 ' : '停用 ') + named(c.dirs.map((d) => {
      const m = mods.find((x) => x.dir === d);
      return m ? titleOf(m) : d;
    }));
  }
  if (c.kind === 'apply') return c.name ? '切换到方案「' + c.name + '」' : '切换模组组合';
  const list = Array.isArray(c.changes) ? c.changes : [];
  if (!list.length) return '';
  const verbs = new Set(list.map((x) => changeVerb(x, c.kind === 'restore')));
  return (verbs.size === 1 ? [...verbs][0] : '更改') + ' ' + named(list.map((x) => x.name || x.id));
}

// What undoing a change does: its words, and for one mod's install or
// restore the versions it goes back over.
function undoneText(c) {
  const what = changeWhat(c);
  const list = Array.isArray(c.changes) ? c.changes : [];
  const x = list.length === 1 ? list[0] : null;
  return x && x.from != null && x.from !== x.to ? what + ' ' + x.to + ' → ' + x.from : what;
}

// An undo asks first when it touches more than one mod or takes an install back.
function undoAsks(c) {
  const count = c.kind === 'switch' ? (c.dirs || []).length
    : c.kind === 'apply' ? (c.off || []).length + (c.on || []).length : (c.changes || []).length;
  return c.kind === 'install' || count > 1;
}

// The undo of the last change to the Mods folder, switch or install.
async function undo() {
  if (busy) return;
  const c = lastUndo;
  if (c && undoAsks(c) && !(await ask('撤销上次更改？\n' + undoneText(c), [], '撤销'))) return;
  const key = c ? changedKey(c) : '';
  await runChange(() => api('undo', { path: db.path }), {
    failure: '撤销失败',
    went: () => {
      if (key) chosen = key;
      return c && c.kind === 'apply' ? setUndone() : undefined;
    },
    said: (d) => {
      const what = d.change ? undoneText(d.change) : '';
      return what ? '已撤销：' + what : '已撤销上次更改';
    },
  });
}

// The record a change was about, for the row the focus goes back to.
function changedKey(c) {
  if (c.kind === 'switch' && Array.isArray(c.dirs) && c.dirs.length) {
    const m = mods.find((x) => x.dir === c.dirs[0]);
    return m ? m.key : '';
  }
  const first = Array.isArray(c.changes) && c.changes[0];
  return first && first.id ? idKey(first.id) : '';
}

// Whether a last change can be undone, and a change that a crash cut short
// and that the server rolled back at its start, told once.
async function lastChange() {
  const button = el('undo');
  let d;
  try {
    d = await api('last', { path: db.path });
  } catch {
    lastUndo = null;
    nothingToUndo(button);
    return;
  }
  lastUndo = d && d.change ? d.change : null;
  if (!lastUndo) nothingToUndo(button);
  else {
    button.disabled = false;
    button.title = lastText(lastUndo);
  }
  const what = lastUndo ? changeWhat(lastUndo) : '';
  button.textContent = what ? '撤销：' + what : '撤销上次更改';
  if (d && d.notice) notice(d.notice, { error: true });
}

// With nothing to undo the button stays, disabled, and says why.
function nothingToUndo(button) {
  button.disabled = true;
  button.textContent = '撤销上次更改';
  button.title = '没有可以撤销的更改：还没有更改，或上次更改已撤销';
}

// What the last change was, as the undo button's tip.
function lastText(c) {
  const what = c.kind === 'switch' && Array.isArray(c.dirs) ? (c.on ? '启用 ' : '停用 ') + c.dirs.length + ' 项'
    : Array.isArray(c.changes) ? changeText(c.changes, c.kind === 'restore').replace(/\n/g, '；')
    : c.kind === 'apply' ? changeWhat(c) : '';
  return '上次更改' + (c.time ? '（' + c.time + '）' : '') + (what ? '：' + what : '');
}

// The detail panel's list of the mod's backups, each with its button.
async function listBackups(m, token) {
  let d;
  try {
    d = await api('backups', { path: db.path, id: m.UniqueID });
  } catch {
    return;
  }
  const list = d && Array.isArray(d.backups) ? d.backups : [];
  if (seq !== token || !list.length || !el('peek').firstChild) return;
  backupList = list;
  el('peek').insertAdjacentHTML('beforeend', '<div id="backups" tabindex="-1"><small>备份</small><ul>' + list.map((b) =>
    '<li>v' + esc(b.version) + '　' + esc(b.time) + ' <button type="button" data-backup="' + esc(b.dir) + '">恢复此版本</button></li>').join('') +
    '</ul></div>');
  const link = el('backupLink');
  if (link) {
    link.textContent = '备份 ' + list.length;
    link.hidden = false;
  }
}

// The backups the panel lists, for the restore's question.
let backupList = [];

// "备份 N" in the panel's version line: its list brought into the panel's
// first screen (the panel scrolls inside itself, or the window on a narrow
// one) and focused.
function toBackups() {
  const list = el('backups');
  if (!list) return;
  const peek = el('peek');
  if (peek.scrollHeight > peek.clientHeight) peek.scrollTop += list.getBoundingClientRect().top - peek.getBoundingClientRect().top - 40;
  list.scrollIntoView({ block: 'nearest' });
  list.focus({ preventScroll: true });
}

// A restore to an older version than the installed one asks first, naming
// both, as the install of an older archive does.
async function restore(dir) {
  const b = backupList.find((x) => x.dir === dir);
  const m = mods[panel.i];
  if (b && m && compareVersions(b.version, m.Version) < 0 &&
    !(await ask('将把 ' + nameOf(m) + ' 从 ' + m.Version + ' 换回 ' + b.version + '（当前版本会先备份）', [], '恢复'))) return undefined;
  return runChange(() => api('restore', { path: db.path, dir }), { failure: '恢复失败', said: (d) => changeText(d.changes, true) });
}
