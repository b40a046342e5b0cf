// Pointer input on the screen, one finger at a time: a press becomes a tap, a long press, a drag
// of the scroll view under it or a swipe. In a web view's page the page takes its own taps (and
// the app's tap recognisers around the web view see them too); a sideways drag there moves a
// scroll view around the web view (the pages of a paging view).
import { send } from './input.js';
import { tabTo } from './text.js';
import { findNode, page } from './state.js';
import { kinds } from './views/index.js';

const screenEl = document.getElementById('screen');
const keyboardEl = document.getElementById('keyboard');

// A point of the browser window in window points of the app.
export function windowPoint(e) {
  const r = screenEl.getBoundingClientRect();
  return { x: (e.clientX - r.left) / page.scale, y: (e.clientY - r.top) / page.scale };
}

function scrollViewsAt(target) {
  const out = [];
  for (let el = target; el && el !== screenEl; el = el.parentElement) {
    const rec = el._rec;
    if (rec && (rec.kind === 'ScrollView' || rec.kind === 'TableView' || (kinds[rec.kind] && kinds[rec.kind].scrolls))) out.push(rec);
  }
  return out;
}

function canScroll(rec, dx, dy) {
  if (kinds[rec.kind] && kinds[rec.kind].scrolls) return true;
  const n = findNode(rec.id);
  if (!n) return false;
  const [, , w, h] = n.frame;
  const [cw, ch] = n.contentSize || [0, 0];
  const horizontal = Math.abs(dx) > Math.abs(dy);
  return horizontal ? cw > w : ch > h || n.kind === 'TableView';
}

// A paging scroll view whose content only reaches sideways (the introduction, the answering
// screen's pages): on a desktop the vertical wheel and the arrow keys turn its pages.
function isSidewaysPager(rec) {
  const n = findNode(rec.id);
  if (!n || !n.paging || rec.kind !== 'ScrollView') return false;
  const [, , w, h] = n.frame;
  const [cw, ch] = n.contentSize || [0, 0];
  return cw > w && ch <= h;
}

// The largest sideways pager shown on screen.
function pagerOnScreen() {
  const screen = screenEl.getBoundingClientRect();
  let best = null, bestArea = 0;
  for (const rec of page.records.values()) {
    if (!rec.el.isConnected || !screenEl.contains(rec.el) || rec.el.closest('.hidden') || !isSidewaysPager(rec)) continue;
    const r = rec.el.getBoundingClientRect();
    const w = Math.min(r.right, screen.right) - Math.max(r.left, screen.left);
    const h = Math.min(r.bottom, screen.bottom) - Math.max(r.top, screen.top);
    if (w > 0 && h > 0 && w * h > bestArea) {
      best = rec;
      bestArea = w * h;
    }
  }
  return best;
}

// One page on or back, as a short flick would: the app decides where it rests.
function turnPage(rec, forward, at) {
  send({ type: 'drag', view: rec.id, phase: 'begin', ...(at || {}) });
  send({ type: 'drag', view: rec.id, phase: 'end', vx: forward ? 1 : -1, vy: 0 });
}

// The control a key taps (a page-turn button), as a finger on it would: shown and enabled, tapped
// at its centre, where whatever of the app's lies over it (the style notice's layer, an alert's
// shade) gets the tap instead. Gives whether the key was taken so.
function tapKeyEquivalent(key) {
  const stack = page.tree ? [page.tree.root] : [];
  while (stack.length) {
    const n = stack.pop();
    if (n.children) stack.push(...n.children);
    if (n.keyEquivalent !== key || n.enabled === false) continue;
    const rec = page.records.get(n.id);
    if (!rec || !rec.el.isConnected || !screenEl.contains(rec.el) || rec.el.closest('.hidden, .leaving')) continue;
    const r = rec.el.getBoundingClientRect();
    const x = r.left + r.width / 2, y = r.top + r.height / 2;
    const hit = document.elementFromPoint(x, y);
    if (!hit || !screenEl.contains(hit)) continue;
    const p = windowPoint({ clientX: x, clientY: y });
    page.tapSeq = send({ type: 'tap', x: p.x, y: p.y });
    return true;
  }
  return false;
}

