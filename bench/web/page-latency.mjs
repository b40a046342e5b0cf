// What a user feels in Chromium: the app over the sample bank against the reference server, and
// for each action the time from the finger's release to the first change on screen and to the
// screen standing still in its new state (median and spread over the runs), beside the floor of
// the same run: the page's round trip for a tap that shows one view (the answering screen's
// options panel), the least a tap can cost. Run by hand on a release build, not as a test:
//   ./dev run   (once, for build/release), then
//   dbus-run-session -- sh -c 'printf x | gnome-keyring-daemon --unlock --components=secrets >/dev/null; node bench/web/page-latency.mjs'
// (signing in keeps the login in the desktop's Secret Service). QBANK_BIN picks another build's
// bin folder; QBANK_BENCH_RUNS the runs of each action (default 7).
import { loadavg, cpus } from 'node:os';
import path from 'node:path';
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
h.skipWithout({ programs: ['qbank', 'qbank-refserver', 'sampledata'] });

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
  window.__bench = {
    arm(name, arg) {
      const b = { t0: null, first: null, settled: null, done: false };
      window.__bench.last = b;
      const now = () => performance.now();
      const release = () => { if (b.t0 === null) b.t0 = now(); };
      const windows = [window, ...frames().map((f) => f.contentWindow)];
      for (const w of windows) w.addEventListener('pointerup', release, { capture: true, once: true });
      // The first change after the release, once the frame that shows it is under way.
      const observers = [];
      const changed = () => {
        if (b.t0 === null || b.first !== null) return;
        b.first = -1;
        requestAnimationFrame(() => { b.first = now(); });
      };
      const watch = (doc) => {
        const o = new MutationObserver(changed);
        o.observe(doc, { subtree: true, childList: true, attributes: true, characterData: true });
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

// ---- The run.
const samples = {};
const add = (action, m) => (samples[action] ||= []).push(m);

const server = await h.startRefServer();
const home = h.tempDir('qbank-bench-home-');
h.installBank(home);
const app = await h.startApp('qbank', h.serverArgs(server), { home });
const browser = await h.launchChromium();
const page = await browser.context.newPage();
let exitCode = 0;
try {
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
