// The list: the tab table, render and its steps, the rows of every tab, filled in slices.

function esc(x) {
  if (x == null) return '';
  const t = String(x);
  // Most texts hold none of the four; four replacements each cost thousands a drawing.
  if (!/[&<>"]/.test(t)) return t;
  return t.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

function link(x, label) {
  if (typeof x !== 'string' || !/^https?:\/\//i.test(x)) return '';
  return '<a target="_blank" rel="noopener noreferrer" href="' + esc(x) + '">' + label + ' ↗</a>';
}

// The link to a mod's page on the Nexus site by its number; none without one.
const nexusLink = (n) => (n ? link('https://www.nexusmods.com/stardewvalley/mods/' + n, 'N 网') : '');

// One entry per tab, in tab order: its label in the tab bar, its rows, the
// text shown when no row is drawn, how its rows are drawn, and what stands
// above them.
const tabTable = [
  { index: TAB_MODS, label: () => '全部模组 ' + mods.length, rows: () => mods,
    get empty() {
      return noGame ? '没有找到星露谷的 Mods 文件夹：请在上方填写路径，或点「自动寻找」'
        : emptyMods ? 'Mods 文件夹是空的：拖入模组压缩包或文件夹即可安装' : '等待扫描。';
    }, draw: drawMods },
  { index: TAB_UPDATES, label: () => '更新提示 ' + hintRows(updates, mods).filter((h) => !h.done).length, rows: () => hintRows(updates, mods),
    empty: '没有识别到更新提示。请先用 SMAPI 启动游戏，再重新扫描。', draw: plainRows(hintRow, (h) => [hintText(h), h.address]) },
  { index: TAB_CLUES, label: () => '排查线索 ' + clueCount(), rows: clueRows,
    empty: '没有识别到异常线索，仍可能存在冲突。', draw: clueTab },
  { index: TAB_ZIP, label: () => '安装模组', rows: () => packs,
    empty: '支持多个压缩包：ZIP 每个小于 1 GB，RAR、7z 解压后不超过 2 GiB。', draw: drawZip,
    head: '<p id="drop">拖入或选择模组压缩包（ZIP、RAR、7z）或解压后的文件夹<br><input type="file" id="pickFiles" multiple accept=".zip,.rar,.7z" aria-label="选择压缩包">' +
      '<button type="button" onclick="this.nextElementSibling.click()">选择文件夹</button><input type="file" id="pickFolder" webkitdirectory hidden>' +
      '<br><small>先核对版本，再一键安装、更新或撤销；安装或更新只在按下每行旁的按钮后进行；拖到页面任何地方都可以。</small></p>' },
];

function folded() {
  const key = el('q').value.trim();
  if (key !== searchKey) {
    searchKey = key;
    searchFold = {};
  }
  if (key) return searchFold;
  // A hand-edited state file may hold anything here; flags must stick.
  if (!db.folded || typeof db.folded !== 'object' || Array.isArray(db.folded)) db.folded = {};
  return db.folded;
}

function updateFolds(keys, closed) {
  const map = folded();
  for (const k of keys) map[k] = closed;
  if (!el('q').value.trim()) saveFolds();
  render();
}

function syncCats() {
  const toggle = el('catToggle');
  const bar = el('cats');
  toggle.hidden = tab !== TAB_MODS;
  bar.hidden = tab !== TAB_MODS || !!db.categoriesClosed;
  toggle.setAttribute('aria-expanded', bar.hidden ? 'false' : 'true');
  const n = selected ? mods.filter((m) => classify(m) === selected).length : mods.length;
  el('catCurrent').textContent = (selected || '全部') + ' · ' + n;
}

function toggleCats() {
  db.categoriesClosed = !db.categoriesClosed;
  syncCats();
  saveFolds();
}

function choose(k) {
  selected = k;
  if (k) updateFolds([k], false);
  else render();
}

function openTab(i) {
  tab = i;
  el('q').value = '';
  selected = '';
  render();
}

// A fold button's click; focus goes back to the same category's button
// once the list is drawn again.
function toggleFold(k) {
  updateFolds([k], own(lastDrawing.closed, k) !== true);
  for (const again of el('list').querySelectorAll('.fold')) {
    if (again.getAttribute('data-class') === String(k)) {
      again.focus({ preventScroll: true });
      break;
    }
  }
}

// The lower-cased JSON text that a search runs over, kept per record while
// its profile, title and group stay the same, so typing stays quick. The
// IDs a mod requires are in it only for a search that looks like an ID (it
// holds a dot): an author's name would otherwise find every pack that
// requires that author's framework.
const searchTexts = new WeakMap();
const idSearchTexts = new WeakMap();

function searchText(m, title, group, ids = false) {
  return keptFor(ids ? idSearchTexts : searchTexts, m, [db[profileKey(m)], title, group], () => {
    const own = ids ? m : { ...m, Dependencies: undefined, ContentPackFor: undefined };
    return JSON.stringify([own, info(m), title, group === undefined ? null : group]).toLowerCase();
  });
}

// A row of the update, clue or ZIP tab passes the search when the JSON text
// of what it shows holds it, in the form a mod's search text takes.
function rowMatches(x, needle) {
  return !needle || JSON.stringify([x, {}, false, false]).toLowerCase().includes(needle);
}

// Every drawing is a full rebuild, in this order.
// kept: the places of the last drawing, whose tab bar, category bar and
// order stand as they are (search).
function render(kept) {
  const anchor = screenAnchor();
  const focused = focusedPiece();
  const places = kept || placeMods();
  if (!kept) {
    el('mode').hidden = tab !== TAB_MODS;
    drawTabs();
    syncCats();
    drawCats(places);
  }
  const closed = folded();
  if (!kept) {
    if (tab === TAB_MODS) sortMods(places);
    el('sets').hidden = tab !== TAB_MODS;
  }
  const drawing = drawRows(places, closed);
  drawing.places = places;
  drawing.of = { mods, size: mods.length, tab };
  fillList(drawing, anchor);
  lastDrawing = drawing;
  let at = drawing.shown.find((i) => mods[i].key === chosen);
  if (at === undefined) at = drawing.shown[0];
  placeStop(at);
  refocus(focused);
  peekAt(at, false);
}

// A keystroke in the search field changes which rows pass, nothing else: the
// places and order of the last drawing stand, as every other change draws
// anew, unless the records or the tab changed since.
function search() {
  const of = lastDrawing.of;
  render(of && of.mods === mods && of.size === mods.length && of.tab === tab ? lastDrawing.places : undefined);
}

function drawTabs() {
  el('tabs').innerHTML = tabTable
    .map((t) => '<button class="' + (t.index === tab ? 'on' : '') + '">' + t.label() + '</button>').join('');
  // Only the mods tab has the panel beside it: the other tabs' lines are
  // long, and take its column too.
  el('layout').classList.toggle('wide', tab !== TAB_MODS);
  placeBand(el('notices'));
}

// Category, code and group worked out once per mod for this drawing, and
// the number of mods per category.
function placeMods() {
  const places = new Map();
  places.counts = new Map();
  for (const m of mods) {
    const p = placeOf(m);
    places.set(m, p);
    places.counts.set(p.fold, (places.counts.get(p.fold) || 0) + 1);
  }
  return places;
}

function drawCats(places) {
  const cats = el('cats');
  if (tab !== TAB_MODS) {
    catChoices = [];
    cats.innerHTML = '';
    return;
  }
  const counts = places.counts;
  catChoices = [['', '全部 ' + mods.length]];
  for (const name of Object.keys(classes)) if (counts.get(name) > 0) catChoices.push([name, name + ' ' + counts.get(name)]);
  // One Tab stop, the chosen category; a redraw keeps the focus on it.
  const focused = cats.contains(document.activeElement);
  cats.innerHTML = '<nav style="margin:15px 0">' + catChoices.map(([k, label]) =>
    '<button style="font-size:13px;padding:5px 10px" tabindex="' + (k === selected ? '0' : '-1') + '" class="' + (k === selected ? 'on' : '') + '">' +
    esc(label) + '</button>').join('') + '</nav>';
  if (focused) cats.querySelector('.on').focus();
  else showChosenCat(cats);
}

// The bar is one line that scrolls sideways: the chosen category is brought
// into it, without scrolling the page (which scrollIntoView would).
function showChosenCat(cats) {
  const nav = cats.firstElementChild;
  const on = nav && nav.querySelector('.on');
  if (!on || nav.scrollWidth <= nav.clientWidth) return;
  const left = on.offsetLeft - nav.offsetLeft;
  if (left < nav.scrollLeft || left + on.offsetWidth > nav.scrollLeft + nav.clientWidth) {
    nav.scrollLeft = Math.max(0, left - (nav.clientWidth - on.offsetWidth) / 2);
  }
}

function sortMods(places) {
  const rank = [special.leadCategory, ...Object.keys(classes)];
  const order = dirOrder();
  const keyed = mods.map((m) => {
    const p = places.get(m);
    return { m, r: rank.indexOf(p.fold), top: p.code === special.leadCode ? 0 : 1, grouped: p.group === undefined ? 0 : 1, o: order.get(m) };
  });
  keyed.sort((a, b) => a.r - b.r || a.top - b.top || a.grouped - b.grouped || a.o - b.o);
  keyed.forEach((x, i) => { mods[i] = x.m; });
}

// Each record's place among the folders in the collator's order, worked out
// once for the records of a scan, so that a drawing sorts by numbers only.
let dirRanks = { of: null, size: -1, rank: new Map() };

function dirOrder() {
  if (dirRanks.of === mods && dirRanks.size === mods.length) return dirRanks.rank;
  const sorted = mods.slice().sort((a, b) => collator.compare(a.dir, b.dir));
  dirRanks = { of: mods, size: mods.length, rank: new Map(sorted.map((m, k) => [m, k])) };
  return dirRanks.rank;
}

// The open tab's rows through the filters: their markup, the indices of the
// mods drawn as rows, and the fold sections with their counts.
function drawRows(places, closed) {
  const drawing = { pieces: [], ids: [], shown: [], sections: new Map(), foldKeys: [], closed, lo: 0, hi: 0, nodes: [] };
  const needle = el('q').value.trim().toLowerCase();
  const t = tabTable[tab];
  t.draw(t.rows(), drawing, needle, places);
  return drawing;
}

// The rows of the update, clue and ZIP tabs: searched as they are, each
// drawn by row.
function plainRows(row, text = (r) => r) {
  return (rows, drawing, needle) => {
    rows.forEach((r, i) => {
      if (rowMatches(text(r), needle)) add(drawing, row(r), tab + '\n' + i);
    });
  };
}

// One piece of the list: the markup of one element (or a function giving
// it: a fold button's counts are known only at the end, and a row's markup
// is made only when it goes in), and a
// name that finds the same piece in the next drawing.
function add(drawing, piece, id) {
  drawing.pieces.push(piece);
  drawing.ids.push(id);
}

// An update hint's row: the installed mod it is about, by its title (a
// button that opens it), the hint as SMAPI wrote it, the link to the mod's
// page, and the install of a checked archive that updates it.
function hintRow(h) {
  const i = h.mod ? mods.indexOf(h.mod) : -1;
  const title = i < 0 ? '' : titleOf(h.mod);
  // The hint's own name stands for the mod when it is the mod's title.
  const text = title === h.name ? hintText(h).slice(h.name.length) : hintText(h);
  const name = i < 0 ? '' : '<button type="button" class="hintmod" tabindex="-1">' + esc(title) + '</button>' + (title === h.name ? '' : '　');
  const pack = i < 0 || h.done ? undefined : updatingPack(h.mod);
  const act = pack ? '<button type="button" class="zipact" data-install="' + archives.indexOf(pack) + '">' + esc(pack.action.label) + '</button>' : '';
  return '<article' + (i < 0 ? '' : ' data-hint="' + i + '"') + (h.done ? ' class="done"' : '') + '><div>' + name + keepVersions(esc(text)) +
    '</div>' + link(h.address, '查看发布页') + act + '</article>';
}

// A checked archive that holds a newer version of m, ready to install.
function updatingPack(m) {
  const r = packs.find((x) => x.verdict.kind === 'newer' && x.pack.action && idKey(x.verdict.id) === m.key);
  return r && r.pack;
}

// A clue tab row (a list of clue indices): one clue, which opens to the log
// lines after it when it has some, or the clues of one mod or one source,
// drawn as the first one's text and their number, opening to each of them.
// A clue that tells what another one does is drawn inside that one.
function clueRow(row) {
  const shown = row.filter((i) => !clueWithin(i));
  if (shown.length === 1) return '<article' + (quietClue(shown[0]) ? ' class="quiet"' : '') + '>' + clueItem(shown[0]) + '</article>';
  return '<article><details><summary><aside>' + esc(clueText(shown[0])) + '</aside><small>×' + shown.length + '</small></summary>' +
    shown.map((i) => '<div>' + clueItem(i) + '</div>').join('') + '</details></article>';
}

function clueItem(i) {
  const parts = clueFacts[i] && clueFacts[i].parts;
  // A clue that names several mods: each name opens its own.
  if (parts) return '<aside>' + parts.map((p) => (typeof p === 'string' ? esc(p) : '<button type="button" class="named" data-open="' + esc(p.open) + '">' + esc(p.name) + '</button>')).join('') + '</aside>';
  const after = clueLines(i);
  const act = clueActs(i).map(actHtml).join('');
  if (!after) return '<aside>' + keepVersions(esc(clueText(i))) + '</aside>' + act;
  return '<details><summary><aside>' + keepVersions(esc(clueText(i))) + '</aside></summary><pre>' + esc(after) + '</pre></details>' + act;
}

// Version numbers in an escaped text kept whole on their line: a narrow
// row breaks between words, never inside "1.49.0".
function keepVersions(html) {
  return html.replace(/\d+(?:\.\d+)+(?:[-+][0-9A-Za-z.]+)?/g, '<span class="ver">$&</span>');
}

// A clue's fix: a link to a page, or a button the list's listener takes.
function actHtml(a) {
  if (a.kind === 'link') return link(a.url, a.label);
  const data = a.kind === 'enable' ? 'data-enable="' + esc(a.dir) + '"'
    : a.kind === 'off' ? 'data-off="' + esc(a.dir) + '"' + (a.alone ? ' data-alone' : '')
    : a.kind === 'find' ? 'data-find="' + esc(a.id) + '"' : 'data-goto="' + esc(a.key) + '"';
  const label = a.kind === 'enable' ? '启用' : a.label;
  return '<button type="button" ' + data + '>' + esc(label) + '</button>';
}

// The mark of a mod row that SMAPI's diagnostics name, its texts on hover.
function markOf(m) {
  const texts = notes.get(m);
  return texts ? '<mark title="' + esc(texts.join('\n')) + '">!</mark>' : '';
}

// The clue tab: a row passes the search when one of its clues does.
function clueTab(rows, drawing, needle) {
  rows.forEach((row, i) => {
    if (!needle || row.some((j) => rowMatches(errors[j], needle) || rowMatches(clueText(j), needle))) add(drawing, clueRow(row), tab + '\n' + i);
  });
}

function textRow(text) {
  return '<article><aside>' + esc(text) + '</aside></article>';
}

// The mods tab: the status select, the category bar and the search filter;
// the mods that pass stand in sections by category, each after its fold
// button, a folded section drawing no rows but counting them.
function drawMods(rows, drawing, needle, places) {
  const mode = el('mode').value;
  let lastFold;
  let lastGroup;
  rows.forEach((m, i) => {
    const p = places.get(m);
    if (mode && (mode === 'skipped' ? !notLoadedWhy(m) : (m.off ? 'off' : 'on') !== mode)) return;
    if (selected && p.fold !== selected) return;
    if (needle && !searchText(m, titleOf(m), p.group, needle.includes('.')).includes(needle)) return;
    const k = p.fold;
    let section = drawing.sections.get(k);
    if (!section) drawing.sections.set(k, (section = { total: 0, active: 0 }));
    section.total++;
    if (!m.off) section.active++;
    const isFolded = own(drawing.closed, k) === true;
    if (k !== lastFold) {
      add(drawing, () => foldButton(k, isFolded, drawing.sections.get(k)), 'f\n' + k);
      drawing.foldKeys.push(k);
      lastFold = k;
      lastGroup = undefined;
    }
    if (isFolded) return;
    drawing.shown.push(i);
    if (p.group !== undefined && p.group !== lastGroup) {
      add(drawing, '<h3 style="margin:24px 0 8px;color:#38634a">' + esc(p.group) + '</h3>', 'h\n' + k + '\n' + p.group);
      lastGroup = p.group;
    }
    // Made when it goes in: a long list's rows go in a slice a frame.
    add(drawing, () => modRow(m, i, titleOf(m)), 'm\n' + m.key + '\n' + m.dir);
  });
}

// A section's counts cover the rows through the filters, folded or not.
function foldButton(k, isFolded, s) {
  return '<button class="fold" tabindex="-1" data-class="' + esc(k) + '" aria-expanded="' + (isFolded ? 'false' : 'true') + '"><span>' +
    esc(k) + '</span><small>已启用 ' + s.active + ' / ' + s.total + '</small></button>';
}

// Clicks on rows and switches are taken by one listener on the list. A
// switched-on mod SMAPI does not load says so beside its switch.
function modRow(m, i, title) {
  const shownTitle = esc(title);
  const why = notLoadedWhy(m);
  return '<article data-i="' + i + '" class="' + (m.off ? 'dim' : '') + '"><div><b title="' + shownTitle + '">' + shownTitle +
    '</b>' + markOf(m) + '<small>' + esc(m.Name) + '　·　<span class="ver">' + esc(m.Version) + '</span></small></div>' +
    (why ? '<span class="unloaded" title="' + esc(why) + '">未加载</span>' : '') + '<button role="switch" tabindex="-1" aria-label="' + shownTitle +
    '" aria-checked="' + (m.off ? 'false' : 'true') + '" class="sw' + (m.off ? '' : ' yes') + '">' +
    (m.off ? '已关闭' : '已启用') + '<i></i></button></article>';
}
