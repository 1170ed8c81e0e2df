// The clue tab's rows: each problem under the mod it belongs to, counted once, SMAPI's skip reasons in Chinese, and the fix each offers.

// SMAPI's reasons for a mod it skipped, as its logs write them (SMAPI 3 and
// 4), in the order they are tried: the kind of problem (a manifest check of
// the same kind on the same mod tells the same problem), what the player
// reads, and the fixes. r is the reason's match, m the record skipped (if
// installed), name the name SMAPI gave.
const skipReasons = [
  { kind: 'smapi', match: /^it needs SMAPI (\S+?) or later\b/i,
    text: (r) => '需要 SMAPI ' + r[1] + ' 或更高版本' + nowText(header && header.smapi) + '：请更新 SMAPI', acts: () => [smapiAct] },
  { kind: 'smapi', match: /^it needs a newer version of SMAPI\b/i,
    text: () => '需要更新版本的 SMAPI' + nowText(header && header.smapi) + '：请更新 SMAPI', acts: () => [smapiAct] },
  { kind: 'game', match: /^it needs Stardew Valley (\S+?) or later\b/i,
    text: (r) => '需要星露谷 ' + r[1] + ' 或更高版本' + nowText(header && header.game) + '：请更新游戏', acts: () => [] },
  // "(Content Patcher: https://…)" for a mod SMAPI knows, else the ID.
  { kind: 'missing', match: /^it requires mods which aren't installed \((.+)\)\.?$/i,
    text: (r) => '缺少前置 ' + missingList(r[1]).map((x) => x.name).join('、'),
    acts: (r) => missingList(r[1]).flatMap((x, k, all) => needActs(x, all.length > 1)) },
  { kind: 'failed', match: /^it needs the '(.+)' mod, which couldn't be loaded\.?$/i,
    text: (r) => (namedRecord(r[1]) ? '前置 ' + r[1] + ' 没有加载：先解决它的问题' : '缺少前置 ' + r[1]),
    acts: (r) => {
      const y = namedRecord(r[1]);
      return y ? [{ kind: 'goto', key: y.key, label: '查看 ' + r[1] }] : needActs({ name: r[1] });
    } },
  // "Content Patcher (needs 1.26.5 or later)", one or more.
  { kind: 'old', match: /^it needs newer versions of some mods: (.+?)\.?$/i,
    text: (r) => olderList(r[1]).map((x) => '前置 ' + x.name + ' 版本过低：需要 ' + x.min + ' 或更高').join('；'),
    acts: (r) => olderList(r[1]).flatMap((x, k, all) => needActs(x, all.length > 1)) },
  { kind: 'files', match: /^its DLL '(.+?)' doesn't exist\.?$/i,
    text: (r, m, name) => (sourceFolder(m ? m.dir : name) ? SOURCE_TEXT : '模组文件不完整（缺少 ' + r[1] + '）：请重新下载或重新解压'),
    acts: (r, m, name) => (m && sourceFolder(m.dir) ? offActs(m, '关闭') : []) },
  { kind: 'source', match: /^it contains files, but none of them are manifest\.json\.?$/i,
    text: (r, m, name) => (sourceFolder(name) ? SOURCE_TEXT : '文件夹里没有 manifest.json：请检查是否多套了一层文件夹，或重新下载'),
    acts: () => [] },
  { kind: 'incompatible', match: /^it's no longer compatible\b/i,
    text: () => '已不兼容当前版本：请找新版本，否则可以删除', acts: (r, m) => offActs(m, '关闭') },
  { kind: 'obsolete', match: /^it's obsolete\b/i, text: () => '已过时，可以删除', acts: (r, m) => offActs(m, '关闭') },
  { kind: 'dup', match: /^(?:you have multiple copies of this mod installed|it was found more than once)\b/i,
    text: () => '装了不止一份：只留最新的一份', acts: (r, m) => copyActs(m) },
  { kind: 'manifest', match: /^its manifest (?:is invalid|\.json file couldn't be parsed|doesn't|has)\b|^it has no manifest\b/i,
    text: () => 'manifest.json 无效：请重新下载或重新解压', acts: () => [] },
  { kind: 'vortex', match: /^it's an empty Vortex folder\b/i,
    text: () => '空的 Vortex 文件夹（模组在 Vortex 里被停用了？）：可以删除', acts: () => [] },
  { kind: 'load', match: /^(?:its DLL couldn't be loaded|its entry method failed|it failed in the Entry method)\b/i,
    text: () => '加载时出错：请更新此模组，或检查是否装了两份', acts: () => [] },
];

// Errors a mod's own log lines tell, in the player's words: r the match, m
// the record whose name the line's source gives.
const logReasons = [
  { match: /\bThis mod failed in the (\S+?) event\b/i,
    text: (r) => '运行时出错（' + r[1] + ' 事件）：请更新此模组；仍出错可以先关闭它', acts: (r, m) => offActs(m, '关闭') },
];

const SOURCE_TEXT = '这是源代码，不是可以安装的模组：请下载发布版本';
const smapiAct = { kind: 'link', label: '更新 SMAPI', url: 'https://smapi.io' };

// A folder downloaded as a repository's source ("UIInfoSuite2-master\…").
function sourceFolder(name) {
  return /-(?:master|main)(?:[\\/]|$)/i.test(String(name || ''));
}

// A folder's last part, as SMAPI names a folder it could not read.
function lastPart(name) {
  return String(name).split(/[\\/]/).pop();
}

function nowText(version) {
  return version ? '（当前 ' + version + '）' : '';
}

// "Content Patcher: https://…, spacechase0.SpaceCore": each with its page
// when SMAPI gave one.
function missingList(text) {
  return text.split(/,\s+/).map((x) => {
    const r = /^(.+?):\s*(https?:\/\/\S+)$/.exec(x.trim());
    return r ? { name: r[1], url: r[2] } : { name: x.trim(), id: x.trim() };
  });
}

function olderList(text) {
  const found = [];
  const re = /(.+?)\s+\(needs (\S+) or later\)(?:,\s*)?/g;
  for (let r = re.exec(text); r; r = re.exec(text)) found.push({ name: r[1].trim(), min: r[2] });
  return found.length ? found : [{ name: text, min: '?' }];
}

// The records by what the clues name them by, made once per scan: every clue
// looks records up, and a folder holds thousands of mods and clues, so a
// search through the whole list for each clue held the page for seconds.
let recordIndex = { mods: null, n: -1 };

function indexed() {
  if (recordIndex.mods === mods && recordIndex.n === mods.length) return recordIndex;
  const by = (key) => {
    const map = new Map();
    for (const m of mods) {
      const k = key(m);
      if (!map.has(k)) map.set(k, []);
      map.get(k).push(m);
    }
    return map;
  };
  recordIndex = { mods, n: mods.length, at: new Map(mods.map((m, i) => [m, i])), byName: by((m) => member(m, 'Name')),
    byId: by((m) => m.UniqueID), byKey: by((m) => m.key), byDir: by((m) => m.dir), byDisk: by((m) => diskName(m)) };
  return recordIndex;
}

// The records of one value of an index, in the list's order.
function recordsBy(index, value) {
  return (value !== undefined && indexed()[index].get(value)) || [];
}

// Records of two lookups together, each once, in the list's order.
function inOrder(a, b) {
  const at = indexed().at;
  return [...new Set([...a, ...b])].sort((x, y) => at.get(x) - at.get(y));
}

// The installed record SMAPI names by its Name (or UniqueID), a switched-on one first.
function namedRecord(name) {
  const hits = inOrder(recordsBy('byName', name), recordsBy('byId', name));
  return hits.find((m) => !m.off) || hits[0];
}

// The record a clue of the folder's own checks names by its folder, as
// clueMod finds it, through the index.
function clueRecord(text) {
  const dir = clueDir(text);
  return dir === undefined ? undefined : recordsBy('byDir', dir)[0] || recordsBy('byDisk', dir)[0];
}

// A requirement's page: the address SMAPI's own line gives, else the
// catalogue's Nexus number for its ID, else the update key of a copy that is
// installed (switched off or too old); with none, a search for it. Never a
// guessed address.
function needActs(x, named = false) {
  const id = x.id || (namedRecord(x.name) ? namedRecord(x.name).UniqueID : '');
  const nexus = id ? own(known, idKey(id)) : undefined;
  const page = x.url || (nexus ? 'https://www.nexusmods.com/stardewvalley/mods/' + nexus : '') || installedPage(id, x.name);
  const label = named ? ' ' + x.name : '';
  return page ? [{ kind: 'link', label: '去下载' + label, url: page }] : [{ kind: 'find', id: id || x.name, label: '搜索' + label }];
}

function installedPage(id, name) {
  const key = idKey(id || '');
  const y = inOrder(key ? recordsBy('byKey', key).slice(0, 1) : [], name ? recordsBy('byName', name).slice(0, 1) : [])[0];
  if (!y) return '';
  for (const k of keyPages(y)) {
    const [site, what] = [k.slice(0, k.indexOf(':')), k.slice(k.indexOf(':') + 1)];
    if (site === 'nexus' && /^\d+$/.test(what)) return 'https://www.nexusmods.com/stardewvalley/mods/' + what;
    if (site === 'github') return 'https://github.com/' + what + '/releases';
    if (site === 'moddrop' && /^\d+$/.test(what)) return 'https://www.moddrop.com/stardew-valley/mods/' + what;
  }
  return '';
}

// Switching a switched-on record off, through the change door.
function offActs(m, label) {
  return m && !m.off && !m.packOff ? [{ kind: 'off', dir: m.dir, label }] : [];
}

// Of the switched-on copies of one mod, every copy but the newest (the first
// of the newest in the list) switches off by itself.
function copyActs(m) {
  if (!m || m.off) return [];
  const copies = recordsBy('byKey', m.key).filter((x) => !x.off);
  let newest = copies[0];
  for (const x of copies) if (compareVersions(member(x, 'Version'), member(newest, 'Version')) > 0) newest = x;
  return m === newest ? [] : [{ kind: 'off', dir: m.dir, label: '关闭这一份', alone: true }];
}

// A skipped entry's reason in the player's words: its kind, the Chinese
// text and the fixes; an unknown reason keeps SMAPI's line and the general hint.
function skipReason(reason, m, name) {
  for (const row of skipReasons) {
    const r = row.match.exec(reason);
    if (r) return { kind: row.kind, text: row.text(r, m, name), acts: row.acts(r, m, name) };
  }
  return { kind: 'skip', text: 'SMAPI 未加载：' + reason, acts: [] };
}

// The records SMAPI names in a skipped entry: its Name and the version as
// SMAPI read it ("1.0" written as "1.0.0"); all of them, for two copies. A
// second copy's entry has no version, so a Name ending in a number ("UI Info
// Suite 2") may stand there as name and version.
function skippedRecords(skip) {
  const named = (name, version) => recordsBy('byName', name).filter((m) => {
    const v = member(m, 'Version');
    return !version || v === version || compareVersions(v, version) === 0;
  });
  const hits = named(skip.name, skip.version);
  return hits.length || !skip.version ? hits : named(skip.name + ' ' + skip.version, '');
}

// What each clue is about and what it offers, worked out from the clues of
// the last scan: per clue { mod, rank, kind, text, acts, line, within }.
// rank orders one mod's problems, the worst first; within is the clue that
// tells the same problem (its lines are drawn inside that one). The rows of
// the tab: a mod's clues make one row, where the first of them stands; other
// log clues of one source but SMAPI and the game one row; harmless ones last.
let planMemo = { errors: null, n: -1, mods: null, m: -1, facts: null, header: null, plan: null };

// Whether the plan made last still stands for the clues and records of now.
function planFresh() {
  const k = planMemo;
  return k.errors === errors && k.n === errors.length && k.mods === mods && k.m === mods.length && k.facts === clueFacts && k.header === header;
}

function cluePlan() {
  if (!planFresh()) for (const step of planSteps()) step();
  return planMemo.plan;
}

// The plan made in steps of a few thousand clues, which the scan runs in
// tasks of their own (a folder of 10,000 mods can hold 18,000 clues): the
// same plan cluePlan makes at once, for the clues and records of when the
// steps were made.
const PLAN_CLUES = 2000;

function planSteps() {
  if (planFresh()) return [];
  const [e, ms, facts, h] = [errors, mods, clueFacts, header];
  const info = [];
  const steps = [() => indexed()];
  for (let from = 0; from < e.length; from += PLAN_CLUES) {
    steps.push(() => { for (let i = from; i < Math.min(e.length, from + PLAN_CLUES); i++) info.push(clueInfo(e[i], i)); });
  }
  steps.push(() => {
    joinSame(info);
    const plan = { info, rows: planRows(info), why: notLoaded(info), told: toldWithin(info) };
    planMemo = { errors: e, n: e.length, mods: ms, m: ms.length, facts, header: h, plan };
  });
  return steps;
}

function clueInfo(t, i) {
  const f = clueFacts[i];
  if (f && f.quiet) return { quiet: true, rank: 9, acts: [] };
  if (f && f.enable) {
    const y = recordsBy('byDir', f.enable).find((m) => m.off);
    return { mod: y, rank: 1, kind: 'offNeed', acts: [{ kind: 'enable', dir: f.enable }] };
  }
  const cut = t.indexOf('\n');
  if (cut < 0) {
    const m = clueRecord(t);
    if (m) return folderClue(t.slice(t.indexOf('　') + 1), m);
    // A folder whose manifest can't be read: SMAPI names it by the folder.
    const bad = /^(.+?)　清单无法解析/.exec(t);
    return bad ? { rank: 1, kind: 'manifest', folder: lastPart(bad[1]), acts: [] } : { rank: 4, acts: [] };
  }
  const raw = t.slice(cut + 1);
  const entry = skippedEntry(bareLine(raw, 0).s);
  if (entry) {
    const m = skippedRecords(entry)[0];
    const why = skipReason(entry.reason, m, entry.name);
    const plain = why.kind !== 'skip';
    return { mod: m, rank: 0, kind: why.kind, line: raw, told: true, acts: why.acts, short: why.text, folder: m ? undefined : lastPart(entry.name),
      text: plain ? (m ? m.dir : entry.name) + '　' + why.text + '\n' + raw : undefined };
  }
  const source = f ? f.source : '';
  const named = source && source !== 'SMAPI' && source !== 'game' ? recordsBy('byName', source) : [];
  const m = named.find((y) => !y.off) || named[0];
  for (const row of logReasons) {
    const r = row.match.exec(raw);
    if (r) return { mod: m, rank: 5, kind: 'log', line: raw, acts: row.acts(r, m), text: row.text(r, m) + '\n' + raw };
  }
  return { mod: m, rank: 5, kind: 'log', line: raw, acts: [] };
}

// A clue of the folder's own checks about record m (its text after the folder's name).
function folderClue(rest, m) {
  const skipped = /^SMAPI 未加载：(.*)$/.exec(rest);
  if (skipped) {
    const why = skipReason(skipped[1], m, member(m, 'Name'));
    return { mod: m, rank: 0, kind: why.kind, skip: true, acts: why.acts,
      text: why.kind === 'skip' ? undefined : m.dir + '　' + why.text, short: why.text };
  }
  const need = /^未扫描到前置 (.+?)，/.exec(rest);
  if (need) return { mod: m, rank: 1, kind: 'missing', acts: needActs({ id: need[1], name: need[1] }), short: '缺少前置 ' + need[1] };
  if (/^重复 ID /.test(rest)) return { mod: m, rank: 2, kind: 'dup', acts: copyActs(m) };
  if (/^需要 SMAPI /.test(rest)) return { mod: m, rank: 2, kind: 'smapi', acts: [smapiAct] };
  const old = /^前置 (.+?) 版本过低/.exec(rest);
  if (old) return { mod: m, rank: 3, kind: 'old', acts: needActs({ id: old[1], name: old[1] }) };
  return { mod: m, rank: 4, acts: [] };
}

// One problem told twice stands once: the skipped list's log line inside the
// record's own clue of that entry, and a manifest check of the same kind on
// the same record inside SMAPI's word for it.
function joinSame(info) {
  const owners = [];
  info.forEach((x, i) => { if (x.skip) owners.push(i); });
  // A folder SMAPI could not read: its skipped line holds the folder's own check.
  info.forEach((x, i) => {
    if (!x.told || x.mod) return;
    info.forEach((y) => { if (y.folder === x.folder && y.kind === x.kind && !y.told) y.within = i; });
  });
  info.forEach((x, i) => {
    if (!x.mod || x.skip) return;
    const same = (o) => info[o].mod === x.mod && info[o].kind === x.kind;
    const sameMod = (o) => info[o].mod.key === x.mod.key && info[o].kind === x.kind;
    const owner = x.told ? owners.find(sameMod) : owners.find(same);
    if (owner !== undefined) x.within = owner;
  });
}

function planRows(info) {
  const rows = [];
  const quiet = [];
  const byKey = new Map();
  info.forEach((x, i) => {
    if (x.quiet) {
      quiet.push([i]);
      return;
    }
    const source = clueFacts[i] ? clueFacts[i].source : '';
    const key = x.mod ? 'm\n' + x.mod.key : x.folder ? 'f\n' + x.folder : source && source !== 'SMAPI' && source !== 'game' ? 's\n' + source : '';
    const row = key && byKey.get(key);
    if (row) row.push(i);
    else if (key) byKey.set(key, rows[rows.length] = [i]);
    else rows.push([i]);
  });
  for (const row of rows) if (info[row[0]].mod) row.sort((a, b) => info[a].rank - info[b].rank || a - b);
  return rows.concat(quiet);
}

// The switched-on records SMAPI did not load, or would not: named in the
// skipped list, or missing a required mod or needing one switched off; each
// with the one-line reason.
function notLoaded(info) {
  const why = new Map();
  const put = (m, text) => { if (m && !m.off && !why.has(m)) why.set(m, text); };
  // SMAPI's own word first, then what the manifests tell.
  info.forEach((x) => { if (x.skip || x.told) put(x.mod, x.short); });
  info.forEach((x) => { if (x.kind === 'missing') put(x.mod, x.short); });
  info.forEach((x, i) => {
    if (x.kind !== 'offNeed' || !x.mod) return;
    for (const dir of (clueFacts[i].after || '').split('\n')) put(recordsBy('byDir', dir)[0], '前置 ' + titleOf(x.mod) + ' 已关闭');
  });
  return why;
}

// Why SMAPI did not load record m, or the empty text.
function notLoadedWhy(m) {
  return cluePlan().why.get(m) || '';
}

function clueRows() {
  return cluePlan().rows;
}

// The text a clue shows: the player's words for a reason the table knows.
function clueText(i) {
  const x = cluePlan().info[i];
  return x && x.text !== undefined ? x.text : errors[i];
}

function clueWithin(i) {
  const x = cluePlan().info[i];
  return Boolean(x) && x.within !== undefined;
}

// The log lines a clue opens to: its own, then those of the clues that tell the same.
function clueLines(i) {
  const { info, told } = cluePlan();
  const lines = [clueFacts[i] ? clueFacts[i].after : ''];
  for (const j of told.get(i) || []) {
    lines.push(info[j].line);
    if (clueFacts[j] && clueFacts[j].after) lines.push(clueFacts[j].after);
  }
  return lines.filter(Boolean).join('\n');
}

// Per clue, the clues drawn inside it that have a log line, in order: made
// once per plan, since every clue's row asks for them.
function toldWithin(info) {
  const told = new Map();
  info.forEach((x, j) => {
    if (x.within === undefined || x.line === undefined) return;
    if (!told.has(x.within)) told.set(x.within, []);
    told.get(x.within).push(j);
  });
  return told;
}

function clueActs(i) {
  const x = cluePlan().info[i];
  return x ? x.acts : [];
}

function quietClue(i) {
  return Boolean(clueFacts[i] && clueFacts[i].quiet);
}

// The clue tab's number: its rows but the harmless ones.
function clueCount() {
  return clueRows().filter((row) => !quietClue(row[0])).length;
}
