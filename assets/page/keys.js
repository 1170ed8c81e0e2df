// The keyboard in the list: one tab stop, arrow keys between rows and fold buttons.

// The list is one Tab stop: the fold buttons and mod rows are its items, one
// of them (the mod in the panel, else the first) carrying tabindex 0, and the
// arrow keys, Home and End move between them. Enter opens a row in the panel,
// Space flips its switch; on a fold button both fold it, as on any button.
const ITEMS = 'article[data-i], article[data-hint], .fold';

function setStop(item) {
  for (const old of el('list').querySelectorAll('[tabindex="0"]')) if (old !== item) old.setAttribute('tabindex', '-1');
  item.setAttribute('tabindex', '0');
}

// After a drawing, or a slice, that left the list without its stop.
function placeStop(i) {
  const list = el('list');
  if (list.querySelector('[tabindex="0"]')) return;
  const item = (i !== undefined && list.querySelector('article[data-i="' + i + '"]')) || list.querySelector(ITEMS);
  if (item) setStop(item);
}

function listKey(e) {
  const item = e.target.closest(ITEMS);
  if (!item) return;
  const moves = { ArrowDown: 1, ArrowUp: -1, Home: -Infinity, End: Infinity, PageDown: 1, PageUp: -1 };
  if (e.key in moves) {
    e.preventDefault();
    // PageUp and PageDown move by the rows a window holds, measured only for them.
    if (e.key.startsWith('Page')) moves[e.key] *= Math.max(1, Math.floor(innerHeight / Math.max(1, item.getBoundingClientRect().height)) - 1);
    let items = Array.from(el('list').querySelectorAll(ITEMS));
    const at = items.indexOf(item) + moves[e.key];
    if (at >= items.length) {
      fillAll();
      items = Array.from(el('list').querySelectorAll(ITEMS));
    }
    const next = items[Math.max(0, Math.min(items.length - 1, at))] || items[0];
    setStop(next);
    next.focus({ preventScroll: true });
    // Even when the focus stays (Home on the first row), its row comes into view.
    showItem(next);
    return;
  }
  // Buttons answer Enter and Space themselves.
  if (e.target !== item || !item.matches('article') || (e.key !== 'Enter' && e.key !== ' ')) return;
  e.preventDefault();
  if (item.hasAttribute('data-hint')) {
    if (e.key === 'Enter') openMod(mods[Number(item.getAttribute('data-hint'))]);
    return;
  }
  const i = Number(item.getAttribute('data-i'));
  if (e.key === 'Enter') peekAt(i, true);
  else flip(i);
}

// The piece that holds the keyboard focus, by the name that finds it in the
// next drawing: a redraw (a switch's rescan among them) gives focus back to it.
function focusedPiece() {
  const list = el('list');
  const active = document.activeElement;
  if (!active || !list.contains || !list.contains(active) || active === list) return null;
  const item = active.closest(ITEMS);
  const d = lastDrawing;
  const j = item ? d.nodes.indexOf(item) : -1;
  return j >= 0 ? d.ids[d.lo + j] : null;
}

function refocus(id) {
  if (id == null) return;
  const d = lastDrawing;
  const j = d.ids.indexOf(id);
  if (j < d.lo || j >= d.hi) return;
  const item = d.nodes[j - d.lo];
  setStop(item);
  item.focus({ preventScroll: true });
}

// The rest of the list at once, for a key that goes to its end.
function fillAll() {
  const d = lastDrawing;
  fillSlice(d, d.token, true);
  fillSlice(d, d.token, true);
}

// The skip link: to the first row of the mods tab.
function toList() {
  if (tab !== TAB_MODS) openTab(TAB_MODS);
  const first = el('list').querySelector('article[data-i]') || el('list').querySelector(ITEMS);
  if (!first) return;
  setStop(first);
  first.focus({ preventScroll: true });
  showItem(first);
}

// The list's stop focused (after a change, an undo or a dialog left the
// focus nowhere), and brought into view.
function focusStop() {
  placeStop(panel.i);
  const stop = el('list').querySelector('[tabindex="0"]');
  if (!stop) return;
  stop.focus({ preventScroll: true });
  showItem(stop);
}

// An item brought wholly into the window with room around it: off the
// window's edges by about a row, and clear of the notices' band.
function showItem(item) {
  const r = item.getBoundingClientRect();
  const room = Math.min(r.height, 48);
  const band = el('notices').getBoundingClientRect();
  const bottom = (el('notices').children.length ? Math.min(innerHeight, band.top) : innerHeight) - room;
  if (r.top < room) window.scrollBy(0, r.top - room);
  else if (r.bottom > bottom) window.scrollBy(0, r.bottom - bottom);
}

// A bar of controls that is one Tab stop, as the list is: the arrow keys,
// Home and End move between its items, except the keys a text field or a
// select keeps for itself; the item last focused is the stop.
function wireBar(bar, items) {
  const moves = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1, Home: -Infinity, End: Infinity };
  const keeps = (t, key) => {
    // A text field keeps the arrows for its caret until its end; a check box keeps none.
    if (t.matches('input:not([type=checkbox])')) {
      return !((key === 'ArrowLeft' && t.selectionStart === 0 && t.selectionEnd === 0) ||
        (key === 'ArrowRight' && t.selectionStart === t.value.length));
    }
    return t.matches('select') && key !== 'ArrowLeft' && key !== 'ArrowRight';
  };
  bar.addEventListener('keydown', (e) => {
    const list = items();
    const at = list.indexOf(e.target);
    if (!(e.key in moves) || at < 0 || keeps(e.target, e.key)) return;
    e.preventDefault();
    list[Math.max(0, Math.min(list.length - 1, at + moves[e.key]))].focus();
  });
  bar.addEventListener('focusin', (e) => {
    const list = items();
    if (list.includes(e.target)) for (const x of list) x.tabIndex = x === e.target ? 0 : -1;
  });
}