// Left and right do what the screen's page-turn buttons do; without such buttons they (and the
// other arrows and the page keys) turn the pages of the pager on screen.
function turnByKey(e, forward) {
  if ((e.key === 'ArrowLeft' || e.key === 'ArrowRight') && tapKeyEquivalent(e.key)) {
    e.preventDefault();
    return;
  }
  const pager = pagerOnScreen();
  if (!pager) return;
  e.preventDefault();
  turnPage(pager, forward);
}

const pageKeys = { ArrowRight: true, ArrowDown: true, PageDown: true, ArrowLeft: false, ArrowUp: false, PageUp: false };

// The keys of the window, outside a web view's page: a field, slider or chooser keeps its own.
export function pageKey(e) {
  if (e.altKey || e.ctrlKey || e.metaKey || e.shiftKey || e.defaultPrevented) return;
  const forward = pageKeys[e.key];
  if (forward === undefined) return;
  const t = e.target;
  if (t && t.closest && t.closest('input, textarea, select, [contenteditable]')) return;
  turnByKey(e, forward);
}

// What takes typing in a page: its arrow keys move the caret.
const textBox = 'textarea, select, [contenteditable]:not([contenteditable="false"]), ' +
  'input:not([type=radio]):not([type=checkbox]):not([type=button]):not([type=image]):not([type=submit]):not([type=reset])';

// The keys inside a web view's page (a question): left and right turn pages whatever has the focus
// there but a text box, and never move a choice (on a ticked option the browser would tick the
// next one, which the page would take as the answer); up and down scroll the page, from an option
// too.
function frameKey(e, w) {
  if (e.altKey || e.ctrlKey || e.metaKey || e.shiftKey || e.defaultPrevented) return;
  const t = e.target;
  if (t && t.closest && t.closest(textBox)) return;
  if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') {
    e.preventDefault();
    turnByKey(e, e.key === 'ArrowRight');
  } else if ((e.key === 'ArrowUp' || e.key === 'ArrowDown') && t && t.matches && t.matches('input[type=radio]')) {
    e.preventDefault();
    w.scrollBy(0, e.key === 'ArrowDown' ? 40 : -40);
  }
}

// A wheel's turn ends after a quiet moment; a page turned waits out the rest of the turn.
function wheelQuietMs(w) { return w.pager ? 250 : 150; }

let gesture = null;

// How long a finger must rest at target for a long press: the duration of the nearest view
// around it that recognises one, as the app hit-tests; 0 where none does (a press held there still
// ends as a tap, or becomes a drag or a swipe when it moves).
function longPressDelay(target) {
  for (let el = target; el && el !== screenEl; el = el.parentElement) {
    const rec = el._rec;
    if (rec && rec.longPress > 0) return rec.longPress * 1000;
  }
  return 0;
}

function startGesture(p, target, frame) {
  gesture = { start: p, last: p, target, frame, drag: null, samples: [], long: null, done: false, moved: false };
  if (frame) return;
  const delay = longPressDelay(target);
  if (!delay) return;
  gesture.long = setTimeout(() => {
    if (gesture && !gesture.drag && !gesture.moved) {
      gesture.done = true;
      send({ type: 'longPress', x: p.x, y: p.y });
    }
  }, delay);
}

