// SMAPI's log: read into update hints, clues and diagnostics of the records.

// The log's hints and clues a stretch of the log a step, then what SMAPI's
// own lines tell of the records.
function logSteps(d) {
  const seen = new Set();
  return [...scanSteps(d.log, seen), () => {
    header = logHeader(d.log);
    diagnose(d, seen);
  }, ...conflictSteps()];
}

// Update hints and error lines; a message logged again later counts once.
// Only a line holding one of these words (in any case) can be either, so a
// large log is searched for them instead of being matched line by line.
const logWords = /https?:\/\/|could not be added|couldn't be added|requires mods which aren't installed|error/gi;

// With hints false (the crash file, a copy of an earlier log), update hints
// are passed over. Gives the set of seen messages, for the next scan to share.
function scanLog(log, seen = new Set(), hints = true) {
  for (const step of scanSteps(log, seen, hints)) step();
  return seen;
}

// The same a stretch of the log a step, which scan runs in tasks: each step
// takes the lines with a hit up to the stretch's end (the last of them may
// reach beyond it).
function scanSteps(log, seen, hints = true, stretch = 1 << 20) {
  const words = new RegExp(logWords.source, logWords.flags);
  let done = false;
  const steps = [];
  for (let to = stretch; to < log.length + stretch; to += stretch) {
    steps.push(() => {
      while (!done && words.lastIndex < to) {
        const hit = words.exec(log);
        if (hit) logHit(log, hit, words, seen, hints);
        else done = true;
      }
    });
  }
  return steps;
}

// The line a hit stands on; the search goes on after it.
function logHit(log, hit, words, seen, hints) {
  const start = log.lastIndexOf('\n', hit.index) + 1;
  let end = log.indexOf('\n', hit.index);
  if (end < 0) end = log.length;
  words.lastIndex = end;
  const next = end + 1;
  if (end < log.length && log[end - 1] === '\r') end--;
  const raw = log.slice(start, end);
  if (logLine(raw, seen, hints)) clueFacts[errors.length - 1] = logFacts(raw, linesAfter(log, next));
}

// What a log clue's row is told besides its line: the lines after it, its
// source, and whether it is harmless.
function logFacts(raw, after) {
  const facts = { after, source: logSource(raw) };
  if (harmlessLine(raw)) facts.quiet = true;
  return facts;
}

// The heading of SMAPI's list of skipped mods and its intro, logged at its
// error level: they say nothing about any one mod.
const listLines = new Set(['Skipped mods', 'These mods could not be added to your game.']);

// Messages the game and SMAPI log for nearly every player that mean nothing
// for mods: their clues are drawn last, in a quieter style, and not counted.
const harmless = [
  // GOG Galaxy's sign-in, tried at every start for online play; it fails
  // for anyone without a GOG account or offline. No mod takes part.
  'Galaxy auth failure',
  'Galaxy auth lost',
  // The game started without Steam: only Steam's achievements are missing.
  'Steam achievements won\'t work because Steam isn\'t loaded',
  // The same, as the game's own exception, in logs where SMAPI doesn't
  // reword it.
  'Steamworks is not initialized',
  // The game's sound engine could not start (no sound device, as on a
  // server or some Wine set-ups); the game goes on without sound.
  'caught exception initializing XACT',
];

function harmlessLine(raw) {
  return harmless.some((text) => raw.includes(text));
}

// True when the line became a clue.
function logLine(raw, seen, hints = true) {
  const s = raw.replace(/^\[[^\]]+\]\s*/, '').trim();
  // SMAPI's dividers ("-----") are logged at its error level too.
  if (!s || seen.has(s) || listLines.has(s) || !/[\p{L}\p{N}]/u.test(s)) return false;
  const u = /^(.{1,180}?)\s+v?\d[\w.+-]*:\s*(https?:\/\/\S+)/i.exec(s);
  if (u) {
    if (hints) updates.push([s, u[2]]);
    seen.add(s);
    return false;
  }
  if (/^\[[^\]]*\b(ERROR)\b/.test(raw) ||
      /could not be added|couldn't be added|requires mods which aren't installed/i.test(s)) {
    seen.add(s);
    errors.push(clueHint(s, raw) + '\n' + raw.slice(0, 1200));
    return true;
  }
  return false;
}

