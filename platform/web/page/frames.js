// Web views: an iframe each, kept across trees, in one of three forms the app chose for the load:
//   app       a page the app built under its own policy, in the UI's origin: the page watches its
//             navigations (Navigation API), runs the app's script calls and sees its pointer;
//   isolated  any other page, sandboxed in an opaque origin: it reaches the app only through the
//             bridge the server added to it, by messages checked to come from its frame;
//   noscript  content that runs no script: of the app's folders, sandboxed in the UI's origin and
//             watched as an app page; from the network, fenced off as an isolated page whose
//             bridge alone runs.
// Fenced-off pages (the tree names their "content" port) load from the content origin, the
// server's second port: the browser's connections to it, which a slow site's pictures may hold,
// are never the ones the page's own input and events take.
// The page's own navigations are refused and go to the app first (its delegate decides). The
// web view's content inset is room around the page's content (padding of its root, which scrolls
// with it: a bar over the page's top); the app's scroll offset, past that inset, moves the page,
// and the page's own scrolling and content size go back to the app as its scroll view's. An
// offset before the page's origin (past the inset), which no scrolling reaches, moves the frame
// within the web view's clip instead.
import { cssColor } from './draw.js';
import { framePointer, watchFrameGestures } from './gestures.js';
import { answerScript, send } from './input.js';
import { page } from './state.js';

// The sandbox of each form, in the UI's origin and fenced off in the content origin (where a page
// without script runs only its bridge, as its policy says).
const sandboxOf = { isolated: 'allow-scripts allow-forms', noscript: 'allow-same-origin' };
const fencedSandboxOf = { isolated: 'allow-scripts allow-forms', noscript: 'allow-scripts' };
// How long a fenced-off page's load waits for its bridge (a page whose own policy refuses the
// bridge's script reports its load without it).
const kBridgeWaitMs = 1000;

function absolute(src) { return new URL(src, location.href).href; }

// A page's address in the content origin: its port, at the name this page was opened at.
function contentAddress(port, src) { return `${location.protocol}//${location.hostname}:${port}${src}`; }

export function createFrame(rec) {
  rec.loadId = -1;
  rec.src = '';
  rec.scroll = [0, 0];   // the offset the page shows, in the app's terms
  rec.shift = [0, 0];    // how far the frame stands right and down of the web view's origin
  rec.inset = [0, 0, 0, 0];  // top, left, bottom, right
  rec.reported = null;   // the content size last reported
  rec.reportSeq = 0;     // its input number
  rec.scrolling = true;  // whether the page may scroll by itself (and show scroll bars)
  rec.calls = new Set();
  // Made with the first tree that names its page, so that no blank document loads first.
}

function makeIframe(rec, form, sandbox) {
  const f = document.createElement('iframe');
  f.className = 'page';
  f.dataset.view = rec.id;
  f.dataset.frame = form;
  if (sandbox !== undefined) f.setAttribute('sandbox', sandbox);
  f.addEventListener('load', () => frameLoaded(rec));
  return f;
}

