// Start-up: every listener the script sets, then the first load and scan.

// Every listener the script sets, in one place. The tab bar, the category
// bar, the list and the panel are drawn anew each time, so the element around
// them takes their clicks; the fixed controls call their functions from the
// markup.
function wire() {
  const indexIn = (parent, selector, b) => Array.prototype.indexOf.call(parent.querySelectorAll(selector), b);
  el('tabs').addEventListener('click', (e) => {
    const b = e.target.closest('button');
    if (b) openTab(indexIn(el('tabs'), 'button', b));
  });
  el('cats').addEventListener('click', (e) => {
    const b = e.target.closest('button');
    if (b) choose(catChoices[indexIn(el('cats'), 'button', b)][0]);
  });
  const list = el('list');
  list.addEventListener('click', (e) => listClick(e.target, indexIn));
  // Files dropped anywhere on the page: archives and unpacked mod folders
  // are checked on the ZIP tab, set files imported (pageDrop).
  const carriesFiles = (e) => e.dataTransfer && Array.from(e.dataTransfer.types).includes('Files');
  document.addEventListener('dragover', (e) => {
    if (carriesFiles(e)) e.preventDefault();
  });
  document.addEventListener('drop', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    // Folders only while the event lasts: their entries are taken now.
    const entries = Array.from(e.dataTransfer.items || []).map((it) => it.webkitGetAsEntry && it.webkitGetAsEntry());
    const folders = entries.filter((x) => x && x.isDirectory);
    const files = Array.from(e.dataTransfer.files).filter((f) => !folders.some((x) => x.name === f.name));
    if (files.length || folders.length) pageDrop(files, folders);
  });
  list.addEventListener('change', (e) => {
    if (e.target.matches('#drop input')) pageChoose(e.target);
  });
  wireKeys();
  wireBar(el('cats'), () => Array.from(el('cats').querySelectorAll('button')));
  wireBar(el('sets'), () => Array.from(el('sets').querySelectorAll('select, input:not([hidden]), button')).filter((c) => c.getClientRects().length));
  el('skip').addEventListener('click', (e) => {
    e.preventDefault();
    toList();
  });
  const peek = el('peek');
  peek.addEventListener('click', (e) => {
    const b = e.target.closest('button');
    if (b && b.closest('#shot')) nextPicture();
    else if (b && b.hasAttribute('data-backup')) restore(b.getAttribute('data-backup'));
    else if (b && b.id === 'backupLink') toBackups();
    else if (b && b.getAttribute('data-act') === 'note') show(panel.i, 'note');
    else if (b) show(panel.i);
  });
  // Load events don't bubble; the panel takes them on their way down.
  peek.addEventListener('load', (e) => {
    if (panel.crop && e.target.matches('#shot img')) spriteCrop(e.target);
  }, true);
  wireSets();
  wireNotices();
  wireAsk();
  addEventListener('unhandledrejection', () => {
    const text = '操作失败，请检查小树洞是否仍在运行，以及目录写入权限。';
    el('statusText').textContent = text;
    notice(text, { error: true, cause: 'scan' });
  });
}

function wireKeys() {
  const list = el('list');
  list.addEventListener('keydown', listKey);
  list.addEventListener('focusin', (e) => {
    const item = e.target.closest(ITEMS);
    if (item) setStop(item);
  });
  // Enter while an input method is still composing belongs to it.
  const enter = (e) => e.key === 'Enter' && !e.isComposing;
  for (const id of ['p', 'l']) {
    el(id).addEventListener('keydown', (e) => {
      if (enter(e)) scan();
    });
  }
  // Escape closes the editor by itself, without saving; Enter saves from a
  // one-line field, Ctrl+Enter from the note's lines too.
  el('edit').addEventListener('keydown', (e) => {
    if (!enter(e) || !(e.target.matches('input, select') || (e.ctrlKey && e.target.matches('textarea')))) return;
    e.preventDefault();
    save();
  });
}

// A click in the list: the fold bar, a fold button, a mod's switch (which
// flips it) or the rest of its row (which opens it in the panel).
function listClick(target, indexIn) {
  if (otherRowClick(target)) return;
  const bar = target.closest('#foldbar button');
  if (bar) {
    updateFolds([...lastDrawing.sections.keys()], bar !== bar.parentNode.firstElementChild);
    return;
  }
  const fold = target.closest('.fold');
  if (fold) {
    toggleFold(lastDrawing.foldKeys[indexIn(el('list'), '.fold', fold)]);
    return;
  }
  const row = target.closest('article[data-i]');
  if (!row) return;
  const i = Number(row.getAttribute('data-i'));
  if (target.closest('.sw')) flip(i);
  else peekAt(i, true);
}

function start() {
  el('category').innerHTML = '<option value="">自动分类</option>' +
    Object.keys(classes).map((n) => '<option value="' + esc(n) + '">' + esc(n) + '</option>').join('');
  wire();
  early.load.then((d) => {
    db = d;
    el('p').value = db.path || '';
    el('l').value = db.log || '';
    drawSets();
    return scan(early.scan);
  }).then(watchGame);
}

start();
