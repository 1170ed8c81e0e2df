// The page's own question dialog: every question the page asks, one look and one set of keys.

// The names shown before "以及另外 N 项".
const ASK_NAMES = 10;
let answerAsk = null;

// Asks text with the first names of a list (none for a plain question), a
// button that shows them all, and the buttons "取消" and yes. Enter answers
// yes, Escape no; the focus goes back where it was. Answers true when the
// player goes on.
function ask(text, names = [], yes = '确定') {
  const box = el('ask');
  const rest = names.length - ASK_NAMES;
  box.innerHTML = '<p id="askText"></p>' + (names.length ? itemList(names.slice(0, ASK_NAMES), esc) : '') +
    (rest > 0 ? '<p>以及另外 ' + rest + ' 项 <button type="button" data-act="all">查看全部</button></p>' : '') +
    '<div><button type="button" data-act="no">取消</button><button type="button" class="primary" data-act="yes">' + esc(yes) + '</button></div>';
  el('askText').textContent = text;
  box.names = names;
  box.returnValue = '';
  if (answerAsk) answerAsk(false);
  if (!box.open) box.asker = document.activeElement;
  box.showModal();
  box.querySelector('[data-act="yes"]').focus();
  return new Promise((resolve) => { answerAsk = resolve; });
}

function wireAsk() {
  const box = el('ask');
  box.addEventListener('click', (e) => {
    const b = e.target.closest('button[data-act]');
    if (!b) return;
    const act = b.getAttribute('data-act');
    if (act !== 'all') {
      box.close(act);
      return;
    }
    box.querySelector('ul').outerHTML = itemList(box.names, esc);
    b.parentNode.remove();
    box.querySelector('[data-act="yes"]').focus();
  });
  // Escape closes it too, answering no.
  box.addEventListener('close', () => {
    const answer = answerAsk;
    answerAsk = null;
    giveFocusBack(box.asker);
    box.asker = null;
    if (answer) answer(box.returnValue === 'yes');
  });
}

// A dialog that closes gives the focus back to what held it, or, when that
// went in a redraw, to the list's own stop.
function giveFocusBack(asker) {
  if (asker && asker.isConnected && asker !== document.body) asker.focus({ preventScroll: true });
  else focusStop();
}
