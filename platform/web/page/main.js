// Draws the app's window from the trees the app sends (server-sent events) and sends input back
// (POST /input). Frames, texts broken into lines and fonts all come measured from the app; this
// page only places them. The parts: tree.js and views/ draw, transitions.js moves screens that
// come and go, text.js, frames.js and gestures.js take input, input.js sends it, audio.js plays.
import { audio } from './audio.js';
import { watchScreen } from './gestures.js';
import { answerScript, tab } from './input.js';
import { page } from './state.js';
import { syncFocus } from './text.js';
import { prepareTransitions, runTransitions } from './transitions.js';
import { dropUnseen, kindsOf, placeChildren, renderChildren, renderNode } from './tree.js';
import { kinds, loadAllKinds, loadKinds } from './views/index.js';

const screenEl = document.getElementById('screen');
const deviceEl = document.getElementById('device');
const statusEl = document.getElementById('statusbar');
const clockEl = document.getElementById('clock');
const keyboardEl = document.getElementById('keyboard');
const keyboardNameEl = document.getElementById('keyboard-name');
const noticeEl = document.getElementById('notice');
const keptEl = document.getElementById('kept');

let screenSize = { width: 320, height: 480 };

function layoutDevice(screen) {
  screenSize = screen;
  deviceEl.style.width = screen.width + 'px';
  deviceEl.style.height = screen.height + 'px';
  const margin = 40;
  let scale = Math.min((window.innerWidth - margin) / screen.width, (window.innerHeight - margin) / screen.height);
  scale = Math.max(0.25, Math.min(scale, 3));
  page.scale = scale;
  deviceEl.style.transform = `scale(${scale})`;
}

function render(msg) {
  page.tree = msg;
  page.ack = msg.ack;
  layoutDevice(msg.screen);
  const seen = new Set();
  const root = renderNode(msg.root, null, seen);
  if (root.el.parentNode !== screenEl) screenEl.appendChild(root.el);
  renderChildren(root, msg.root, seen);
  const transitions = prepareTransitions(msg.transitions, seen);
  // Web views out of the window keep their iframes here, out of sight.
  placeChildren(keptEl, (msg.kept || []).map((n) => renderNode(n, null, seen).el));
  runTransitions(transitions);
  dropUnseen(seen);
  statusEl.hidden = !!msg.statusBar.hidden;
  statusEl.classList.toggle('dark', msg.statusBar.style !== 0);
  if (msg.keyboard) {
    const [x, y, w, h] = msg.keyboard;
    keyboardEl.hidden = false;
    // What the keyboard belongs to: the phone's, or the pad's on a pad.
    const name = msg.idiom === 'pad' ? '平板键盘区' : '手机键盘区';
    if (keyboardNameEl.textContent !== name) keyboardNameEl.textContent = name;
    Object.assign(keyboardEl.style, { left: x + 'px', top: y + 'px', width: w + 'px', height: h + 'px' });
  } else {
    keyboardEl.hidden = true;
  }
  syncFocus();
  syncWakeLock(!!msg.idleTimerDisabled);
  document.body.dataset.ack = msg.ack;
}

// While the app keeps its idle timer off (the answering screen's always-lit setting), the page
// holds a screen wake lock; the browser may refuse it or drop it when the tab is hidden.
let wakeLock = null;
let wantWakeLock = false;
async function syncWakeLock(want) {
  document.body.dataset.wakeLock = want ? '1' : '0';
  if (want === wantWakeLock) return;
  wantWakeLock = want;
  if (!want) {
    if (wakeLock) wakeLock.release().catch(() => {});
    wakeLock = null;
    return;
  }
  if (!navigator.wakeLock) {
    console.warn('qbank: this browser has no screen wake lock');
    return;
  }
  try {
    const lock = await navigator.wakeLock.request('screen');
    if (!wantWakeLock) {
      lock.release().catch(() => {});
      return;
    }
    wakeLock = lock;
    lock.addEventListener('release', () => { if (wakeLock === lock) wakeLock = null; });
  } catch (e) {
    console.warn(`qbank: the screen wake lock was refused (${e && e.message ? e.message : e})`);
  }
}
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState !== 'visible' || !wantWakeLock || wakeLock) return;
  wantWakeLock = false;
  syncWakeLock(true);
});

