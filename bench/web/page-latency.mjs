// What a user feels in Chromium: the app over the sample bank against the reference server.
// First, start to the first screen: from starting the app (the browser already open, its tab
// opened at the printed address) until the page shows the first screen with every picture and
// font it names, for a later start (a home that kept its subject) and for the first start in a new
// home, each in a browser with the machine's fonts and in one that does not find the installed
// face (it takes the served file; the line says when it was asked for), beside the floor of the
// same run: the same first screen's markup and styles as one static HTML file (with the same font
// faces and pictures) served by a bare loopback server with caching off (bench_page_floor), timed
// from starting that server, in the same browser; sides alternate. A round in which either side
// drew a first tree of another size is set aside (a line says so; the figures count them). Then,
// for each action, the time from the finger's release to the first change on screen the app made
// (the page's own marks and what lies outside the screen left out) and to the screen standing
// still in its new state (median and spread over the runs), beside the floor of the same run: the
// page's round trip for a tap that shows one view (the answering screen's options panel), the
// least a tap can cost. Run by hand on a release build, not as a test:
//   ./dev run   (once, for build/release), then
//   dbus-run-session -- sh -c 'printf x | gnome-keyring-daemon --unlock --components=secrets >/dev/null; node bench/web/page-latency.mjs'
// (signing in keeps the login in the desktop's Secret Service). QBANK_BIN picks another build's
// bin folder; QBANK_BENCH_RUNS the runs of each action and the rounds of each start (default 7);
// QBANK_BENCH_PARTS=starts or taps runs only those.
import { spawn } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, cpus } from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
process.env.QBANK_BIN ||= path.join(repo, 'build/release/bin');
const h = await import(path.join(repo, 'tests/e2e/harness.mjs'));
const runs = Number(process.env.QBANK_BENCH_RUNS || 7);
// The answering screen's slide: 160 steps of a millisecond, the first at once.
const kSlideSeconds = 0.159;
// A push and a modal rise.
const kTransitionSeconds = 0.35;

if (!process.env.DBUS_SESSION_BUS_ADDRESS) {
  console.error('no D-Bus session: run it as the comment at the top of this file says');
  process.exit(2);
}
h.skipWithout({ programs: ['qbank', 'qbank-refserver', 'sampledata', 'bench_page_floor'] });

// ---- Start to the first screen.
const now = () => performance.timeOrigin + performance.now();

