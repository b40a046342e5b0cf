// Web views: an iframe each, kept across trees. The page's own navigations are refused and go
// to the app first (its delegate decides); the app's script calls run in the page and their
// answers go back; the app's scroll offset moves the page.
import { cssColor } from './draw.js';
import { watchFrameGestures } from './gestures.js';
import { answerScript, send } from './input.js';
import { page } from './state.js';

function absolute(src) { return new URL(src, location.href).href; }

export function createFrame(rec) {
  rec.loadId = -1;
  rec.src = '';
  rec.scroll = [0, 0];
  // Made with the first tree that names its page, so that no blank document loads first.
}

function makeIframe(rec) {
  const f = document.createElement('iframe');
  f.className = 'page';
  f.dataset.view = rec.id;
  f.addEventListener('load', () => frameLoaded(rec));
  return f;
}

export function updateFrame(rec, n) {
  rec.el.dataset.loadId = n.loadId;
  const src = n.src || '';
  if (n.loadId !== rec.loadId || src !== rec.src) {
    rec.loadId = n.loadId;
    rec.src = src;
    if (n.loadId === 0) {
      if (rec.iframe) try { rec.iframe.contentWindow.stop(); } catch (e) { /* gone */ }
    } else if (src) {
      rec.pendingLoad = n.loadId;
      rec.allow = absolute(src);
      if (!rec.iframe) {
        rec.iframe = makeIframe(rec);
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
}

function scrollFrame(rec) {
  try {
    if (rec.iframe && rec.iframe.contentWindow) rec.iframe.contentWindow.scrollTo(rec.scroll[0], rec.scroll[1]);
  } catch (e) { /* another origin */ }
}

function navigationTypeOf(e) {
  if (e.formData) return 'form';
  if (e.navigationType === 'traverse') return 'back';
  if (e.navigationType === 'reload') return 'reload';
  return e.userInitiated ? 'link' : 'other';
}

function frameLoaded(rec) {
  const w = rec.iframe.contentWindow;
  let error = '';
  try {
    const marker = w.document.querySelector('meta[name="qbank-load-error"]');
    if (marker) error = marker.content || 'load failed';
  } catch (e) { /* another origin */ }
  rec.allow = null;
  // Each load is a new window: watch its navigations again.
  try {
    if (w.navigation) {
      w.navigation.addEventListener('navigate', (e) => {
        const url = e.destination.url;
        if (rec.allow && url === rec.allow) return;
        if (!e.cancelable) return;
        e.preventDefault();
        const u = new URL(url);
        const own = u.origin === location.origin;
        send({ type: 'navigate', view: rec.id, url: own ? u.pathname + u.search + u.hash : url, navigationType: navigationTypeOf(e) });
      });
    }
  } catch (e) { /* another origin: its navigations go unseen */ }
  try {
    watchFrameGestures(rec, w);
  } catch (e) { /* another origin */ }
  scrollFrame(rec);
  if (rec.pendingLoad) {
    const loadId = rec.pendingLoad;
    rec.pendingLoad = 0;
    send({ type: 'loaded', view: rec.id, loadId, error });
  }
}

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
  let result = '';
  try {
    if (rec && rec.iframe && rec.iframe.contentWindow) result = runScript(rec.iframe.contentWindow, msg.script, msg.nonce);
  } catch (e) {
    result = '';
  }
  answerScript(msg.id, result);
}