watchScreen();
window.addEventListener('resize', () => { if (page.tree) layoutDevice(screenSize); });

function tick() {
  const d = new Date();
  clockEl.textContent = `${d.getHours()}:${String(d.getMinutes()).padStart(2, '0')}`;
}
tick();
setInterval(tick, 10000);

function notice(text, link) {
  noticeEl.textContent = text;
  if (link) {
    const a = document.createElement('a');
    a.href = link;
    a.target = '_blank';
    a.rel = 'noopener noreferrer';
    a.textContent = link;
    noticeEl.append(' ', a);
  }
  noticeEl.hidden = !text;
  if (!text) delete document.body.dataset.notice;
}

// ---- The app's events. ----
// The browser reconnects by itself; when a few seconds pass without an answer the app has stopped
// (Ctrl-C), and the page says so instead of reconnecting for ever in silence.
const kStoppedAfterMs = 4000;
const texts = {
  reconnecting: '正在重新连接应用…',
  stopped: '应用已停止。请重新启动应用，并打开它显示的地址。',
  otherTab: '应用已在另一个标签页中打开。重新加载本页即可在这里使用。',
  opens: '应用要打开：',
};
let stoppedTimer = 0;
let stopped = false;

function connected() {
  clearTimeout(stoppedTimer);
  stoppedTimer = 0;
  stopped = false;
}

// The app's events take their turns in the order they came: a tree that names a view kind not
// loaded yet holds the events after it (script calls into its pages among them) until it is drawn.
let turn = null;
function inTurn(handle) {
  const settle = (p) => {
    const t = p.catch((err) => console.error('qbank:', err)).finally(() => { if (turn === t) turn = null; });
    turn = t;
  };
  return (e) => {
    if (turn) return settle(turn.then(() => handle(e)));
    const waits = handle(e);
    if (waits) settle(waits);
  };
}

function draw(msg) {
  render(msg);
  if (document.body.dataset.ready === '1') return;
  document.body.dataset.ready = '1';
  // The kinds the first screen did not need, while the page has nothing else to do.
  requestIdleCallback(() => loadAllKinds(), { timeout: 2000 });
}

const drawInTurn = inTurn((e) => {
  const msg = JSON.parse(e.data);
  const loading = loadKinds(kindsOf([msg.root, ...(msg.kept || [])]));
  if (!loading) return draw(msg);
  return loading.then(() => draw(msg));
});

const events = new EventSource(`/events?tab=${tab}`);
events.addEventListener('open', connected);
events.addEventListener('tree', (e) => {
  connected();
  notice('');
  drawInTurn(e);
});
events.addEventListener('eval', inTurn((e) => {
  const msg = JSON.parse(e.data);
  // A call into a page the page has not drawn answers at once, as frames.js answers it.
  if (kinds.WebView) kinds.WebView.evaluate(msg);
  else answerScript(msg.id, '');
}));
events.addEventListener('audio', inTurn((e) => audio(JSON.parse(e.data))));
events.addEventListener('openURL', inTurn((e) => {
  const { url } = JSON.parse(e.data);
  // "noopener" would make window.open answer null even when the tab opens: the new tab's way
  // back to this page is cut at once instead, and only a refused tab gets the notice. (No
  // referrer goes: every answer of the page server says "no-referrer".)
  const w = window.open(url, '_blank');
  if (w) {
    try { w.opener = null; } catch (err) { /* already another origin's */ }
  } else {
    notice(texts.opens, url);
  }
}));
events.addEventListener('bye', inTurn(() => {
  events.close();
  clearTimeout(stoppedTimer);
  notice(texts.otherTab);
  document.body.dataset.notice = 'otherTab';
}));
events.addEventListener('error', () => {
  if (events.readyState === EventSource.CLOSED) {
    // Refused for good (a server that no longer knows this page's token).
    clearTimeout(stoppedTimer);
    stopped = true;
  }
  if (stopped) {
    notice(texts.stopped);
    document.body.dataset.notice = 'stopped';
    return;
  }
  if (stoppedTimer) return;
  notice(texts.reconnecting);
  document.body.dataset.notice = 'reconnecting';
  stoppedTimer = setTimeout(() => {
    stopped = true;
    notice(texts.stopped);
    document.body.dataset.notice = 'stopped';
  }, kStoppedAfterMs);
});
