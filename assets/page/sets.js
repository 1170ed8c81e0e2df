// Mod sets: a set's records, its file, the set bar and the switch preview.

// A set is a name and the mods switched on in it, and, when it keeps its
// mods' settings, the key of its store of config.json copies on the
// server ("settings"). Each mod stands as its
// UniqueID, Name and Version, its folder below Mods and its Nexus number
// when the page knows one, so that a set read on another machine can still
// say what to download.
function setEntry(m) {
  const e = { UniqueID: m.UniqueID, Name: m.Name == null ? '' : String(m.Name),
    Version: m.Version == null ? '' : String(m.Version), folder: m.dir };
  const n = nexusOf(m);
  if (n) e.nexus = n;
  return e;
}

function makeSet(name, all) {
  return { name, mods: all.filter((m) => !m.off).map(setEntry) };
}

const sameFolder = (a, b) => typeof b === 'string' && a.replace(/\\/g, '/') === b.replace(/\\/g, '/');

// The installed record each entry of the set stands for: by UniqueID, and
// among records of the same ID one in the entry's folder before others, one
// that is on before one that can be switched on. A mod below a pack folder
// renamed off by hand (packOff) cannot be switched on by its own folder.
function setRecords(set, all) {
  const byKey = new Map();
  for (const m of all) {
    if (!byKey.has(m.key)) byKey.set(m.key, []);
    byKey.get(m.key).push(m);
  }
  const wanted = new Set();
  const missing = [];
  for (const e of set.mods) {
    const list = byKey.get(idKey(e.UniqueID)) || [];
    const here = list.filter((x) => sameFolder(x.dir, e.folder));
    const m = here.find((x) => !x.off) || here.find((x) => !x.packOff) || list.find((x) => !x.off) ||
      list.find((x) => !x.packOff) || list[0];
    if (m) wanted.add(m);
    else missing.push(e);
  }
  return { wanted, missing };
}

// What switching to the set does, worked out before anything changes:
// off and on, the records to rename, in list order; missing, the set's
// entries that no installed mod matches; packed, the set's mods that stay
// off because their pack folder is switched off as a whole; needs, for each
// mod on after the switch, each required mod that will be off, with the
// record that could be included (null when none is installed or it is in a
// pack folder that is off).
function setPlan(set, all) {
  const { wanted, missing } = setRecords(set, all);
  const after = all.filter((m) => wanted.has(m) && !m.packOff);
  const onKeys = new Set(after.map((m) => m.key));
  const left = [];
  for (const m of after) {
    for (const k of needs(m)) {
      if (onKeys.has(k) || left.some((n) => n.mod === m && n.key === k)) continue;
      left.push({ mod: m, key: k, record: all.find((y) => y.key === k && !y.packOff) || null });
    }
  }
  return {
    off: all.filter((m) => !m.off && !wanted.has(m)),
    on: after.filter((m) => m.off),
    missing,
    packed: all.filter((m) => wanted.has(m) && m.packOff),
    needs: left,
  };
}

// The set with the required mods it leaves off added, and theirs in turn.
function withNeeds(set, all) {
  const more = { name: set.name, mods: set.mods.slice() };
  for (;;) {
    const add = [...new Set(setPlan(more, all).needs.map((n) => n.record).filter(Boolean))];
    if (!add.length) return more;
    more.mods.push(...add.map(setEntry));
  }
}

// The file a set is shared as, readable by people: version 2 carries the
// settings it keeps, each copy's text as it is.
function setFile(set, copies) {
  const d = copies ? { burrowSet: 2, name: set.name, mods: set.mods, settings: copies } : { burrowSet: 1, name: set.name, mods: set.mods };
  return JSON.stringify(d, null, 2) + '\n';
}