// A harmless line's hint, a skipped mod's (by its reason), or the hint its
// words give.
function clueHint(s, raw) {
  if (harmlessLine(raw)) return '可以忽略：与模组无关';
  const entry = skippedEntry(s);
  if (entry && /\bneeds the '[^']+' mod\b/i.test(entry.reason)) return '检查缺失的前置或文件';
  if (entry && /\bobsolete\b/i.test(entry.reason)) return '可以删除';
  return hintFor(s);
}

// The update hints against the records: each with its mod's Name and new
// version as SMAPI wrote them, the version it had then, the installed record
// it is about, and whether that record now has the version; the open ones
// first.
function hintRows(list, all) {
  // Asked at every drawing, for the tab's number too; the lists change only
  // with a scan, which makes new ones and fills them.
  const same = hintMemo.list === list && hintMemo.all === all && hintMemo.n === list.length && hintMemo.m === all.length && hintMemo.header === header;
  if (same) return hintMemo.rows;
  const index = list.length ? hintIndex(all) : null;
  // SMAPI 3 wrote no "(you have …)": the installed record tells it.
  const older = Boolean(header) && compareVersions(header.smapi, '4.0.0-alpha') < 0;
  const rows = list.map(([line, address]) => {
    const own = smapiHint(line, address);
    if (own) return own;
    const r = /^(.{1,180}?)\s+(v?\d[\w.+-]*):\s*\S+(?:\s+\(you have ([^)]*)\))?/i.exec(line);
    const h = r ? { name: r[1], version: r[2], have: r[3] || '' } : { name: line, version: '', have: '' };
    h.address = address;
    h.mod = hintMod(h, index);
    const now = h.mod && member(h.mod, 'Version');
    if (older && h.mod && !h.have && typeof now === 'string') h.installed = now;
    h.done = Boolean(h.mod) && compareVersions(now, h.version.replace(/^v/i, '')) >= 0;
    if (h.done) h.now = String(now);
    return h;
  });
  hintMemo = { list, all, n: list.length, m: all.length, header, rows: rows.filter((h) => !h.done).concat(rows.filter((h) => h.done)) };
  return hintMemo.rows;
}

let hintMemo = { list: null, all: null, n: 0, m: 0, header: null, rows: [] };

// SMAPI's own update ("You can update SMAPI to 4.0.5: https://smapi.io"),
// against the version the log's header names: done unless newer.
function smapiHint(line, address) {
  const r = /^You can update (?:SMAPI )?to (v?\d[\w.+-]*?)\.?:/i.exec(line);
  if (!r) return null;
  const have = header ? header.smapi : '';
  const done = Boolean(have) && !(compareVersions(r[1].replace(/^v/i, ''), have) > 0);
  return { name: 'SMAPI', version: r[1], have, address: address.replace(/\.$/, ''), smapi: true, done, now: have };
}

// "Content Patcher 2.0.5 (已装 2.0.2)", "SMAPI 4.0.5（已装 4.0.4）", or
// "… 已是 2.0.5" once installed.
function hintText(h) {
  if (h.done) return h.name + ' ' + h.version + '　已是 ' + h.now;
  if (h.smapi || h.installed) return h.name + ' ' + h.version + (h.have || h.installed ? '（已装 ' + (h.have || h.installed) + '）' : '');
  return h.name + ' ' + h.version + (h.have ? ' (已装 ' + h.have + ')' : '');
}

// The record a hint is about: by its Name as SMAPI writes it, or by the mod
// page of one of its update keys (not an optional file's); a switched-on
// copy first.
function hintMod(h, index) {
  const hits = index.byName.get(h.name) || index.byPage.get(hintPage(h.address)) || [];
  return hits.find((m) => !m.off) || hits[0];
}

