// Web views: an iframe each, kept across trees, in one of three forms the app chose for the load:
//   app       a page the app built under its own policy, in the UI's origin: the page watches its
//             navigations (Navigation API), runs the app's script calls and sees its pointer;
//   isolated  any other page, sandboxed in an opaque origin: it reaches the app only through the
//             bridge the server added to it, by messages checked to come from its frame;
//   noscript  content that runs no script (sandboxed, same origin): watched as an app page.
// The page's own navigations are refused and go to the app first (its delegate decides); the
// app's scroll offset moves the page, or, for an isolated page that cannot be scrolled from
// outside, moves its frame within the web view's clip.
import { cssColor } from './draw.js';
import { framePointer, watchFrameGestures } from './gestures.js';
import { answerScript, send } from './input.js';
import { page } from './state.js';

const sandboxOf = { isolated: 'allow-scripts allow-forms', noscript: 'allow-same-origin' };
// How long an isolated page's load waits for its bridge (a page whose own policy refuses the
// bridge's script reports its load without it).
const kBridgeWaitMs = 1000;

function absolute(src) { return new URL(src, location.href).href; }

export function createFrame(rec) {
  rec.loadId = -1;
  rec.src = '';
  rec.scroll = [0, 0];
  rec.calls = new Set();
  // Made with the first tree that names its page, so that no blank document loads first.
}

function makeIframe(rec, form) {
  const f = document.createElement('iframe');
  f.className = 'page';
  f.dataset.view = rec.id;
  f.dataset.frame = form;
  if (sandboxOf[form] !== undefined) f.setAttribute('sandbox', sandboxOf[form]);
  f.addEventListener('load', () => frameLoaded(rec));
  return f;
}

export function updateFrame(rec, n) {
  rec.el.dataset.loadId = n.loadId;
  const src = n.src || '';
  const form = sandboxOf[n.form] !== undefined || n.form === 'app' ? n.form : 'isolated';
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
      // A frame's sandbox holds from its next load on: another form needs another frame.
      if (rec.iframe && rec.form !== form) {
        rec.iframe.remove();
        rec.iframe = null;
      }
      rec.form = form;
      if (!rec.iframe) {
        rec.iframe = makeIframe(rec, form);
        rec.iframe.src = src;
        rec.el.appendChild(rec.iframe);
      } else {
        rec.iframe.src = src;
      }
    }
  }
  if (rec.iframe) rec.iframe.style.background = cssColor(n.pageBackground) || '#fff';
  const so = n.scrollOffset || [0, 0];
  if (so[0] !== rec.scroll[0] || so[1] !== rec.scroll[1]) {
    rec.scroll = so;
    scrollFrame(rec);
  }
  placeFrame(rec, n.frame);
}

// An isolated page at an offset: its frame moves the other way in the web view's clip, laid out
// wider by the offset on each side, as a phone lays a page out wider than a narrow web view.
function placeFrame(rec, frame) {
  if (!rec.iframe) return;
  const [x, y] = rec.form === 'isolated' ? rec.scroll : [0, 0];
  const [, , w, h] = frame;
  const style = rec.iframe.style;
  if (!x && !y) {
    style.left = style.top = style.width = style.height = '';
    return;
  }
  style.left = -x + 'px';
  style.top = -y + 'px';
  style.width = w + 2 * Math.max(x, 0) + 'px';
  style.height = h + 2 * Math.max(y, 0) + 'px';
}

function scrollFrame(rec) {
  if (!rec.iframe || !rec.iframe.contentWindow || rec.form === 'isolated') return;
  try {
    rec.iframe.contentWindow.scrollTo(rec.scroll[0], rec.scroll[1]);
  } catch (e) { /* gone */ }
}

function navigationTypeOf(e) {
  if (e.formData) return 'form';
  if (e.navigationType === 'traverse') return 'back';
  if (e.navigationType === 'reload') return 'reload';
  return e.userInitiated ? 'link' : 'other';
}

// A navigation the page started goes to the app; the server's own addresses go as paths.
function navigate(rec, url, navigationType) {
  let u;
  try {
    u = new URL(url);
  } catch (e) {
    return;
  }
  const own = u.origin === location.origin;
  send({ type: 'navigate', view: rec.id, url: own ? u.pathname + u.search + u.hash : u.href, navigationType });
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
  if (rec.form === 'isolated') {
    // Fenced off: its bridge says how the load went.
    rec.loadSeen = true;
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
    watchFrameGestures(rec, w);
  } catch (e) { /* gone */ }
  scrollFrame(rec);
  reportLoaded(rec, error);
}

// An isolated page's messages, from its bridge (or its own script: no more than a user could do).
function frameOf(source) {
  for (const rec of page.records.values()) if (rec.iframe && rec.iframe.contentWindow === source) return rec;
  return null;
}

window.addEventListener('message', (e) => {
  const rec = e.source ? frameOf(e.source) : null;
  const m = e.data;
  if (!rec || rec.form !== 'isolated' || e.origin !== 'null' || !m || typeof m !== 'object') return;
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
  if (rec && rec.iframe && rec.iframe.contentWindow && rec.form === 'isolated') {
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