// Characters no Windows file name may hold become "_".
function setFileName(set) {
  return set.name.replace(/[\\/:*?"<>|\u0000-\u001f]/g, '_').replace(/[. ]+$/, '') + '.json';
}

// A shared set read back: the set, or { error } when the text is no set
// file. Only the known members of each mod are kept, as texts.
function readSet(text) {
  const refused = { error: '这不是小树洞的模组方案文件，没有做任何更改。' };
  let d;
  try {
    d = JSON.parse(text.replace(/^\uFEFF/, ''));
  } catch {
    return refused;
  }
  if (!d || typeof d !== 'object' || (d.burrowSet !== 1 && d.burrowSet !== 2) || typeof d.name !== 'string' ||
      !d.name.trim() || !Array.isArray(d.mods)) return refused;
  const mods = [];
  for (const e of d.mods) {
    if (!e || typeof e !== 'object' || typeof e.UniqueID !== 'string' || !e.UniqueID.trim()) return refused;
    const entry = { UniqueID: e.UniqueID };
    for (const f of ['Name', 'Version', 'folder']) entry[f] = typeof e[f] === 'string' ? e[f] : '';
    const n = e.nexus == null ? '' : String(e.nexus);
    if (/^\d+$/.test(n)) entry.nexus = n;
    mods.push(entry);
  }
  const set = { name: d.name.trim(), mods };
  if (d.burrowSet === 2 && d.settings != null) {
    if (!Array.isArray(d.settings)) return refused;
    set.copies = [];
    for (const c of d.settings) {
      if (!c || typeof c !== 'object' || typeof c.UniqueID !== 'string' || !c.UniqueID.trim() || typeof c.text !== 'string') return refused;
      const copy = { UniqueID: c.UniqueID, text: c.text };
      for (const f of ['Name', 'folder', 'file']) if (typeof c[f] === 'string') copy[f] = c[f];
      set.copies.push(copy);
    }
  }
  return set;
}

// The sets in the state document; a hand-edited file may hold anything there.
function savedSets() {
  if (!Array.isArray(db.sets)) return [];
  return db.sets.filter((x) => x && typeof x === 'object' && typeof x.name === 'string' && Array.isArray(x.mods));
}

// ---- the set bar and the switch preview --------------------------------------

// The set and plan the preview dialog shows, and the lists in it that are
// drawn only once opened.
let shownPlan = null;
let planLists = [];

function drawSets(name) {
  const list = el('setList');
  const keep = name === undefined ? list.value : name;
  const sets = savedSets();
  list.innerHTML = sets.length
    ? sets.map((x) => '<option value="' + esc(x.name) + '">' + esc(x.name) + '（' + x.mods.length + ' 项）</option>').join('')
    : '<option value="">还没有方案</option>';
  if (sets.some((x) => x.name === keep)) list.value = keep;
}

// The set chosen in the select; without one, a notice says so.
function chosenSet() {
  const set = savedSets().find((x) => x.name === el('setList').value);
  if (!set) notice('还没有保存的方案', { error: true });
  return set;
}

// Stores the sets; on a failed save the document keeps the sets it had.
async function storeSets(sets, name) {
  const before = db.sets;
  db.sets = sets;
  if ((await api('save', db)) !== true) {
    if (before === undefined) delete db.sets;
    else db.sets = before;
    notice('方案保存失败', { error: true });
    return false;
  }
  drawSets(name);
  return true;
}

// The same name asks before the set it names is replaced; a new name goes last.
async function putSet(set) {
  const sets = savedSets();
  const at = sets.findIndex((x) => x.name === set.name);
  if (at >= 0 && !(await ask('已有方案「' + set.name + '」，要替换它吗？', [], '替换'))) return null;
  if (at >= 0) sets[at] = set;
  else sets.push(set);
  return sets;
}

async function saveSet() {
  const name = el('setName').value.trim();
  if (!name) {
    notice('请先填写方案名称', { error: true });
    return;
  }
  if (!mods.length) {
    notice('还没有扫描到模组', { error: true });
    return;
  }
  const set = makeSet(name, mods);
  const sets = await putSet(set);
  if (!sets) return;
  let kept = '';
  if (el('setKeep').checked) {
    // A set saved again keeps its store, replaced by what its mods hold now.
    const old = savedSets().find((x) => x.name === name);
    const d = await api('keep', { path: db.path, set: old && old.settings ? old.settings : '', mods: keptMods(set, mods) });
    if (!d || d.error) {
      notice('方案未保存：' + (d && d.error ? d.error : '设置保存失败'), { error: true });
      return;
    }
    set.settings = d.set;
    kept = '，保存了 ' + d.kept + ' 个设置';
  }
  const before = db.setNow;
  db.setNow = name;
  if (await storeSets(sets, name)) {
    el('setName').value = '';
    notice('已保存方案「' + name + '」，共 ' + set.mods.length + ' 项' + kept);
  } else db.setNow = before;
}

// The installed mods of a set, as the server takes their settings: by
// UniqueID, Name and folder without the off-prefix.
function keptMods(set, all) {
  return [...setRecords(set, all).wanted].map((m) => ({ UniqueID: m.UniqueID, Name: m.Name == null ? '' : String(m.Name), dir: m.dir }));
}

async function deleteSet() {
  const set = chosenSet();
  if (!set || !(await ask('删除方案「' + set.name + '」？', [], '删除'))) return;
  await storeSets(savedSets().filter((x) => x.name !== set.name));
}

async function exportSet() {
  const set = chosenSet();
  if (!set) return;
  let copies = null;
  if (set.settings) {
    const d = await api('copies', { set: set.settings });
    if (!d || d.error) {
      notice('无法导出方案的设置：' + (d && d.error ? d.error : '读取失败'), { error: true });
      return;
    }
    copies = d.copies;
    if (d.left) notice(d.left + ' 个设置文件不是 UTF-8 文本，没有写进方案文件', { error: true });
  }
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([setFile(set, copies)], { type: 'application/json' }));
  a.download = setFileName(set);
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

// Each file is read on its own: one that is no set is refused and the
// others still come in.
async function importSets(files) {
  for (const f of files) {
    const set = readSet(await f.text());
    if (set.error) {
      notice(f.name + '：' + set.error, { error: true });
      continue;
    }
    const copies = set.copies;
    delete set.copies;
    const sets = await putSet(set);
    if (!sets) continue;
    if (copies) {
      const old = savedSets().find((x) => x.name === set.name);
      const d = await api('keep', { set: old && old.settings ? old.settings : '', copies });
      if (!d || d.error) {
        notice(f.name + '：方案中的设置无法保存（' + (d && d.error ? d.error : '保存失败') + '），没有导入', { error: true });
        continue;
      }
      set.settings = d.set;
    }
    if (!(await storeSets(sets, set.name))) continue;
    const { missing } = setRecords(set, mods);
    if (missing.length) showDialog(importHtml(set, missing));
    else notice('已导入方案「' + set.name + '」，其中的模组都已安装');
  }
}

// Dropped files: set files are imported, archives and folders go to the
// ZIP tab.
async function pageDrop(files, folders = []) {
  const kinds = await Promise.all(files.map(archiveKind));
  const zips = files.filter((f, j) => kinds[j] === 'zip');
  const packed = files.filter((f, j) => kinds[j] === 'rar' || kinds[j] === '7z');
  const parts = files.filter((f, j) => kinds[j] === 'volume');
  const sets = files.filter((f, j) => !kinds[j] && /\.json$/i.test(f.name));
  if (sets.length) await importSets(sets);
  for (const f of parts) notice(f.name + '：' + unpackRefusals.volume, { error: true });
  if (zips.length || packed.length || folders.length) {
    if (tab !== TAB_ZIP) openTab(TAB_ZIP);
    check([...zips, ...(await folderArchives(folders)), ...(await unpackedArchives(packed))]);
  }
  if (!sets.length && !zips.length && !packed.length && !parts.length && !folders.length) {
    notice('只能拖入 ZIP、RAR、7z 压缩包、解压后的模组文件夹或 .json 方案文件', { error: true });
  }
}

// The install tab's choosers: archives go as if dropped; a chosen folder's
// files (each named from the folder on) as the folder dropped.
async function pageChoose(input) {
  const files = Array.from(input.files);
  // Choosing the same again is a new choice.
  input.value = '';
  if (!input.hasAttribute('webkitdirectory')) return pageDrop(files);
  if (!files.length) return;
  const read = await Promise.all(files.map(async (f) => ({ name: f.webkitRelativePath, bytes: new Uint8Array(await f.arrayBuffer()) })));
  const top = files[0].webkitRelativePath.split('/')[0];
  const zip = folderArchive(top, read);
  if (!zip) return;
  if (tab !== TAB_ZIP) openTab(TAB_ZIP);
  check([zip]);
}

function switchSet() {
  const set = chosenSet();
  if (!set || busy) return;
  showPlan(set);
}

function showPlan(set) {
  const plan = setPlan(set, mods);
  const sides = settingSides(set, plan);
  shownPlan = { set, plan, sides };
  showDialog(planHtml(set, plan, sides));
  if (sides) settingsPreview(set, plan, sides);
}

// The settings a switch carries: the current set's, saved first when it
// keeps them (leave), and the chosen set's copies written (enter); null
// when neither keeps settings.
function settingSides(set, plan) {
  // The set chosen when it is the current one: its settings are saved, not written.
  const now = savedSets().find((x) => x.name === db.setNow);
  const leave = now && now.settings ? { set: now.settings, name: now.name, mods: keptMods(now, mods) } : null;
  const enter = set.settings ? { set: set.settings, mods: keptMods({ mods: set.mods }, mods.filter((m) => !m.packOff)) } : null;
  if (!leave && !enter) return null;
  return { leave, enter };
}

function sidesBody(plan, sides) {
  const body = { path: db.path, off: plan.off.map((m) => m.dir), on: plan.on.map((m) => m.dir) };
  if (sides && sides.leave) body.leave = { set: sides.leave.set, mods: sides.leave.mods };
  if (sides && sides.enter) body.enter = sides.enter;
  return body;
}

// The switch's dry run tells what the settings part would do, once the
// dialog stands: the counts, and the copies kept for mods not installed.
async function settingsPreview(set, plan, sides) {
  const d = await api('apply', { ...sidesBody(plan, sides), check: true });
  const line = el('setSettings');
  if (!line || !shownPlan || shownPlan.plan !== plan) return;
  if (!d || d.error) {
    line.textContent = '无法预览设置：' + (d && d.error ? d.error : '预览失败');
    return;
  }
  line.textContent = settingsLine(set, sides, d);
  if (d.kept && d.kept.length) line.insertAdjacentHTML('afterend', foldedList('方案中还保存着这些模组的设置：', d.kept, keptItem));
}

function settingsLine(set, sides, d) {
  const saved = sides.leave ? '将保存当前组合「' + sides.leave.name + '」的 ' + d.saved + ' 个设置' : '';
  const same = sides.leave && sides.enter && sides.leave.set === sides.enter.set;
  const written = sides.enter && !same ? '换上「' + set.name + '」的 ' + d.written + ' 个设置' : '';
  return saved && written ? saved + '，并' + written : saved || '将' + written;
}

function keptItem(c) {
  return esc(c.Name || c.UniqueID) + ' <small>' + esc(c.UniqueID) + '</small>（未安装，设置已保留）';
}

function showDialog(html) {
  const box = el('setPlan');
  box.innerHTML = html;
  if (!box.open) box.showModal();
}

function itemList(list, item) {
  return '<ul>' + list.map((x) => '<li>' + item(x) + '</li>').join('') + '</ul>';
}

function modItem(m) {
  return esc(titleOf(m)) + ' <small>' + esc(m.dir) + '</small>';
}

function missingItem(e) {
  return esc(e.Name || e.UniqueID) + ' ' + esc(e.Version) + ' <small>' + esc(e.UniqueID) + '</small> ' + nexusLink(e.nexus);
}

// A list under its heading. Long ones stand folded and are drawn when
// opened: a switch between large sets names thousands of mods.
function foldedList(label, list, item) {
  if (!list.length) return '';
  if (list.length <= 12) return '<details open><summary>' + label + '</summary>' + itemList(list, item) + '</details>';
  planLists.push([list, item]);
  return '<details data-list="' + (planLists.length - 1) + '"><summary>' + label + '</summary></details>';
}

function fillPlanList(box) {
  const at = box.getAttribute('data-list');
  if (at === null || !box.open || box.querySelector('ul')) return;
  const [list, item] = planLists[at];
  box.insertAdjacentHTML('beforeend', itemList(list, item));
}

function missingHtml(missing) {
  return foldedList('方案中有 ' + missing.length + ' 项未安装：', missing, missingItem);
}

// The required mods a set leaves off, each once, with the mods that need it.
function needGroups(needs) {
  const groups = new Map();
  for (const n of needs) {
    if (!groups.has(n.key)) groups.set(n.key, { need: n, by: [] });
    groups.get(n.key).by.push(n.mod);
  }
  return [...groups.values()];
}

// A required mod by the Name its manifest gives, or, not installed, by the
// UniqueID as the manifest that requires it writes it.
function needItem({ need, by }) {
  const { record, key, mod } = need;
  const entry = required(mod).find((e) => idKey(e.UniqueID) === key);
  const name = record ? record.Name || record.UniqueID : entry ? entry.UniqueID : key;
  return by.map((m) => esc(titleOf(m))).join('、') + ' 需要 ' + esc(name) + (record ? '' : '（未安装）');
}

function planHtml(set, plan, sides) {
  const changes = plan.off.length + plan.on.length;
  planLists = [];
  let h = '<b id="setPlanTitle">将切换到方案「' + esc(set.name) + '」</b><p>' +
    (changes ? '将停用 ' + plan.off.length + ' 项，启用 ' + plan.on.length + ' 项。' : '没有需要切换的模组。') + '</p>' +
    (sides ? '<p id="setSettings">正在查看各模组的设置…</p>' : '') +
    foldedList('停用 ' + plan.off.length + ' 项', plan.off, modItem) + foldedList('启用 ' + plan.on.length + ' 项', plan.on, modItem) +
    missingHtml(plan.missing) +
    foldedList('以下 ' + plan.packed.length + ' 项所在的整合包文件夹已整体关闭，不会启用：', plan.packed, modItem) +
    foldedList('以下模组需要的前置将处于关闭状态，SMAPI 会拒绝加载它们：', needGroups(plan.needs), needItem);
  if (plan.needs.some((n) => n.record)) h += '<button type="button" data-act="needs">一并启用这些前置</button>';
  return h + '<div><button type="button" data-act="close">取消</button>' +
    (changes || sides ? '<button type="button" class="primary" data-act="go">切换</button>' : '') + '</div>';
}

function importHtml(set, missing) {
  planLists = [];
  return '<b id="setPlanTitle">已导入方案「' + esc(set.name) + '」</b>' + missingHtml(missing) +
    '<div><button type="button" data-act="close">关闭</button></div>';
}

function applyPlan() {
  const { set, plan, sides } = shownPlan;
  el('setPlan').close();
  return runChange(() => api('apply', { ...sidesBody(plan, sides), name: set.name }), {
    went: () => setCurrent(set.name),
    said: (d) => '已切换到方案「' + set.name + '」：停用 ' + plan.off.length + ' 项，启用 ' + plan.on.length + ' 项' +
      (sides ? '；保存 ' + (d.saved || 0) + ' 个设置，换上 ' + (d.written || 0) + ' 个设置' : ''),
  });
}

// The set the Mods folder was last switched to (or saved from), whose
// settings the next switch saves first; an undone switch gives back the
// one before.
function setCurrent(name) {
  db.setWas = db.setNow;
  db.setNow = name;
  return api('save', db);
}

function setUndone() {
  db.setNow = db.setWas;
  delete db.setWas;
  return api('save', db);
}

function wireSets() {
  for (const c of el('sets').querySelectorAll('input:not([hidden]), button')) c.tabIndex = -1;
  el('setPlan').addEventListener('click', (e) => {
    const b = e.target.closest('button[data-act]');
    if (!b) return;
    const act = b.getAttribute('data-act');
    if (act === 'close') el('setPlan').close();
    else if (act === 'go') applyPlan();
    else if (act === 'needs') showPlan(withNeeds(shownPlan.set, mods));
  });
  // Toggle events don't bubble; the dialog takes them on their way down.
  el('setPlan').addEventListener('toggle', (e) => fillPlanList(e.target), true);
  el('setFile').addEventListener('change', (e) => {
    const files = Array.from(e.target.files);
    e.target.value = '';
    importSets(files);
  });
}