function moveGesture(p) {
  const g = gesture;
  if (!g || g.done) return;
  const dx = p.x - g.start.x, dy = p.y - g.start.y;
  if (!g.moved && Math.hypot(dx, dy) > 6) {
    g.moved = true;
    clearTimeout(g.long);
    const sideways = Math.abs(dx) > Math.abs(dy);
    const sv = g.frame && !sideways ? null : scrollViewsAt(g.target).find((r) => canScroll(r, dx, dy));
    if (sv) {
      g.drag = sv;
      if (g.frame) g.frame.grab();
      send({ type: 'drag', view: sv.id, phase: 'begin', x: g.start.x, y: g.start.y });
    }
  }
  if (g.drag) {
    const mx = p.x - g.last.x, my = p.y - g.last.y;
    // The finger moves the content; the offset moves the other way.
    send({ type: 'drag', view: g.drag.id, phase: 'move', dx: -mx, dy: -my });
    g.samples.push({ t: performance.now(), x: p.x, y: p.y });
    if (g.samples.length > 8) g.samples.shift();
  }
  g.last = p;
}

function endGesture(p) {
  const g = gesture;
  gesture = null;
  setTimeout(() => { page.pointerInDevice = false; }, 0);
  if (!g) return;
  clearTimeout(g.long);
  if (g.frame) g.frame.release(!!g.drag);
  if (g.done) return;
  if (g.drag) {
    let vx = 0, vy = 0;
    const s = g.samples;
    if (s.length >= 2) {
      const a = s[0], b = s[s.length - 1];
      const dt = (b.t - a.t) / 1000;
      if (dt > 0 && performance.now() - b.t < 100) {
        vx = -(b.x - a.x) / dt;
        vy = -(b.y - a.y) / dt;
      }
    }
    send({ type: 'drag', view: g.drag.id, phase: 'end', vx, vy });
    return;
  }
  if (g.frame) {
    // The page had its click; the recognisers around the web view get the tap.
    if (!g.moved) send({ type: 'pageTap', view: g.frame.view, x: g.start.x, y: g.start.y });
    return;
  }
  if (g.moved) {
    const dx = p.x - g.start.x, dy = p.y - g.start.y;
    if (Math.max(Math.abs(dx), Math.abs(dy)) > 30) {
      const direction = Math.abs(dx) > Math.abs(dy) ? (dx > 0 ? 'right' : 'left') : (dy > 0 ? 'down' : 'up');
      send({ type: 'swipe', x: g.start.x, y: g.start.y, direction });
    }
    return;
  }
  page.tapSeq = send({ type: 'tap', x: g.start.x, y: g.start.y });
}

function cancelGesture() {
  if (gesture && gesture.drag) send({ type: 'drag', view: gesture.drag.id, phase: 'end', vx: 0, vy: 0 });
  if (gesture) clearTimeout(gesture.long);
  if (gesture && gesture.frame) gesture.frame.release(false);
  gesture = null;
  page.pointerInDevice = false;
}

// The same for the pointer inside a web view's page (a new document after every load).
export function watchFrameGestures(rec, w) {
  const d = w.document;
  const point = (e) => {
    const r = rec.iframe.getBoundingClientRect();
    return windowPoint({ clientX: r.left + e.clientX * page.scale, clientY: r.top + e.clientY * page.scale });
  };
  let suppressClick = false;
  d.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    const root = d.documentElement;
    startGesture(point(e), rec.el, {
      view: rec.id,
      grab() {
        // The page neither selects text nor sees the drag as its own.
        root.setPointerCapture(e.pointerId);
        root.style.userSelect = 'none';
        if (w.getSelection) w.getSelection().removeAllRanges();
      },
      release(dragged) {
        root.style.userSelect = '';
        suppressClick = dragged;
      },
    });
  }, true);
  d.addEventListener('pointermove', (e) => moveGesture(point(e)), true);
  d.addEventListener('pointerup', (e) => endGesture(point(e)), true);
  d.addEventListener('pointercancel', cancelGesture, true);
  // Before the page's own handlers and the browser's default (which moves a choice).
  d.addEventListener('keydown', (e) => frameKey(e, w), true);
  // A finger has no drag and drop: a picture or text dragged would end the pointer's events.
  d.addEventListener('dragstart', (e) => e.preventDefault(), true);
  d.addEventListener('click', (e) => {
    if (!suppressClick) return;
    suppressClick = false;
    e.preventDefault();
    e.stopPropagation();
  }, true);
}