export function updateFrame(rec, n) {
  rec.el.dataset.loadId = n.loadId;
  const fenced = Number.isInteger(n.content) && n.content > 0;
  const src = n.src ? (fenced ? contentAddress(n.content, n.src) : n.src) : '';
  const form = sandboxOf[n.form] !== undefined || (n.form === 'app' && !fenced) ? n.form : 'isolated';
  const sandbox = (fenced ? fencedSandboxOf : sandboxOf)[form];
  if (n.loadId !== rec.loadId || src !== rec.src) {
    rec.loadId = n.loadId;
    rec.src = src;
    if (n.loadId === 0) {
      if (rec.iframe) try { rec.iframe.contentWindow.stop(); } catch (e) { /* another origin */ }
    } else if (src) {
      rec.pendingLoad = n.loadId;
      rec.allow = absolute(src);
      rec.ready = null;
      rec.loadSeen = false;
      rec.calls.clear();
      clearTimeout(rec.readyTimer);
      // A frame's sandbox holds from its next load on: another one needs another frame.
      if (rec.iframe && (rec.form !== form || rec.sandbox !== sandbox)) {
        rec.iframe.remove();
        rec.iframe = null;
      }
      rec.form = form;
      rec.sandbox = sandbox;
      rec.fenced = fenced;
      rec.contentOrigin = fenced ? new URL(src).origin : null;
      if (!rec.iframe) {
        rec.iframe = makeIframe(rec, form, sandbox);
        rec.iframe.src = src;
        rec.el.appendChild(rec.iframe);
      } else {
        rec.iframe.src = src;
      }
    }
  }
  if (rec.iframe) rec.iframe.style.background = cssColor(n.pageBackground) || '#fff';
  const scrolling = n.scrollEnabled !== false;
  if (scrolling !== rec.scrolling) {
    rec.scrolling = scrolling;
    scrollingFrame(rec);
  }
  const inset = [0, 1, 2, 3].map((i) => finite(n.contentInset && n.contentInset[i], 0));
  if (inset.some((v, i) => v !== rec.inset[i])) {
    rec.inset = inset;
    insetFrame(rec);
  }
  // A tree older than the page's last scroll report says where the page was, not where the app
  // wants it: the page stays.
  const so = n.scrollOffset || [0, 0];
  if (page.ack >= rec.reportSeq && (so[0] !== rec.scroll[0] || so[1] !== rec.scroll[1])) {
    rec.scroll = so;
    scrollFrame(rec);
  }
  placeFrame(rec);
}

// The part of the offset before the page's origin: the frame moves that far right or down.
function placeFrame(rec) {
  if (!rec.iframe) return;
  const shift = [Math.max(0, -(rec.scroll[0] + rec.inset[1])), Math.max(0, -(rec.scroll[1] + rec.inset[0]))];
  if (shift[0] === rec.shift[0] && shift[1] === rec.shift[1]) return;
  rec.shift = shift;
  rec.iframe.style.left = shift[0] ? shift[0] + 'px' : '';
  rec.iframe.style.top = shift[1] ? shift[1] + 'px' : '';
}

function finite(v, otherwise) { return typeof v === 'number' && Number.isFinite(v) ? v : otherwise; }

// The page's own coordinates: the app's offset counts from inside the inset.
function scrollFrame(rec) {
  if (!rec.iframe || !rec.iframe.contentWindow) return;
  const x = rec.scroll[0] + rec.inset[1], y = rec.scroll[1] + rec.inset[0];
  if (rec.fenced) {
    rec.iframe.contentWindow.postMessage({ type: 'scroll', x, y }, '*');
    return;
  }
  try {
    rec.iframe.contentWindow.scrollTo(x, y);
  } catch (e) { /* gone */ }
}

function insetFrame(rec) {
  if (!rec.iframe || !rec.iframe.contentWindow) return;
  const [top, left, bottom, right] = rec.inset;
  if (rec.fenced) {
    rec.iframe.contentWindow.postMessage({ type: 'inset', top, left, bottom, right }, '*');
    return;
  }
  try {
    padRoot(rec.iframe.contentWindow.document.documentElement, rec.inset);
  } catch (e) { /* gone */ }
}

// Scrolling off: the page's root hides its overflow (no scroll bars), as the bridge does it for a
// fenced-off page; the app's own scrolls still move the page.
function scrollingFrame(rec) {
  if (!rec.iframe || !rec.iframe.contentWindow) return;
  if (rec.fenced) {
    rec.iframe.contentWindow.postMessage({ type: 'scrolling', on: rec.scrolling }, '*');
    return;
  }
  try {
    const root = rec.iframe.contentWindow.document.documentElement;
    if (rec.scrolling) root.style.removeProperty('overflow');
    else root.style.setProperty('overflow', 'hidden', 'important');
  } catch (e) { /* gone */ }
}

// The same padding the bridge gives a fenced-off page's root.
function padRoot(root, [top, left, bottom, right]) {
  for (const [side, v] of [['top', top], ['left', left], ['bottom', bottom], ['right', right]]) {
    if (v) root.style.setProperty(`padding-${side}`, `${v}px`, 'important');
    else root.style.removeProperty(`padding-${side}`);
  }
}

