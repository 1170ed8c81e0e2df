// Manifests: the scan answer read into records, the checks across them, and the folder names of switched-off mods.

// A string literal, kept, or a comment or a comma before a closing bracket,
// removed; the second pass catches commas that stood before a comment.
const firstPass = /("[^"\\]*(?:\\.[^"\\]*)*")|\/\/[^\n]*|\/\*[\s\S]*?\*\/|,\s*(?=[}\]])/g;
const secondPass = /("[^"\\]*(?:\\.[^"\\]*)*")|,\s*(?=[}\]])/g;

function parse(s) {
  if (s[0] === '\uFEFF') s = s.slice(1);
  if (s[0] === '\uFEFF') s = s.slice(1);
  let value;
  try {
    // Most manifests hold neither comments nor trailing commas, and plain
    // JSON reads the same with them taken out.
    value = JSON.parse(s);
  } catch (e) {
    s = s.replace(firstPass, '$1').replace(secondPass, '$1');
    value = JSON.parse(s);
  }
  // Without the name written out, or spelt with an escape, no member is
  // called UniqueId, and the walk over the whole value can be spared.
  if (s.includes('UniqueId') || s.includes('\\u')) fillUniqueId(value);
  return value;
}

// UniqueId stands in for a missing or empty UniqueID, at every depth.
function fillUniqueId(v) {
  if (!v || typeof v !== 'object') return;
  if (Array.isArray(v)) {
    for (const x of v) fillUniqueId(x);
    return;
  }
  for (const x of Object.values(v)) if (x && typeof x === 'object') fillUniqueId(x);
  if (v.UniqueId && !v.UniqueID) v.UniqueID = v.UniqueId;
}

function analyze(d) {
  analyzeFolder(d);
  guesses = guessCategories(mods);
  for (const step of logSteps(d)) step();
}

// The records and what the folder itself tells of them.
function analyzeFolder(d) {
  for (const step of folderSteps(d)) step();
}

// The same in small steps, which scan runs in tasks of a few milliseconds:
// the records one by one, the checks across them, each record's place in
// the catalogue, the families of pack folders, the folders' order, then each
// record's place in the list.
function folderSteps(d) {
  const count = new Map();
  const steps = [() => {
    windowsNames = !String(d.path || '').startsWith('/');
    mods = [];
    updates = [];
    packs = [];
    errors = d.issues.slice();
    clueFacts = [];
    notes = new Map();
  }];
  const entries = Object.entries(d.mods);
  const targets = d.targets && typeof d.targets === 'object' ? d.targets : {};
  for (const [n, s] of entries) steps.push(() => readRecord(n, s, count, own(targets, n)));
  // At most one record per name was read.
  steps.push(...checkSteps(count, entries.length));
  let k = 0;
  for (let j = 0; j < entries.length; j++) steps.push(() => { if (k < mods.length) catalogue(mods[k++]); });
  steps.push(() => { families = findFamilies(mods); guesses = new Map(); });
  steps.push(dirOrder);
  // Each record's place, which the drawing then finds made.
  let p = 0;
  for (let j = 0; j < entries.length; j++) steps.push(() => { if (p < mods.length) placeOf(mods[p++]); });
  return steps;
}

function readRecord(n, s, count, targets) {
  let m = null;
  try {
    m = parse(s);
  } catch (e) {}
  if (!m || typeof m.UniqueID !== 'string' || !m.UniqueID.trim()) {
    errors.push(n + '　清单无法解析或缺少 UniqueID，请检查 manifest.json');
    return;
  }
  Object.assign(m, folderOf(n));
  // What a Content Patcher pack changes, as the scan read it.
  if (targets && typeof targets === 'object' && !Array.isArray(targets)) m.targets = targets;
  m.key = idKey(m.UniqueID);
  mods.push(m);
  // SMAPI skips folders whose name begins with ".": a copy switched off
  // is no duplicate.
  if (!m.off) count.set(m.key, (count.get(m.key) || 0) + 1);
}

// The checks across the records, in steps: the copies switched off, then
// duplicates and missing dependencies a record a step (for at most `most`
// records), then one clue per required mod that is switched off.
function checkSteps(count, most) {
  const offCopies = new Map();
  const waiting = new Map();
  let k = 0;
  const check = (m) => {
    if (m.off) return;
    if (count.get(m.key) > 1) errors.push(m.dir + '　重复 ID ' + m.UniqueID + '，请核对安装目录');
    for (const e of required(m)) {
      const key = idKey(e.UniqueID);
      if (count.has(key)) continue;
      const y = offCopies.get(key);
      if (!y) {
        errors.push(m.dir + '　未扫描到前置 ' + e.UniqueID + '，请检查是否已安装或被禁用');
        continue;
      }
      if (!waiting.has(y)) waiting.set(y, { at: errors.push('') - 1, needers: [] });
      waiting.get(y).needers.push(m);
    }
  };
  const steps = [() => {
    for (const m of mods) if (m.off && !count.has(m.key) && !offCopies.has(m.key)) offCopies.set(m.key, m);
  }];
  for (let j = 0; j < most; j++) steps.push(() => { if (k < mods.length) check(mods[k++]); });
  steps.push(() => {
    for (const [y, { at, needers }] of waiting) offNeedClue(y, at, needers);
  });
  return steps;
}

// One clue per required mod that is installed but switched off, where the
// first mod that needs it would have had its clue: the mods that need it in
// its lines, and the switch that turns it on.
function offNeedClue(y, at, needers) {
  const named = typeof y.Name === 'string' && y.Name.trim() && y.Name !== y.UniqueID ? y.Name + '（' + y.UniqueID + '）' : y.UniqueID + ' ';
  errors[at] = y.dir + '　前置 ' + named + '已安装但已关闭，被 ' + needers.length + ' 个模组需要';
  clueFacts[at] = { after: needers.map((m) => m.dir).join('\n'), source: '', enable: y.dir };
}

// A folder name as the scan lists it is a path below Mods. A mod is switched
// off when the last part begins with the off-prefix; its dir is the name with
// the prefix taken off that part. A mod below a pack folder that itself
// carries the prefix (renamed by hand) is off with its pack: its dir stays the
// name as it is, and only renaming the pack switches it.
function folderOf(n) {
  if (offPack(n) !== undefined) return { off: true, dir: n, packOff: true };
  const cut = lastSeparator(n);
  const last = n.slice(cut + 1);
  const off = last.startsWith(OFF);
  return { off, dir: off ? n.slice(0, cut + 1) + last.slice(OFF.length) : n };
}

function lastSeparator(n) {
  return windowsNames ? Math.max(n.lastIndexOf('/'), n.lastIndexOf('\\')) : n.lastIndexOf('/');
}

// The name with the off-prefix on its last part.
function offName(dir) {
  const cut = lastSeparator(dir);
  return dir.slice(0, cut + 1) + OFF + dir.slice(cut + 1);
}

// The record's folder as it is on disk.
function diskName(m) {
  return m.off && !m.packOff ? offName(m.dir) : m.dir;
}

// The first pack folder above the last part that carries the off-prefix.
function offPack(name) {
  const cut = lastSeparator(name);
  if (cut < 0) return undefined;
  return name.slice(0, cut).split(windowsNames ? /[\\/]/ : '/').find((part) => part.startsWith(OFF));
}