// The same for an isolated page, whose bridge reports its pointer: its points stay inside its
// frame, and it hears about a drag by a message.
export function framePointer(rec, m) {
  const r = rec.iframe.getBoundingClientRect();
  const clamp = (v, max) => Math.min(Math.max(Number(v) || 0, 0), max);
  const p = windowPoint({ clientX: r.left + clamp(m.x, r.width / page.scale) * page.scale,
    clientY: r.top + clamp(m.y, r.height / page.scale) * page.scale });
  if (m.phase === 'down') {
    const frame = rec.iframe.contentWindow;
    startGesture(p, rec.el, {
      view: rec.id,
      grab() { frame.postMessage({ type: 'grab' }, '*'); },
      release() {},
    });
  } else if (gesture && gesture.frame && gesture.frame.view === rec.id) {
    if (m.phase === 'move') moveGesture(p);
    else if (m.phase === 'up') endGesture(p);
    else if (m.phase === 'cancel') cancelGesture();
  }
}

export function watchScreen() {
  screenEl.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    page.pointerInDevice = true;
    // Sliders, pickers and segments send their own events; a video's controls are the browser's.
    if (e.target.closest('input[type=range], input[type=file], select, .segments, video')) return;
    startGesture(windowPoint(e), e.target, null);
  });
  window.addEventListener('pointerup', () => setTimeout(() => { page.pointerInDevice = false; }, 0), true);
  window.addEventListener('pointermove', (e) => moveGesture(windowPoint(e)));
  window.addEventListener('pointerup', (e) => endGesture(windowPoint(e)));
  window.addEventListener('pointercancel', cancelGesture);

  // The wheel scrolls like a short drag; over a pager that only moves sideways, a turn of the
  // wheel turns one page.
  let wheel = null;
  screenEl.addEventListener('wheel', (e) => {
    if (e.target.closest('textarea, select')) return;
    e.preventDefault();
    const dx = e.deltaX / page.scale, dy = e.deltaY / page.scale;
    if (!wheel) {
      const under = scrollViewsAt(e.target);
      const sv = under.find((r) => canScroll(r, dx, dy));
      const pager = !sv && Math.abs(dy) > Math.abs(dx) ? under.find(isSidewaysPager) : null;
      if (!sv && !pager) return;
      wheel = { sv, pager, timer: 0 };
      if (pager) turnPage(pager, dy > 0, windowPoint(e));
      else send({ type: 'drag', view: sv.id, phase: 'begin', ...windowPoint(e) });
    }
    if (wheel.sv) send({ type: 'drag', view: wheel.sv.id, phase: 'move', dx, dy });
    clearTimeout(wheel.timer);
    // The end of the wheel's turn: quiet for a moment.
    wheel.timer = setTimeout(() => {
      if (wheel.sv) send({ type: 'drag', view: wheel.sv.id, phase: 'end', vx: 0, vy: 0 });
      wheel = null;
    }, wheelQuietMs(wheel));
  }, { passive: false });

  window.addEventListener('keydown', pageKey);

  // Tab with no field focused goes to the first field (Shift+Tab the last).
  window.addEventListener('keydown', (e) => {
    if (e.key !== 'Tab' || e.altKey || e.ctrlKey || e.metaKey || e.defaultPrevented) return;
    const t = e.target;
    if (t instanceof Element && t.closest('input, textarea, select, [contenteditable]')) return;
    e.preventDefault();
    tabTo(null, e.shiftKey);
  });

  // The keyboard area takes taps, as the phone's keyboard covers what is under it.
  keyboardEl.addEventListener('pointerdown', (e) => e.stopPropagation());
  // A press on it keeps the caret where it is, as a press on the phone's keyboard keeps it up.
  keyboardEl.addEventListener('mousedown', (e) => e.preventDefault());
}