// The page scrolled or its content changed size: the app hears where it is, in its own terms
// (past the inset), unless it knows (its own scroll of the page comes back as the page's).
function reportScroll(rec, m) {
  const [top, left, bottom, right] = rec.inset;
  const x = finite(m.x, 0) - left - rec.shift[0], y = finite(m.y, 0) - top - rec.shift[1];
  const width = Math.max(0, finite(m.width, 0) - left - right), height = Math.max(0, finite(m.height, 0) - top - bottom);
  const last = rec.reported;
  if (last && last.width === width && last.height === height && x === rec.scroll[0] && y === rec.scroll[1]) return;
  rec.reported = { width, height };
  rec.scroll = [x, y];
  rec.reportSeq = send({ type: 'pageScroll', view: rec.id, x, y, width, height });
}

// Where a same-origin page stands, read once a frame at most.
function watchScroll(rec, w) {
  let pending = 0;
  const read = () => {
    pending = 0;
    if (!rec.iframe || rec.iframe.contentWindow !== w) return;
    const root = w.document.documentElement;
    if (!root) return;
    reportScroll(rec, { x: w.scrollX, y: w.scrollY, width: root.scrollWidth, height: root.scrollHeight });
  };
  const soon = () => { if (!pending) pending = w.requestAnimationFrame(read); };
  w.addEventListener('scroll', soon, { passive: true });
  const sizes = new w.ResizeObserver(soon);
  sizes.observe(w.document.documentElement);
  if (w.document.body) sizes.observe(w.document.body);
  read();
}

function navigationTypeOf(e) {
  if (e.formData) return 'form';
  if (e.navigationType === 'traverse') return 'back';
  if (e.navigationType === 'reload') return 'reload';
  return e.userInitiated ? 'link' : 'other';
}

// A navigation the page started goes to the app; the server's own addresses (the content origin's
// too) go as paths.
function navigate(rec, url, navigationType) {
  let u;
  try {
    u = new URL(url);
  } catch (e) {
    return;
  }
  const own = u.origin === location.origin || (rec.fenced && u.origin === rec.contentOrigin);
  send({ type: 'navigate', view: rec.id, url: own ? u.pathname + u.search + u.hash : u.href, navigationType });
}

// A link or form of an app-built page aimed at another window (a new one, or the UI page itself)
// passes the frame's Navigation API by: it goes to the app as the frame's own navigation would.
// (Content shown without script is sandboxed: it opens no window and cannot reach the UI page.)
function watchTargets(rec, w) {
  const elsewhere = (target) => {
    const t = (target || '').trim();
    if (!t || t.toLowerCase() === '_self') return false;
    // A frame of the page's own is navigated in place.
    return ![...w.document.querySelectorAll('iframe[name], frame[name], object[name], embed[name]')]
      .some((f) => f.getAttribute('name') === t);
  };
  w.addEventListener('click', (e) => {
    if (e.defaultPrevented || !(e.target instanceof w.Element)) return;
    const link = e.target.closest('a[href], area[href]');
    if (!link || !elsewhere(link.getAttribute('target'))) return;
    e.preventDefault();
    navigate(rec, link.href, 'link');
  });
  w.addEventListener('submit', (e) => {
    const form = e.target;
    if (e.defaultPrevented || !(form instanceof w.HTMLFormElement)) return;
    const submitter = e.submitter;
    const target = submitter && submitter.hasAttribute('formtarget') ? submitter.getAttribute('formtarget') : form.getAttribute('target');
    if (!elsewhere(target)) return;
    e.preventDefault();
    const u = new URL(submitter && submitter.hasAttribute('formaction') ? submitter.formAction : form.action);
    if ((form.method || 'get').toLowerCase() === 'get') u.search = new URLSearchParams(new w.FormData(form)).toString();
    navigate(rec, u.href, 'form');
  });
}

function reportLoaded(rec, error) {
  clearTimeout(rec.readyTimer);
  if (!rec.pendingLoad) return;
  const loadId = rec.pendingLoad;
  rec.pendingLoad = 0;
  send({ type: 'loaded', view: rec.id, loadId, error });
}

