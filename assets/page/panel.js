// The detail panel: a mod's facts and pictures, and the rows of other tabs that open a mod in it.

async function peekAt(i, manual = false) {
  const box = el('peek');
  const m = i == null ? undefined : mods[i];
  const c = m && code(m);
  const html = m && tab === TAB_MODS ? panelHtml(m, c) : '';
  // A drawing that would put the same panel for the same record leaves the
  // panel as it stands: a search keystroke asks for no preview or backups
  // again (a scan makes new records).
  if (!manual && html && panel.m === m && panel.i === i && panel.html === html && box.firstChild) {
    markFocus(i);
    return;
  }
  const token = ++seq;
  if (!html) {
    box.innerHTML = '';
    panel = { i: undefined, imgs: [], n: 0, crop: false };
    return;
  }
  chosen = m.key;
  markFocus(i);
  panel = { i, imgs: [], n: 0, crop: c === special.spriteCode, m, html };
  box.innerHTML = html;
  // On a narrow window the panel stands above the list, out of sight.
  if (manual && window.innerWidth <= 760) box.scrollIntoView({ block: 'start' });
  listBackups(m, token);

  const d = await api('preview', diskName(m));
  const imgs = d && Array.isArray(d.imgs) ? d.imgs : [];
  if (seq !== token) return;
  const shot = el('shot');
  if (!shot) return;
  if (!imgs.length) {
    shot.innerHTML = '<strong>' + (m.off ? '已关闭' : '已启用') + '</strong><small>' + esc(m.dir) + '</small>';
    return;
  }
  panel.imgs = imgs;
  paintShot();
}

// Only the rows that change are touched: the list may hold thousands.
function markFocus(i) {
  for (const row of document.querySelectorAll('article[data-i].focus')) {
    if (row.getAttribute('data-i') !== String(i)) row.classList.remove('focus');
  }
  const row = document.querySelector('article[data-i="' + i + '"]');
  if (row) row.classList.add('focus');
}

function panelHtml(m, c) {
  const p = info(m);
  const deps = needs(m).map((k) => {
    const y = mods.find((x) => x.key === k);
    return y && y.Name ? y.Name : k;
  });
  const about = special.mirrorCodes.includes(c) ? special.mirrorText : m.Description;
  return '<small><span class="script">Preview</span>♡　' + esc(classify(m)) + '　♡</small>' +
    '<h2>' + esc(titleOf(m)) + '</h2>' +
    (notes.has(m) ? '<p role="note">' + notes.get(m).map(esc).join('<br>') + '</p>' : '') +
    '<div id="shot">读取素材中…</div>' +
    '<p>' + esc(about) + '</p>' +
    '<small>' + esc(m.Name) + '　v' + esc(m.Version) + '<button type="button" id="backupLink" hidden></button><br>' + esc(m.Author) + (p.source ? '<br>来源　' + esc(p.source) : '') + '<br>前置　' +
    esc(deps.length ? deps.join('、') : '未声明') + '</small>' +
    '<p class="note">' + esc(p.note) + '</p>' +
    '<button type="button" data-act="note">写笔记</button><button type="button">编辑档案</button> ' + link(p.url, '原帖') + ' ' + nexusLink(nexusOf(m)) +
    '<p><small>开关在下次启动游戏时生效。关闭会保留配置与文件。</small></p>';
}

// The panel's picture pager: picture n of the preview answer.
function paintShot() {
  const { imgs, n } = panel;
  const shot = el('shot');
  shot.innerHTML = '<img alt="包内素材"><small>包内素材　' + (n + 1) + ' / ' + imgs.length + '</small>' +
    (imgs.length > 1 ? '<button type="button">下一张</button>' : '');
  // Set as a property, so an address can never break out of the markup.
  shot.querySelector('img').src = imgs[n];
}

function nextPicture() {
  panel.n = (panel.n + 1) % panel.imgs.length;
  paintShot();
}

// Re-frames a sprite sheet: the figure in the top-left 144 × 144 cell,
// enlarged so its larger side is 115 px and centred on the canvas.
function spriteCrop(img) {
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = 144;
  canvas.style.cssText = 'width:195px;max-width:100%;image-rendering:pixelated';
  const g = canvas.getContext('2d', { willReadFrequently: true });
  g.drawImage(img, 0, 0);
  const px = g.getImageData(0, 0, 144, 144).data;
  let left = 144, top = 144, right = 0, bottom = 0;
  for (let y = 0; y < 144; y++) {
    for (let x = 0; x < 144; x++) {
      if (px[(y * 144 + x) * 4 + 3] > 16) {
        if (x < left) left = x;
        if (y < top) top = y;
        if (x > right) right = x;
        if (y > bottom) bottom = y;
      }
    }
  }
  if (right > left) {
    const w = right - left + 1, h = bottom - top + 1, k = 115 / Math.max(w, h);
    g.clearRect(0, 0, 144, 144);
    g.imageSmoothingEnabled = false;
    g.drawImage(img, left, top, w, h, 72 - w * k / 2, 72 - h * k / 2, w * k, h * k);
  }
  img.replaceWith(canvas);
}

