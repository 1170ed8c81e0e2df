// The notices: results and errors shown where the user looks, fading or dismissed.

// How long a result stays before it fades; an error stays until dismissed.
let noticeMs = 5000;
// A result that carries an action stays at least this long, so that there
// is time to reach its button.
let actionMs = 10000;
// The notices that stand at once; older errors fold under one button.
const NOTICES_SHOWN = 3;

// A result or an error shown where the user is looking and announced to
// screen readers; the status line keeps its own text beside it. options:
// error (true for the warning look, role "alert", no fading) and action
// ({ label, run }: a button that runs it and dismisses the notice), kind (a
// new notice of a kind replaces the one of that kind still standing: a
// change's result replaces the last change's, whose undo is gone with it)
// and cause ('scan' or 'change': an error that the next scan or change that
// goes through takes away, dismissStale). The same text shown again replaces
// the one still standing. Answers the element.
function notice(text, { error = false, action, cause, kind = '' } = {}) {
  const box = el('notices');
  for (const old of Array.from(box.querySelectorAll('.notice'))) {
    if (old.firstChild.textContent === text || (kind && old.kind === kind)) dismiss(old, true);
  }
  const n = document.createElement('div');
  n.className = error ? 'notice warn' : 'notice';
  n.setAttribute('role', error ? 'alert' : 'status');
  n.kind = kind;
  n.innerHTML = '<span></span>' + (action ? '<button type="button"></button>' : '') +
    '<button type="button" aria-label="关闭">×</button>';
  box.append(n);
  // Filled once it stands in the page, so that the live region hears it.
  n.firstChild.textContent = text;
  const buttons = n.querySelectorAll('button');
  if (action) {
    buttons[0].textContent = action.label;
    buttons[0].setAttribute('data-act', 'run');
    n.action = action.run;
  }
  if (error && cause) n.cause = cause;
  n.until = performance.now() + (action ? Math.max(noticeMs, actionMs) : noticeMs);
  if (!error) fadeLater(n);
  foldNotices();
  return n;
}

function fadeLater(n) {
  clearTimeout(n.timer);
  n.timer = setTimeout(() => dismiss(n), Math.max(noticeMs, n.until - performance.now()));
}

// The newest notices stand; beyond them a result goes and an error folds
// under "还有 N 条提示", which opens them.
function foldNotices() {
  const box = el('notices');
  const all = Array.from(box.querySelectorAll('.notice:not(.gone)'));
  all.forEach((n, j) => {
    const stands = j >= all.length - NOTICES_SHOWN;
    if (stands || n.classList.contains('warn')) n.classList.toggle('folded', !stands);
    else dismiss(n, true);
  });
  const folded = box.querySelectorAll('.notice.folded').length;
  let more = box.querySelector('.more');
  if (!folded) {
    if (more) more.remove();
    box.classList.remove('open');
  } else {
    if (!more) {
      more = document.createElement('button');
      more.type = 'button';
      more.className = 'more';
      box.prepend(more);
    }
    more.textContent = '还有 ' + folded + ' 条提示';
    more.setAttribute('aria-expanded', String(box.classList.contains('open')));
  }
  keepClear();
}

// The notices stand in a band of their own at the window's bottom: the page
// keeps room below itself for it, the panel ends above it, and the focused
// element is scrolled clear of it.
function keepClear() {
  const box = el('notices');
  placeBand(box);
  const height = box.children.length ? box.getBoundingClientRect().height : 0;
  document.body.style.setProperty('--notices', height + 'px');
  const f = document.activeElement;
  if (!height || !f || f === document.body || box.contains(f)) return;
  const r = f.getBoundingClientRect();
  const top = box.getBoundingClientRect().top;
  if (r.bottom > top && r.top < top + height) window.scrollBy(0, r.bottom - top + 8);
}

// The band spans the list's column, so that it never covers the panel beside it.
function placeBand(box) {
  if (!box.children.length) return;
  const list = el('list').getBoundingClientRect();
  box.style.left = list.left + 'px';
  box.style.width = list.width + 'px';
}

// The notices' buttons, and a pointer or the keyboard on a result, which
// holds it so that its button can be reached.
function wireNotices() {
  const box = el('notices');
  box.addEventListener('click', (e) => {
    if (e.target.closest('.more')) {
      box.classList.toggle('open');
      foldNotices();
      return;
    }
    const b = e.target.closest('.notice button');
    if (!b) return;
    const n = b.closest('.notice');
    dismiss(n, true);
    if (b.getAttribute('data-act') === 'run') n.action();
  });
  // Held while the pointer is over it or the focus inside it.
  const held = (n) => n.matches(':hover') || n.contains(document.activeElement);
  for (const [type, hold] of [['mouseover', true], ['focusin', true], ['mouseout', false], ['focusout', false]]) {
    box.addEventListener(type, (e) => {
      const n = e.target.closest('.notice');
      if (!n || n.classList.contains('warn') || n.contains(e.relatedTarget)) return;
      if (hold) clearTimeout(n.timer);
      else if (!(type === 'mouseout' ? n.contains(document.activeElement) : held(n))) fadeLater(n);
    });
  }
  addEventListener('resize', () => placeBand(box));
  // Keyboard moves only: scrolling under a pointer's press would move its target away.
  document.addEventListener('focusin', (e) => {
    if (e.target.matches && e.target.matches(':focus-visible')) keepClear();
  });
}

// The errors of a failed scan or a refused change, gone once a scan or a
// change has gone through: their cause has gone. Answers how many went.
function dismissStale() {
  const stale = Array.from(el('notices').querySelectorAll('.notice.warn')).filter((n) => n.cause);
  for (const n of stale) dismiss(n, true);
  return stale.length;
}

function dismiss(n, now = false) {
  clearTimeout(n.timer);
  if (now) {
    n.remove();
    foldNotices();
    return;
  }
  n.classList.add('gone');
  setTimeout(() => {
    n.remove();
    foldNotices();
  }, 400);
}