function frameLoaded(rec) {
  rec.allow = null;
  if (rec.fenced) {
    // Fenced off: its bridge says how the load went.
    rec.loadSeen = true;
    rec.reported = null;
    insetFrame(rec);
    scrollingFrame(rec);
    scrollFrame(rec);
    if (rec.ready) reportLoaded(rec, rec.ready.error);
    else rec.readyTimer = setTimeout(() => reportLoaded(rec, ''), kBridgeWaitMs);
    return;
  }
  const w = rec.iframe.contentWindow;
  let error = '';
  try {
    const marker = w.document.querySelector('meta[name="qbank-load-error"]');
    if (marker) error = marker.content || 'load failed';
  } catch (e) { /* gone */ }
  // Each load is a new window: watch its navigations again.
  try {
    if (w.navigation) {
      w.navigation.addEventListener('navigate', (e) => {
        const url = e.destination.url;
        if (rec.allow && url === rec.allow) return;
        if (!e.cancelable) return;
        e.preventDefault();
        navigate(rec, url, navigationTypeOf(e));
      });
    }
  } catch (e) { /* gone */ }
  try {
    if (rec.form === 'app') watchTargets(rec, w);
  } catch (e) { /* gone */ }
  try {
    watchFrameGestures(rec, w);
  } catch (e) { /* gone */ }
  rec.reported = null;
  insetFrame(rec);
  scrollingFrame(rec);
  scrollFrame(rec);
  try {
    watchScroll(rec, w);
  } catch (e) { /* gone */ }
  reportLoaded(rec, error);
}

// A fenced-off page's messages, from its bridge (or an isolated page's own script: no more than a
// user could do).
function frameOf(source) {
  for (const rec of page.records.values()) if (rec.iframe && rec.iframe.contentWindow === source) return rec;
  return null;
}

window.addEventListener('message', (e) => {
  const rec = e.source ? frameOf(e.source) : null;
  const m = e.data;
  if (!rec || !rec.fenced || e.origin !== 'null' || !m || typeof m !== 'object') return;
  switch (m.type) {
    case 'ready':
      rec.ready = { error: typeof m.error === 'string' ? m.error : '' };
      if (rec.loadSeen) reportLoaded(rec, rec.ready.error);
      break;
    case 'navigate':
      if (typeof m.url === 'string' && m.url.length <= 8192) navigate(rec, m.url, m.navigationType === 'form' ? 'form' : 'link');
      break;
    case 'evalResult':
      if (rec.calls.delete(m.id)) answerScript(m.id, typeof m.result === 'string' ? m.result : '');
      break;
    case 'pointer':
      framePointer(rec, m);
      break;
    case 'scrolled':
      reportScroll(rec, m);
      break;
    default:
      break;
  }
});

// A script of the app in a web view's page: its value as text ('' for none or a failure).
function runScript(w, script, nonce) {
  if (!nonce) {
    const r = w.eval(script);
    return r === undefined || r === null ? '' : String(r);
  }
  // Under the page's policy only scripts with its nonce run: the call becomes one.
  const d = w.document;
  const run = (text) => {
    const s = d.createElement('script');
    s.nonce = nonce;
    s.textContent = text;
    (d.head || d.documentElement).appendChild(s);
    s.remove();
  };
  w.__qbankParsed = false;
  w.__qbankResult = undefined;
  const expr = script.replace(/[\s;]+$/, '');
  run(`window.__qbankParsed = true; window.__qbankResult = (${expr}\n);`);
  if (!w.__qbankParsed) {
    // Statements rather than an expression: run them as they are; they give no value.
    run(script);
    return '';
  }
  const r = w.__qbankResult;
  w.__qbankResult = undefined;
  return r === undefined || r === null ? '' : String(r);
}

export function evaluate(msg) {
  const rec = page.records.get(msg.view);
  if (rec && rec.iframe && rec.iframe.contentWindow && rec.fenced && rec.form === 'isolated') {
    // The bridge answers; the app gives up by itself when it does not.
    rec.calls.add(msg.id);
    rec.iframe.contentWindow.postMessage({ type: 'eval', id: msg.id, script: msg.script }, '*');
    return;
  }
  let result = '';
  try {
    if (rec && rec.iframe && rec.iframe.contentWindow && rec.form === 'app') result = runScript(rec.iframe.contentWindow, msg.script, msg.nonce);
  } catch (e) {
    result = '';
  }
  answerScript(msg.id, result);
}