// Clicks on the rows of the other tabs: an archive's action; a clue that
// names a mod folder opens that mod; an update hint opens its address
// through its own link. True when it took the click; any other click goes
// on to the rest of listClick.
function otherRowClick(target) {
  const b = (tab === TAB_ZIP || tab === TAB_UPDATES) && target.closest('button[data-install]');
  if (b) {
    install(Number(b.getAttribute('data-install')));
    return true;
  }
  const named = tab === TAB_CLUES && target.closest('button[data-open]');
  if (named) {
    const m = mods.find((x) => !x.off && x.dir === named.getAttribute('data-open'));
    if (m) openMod(m);
    return true;
  }
  if (tab === TAB_CLUES && clueClick(target)) return true;
  const row = target.closest('article');
  if (!row) return false;
  if (tab === TAB_UPDATES && target.closest('.hintmod')) {
    openMod(mods[Number(row.getAttribute('data-hint'))]);
    return true;
  }
  const a = tab === TAB_UPDATES && !target.closest('a') && row.querySelector('a');
  if (a) {
    a.click();
    return true;
  }
  const m = tab === TAB_CLUES && clueMod(row.textContent, mods);
  if (m) {
    openMod(m);
    return true;
  }
  return false;
}

// A clue's fix: its link opens by itself; "启用" and "关闭" switch the mod
// through the change door, "关闭这一份" that copy alone; "搜索" looks for
// the ID among the mods; "查看" opens the clue row of the mod named.
// A click on a summary opens or closes what it sums up, by itself.
function clueClick(target) {
  if (target.closest('a, summary')) return true;
  const b = target.closest('button[data-enable], button[data-off], button[data-find], button[data-goto]');
  if (!b) return false;
  if (b.hasAttribute('data-enable')) {
    const i = mods.findIndex((m) => m.off && m.dir === b.getAttribute('data-enable'));
    if (i >= 0) flip(i, true);
  } else if (b.hasAttribute('data-off')) {
    const m = mods.find((x) => !x.off && x.dir === b.getAttribute('data-off'));
    if (m) switchOffClue(m, b.hasAttribute('data-alone'));
  } else if (b.hasAttribute('data-find')) {
    openTab(TAB_MODS);
    el('q').value = b.getAttribute('data-find');
    search();
  } else {
    openClueOf(b.getAttribute('data-goto'));
  }
  return true;
}

// The clue row of the mod with this key, opened and brought into view; the
// mod itself when it has none.
function openClueOf(key) {
  const r = clueRows().findIndex((row) => cluePlan().info[row[0]].mod && cluePlan().info[row[0]].mod.key === key);
  el('q').value = '';
  render();
  const k = lastDrawing.ids.indexOf(TAB_CLUES + '\n' + r);
  const row = r >= 0 && k >= 0 ? el('list').querySelectorAll('article')[k] : null;
  if (!row) {
    const m = mods.find((x) => x.key === key);
    if (m) openMod(m);
    return;
  }
  for (const d of row.querySelectorAll('details')) d.open = true;
  row.scrollIntoView({ block: 'center' });
}

// The record a clue names by its folder, before its first ideographic space.
function clueMod(text, all) {
  const dir = clueDir(text);
  return dir === undefined ? undefined : all.find((m) => m.dir === dir) || all.find((m) => diskName(m) === dir);
}

// The folder a clue of the folder's own checks begins with ("Pack/Mod　…").
function clueDir(text) {
  const head = text.split('\n')[0];
  const at = head.indexOf('　');
  return at <= 0 ? undefined : head.slice(0, at);
}

// The row of mod i in the list; a row that the drawing holds but no slice
// has put in yet brings the rest of the list in first.
function rowInList(i) {
  const find = () => el('list').querySelector('article[data-i="' + i + '"]');
  if (!find() && lastDrawing.shown.includes(i)) fillAll();
  return find();
}

// Opens a record in the panel from another tab: on the mods tab, with the
// filters that would hide it cleared and its section unfolded.
function openMod(m) {
  tab = TAB_MODS;
  el('q').value = '';
  selected = '';
  const mode = el('mode').value;
  if (mode && (mode === 'skipped' ? !notLoadedWhy(m) : mode !== (m.off ? 'off' : 'on'))) el('mode').value = '';
  const map = folded();
  const k = classify(m);
  if (own(map, k) === true) {
    map[k] = false;
    saveFolds();
  }
  chosen = m.key;
  render();
  const i = mods.indexOf(m);
  peekAt(i);
  const row = rowInList(i);
  if (!row) return;
  setStop(row);
  row.focus({ preventScroll: true });
  row.scrollIntoView({ block: 'center' });
}