// In each page: a log of its frames, each with whether the first tree is drawn and whether no
// font is loading, from which the bench reads the frame in which the first screen stood drawn;
// and a copy of the first tree's markup as drawn, before a later tree changes it.
function watchFirstScreen() {
  if (window !== window.top) return;
  // The page's font faces as it makes them (family and source), for the floor's copy.
  const Face = window.FontFace;
  const faces = (window.__fontFaces = []);
  window.FontFace = class extends Face {
    constructor(family, source, descriptors) {
      super(family, source, descriptors);
      faces.push({ family, source });
    }
  };
  const log = (window.__frames = []);
  const frame = (t) => {
    log.push([performance.timeOrigin + t, document.body?.dataset.ready === '1', document.fonts.status === 'loaded']);
    if (log.length < 3000) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  const drawn = new MutationObserver(() => {
    if (document.body?.dataset.ready !== '1') return;
    drawn.disconnect();
    window.__firstTree = { copy: document.documentElement.cloneNode(true), families: [...document.fonts].map((f) => f.family) };
  });
  drawn.observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-ready'] });
}

// When the page showed its first screen with everything in it (paths: the pictures and font files
// it names): the first frame with the tree drawn, no font loading, and all of them fetched.
async function firstScreenDrawn(page, paths) {
  const fetched = (ps) => document.body?.dataset.ready === '1' && document.fonts.status === 'loaded' &&
    ps.every((p) => performance.getEntriesByName(location.origin + p).some((e) => e.responseEnd > 0));
  await page.waitForFunction(fetched, paths, { timeout: 30000, polling: 'raf' });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  return page.evaluate((ps) => {
    const last = Math.max(0, ...ps.map((p) => Math.max(...performance.getEntriesByName(location.origin + p).map((e) => e.responseEnd))));
    const f = window.__frames.find(([t, ready, fonts]) => ready && fonts && t >= performance.timeOrigin + last);
    return f ? f[0] : NaN;
  }, paths);
}

// The first tree as one static file, once the page has drawn it whole: its markup as drawn, the
// page's style sheet, the font faces the page made for it (each family with the page's own
// sources: a face installed on the machine comes from there in both), the font files those
// sources name, and the pictures it names that the browser fetched (a hidden view's picture never
// is). paths: what the first screen waits for (the pictures and the font files fetched).
async function staticCopy(page) {
  await page.waitForFunction(() => window.__firstTree && document.fonts.status === 'loaded');
  await h.settled(page);
  // Until ten frames pass without another file fetched.
  await page.evaluate(() => new Promise((resolve) => {
    let count = -1, still = 0;
    const step = () => {
      const n = performance.getEntriesByType('resource').length;
      still = n === count ? still + 1 : 0;
      count = n;
      if (still >= 10) resolve();
      else requestAnimationFrame(step);
    };
    step();
  }));
  return page.evaluate(async () => {
    const { copy, families } = window.__firstTree;
    const fetched = new Set(performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname));
    const faces = window.__fontFaces.filter((f) => typeof f.source === 'string' &&
      families.some((name) => name.replace(/"/g, '') === f.family));
    const fontFiles = faces.flatMap((f) => [...f.source.matchAll(/url\(["']?([^"')]+)/g)].map((m) => new URL(m[1], location.href).pathname));
    const pictures = new Set();
    for (const el of copy.querySelectorAll('[style*="url("]')) {
      for (const m of el.getAttribute('style').matchAll(/url\(["']?([^"')]+)/g)) pictures.add(new URL(m[1], location.href).pathname);
    }
    for (const el of copy.querySelectorAll('script, link[rel="stylesheet"], link[rel="modulepreload"], iframe')) el.remove();
    const style = document.createElement('style');
    style.textContent = faces.map((f) => `@font-face { font-family: "${f.family}"; src: ${f.source}; }\n`).join('') +
      await (await fetch('/app/device.css')).text();
    copy.querySelector('head').append(style);
    const shown = [...pictures].filter((p) => fetched.has(p));
    return {
      html: '<!DOCTYPE html>\n' + copy.outerHTML,
      files: shown.concat(fontFiles),
      paths: shown.concat(fontFiles.filter((p) => fetched.has(p))),
      views: copy.querySelectorAll('[data-id]').length,
    };
  });
}

// Starts the floor's server on the folder; resolves with its address and a stop.
function startFloor(folder) {
  const child = spawn(path.join(h.bin, 'bench_page_floor'), [folder], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/qbank: open (http:\/\/\S+)/);
      if (m) resolve({ url: m[1], stop: () => new Promise((r) => { child.on('exit', r); child.kill('SIGTERM'); }) });
    });
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`bench_page_floor ended (${code})`)));
  });
}

// One start of either side in the tab: ms from starting the process to its first screen drawn,
// and to the first ask for a font file (NaN: none).
async function timedStart(tab, start, paths) {
  await tab.goto('about:blank');
  const t0 = now();
  const side = await start();
  try {
    await tab.goto(side.url, { waitUntil: 'commit' });
    const drawn = (await firstScreenDrawn(tab, paths)) - t0;
    const font = await tab.evaluate(() => Math.min(...performance.getEntriesByType('resource')
      .filter((e) => new URL(e.name).pathname.startsWith('/fonts/')).map((e) => performance.timeOrigin + e.startTime)));
    return { drawn, font: Number.isFinite(font) ? font - t0 : NaN };
  } finally {
    await side.stop();
  }
}

// Rounds of app and floor, alternating which goes first; app starts before them (not counted)
// give the floor its copy of the first screen: the first tree two of them drew alike (under load a
// start may draw a first tree that is not the usual one). home(): the app home of a start (null:
// a new one).
async function startRounds(browser, server, home, rounds) {
  const tab = await browser.context.newPage();
  await tab.addInitScript(watchFirstScreen);
  const startApp = () => h.startApp('qbank', h.serverArgs(server), { home: home() });
  const folder = h.tempDir('qbank-bench-floor-');
  try {
    const copies = [];
    let copy;
    for (let i = 0; i < 5 && !copy; i++) {
      const app = await startApp();
      try {
        await tab.goto(app.url);
        const c = await staticCopy(tab);
        c.bytes = [];
        for (const p of c.files) c.bytes.push([p, await (await tab.request.get(app.origin + p)).body()]);
        copy = copies.find((other) => other.views === c.views);
        copies.push(c);
      } finally {
        await app.stop();
      }
    }
    if (!copy) throw new Error(`no two starts drew the same first tree (${copies.map((c) => c.views).join(', ')} views)`);
    for (const [p, bytes] of copy.bytes) {
      mkdirSync(path.join(folder, path.dirname(p)), { recursive: true });
      writeFileSync(path.join(folder, p), bytes);
    }
    writeFileSync(path.join(folder, 'index.html'), copy.html);
    const ours = [], floor = [], fontAsked = [];
    let setAside = 0;
    for (let i = 0; i < rounds; i++) {
      const sides = [['ours', startApp], ['floor', () => startFloor(folder)]];
      if (i % 2) sides.reverse();
      const round = {}, differs = [];
      for (const [name, start] of sides) {
        round[name] = await timedStart(tab, start, copy.paths);
        // Both drew the same first tree (the floor's is its whole file); a round where one did
        // not compares unequal work and is set aside.
        const views = await tab.evaluate((whole) => (whole ? document : window.__firstTree.copy).querySelectorAll('[data-id]').length,
          name === 'floor');
        if (views !== copy.views) differs.push(`${name}: a first tree of ${views} views, not ${copy.views}`);
      }
      if (differs.length) {
        setAside++;
        console.log(`start round ${i + 1} set aside (${differs.join('; ')})`);
        continue;
      }
      ours.push(round.ours.drawn);
      floor.push(round.floor.drawn);
      if (!Number.isNaN(round.ours.font)) fontAsked.push(round.ours.font);
    }
    return { ours, floor, fontAsked, setAside, fetched: copy.paths.length };
  } finally {
    await tab.close();
    rmSync(folder, { recursive: true, force: true });
  }
}

// ---- In the page: what the finger did, what changed, when it stood still.
function install() {
  const shown = (el) => !!el && el.getClientRects().length > 0 && !el.closest('.hidden');
  const still = () => !document.querySelector('.leaving') && document.getAnimations().every((a) =>
    a.playState !== 'running' || a.effect.getComputedTiming().iterations === Infinity);
  const frames = () => [...document.querySelectorAll('iframe')].map((f) => {
    try { return f.contentDocument ? f : null; } catch { return null; }
  }).filter(Boolean);
  // The question whose title starts with prefix stands loaded at the pager's left edge, with no
  // progress overlay over it (the screen may still wait for a neighbour's page before it takes
  // touches again: the user sees the question).
  const questionInPlace = (prefix) => {
    const notices = document.querySelector('[data-identifier="styleLayer"]') ? 1 : 0;
    if (document.querySelectorAll('.k-HUD').length > notices) return false;
    const pager = document.querySelector('[data-identifier="myScrollView"]');
    if (!pager) return false;
    const left = pager.getBoundingClientRect().left;
    return frames().some((f) => {
      const d = f.contentDocument, t = d.getElementById('MainTitle_Area');
      return t && t.textContent.trim().startsWith(prefix) && d.readyState === 'complete' && f.contentWindow.jQuery &&
        Math.abs(f.getBoundingClientRect().left - left) < 1;
    });
  };
  const conditions = {
    panelShown: () => shown(document.querySelector('[data-identifier="btnCard"]')),
    panelHidden: () => !shown(document.querySelector('[data-identifier="btnCard"]')),
    answered: () => frames().some((f) => f.contentDocument.body && f.contentDocument.body.textContent.includes('您的选择')),
    question: (n) => questionInPlace(`${n}/`) && still(),
    card: () => shown(document.querySelector('.k-Button[data-title="1"]')) && still(),
    result: () => shown(document.querySelector('[data-identifier="testResult"]')) && still(),
  };
  // What of a rect (in the coordinates of el's window) lies on the screen: cut by the boxes that
  // clip el (scroll views, web views, the screen) and by its window, and so on up through the
  // frames el lies in; null when nothing does. A box of no size counts as its corner's pixel.
  const clips = '.clip, .k-WebView, #screen';
  const cut = (a, b) => ({ left: Math.max(a.left, b.left), top: Math.max(a.top, b.top),
    right: Math.min(a.right, b.right), bottom: Math.min(a.bottom, b.bottom) });
  const onScreen = (el, rect) => {
    const win = el.ownerDocument.defaultView;
    if (!win) return null;
    let r = { left: rect.left, top: rect.top, right: Math.max(rect.right, rect.left + 1), bottom: Math.max(rect.bottom, rect.top + 1) };
    for (let a = el.parentElement && el.parentElement.closest(clips); a; a = a.parentElement && a.parentElement.closest(clips)) {
      r = cut(r, a.getBoundingClientRect());
    }
    r = cut(r, { left: 0, top: 0, right: win.innerWidth, bottom: win.innerHeight });
    if (r.right <= r.left || r.bottom <= r.top) return null;
    const frame = win.frameElement;
    if (!frame) return r;
    if (!frame.isConnected || frame.closest('.hidden, #kept')) return null;
    const f = frame.getBoundingClientRect();
    const sx = f.width / (frame.clientWidth || f.width || 1), sy = f.height / (frame.clientHeight || f.height || 1);
    return onScreen(frame, { left: f.left + r.left * sx, top: f.top + r.top * sy, right: f.left + r.right * sx, bottom: f.top + r.bottom * sy });
  };
  // Whether an element (or a document) is drawn where the user sees it: not in a hidden view, in
  // the web views kept off screen or in the page's hidden elements, and on the screen (a question
  // page made ready beside the one shown, in a frame outside the pager's clip, is not).
  const drawn = (el) => {
    if (!el) return true;
    if (el.nodeType === Node.DOCUMENT_NODE) el = el.documentElement;
    if (!el || !el.isConnected || el.getClientRects().length === 0 || el.closest('.hidden, #kept')) return false;
    return onScreen(el, el.getBoundingClientRect()) !== null;
  };
  const scratch = document.createElement('div');
  const visibleStyle = (text) => {
    scratch.style.cssText = text || '';
    scratch.style.removeProperty('user-select');
    return scratch.style.cssText;
  };
  const seen = (r) => {
    if (r.type === 'childList') {
      return drawn(r.target) || [...r.addedNodes].some((n) => drawn(n.nodeType === Node.ELEMENT_NODE ? n : n.parentElement));
    }
    if (r.type === 'characterData') return r.oldValue !== r.target.data && drawn(r.target.parentElement);
    if (r.attributeName.startsWith('data-')) return false;
    const value = r.target.getAttribute(r.attributeName);
    if (r.attributeName === 'style' ? visibleStyle(value) === visibleStyle(r.oldValue) : value === r.oldValue) return false;
    // An element that has just been hidden is seen going: its parent is drawn.
    return drawn(r.target) || drawn(r.target.parentElement);
  };
  window.__bench = {
    arm(name, arg) {
      const b = { t0: null, first: null, settled: null, done: false };
      window.__bench.last = b;
      const now = () => performance.now();
      const release = () => { if (b.t0 === null) b.t0 = now(); };
      const windows = [window, ...frames().map((f) => f.contentWindow)];
      for (const w of windows) w.addEventListener('pointerup', release, { capture: true, once: true });
      // The first change after the release to what the user sees, once the frame that shows it is
      // under way. The page's own marks are left out: its data- attributes (the input sent, the
      // input applied, the texts and titles tests read; no style rule reads them), a value set
      // again unchanged, the text selection a drag turns off and on, and anything out of sight.
      const observers = [];
      const changed = (records) => {
        if (b.t0 === null || b.first !== null || !records.some(seen)) return;
        b.first = -1;
        requestAnimationFrame(() => { b.first = now(); });
      };
      const watch = (doc) => {
        const o = new MutationObserver(changed);
        o.observe(doc, { subtree: true, childList: true, attributes: true, characterData: true,
          attributeOldValue: true, characterDataOldValue: true });
        observers.push(o);
      };
      watch(document);
      for (const f of frames()) watch(f.contentDocument);
      const check = () => {
        if (b.t0 !== null && conditions[name](arg)) {
          b.settled = now();
          if (b.first === null || b.first < 0) b.first = b.settled;
          b.done = true;
          for (const o of observers) o.disconnect();
          return;
        }
        requestAnimationFrame(check);
      };
      requestAnimationFrame(check);
    },
  };
}

async function arm(page, name, arg) {
  await page.evaluate(install);
  await page.evaluate(([n, a]) => window.__bench.arm(n, a), [name, arg]);
}

async function measured(page, name, arg) {
  await page.waitForFunction(() => window.__bench.last.done, null, { timeout: 30000, polling: 50 });
  const b = await page.evaluate(() => window.__bench.last);
  return { first: b.first - b.t0, settled: b.settled - b.t0 };
}

// Taps a view by its centre, timing from the release.
async function timedTap(page, locator, name, arg) {
  const box = await locator.boundingBox();
  await arm(page, name, arg);
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  return measured(page, name, arg);
}

// The frame of the question on screen.
async function frameOf(page, n) { return h.questionFrame(page, n); }

// The taps: signed in, down the chapters to a leaf, then each action's rounds.
async function tapRounds(page, app) {
  await page.goto(app.url);
  await page.waitForSelector('body[data-ready="1"]');
  await h.firstStartSignedIn(page, 'demo', 'demo1234');
  const firstLogin = page.locator('.k-AlertView:has-text("首次登录") .k-Button[data-title="取消"]');
  if (await firstLogin.count()) await firstLogin.click();
  await h.tapInGrid(page, 'btn_chapter_practice');
  await h.view(page, 'toChapterPratice').waitFor();
  await h.view(page, 'toChapterPratice').click();
  await h.label(page, '词汇与语法').first().click();
  await h.label(page, '名词与冠词').first().click();
  const leaf = h.label(page, '冠词用法').first();
  await leaf.waitFor();
  await h.settled(page);

  // Opening the answering screen from the chapter list, and back.
  for (let i = 0; i < runs; i++) {
    await h.settled(page);
    await h.applied(page);
    add('open the answering screen', await timedTap(page, leaf, 'question', 1));
    await h.closeNotice(page);
    const offer = h.button(page, '否');
    if (await offer.count()) await offer.click();
    await h.goBack(page);
    await leaf.waitFor();
  }
  await h.settled(page);
  await timedTap(page, leaf, 'question', 1);
  await h.closeNotice(page);
  const offer = h.button(page, '否');
  if (await offer.count()) await offer.click();

  // The floor, the options panel, the answer card.
  const options = page.locator('.k-NavigationBar .k-Button:not(.back)').last();  // the options, right of 返回
  for (let i = 0; i < runs; i++) {
    await h.settled(page);
    add('floor: a tap that shows one view', await timedTap(page, options, 'panelShown'));
    await h.applied(page);
    add('floor: a tap that shows one view', await timedTap(page, options, 'panelHidden'));
    await h.applied(page);
  }
  for (let i = 0; i < runs; i++) {
    await h.settled(page);
    await options.click();
    await h.view(page, 'btnCard').waitFor();
    await h.applied(page);
    add('open the answer card', await timedTap(page, h.view(page, 'btnCard'), 'card'));
    // Back to the same question by its number.
    await h.button(page, '1').first().click();
    await frameOf(page, 1);
    await h.closeNotice(page);
  }

  // Cycles over the chapter's seven questions: three answered and turned by the button, three
  // swipes, the run submitted by 批阅 on the last page and confirmed, then out through reading
  // mode and redo to a fresh run at the first question.
  const cycles = Math.max(1, Math.ceil(runs / 3));
  for (let c = 0; c < cycles; c++) {
    let n = 1;
    for (let k = 0; k < 3; k++, n++) {
      const f = await frameOf(page, n);
      await h.settled(page);
      const radio = f.locator('input[type="radio"]').first();
      if (await radio.count()) {
        add('answer a question', await timedTap(page, radio, 'answered'));
        await h.applied(page);
        await h.settled(page);
      }
      add('next question (button)', await timedTap(page, h.view(page, 'nextButton'), 'question', n + 1));
      await h.closeNotice(page);
    }
    for (let k = 0; k < 3; k++, n++) {
      await frameOf(page, n);
      await h.settled(page);
      await h.applied(page);
      const box = await h.view(page, 'myScrollView').boundingBox();
      const x = box.x + box.width / 2 + 100, y = box.y + box.height * 0.8;
      await arm(page, 'question', n + 1);
      await page.mouse.move(x, y);
      await page.mouse.down();
      for (let i = 1; i <= 12; i++) await page.mouse.move(x - (200 * i) / 12, y + 1);
      await page.mouse.up();
      add('swipe to the next question', await measured(page));
      await h.closeNotice(page);
    }
    const f = await frameOf(page, n);
    await h.settled(page);
    // On a page as short as the last one the app's buttons cover 批阅: pressed in the page (what
    // is timed is the confirmation's tap).
    await h.applied(page);
    await f.locator('input[name="批阅"]').evaluate((el) => el.click());
    await h.view(page, 'alertMessage').waitFor();
    await h.settled(page);
    await h.applied(page);
    add('submit -> result', await timedTap(page, h.button(page, '确定').first(), 'result'));
    await h.button(page, '退出').first().click();
    const r = await frameOf(page, 1);
    await r.click('#chongzuo');
    await r.waitForSelector('#chongzuo', { state: 'detached' }).catch(() => {});
    await frameOf(page, 1);
    await h.closeNotice(page);
  }
}

// ---- The run.
const samples = {};
const add = (action, m) => (samples[action] ||= []).push(m);

// QBANK_BENCH_PARTS: "starts", "taps" or both (the default), comma-separated.
const parts = new Set((process.env.QBANK_BENCH_PARTS || 'starts,taps').split(','));
const server = await h.startRefServer();
const browser = await h.launchChromium();
const starts = {};
let exitCode = 0;
if (parts.has('starts')) try {
  // A later start: a home whose first start kept its subject (and has the sample bank).
  const kept = h.tempDir('qbank-bench-kept-');
  h.installBank(kept);
  const first = await h.startApp('qbank', h.serverArgs(server), { home: kept });
  const p0 = await browser.context.newPage();
  try {
    await p0.goto(first.url);
    await h.passIntroduction(p0);
    await h.label(p0, '综合英语').waitFor();
    await h.closeNetworkAlerts(p0);
    await h.view(p0, 'saveSwitch').click();
    await h.settled(p0);
    await h.label(p0, '综合英语').click();
    await h.view(p0, 'theScroller').waitFor();
  } finally {
    await p0.close();
    await first.stop();
  }
  // Each with the machine's fonts, and in a browser that does not find the installed face (a
  // font configuration without it), which takes the served file.
  const without = h.withoutInstalledFace();
  const bare = await h.launchChromium({ env: without.env });
  try {
    for (const [face, b] of [['installed face', browser], ['no installed face', bare]]) {
      starts[`a later start, ${face}`] = await startRounds(b, server, () => kept, runs);
      starts[`the first start in a new home, ${face}`] = await startRounds(b, server, () => null, runs);
    }
  } finally {
    await bare.close();
    without.remove();
  }
  rmSync(kept, { recursive: true, force: true });
} catch (e) {
  console.error(e);
  exitCode = 1;
}

const home = h.tempDir('qbank-bench-home-');
h.installBank(home);
const app = await h.startApp('qbank', h.serverArgs(server), { home });
const page = await browser.context.newPage();
try {
  if (parts.has('taps')) await tapRounds(page, app);
} catch (e) {
  console.error(e);
  await page.screenshot({ path: h.artifactPath('bench-page-latency-failed.png') }).catch(() => {});
  exitCode = 1;
} finally {
  await browser.close();
  await app.stop();
  await server.stop();
}

// ---- The figures.
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const ms = (v) => `${v.toFixed(0).padStart(5)} ms`;
const spread = (xs) => `${Math.min(...xs).toFixed(0)}–${Math.max(...xs).toFixed(0)}`;
const floor = samples['floor: a tap that shows one view'];
const floorFirst = floor ? median(floor.map((m) => m.first)) : NaN;
const floorSettled = floor ? median(floor.map((m) => m.settled)) : NaN;
const [l1, l5, l15] = loadavg();
console.log(`start to the first screen, ${runs} rounds each, sides alternating, ${cpus().length} cores, load average ${l1.toFixed(2)} ${l5.toFixed(2)} ${l15.toFixed(2)}`);
console.log('start                                                ours (spread)            floor (spread)           ratio (rounds)      target');
// Targets: a later start within 1.5 times the floor, the first start in a new home within 2 times.
const startTarget = (name) => (name.startsWith('a later start') ? 1.5 : 2);
for (const [name, r] of Object.entries(starts)) {
  if (!r || !r.ours) continue;
  const aside = `${r.setAside} of ${r.ours.length + r.setAside} rounds set aside`;
  if (!r.ours.length) {
    console.log(`${name.padEnd(52)} no figure: ${aside}`);
    continue;
  }
  const ratios = r.ours.map((v, i) => v / r.floor[i]);
  const q = median(ratios), t = startTarget(name);
  const font = r.fontAsked.length ? `the font file asked for at ${median(r.fontAsked).toFixed(0)} ms (${spread(r.fontAsked)}); ` : 'no font file asked for; ';
  console.log(`${name.padEnd(52)} ${ms(median(r.ours))} (${spread(r.ours).padEnd(9)})  ${ms(median(r.floor))} (${spread(r.floor).padEnd(9)})  ` +
    `${q.toFixed(2)} (${Math.min(...ratios).toFixed(2)}–${Math.max(...ratios).toFixed(2)})  ≤ ${t} × floor: ${q <= t ? 'met' : 'missed'} ` +
    `(${font}${r.fetched} pictures and font files fetched; ${aside})`);
}
console.log(`page latency, ${runs} runs each, ${cpus().length} cores, load average ${l1.toFixed(2)} ${l5.toFixed(2)} ${l15.toFixed(2)}`);
console.log('action                            first change (spread)  ÷ floor   settled (spread)  ÷ floor   targets');
// Targets on an idle machine: the first change within 50 ms for every action; the turn settled
// within 1.3 times its slide; a new screen settled within 150 ms beyond its own animation.
const targets = {
  'next question (button)': (s) => [`settled ≤ 1.3 × ${kSlideSeconds * 1000} ms: ${s <= 1.3 * kSlideSeconds * 1000 ? 'met' : 'missed'}`],
  'open the answer card': (s) => [`settled − rise ≤ 150 ms (${(s - kTransitionSeconds * 1000).toFixed(0)}): ${s - kTransitionSeconds * 1000 <= 150 ? 'met' : 'missed'}`],
  'open the answering screen': (s) => [`settled − push ≤ 150 ms (${(s - kTransitionSeconds * 1000).toFixed(0)}): ${s - kTransitionSeconds * 1000 <= 150 ? 'met' : 'missed'}`],
};
for (const [action, ms_] of Object.entries(samples)) {
  const first = ms_.map((m) => m.first), settled = ms_.map((m) => m.settled);
  const f = median(first), s = median(settled);
  const notes = action.startsWith('floor') ? ['(the floor)'] : [`first ≤ 50 ms: ${f <= 50 ? 'met' : 'missed'}`, ...(targets[action] ? targets[action](s) : [])];
  console.log(`${action.padEnd(33)} ${ms(f)} (${spread(first).padEnd(9)}) ${(f / floorFirst).toFixed(1).padStart(5)}  ${ms(s)} (${spread(settled).padEnd(9)}) ${(s / floorSettled).toFixed(1).padStart(5)}   ${notes.join('; ')}`);
}
process.exit(exitCode);