// The records by Name and by the mod pages of their update keys, in order.
function hintIndex(all) {
  const byName = new Map();
  const byPage = new Map();
  const put = (map, k, m) => (map.has(k) ? map.get(k).push(m) : map.set(k, [m]));
  for (const m of all) {
    const name = member(m, 'Name');
    if (typeof name === 'string') put(byName, name, m);
    for (const page of keyPages(m)) put(byPage, page, m);
  }
  return { byName, byPage };
}

// The site and the mod's number (or repository) that a page address names.
function hintPage(address) {
  const r = /^https?:\/\/(?:www\.)?(?:nexusmods\.com\/stardewvalley\/mods\/(\d+)|github\.com\/([^/\s]+\/[^/\s]+)|moddrop\.com\/stardew-valley\/mods\/(\d+))/i
    .exec(address);
  if (!r) return '';
  return r[1] ? 'nexus:' + r[1] : r[2] ? 'github:' + r[2].toLowerCase() : 'moddrop:' + r[3];
}

function keyPages(m) {
  const keys = Array.isArray(m.UpdateKeys) ? m.UpdateKeys : [m.UpdateKeys];
  const pages = [];
  for (const k of keys) {
    const r = typeof k === 'string' && /^\s*(nexus|github|moddrop)\s*:\s*([^@\s]+)\s*$/i.exec(k);
    if (r) pages.push(r[1].toLowerCase() + ':' + r[2].toLowerCase());
  }
  return pages;
}

function hintFor(s) {
  return /requires|missing|needs/i.test(s) ? '检查缺失的前置或文件'
    : /incompatible|no longer compatible/i.test(s) ? '检查版本兼容性'
    : '日志异常，请查看报错来源';
}

// SMAPI writes an error's exception and stack trace on the lines after it,
// lines that don't begin with "[": up to 40 of them, or 4,000 characters.
function linesAfter(log, from) {
  const lines = [];
  let size = 0;
  while (from < log.length && log[from] !== '[' && lines.length < 40 && size < 4000) {
    let end = log.indexOf('\n', from);
    if (end < 0) end = log.length;
    const line = log.slice(from, end).replace(/\r$/, '');
    lines.push(line);
    size += line.length + 1;
    from = end + 1;
  }
  return lines.join('\n').slice(0, 4000).replace(/\s+$/, '');
}

// The source of a log line: what its bracket block names after the time and
// the level ("[10:00:00 ERROR Json Assets]" gives "Json Assets").
function logSource(raw) {
  const r = /^\[[^\]\s]+\s+[^\]\s]+\s+([^\]]*[^\]\s])\s*\]/.exec(raw);
  return r ? r[1] : '';
}

// A manifest member as SMAPI reads it, the name in any letter case; the
// member spelt exactly wins.
function member(o, name) {
  if (!o || typeof o !== 'object' || Array.isArray(o)) return undefined;
  if (Object.prototype.hasOwnProperty.call(o, name)) return o[name];
  const lower = name.toLowerCase();
  const k = Object.keys(o).find((x) => x.toLowerCase() === lower);
  return k === undefined ? undefined : o[k];
}

// "SMAPI 4.0.8 with Stardew Valley 1.6.8 build 24119 on Microsoft Windows 11"
function logHeader(log) {
  for (let at = log.indexOf(' with Stardew Valley '); at >= 0; at = log.indexOf(' with Stardew Valley ', at + 1)) {
    const r = /^SMAPI (\S+) with Stardew Valley (.+?) on \S.*$/.exec(bareLine(log, log.lastIndexOf('\n', at) + 1).s);
    if (r) return { smapi: r[1], game: r[2] };
  }
  return null;
}

// SMAPI's "Skipped mods" list: after its heading, divider and intro, its
// entries in up to three groups (a blank line after each), an entry's details
// on a TRACE line after it, a long reason going on in lines of its own. Those
// stay inside the list; a line of another level or source, or the next
// heading (a line of the list's own that is no entry), ends it.
function skippedMods(log) {
  const found = [];
  let at = -1;
  for (let hit = log.indexOf('Skipped mods'); hit >= 0 && at < 0; hit = log.indexOf('Skipped mods', hit + 1)) {
    const start = log.lastIndexOf('\n', hit) + 1;
    if (bareLine(log, start).s === 'Skipped mods') at = start;
  }
  if (at < 0) return found;
  let line = bareLine(log, at);
  const { level, source } = line;
  while (line.next <= log.length) {
    line = bareLine(log, line.next);
    if (!line.s || !line.level || (line.level === 'TRACE' && line.source === source)) continue;
    if (line.level !== level || line.source !== source) break;
    if (/^-{10,}$/.test(line.s) || listLines.has(line.s)) continue;
    const entry = skippedEntry(line.s);
    if (!entry) break;
    found.push(entry);
  }
  return found;
}

// "- <Name> [<Version>] [(ID: …, path: …)] because <reason>": SMAPI leaves
// the version out for a mod without one and for a second copy of a mod.
function skippedEntry(s) {
  const r = /^-\s+(.*?\S)(?:\s+(\d\S*))?(?:\s+\(ID: [^)]*\))? because (.+)$/.exec(s);
  return r ? { name: r[1], version: r[2] || '', reason: r[3] } : null;
}

// The line of the log that begins at start, without its bracket block and
// trimmed; its level and source (empty texts for a line without a bracket
// block); and where the next line begins.
function bareLine(log, start) {
  let end = log.indexOf('\n', start);
  if (end < 0) end = log.length;
  const raw = log.slice(start, end);
  const r = /^\[[^\]\s]+\s+([^\]\s]+)\s*([^\]]*?)\s*\]/.exec(raw);
  return { s: raw.replace(/^\[[^\]]+\]\s*/, '').trim(), level: r ? r[1] : '', source: r ? r[2] : '', next: end + 1 };
}

// SMAPI's own diagnostics, read offline, after every other clue: versions
// below what a switched-on mod asks for, the mods SMAPI skipped, and the
// crash file of the game's last run.
function diagnose(d, seen) {
  const on = mods.filter((m) => !m.off);
  if (header) for (const m of on) apiClue(m, header.smapi);
  const firstOn = new Map();
  for (const m of on) if (!firstOn.has(m.key)) firstOn.set(m.key, m);
  for (const m of on) versionClues(m, firstOn);
  for (const skip of skippedMods(d.log)) skippedClues(skip);
  // The stamps are minutes: a crash file of the log's own minute is its copy.
  if (typeof d.crash === 'string' && /^\d{4}-\d\d-\d\d \d\d:\d\d$/.test(d.stamp) && d.crashstamp >= d.stamp) {
    errors.push('游戏上次崩溃（' + d.crashstamp + '）');
    scanLog(d.crash, seen, false);
  }
}

function modClue(m, text, shown = text) {
  errors.push(text);
  if (!notes.has(m)) notes.set(m, []);
  notes.get(m).push(shown);
}

function apiClue(m, smapi) {
  const min = member(m, 'MinimumApiVersion');
  if (compareVersions(min, smapi) > 0) modClue(m, m.dir + '　需要 SMAPI ' + min + ' 或更高');
}

// Required entries of Dependencies and ContentPackFor whose switched-on mod
// is older than the entry's MinimumVersion.
function versionClues(m, firstOn) {
  const deps = member(m, 'Dependencies');
  const entries = Array.isArray(deps) ? deps.slice() : [];
  entries.push(member(m, 'ContentPackFor'));
  for (const e of entries) {
    const id = member(e, 'UniqueID');
    const min = member(e, 'MinimumVersion');
    if (!id || member(e, 'IsRequired') === false || min == null) continue;
    const y = firstOn.get(idKey(id));
    const have = y && member(y, 'Version');
    if (y && compareVersions(have, min) < 0) modClue(m, m.dir + '　前置 ' + id + ' 版本过低：需要 ' + min + '，已装 ' + have);
  }
}

// Each record a skipped entry names (skippedRecords) carries SMAPI's reason.
function skippedClues(skip) {
  for (const m of skippedRecords(skip)) modClue(m, m.dir + '　SMAPI 未加载：' + skip.reason, 'SMAPI 未加载：' + skip.reason);
}
