// Starting the built programs and Chromium for the browser tests. The programs come from
// QBANK_BIN (the build's bin folder, set by ctest); artifacts go to QBANK_E2E_ARTIFACTS. A test
// that fails leaves what was running then in artifacts/<file>/<test>/ (see keepFailure).
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterEach } from 'node:test';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const bin = process.env.QBANK_BIN || path.join(repo, 'build/test/bin');
export const artifacts = process.env.QBANK_E2E_ARTIFACTS || path.join(repo, 'build/test/e2e-artifacts');

// Chromium as ./dev installs it, in a fresh profile.
export const chromiumArgs = ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run'];

// Ends the test program as skipped (exit 77, which ctest counts so) unless the built programs
// (below bin), the browser and the tools (absolute paths) are there, and, with keyring, the D-Bus
// session whose Secret Service keeps the saved login (./dev test starts one).
export function skipWithout({ programs = [], tools = [], keyring = false }) {
  const missing = [...programs.map((p) => path.join(bin, p)), '/usr/bin/chromium', ...tools].filter((f) => !existsSync(f));
  if (missing.length) {
    console.log(`skipped: ${missing.join(', ')} missing`);
    process.exit(77);
  }
  if (keyring && !process.env.DBUS_SESSION_BUS_ADDRESS) {
    console.log('skipped: no D-Bus session (run through ./dev test)');
    process.exit(77);
  }
}

// A bank put where the app keeps the chosen subject's (the sample bank unless another is given).
export function installBank(home, bank = path.join(bin, 'sampledata/banks/quenlowcore.db')) {
  const db = path.join(home, 'Library/Caches/db');
  mkdirSync(db, { recursive: true });
  copyFileSync(bank, path.join(db, 'quenlowcore.db'));
}

export function tempDir(prefix) {
  return mkdtempSync(path.join(tmpdir(), prefix));
}

// Starts a program that prints "qbank: open <address>" and resolves with that address. It runs
// in a fresh app home, or in the one given (which stop() then leaves in place, for a restart).
export function startApp(program, args = [], { timeoutMs = 20000, home: keptHome = null } = {}) {
  const home = keptHome || tempDir('qbank-e2e-home-');
  const child = spawn(path.join(bin, program), ['--ui-port', '0', '--home', home, ...args], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' },
  });
  let stderr = '';
  let out = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const runningApp = { program, pid: child.pid, home, output: () => `${out}${stderr}` };
  running.apps.add(runningApp);
  exited.then(() => running.apps.delete(runningApp));
  return new Promise((resolve, reject) => {
    let timedOut = false;
    const timer = setTimeout(async () => {
      timedOut = true;
      const kept = await keepFailure(`${program}-printed-no-address`);
      child.kill('SIGKILL');
      reject(new Error(`${program} printed no address in ${timeoutMs} ms${kept}:\n${out}\n${stderr}`));
    }, timeoutMs);
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/qbank: open (http:\/\/\S+)/);
      if (!m || timedOut) return;
      clearTimeout(timer);
      const url = new URL(m[1]);
      resolve({
        url: m[1], origin: url.origin, port: Number(url.port), token: url.searchParams.get('token'), home,
        stderr: () => stderr,
        stdout: () => out,
        // Stops the program; resolves with its exit status.
        async stop() {
          if (child.exitCode === null) child.kill('SIGTERM');
          const status = await exited;
          if (!keptHome) rmSync(home, { recursive: true, force: true });
          return status;
        },
        // Ends the program as kill -9 does, leaving its home in place; resolves with its exit status.
        async killHard() {
          if (child.exitCode === null) child.kill('SIGKILL');
          return exited;
        },
      });
    });
    child.on('error', reject);
    exited.then((s) => {
      clearTimeout(timer);
      reject(new Error(`${program} ended early (${JSON.stringify(s)}):\n${stderr}`));
    });
  });
}

// Starts the reference server on free loopback ports; resolves with its API, update-centre,
// site and verification base addresses once it listens. What it prints after them (each captcha,
// SMS code and mail it sends) stays readable through printed(). args go to the server after
// those it is started with (its switches: --download-fault stall, ...).
export function startRefServer({ timeoutMs = 20000, args = [] } = {}) {
  const child = spawn(path.join(bin, 'qbank-refserver'),
    ['--data', path.join(bin, 'sampledata'), '--api-port', '0', '--update-port', '0', '--verify-port', '0', ...args],
    { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' } });
  let stderr = '';
  let out = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const runningServer = { program: 'qbank-refserver', pid: child.pid, output: () => `${out}${stderr}` };
  running.apps.add(runningServer);
  exited.then(() => running.apps.delete(runningServer));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`the reference server printed no addresses:\n${out}\n${stderr}`));
    }, timeoutMs);
    child.stdout.on('data', (d) => {
      out += d;
      const api = out.match(/^ {2}api +(\S+)$/m);
      const update = out.match(/^ {2}update +(\S+)$/m);
      const site = out.match(/^ {2}site +(\S+)$/m);
      const verify = out.match(/^ {2}verify +(\S+)$/m);
      if (!api || !update || !site || !verify) return;
      clearTimeout(timer);
      resolve({
        api: api[1], update: update[1], site: site[1], verify: verify[1],
        // Until the server has printed more than skip lines matching re; the groups of the last.
        async printed(re, skip = 0, waitMs = 15000) {
          const last = () => {
            const all = [...out.matchAll(new RegExp(re.source, 'gm'))];
            return all.length > skip && all[all.length - 1];
          };
          return until(`the reference server to print ${re}`, last, waitMs).catch((e) => {
            throw new Error(`${e.message}:\n${out}`);
          });
        },
        async stop() {
          if (child.exitCode === null) child.kill('SIGTERM');
          return exited;
        },
      });
    });
    child.on('error', reject);
    exited.then((s) => {
      clearTimeout(timer);
      reject(new Error(`the reference server ended early (${JSON.stringify(s)}):\n${stderr}`));
    });
  });
}

// Runs a built program with exactly these arguments until it ends by itself; resolves with its
// exit status and all it printed. One still running after timeoutMs is killed (timedOut).
export function runToEnd(program, args, { timeoutMs = 20000 } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(path.join(bin, program), args, {
      stdio: ['ignore', 'pipe', 'pipe'],
      env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' },
    });
    let output = '';
    let timedOut = false;
    child.stdout.on('data', (d) => { output += d; });
    child.stderr.on('data', (d) => { output += d; });
    const timer = setTimeout(() => {
      timedOut = true;
      child.kill('SIGKILL');
    }, timeoutMs);
    child.on('error', reject);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, output, timedOut });
    });
  });
}

// A site on a free loopback port, standing for a server the app is pointed at (a hostile one
// too): handle(req, res) answers each request, and each request is kept in requests
// ({ method, url, headers }) in the order it came.
export function startLocalSite(handle) {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push({ method: req.method, url: req.url, headers: req.headers });
    handle(req, res);
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        port, origin: `http://127.0.0.1:${port}`, requests,
        stop: () => new Promise((r) => { server.closeAllConnections(); server.close(() => r()); }),
      });
    });
  });
}

// In front of a server (upstream, its API's address): passes every request on, except those whose
// path holds a key of a rule while that rule has turns left. A rule answers with its text (status
// 200, JSON) or, with text null, closes the connection without a reply.
export function startHostileProxy(upstream) {
  const target = new URL(upstream);
  const rules = new Map();
  const server = http.createServer((req, res) => {
    for (const [key, rule] of rules) {
      if (!req.url.includes(key) || rule.turns <= 0) continue;
      rule.turns -= 1;
      rule.hits += 1;
      if (rule.text === null) {
        req.socket.destroy();
        return;
      }
      res.writeHead(200, { 'Content-Type': 'application/json; charset=utf-8' });
      res.end(rule.text);
      return;
    }
    passOn(target, req, res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        api: `http://127.0.0.1:${port}${target.pathname}`,
        // The next turns requests whose path holds key get text (null: the connection closes).
        hostile(key, text, turns = 1) {
          const rule = { text, turns, hits: 0 };
          rules.set(key, rule);
          return rule;
        },
        stop: () => new Promise((r) => { server.closeAllConnections(); server.close(r); }),
      });
    });
  });
}

// A request to a server on loopback (the reference server's API, a page's address); resolves with
// its status, headers, body (bytes) and text.
export function request(url, { method = 'GET', headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request(url, { method, headers }, (res) => {
      const chunks = [];
      res.on('data', (d) => chunks.push(d));
      res.on('end', () => {
        const bytes = Buffer.concat(chunks);
        resolve({ status: res.statusCode, headers: res.headers, body: bytes, text: bytes.toString() });
      });
    });
    req.on('error', reject);
    req.end(body);
  });
}

// The app's options that point it at a started reference server.
export function serverArgs(server) {
  return ['--api-url', server.api, '--update-url', server.update, '--site-url', server.site, '--verify-url', server.verify];
}

// A GET with the path sent exactly as written (no URL normalisation), and optional headers.
export function rawGet(port, rawPath, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: rawPath, method: 'GET', headers }, (res) => {
      let body = '';
      res.on('data', (d) => { body += d; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body }));
    });
    req.on('error', reject);
    req.end();
  });
}

// env: variables set in the browser's environment besides the test's own (a font configuration).
export async function launchChromium({ env } = {}) {
  let chromium;
  try {
    ({ chromium } = await import('playwright-core'));
  } catch {
    return null;
  }
  const profile = tempDir('qbank-e2e-profile-');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium', headless: true, args: chromiumArgs,
    viewport: { width: 480, height: 640 },
    // QBANK_E2E_SCALE=2 takes the screenshots as a 2x screen shows the page.
    deviceScaleFactor: Number(process.env.QBANK_E2E_SCALE) || 1,
    ...(env ? { env: { ...process.env, ...env } } : {}),
  });
  running.browsers.add(context);
  return {
    context,
    async close() {
      running.browsers.delete(context);
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The machine's font configuration without the installed CJK face (the files below its folder),
// as the environment a browser that cannot see that face runs in; its folder goes with remove().
export function withoutInstalledFace() {
  const dir = tempDir('qbank-e2e-fonts-');
  writeFileSync(path.join(dir, 'fonts.conf'), `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont><glob>/usr/share/fonts/truetype/wqy/*</glob></rejectfont></selectfont>
</fontconfig>
`);
  return { env: { FONTCONFIG_FILE: path.join(dir, 'fonts.conf') }, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// Chromium with a page opened at the app's address, once the page has drawn the first tree.
export async function openAppPage(app) {
  const browser = await launchChromium();
  if (!browser) return { browser: null, page: null };
  try {
    const page = await browser.context.newPage();
    await page.goto(app.url);
    await page.waitForSelector('body[data-ready="1"]');
    return { browser, page };
  } catch (e) {
    e.message += await keepFailure('page-did-not-open');
    await browser.close();
    throw e;
  }
}

// The program started (as startApp, with its options) and its page open in Chromium; the page's
// script errors gather in errors (and its console's errors, with options.consoleErrors). Ended by
// closeApp.
export async function openApp(program, args = [], options = {}) {
  const app = await startApp(program, args, options);
  let opened;
  try {
    opened = await openAppPage(app);
    assert.ok(opened.browser, 'playwright-core is not installed (npm ci in tests/e2e)');
  } catch (e) {
    await app.stop();
    throw e;
  }
  const errors = [];
  opened.page.on('pageerror', (e) => errors.push(String(e)));
  // With consoleErrors the console's errors gather there too (a load the page's policy refused).
  if (options.consoleErrors) {
    opened.page.on('console', (m) => { if (m.type() === 'error') errors.push(`${m.text()} (${m.location().url})`); });
  }
  return { app, browser: opened.browser, page: opened.page, errors };
}

// Closes the browser and stops the program, which must end by itself or by the signal, never by
// a crash.
export async function closeApp(h) {
  if (!h) return;
  await h.browser.close();
  const status = await h.app.stop();
  assert.ok(status.code === 0 || status.signal === 'SIGTERM', `${JSON.stringify(status)}\n${h.app.stderr()}`);
}

// The reference server and the app against it with its page open (as openApp; the server is
// server; args: more of the app's options, after the server's, which they may override).
// Ended by closeAppWithServer.
export async function openAppWithServer({ args = [], ...options } = {}) {
  const server = await startRefServer();
  try {
    return { server, ...(await openApp('qbank', [...serverArgs(server), ...args], options)) };
  } catch (e) {
    await server.stop();
    throw e;
  }
}

export async function closeAppWithServer(h) {
  if (!h) return;
  try {
    await closeApp(h);
  } finally {
    await h.server.stop();
  }
}

// ---- What a failed test leaves for diagnosis.

// The programs (the app, the reference server) and browsers running now.
const running = { apps: new Set(), browsers: new Set() };
const suite = path.basename(process.argv[1] || 'e2e', '.test.mjs');
const slug = (name) => name.replace(/[^\p{L}\p{N}]+/gu, '-').replace(/^-|-$/g, '').slice(0, 80) || 'test';

// Resolves with value, or with fallback once ms have passed (a hung page or debugger must not
// hold the failure report up).
const within = (ms, promise, fallback) => Promise.race([
  promise.catch((e) => `${fallback}: ${e.message}`),
  new Promise((r) => setTimeout(() => r(fallback), ms).unref()),
]);

// The stack of every thread of a running program, where gdb is installed: a hang shows where.
function threadStacks(pid) {
  if (!existsSync('/usr/bin/gdb')) return Promise.resolve('(no gdb: no thread stacks)');
  return new Promise((resolve) => {
    execFile('/usr/bin/gdb', ['-p', String(pid), '-batch', '-nx', '-ex', 'set pagination off', '-ex', 'thread apply all bt'],
      { timeout: 60000, maxBuffer: 64 << 20 }, (err, stdout, stderr) => resolve(`${stdout}${stderr}${err ? `\n(${err.message})` : ''}`));
  });
}

// Into artifacts/<test file>/<name>/: a picture and the markup of each open page, and each running
// program's output, its log file and its threads' stacks. Resolves with a line naming that folder,
// for the failure's message ('' when nothing runs).
export async function keepFailure(name) {
  if (!running.apps.size && !running.browsers.size) return '';
  const dir = path.join(artifacts, suite, slug(name));
  try {
    rmSync(dir, { recursive: true, force: true });
    mkdirSync(dir, { recursive: true });
    // The page first, as it was when the test gave up (a debugger stops the programs for a while).
    let n = 0;
    for (const context of running.browsers) {
      for (const page of context.pages().filter((p) => p.url() !== 'about:blank')) {
        const base = path.join(dir, `page-${++n}`);
        await within(15000, page.screenshot({ path: `${base}.png`, timeout: 10000 }), 'no picture');
        const markup = await within(10000, page.content(), '(no markup)');
        writeFileSync(`${base}.html`, `<!-- ${page.url()} -->\n${markup}`);
      }
    }
    await Promise.all([...running.apps].map(async (app, i) => {
      const base = path.join(dir, `${app.program}-${i + 1}`);
      writeFileSync(`${base}.output.txt`, app.output());
      const logs = app.home && path.join(app.home, 'Library/Logs');
      if (logs && existsSync(logs)) for (const f of readdirSync(logs)) copyFileSync(path.join(logs, f), `${base}.${f}`);
      writeFileSync(`${base}.threads.txt`, await threadStacks(app.pid));
    }));
    const line = `\nartifacts of the failure: ${dir}`;
    console.log(`# ${line.trim()}: ${readdirSync(dir).join(', ')}`);
    return line;
  } catch (e) {
    return `\n(artifacts of the failure not kept: ${e.message})`;
  }
}

// Every test of a file that imports this one: a failure keeps what was running at that moment,
// before the suite's own hooks stop it.
afterEach(async (t) => {
  if (t.passed) return;
  const line = await keepFailure(t.name);
  if (line) t.diagnostic(line.trim());
});

export function artifactPath(name) {
  mkdirSync(artifacts, { recursive: true });
  return path.join(artifacts, name);
}

// A picture of the page once its screen stands still, named name.png among the artifacts.
export async function snapshot(page, name) {
  await settled(page);
  await screenshot(page, name);
}

// Runs walk; should it fail, a picture of the page where it stopped is kept as name.png.
export async function pictureOnFailure(page, name, walk) {
  try {
    await walk();
  } catch (e) {
    await screenshot(page, name).catch(() => {});
    throw e;
  }
}

// A picture of the page as it is now (a slide half way, a toast about to go), named name.png.
export function screenshot(page, name) {
  return page.screenshot({ path: artifactPath(`${name}.png`) });
}

// The contrast of two colours as the browser computes them ("rgb(r, g, b)"), by WCAG 2's formula:
// 4.5 or more is readable text.
export function contrastRatio(a, b) {
  const luminance = (css) => {
    const [r, g, bl] = css.match(/[\d.]+/g).slice(0, 3).map((v) => {
      const c = Number(v) / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// Until a condition outside the page holds (the program's output, its files, a server's answer);
// resolves with its value. condition may be async. The one poll of the browser tests: whatever
// the page shows is waited for in the page itself (waitForFunction, a locator's waitFor).
export async function until(what, condition, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await condition();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Until the file is there (present) or gone.
export function waitForFile(file, present, timeoutMs = 20000) {
  return until(`${file} ${present ? 'to appear' : 'to go'}`, () => existsSync(file) === present, timeoutMs);
}

// ---- The page: views by identifier and labels by text, and gestures a user makes.

export const view = (page, identifier) => page.locator(`[data-identifier="${identifier}"]`);
export const label = (page, text) => page.locator(`.k-Label[data-text="${text}"]`);
export const button = (page, title) => page.locator(`.k-Button[data-title="${title}"]`);
// An alert showing text (its title or its message).
export const alertWith = (page, text) => page.locator(`.k-AlertView:has([data-text="${text}"])`);
// An alert whose title is title.
export const alertTitled = (page, title) => page.locator(`.k-AlertView:has([data-identifier="alertTitle"][data-text="${title}"])`);
// A button of the navigation bar by its title (the top screen's, where screens are stacked).
export const barButton = (page, title) => page.locator(`.k-NavigationBar .k-Button[data-title="${title}"]`).last();
// The text a view shows (a label's, a field's).
export const textOf = (page, identifier) => view(page, identifier).getAttribute('data-text');
// The first table row holding a label of exactly text, in the table of identifier or anywhere.
export const cell = (page, text, table) => (table ? view(page, table) : page).locator('.k-TableViewCell')
  .filter({ has: page.locator(`.k-Label[data-text="${text}"]`) }).first();

// In the page (given to it whole: it calls nothing of this file): the rows of the table of
// identifier in view, top first, each as the texts of its labels that show something. With
// unlike, the rows only when they differ from those (as JSON), else null: a condition to wait for.
export function rowTextsIn({ id, unlike }) {
  const table = document.querySelector(`[data-identifier="${id}"]`);
  const rows = !table || table.closest('.hidden') ? [] : [...table.querySelectorAll('.k-TableViewCell')]
    .map((c) => ({ top: c.getBoundingClientRect().top, texts: [...c.querySelectorAll('.k-Label')].map((l) => l.dataset.text || '').filter((t) => t) }))
    .sort((a, b) => a.top - b.top).map((r) => r.texts);
  return unlike === undefined || JSON.stringify(rows) !== unlike ? rows : null;
}
export const rowTexts = (page, id) => page.evaluate(rowTextsIn, { id });

// In the page: the label showing t, whatever lines it is broken into (white space aside); a long one
// cut short with "…" counts by its start. Texts with markup or quotes are compared by the page, not
// by a selector (the page's policy refuses a string evaluated again while a wait polls).
function findLabel(t) {
  const flat = (x) => x.replace(/\s/g, '');
  const want = flat(t);
  return [...document.querySelectorAll('.k-Label')].find((l) => {
    const d = flat(l.dataset.text || '');
    return !l.closest('.hidden') && (d === want || (d.endsWith('…') && d.length > 1 && want.startsWith(d.slice(0, -1))));
  });
}
// Until a label shows text (as findLabel); resolves with it (an element handle).
export const labelShown = (page, text) => page.waitForFunction(findLabel, text);
// Until a label shows text, then a tap on it; until the app has applied the tap.
export async function tapLabel(page, text) {
  const handle = await labelShown(page, text);
  await handle.asElement().click();
  await applied(page);
}
// In the page: the text of the first label whose text begins with start (white space aside).
function labelStartingIn(start) {
  const flat = (x) => x.replace(/\s/g, '');
  return [...document.querySelectorAll('.k-Label')].find((e) => flat(e.dataset.text || '').startsWith(flat(start)))?.dataset.text;
}
export const labelStarting = (page, start) => page.evaluate(labelStartingIn, start);

// The dictionary's word rows of a table on screen, top to bottom: each row's headword and the
// picture its star shows (a CSS background-image value).
export const wordRows = (page, table) => view(page, table).locator('.k-TableViewCell').evaluateAll((cells) => cells
  .map((cell) => {
    const star = cell.querySelector('[data-identifier="btn_rowStar"]');
    const pictures = star ? [star, ...star.querySelectorAll('*')].map((e) => getComputedStyle(e).backgroundImage) : [];
    return {
      word: cell.querySelector('[data-identifier="lab_rowWord"]')?.dataset.text,
      star: pictures.find((p) => p && p !== 'none') || '',
      top: cell.getBoundingClientRect().top,
    };
  })
  .filter((r) => r.word !== undefined)
  .sort((a, b) => a.top - b.top));
// The star of the row of a word in a table of word rows.
export const rowStar = (page, table, word) => view(page, table)
  .locator('.k-TableViewCell', { has: page.locator(`[data-identifier="lab_rowWord"][data-text="${word}"]`) })
  .locator('[data-identifier="btn_rowStar"]');

// Until the app has applied everything the page sent and the page has drawn what came of it.
export const applied = (page) => page.waitForFunction(() => Number(document.body.dataset.ack) >= Number(document.body.dataset.sent || 0));

// How long a finger stays still before it lifts, so that the view takes no flick from the drag.
const kHoldMs = 200;

// The finger drags of the browser tests, all of them: pressed at from ({ x, y }), moved by dx, dy
// in steps, lifted. restMs: the finger rests where it pressed before it moves (a slow finger);
// holdMs: it stays where it ended before it lifts. A rest and a hold are part of the gesture, as a
// hand makes it, not waits for the page. beforeLift runs just before the finger lifts; its result
// is drag's.
export async function drag(page, from, { dx = 0, dy = 0 }, { steps = 10, restMs = 0, holdMs = 0, beforeLift = () => {} } = {}) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  if (restMs) await page.waitForTimeout(restMs);
  for (let i = 1; i <= steps; i++) await page.mouse.move(from.x + (dx * i) / steps, from.y + (dy * i) / steps);
  if (holdMs) await page.waitForTimeout(holdMs);
  const result = beforeLift();
  await page.mouse.up();
  return result;
}

// A finger drag from right to left over most of a view's width, held still before it lifts so
// that no flick carries the paging further than the nearest page. beforeLift runs just before.
// restMs: the finger rests that long where it pressed before it moves (a slow finger).
export async function swipeLeft(page, locator, beforeLift = () => {}, { restMs = 0 } = {}) {
  const box = await locator.boundingBox();
  return drag(page, { x: box.x + box.width * 0.8, y: box.y + box.height / 2 }, { dx: -box.width * 0.55 },
    { restMs, holdMs: kHoldMs, beforeLift });
}

// A quick sideways drag (no hold: it may flick) over part of a view's width, at four fifths of its
// height, by fraction of its width (negative: to the left) from where it presses (at, a fraction of
// the width).
export async function swipeAcross(page, locator, at, fraction) {
  const box = await locator.boundingBox();
  await drag(page, { x: box.x + box.width * at, y: box.y + box.height * 0.8 }, { dx: box.width * fraction });
}

// A machine without a network interface counts as offline: the app then shows its network alert
// at start and when the introduction ends (the reference server on loopback still answers).
export async function closeNetworkAlerts(page) {
  const cancel = alertTitled(page, '断网提示').locator('.k-Button[data-title="取消"]');
  while (await cancel.count()) {
    await cancel.first().click();
    // The tree drawn after the app applied the tap no longer holds that alert.
    await applied(page);
  }
}

// Until the picture lies at the left edge of the introduction: its page is the one shown.
export async function pageShown(page, identifier) {
  await page.waitForFunction((id) => {
    const intro = document.querySelector('[data-identifier="introPages"]').getBoundingClientRect();
    const picture = document.querySelector(`[data-identifier="${id}"]`).getBoundingClientRect();
    return Math.abs(picture.left - intro.left) < 1;
  }, identifier);
}

// A swipe on the introduction, until the page of the picture next is the one shown and the app
// has applied what the page sent.
export async function swipeIntroTo(page, next) {
  await swipeLeft(page, view(page, 'introPages'));
  await pageShown(page, next);
  await applied(page);
}

// Where the introduction's picture of identifier stands from its left edge, frame by frame, from
// now until it has moved and then stood still for a while.
export function introFrames(page, identifier) {
  return page.evaluate((id) => new Promise((resolve) => {
    const intro = document.querySelector('[data-identifier="introPages"]');
    const xs = [];
    let moved = false, still = 0;
    const step = () => {
      const x = document.querySelector(`[data-identifier="${id}"]`).getBoundingClientRect().left - intro.getBoundingClientRect().left;
      if (xs.length && Math.abs(x - xs[xs.length - 1]) > 0.01) {
        moved = true;
        still = 0;
      } else if (moved) {
        still++;
      }
      xs.push(x);
      if ((moved && still > 20) || xs.length > 1200) resolve(xs);
      else requestAnimationFrame(step);
    };
    step();
  }), identifier);
}

// Through the introduction pages to the subjects of the built-in series.
export async function passIntroduction(page) {
  const intro = view(page, 'introPages');
  await intro.waitFor();
  await closeNetworkAlerts(page);
  for (const next of ['introduce2', 'introduce3']) {
    await swipeLeft(page, intro);
    await pageShown(page, next);
  }
  await swipeLeft(page, intro);
  await intro.waitFor({ state: 'detached' });
}

// A finger drag along the home screen's grid (up for a button below its window, down for one
// above) until the button of identifier lies whole inside it, then a tap where it shows. Each drag
// goes a little further than the button needs (the first pixels of a drag only tell it from a tap),
// and the finger rests before it lifts (no flick); at the grid's end the grid springs back to it.
export async function tapInGrid(page, identifier) {
  const under = (p) => document.elementFromPoint(p.x, p.y)?.closest(`[data-identifier="${p.id}"]`) != null;
  for (let i = 0; i < 5; i++) {
    await settled(page);
    const grid = await view(page, 'theScroller').boundingBox();
    const box = await view(page, identifier).boundingBox();
    const p = { x: box.x + box.width / 2, y: box.y + box.height / 2, id: identifier };
    const below = box.y + box.height - (grid.y + grid.height);
    const above = grid.y - box.y;
    if (below <= 0 && above <= 0 && (await page.evaluate(under, p))) {
      await page.mouse.click(p.x, p.y);
      return;
    }
    // Positive: the finger moves down.
    const dy = Math.min(below > 0 ? below + 30 : above + 30, grid.height - 60) * (below > 0 ? -1 : 1);
    const from = { x: grid.x + grid.width / 2, y: dy < 0 ? grid.y + grid.height - 20 : grid.y + 20 };
    await drag(page, from, { dy }, { holdMs: kHoldMs });
    await applied(page);
  }
  await page.screenshot({ path: artifactPath(`timeout-grid-${identifier}.png`) });
  throw new Error(`${identifier} never came into the grid`);
}

// A tap on a text field or text view, then, once the app edits it, the text in place of what it
// held. The browser puts the caret in at the click, before the app has taken the tap: keys typed
// then go against the field's old text (a hint the app clears as editing begins) and are lost.
// Once the app has applied the tap, the caret stays only in a field the app edits.
export async function typeInto(page, identifier, text) {
  await view(page, identifier).click();
  await applied(page);
  await caretIn(page, `[data-identifier="${identifier}"]`);
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text);
}

// The sign-in form filled in.
export async function fillSignIn(page, name, password) {
  await typeInto(page, 'usernameField', name);
  await typeInto(page, 'pwdField', password);
}

// The address under which the page gets a picture of the bundle (a file below resources/): the
// app names each picture by the digest of its bytes.
export function pictureUrl(file) {
  const digest = createHash('sha256').update(readFileSync(path.join(bin, 'resources', file))).digest('hex');
  return `/img/${digest.slice(0, 32)}`;
}

// Whether a switch of the sign-in form ('btnSavePwd', 'btnAutoLogin') shows its box ticked in the
// page: the picture of a ticked box.
const tickedIn = ([identifier, url]) => [...document.querySelectorAll(`[data-identifier="${identifier}"] *`)]
  .some((e) => e.style.backgroundImage.includes(url));
const ticked = (identifier) => [identifier, pictureUrl('images/login_switch_on@2x.png')];
export const switchTicked = (page, identifier) => page.evaluate(tickedIn, ticked(identifier));

// Ticks the sign-in form's 自动登录 (记住密码 comes with it), until the page shows it ticked: the
// next start signs in by itself.
export async function tickAutoLogin(page) {
  await view(page, 'btnAutoLogin').click();
  await page.waitForFunction(tickedIn, ticked('btnAutoLogin'));
}

// Reveals the side menu with the navigation bar's menu button.
export async function openSideMenu(page) {
  await page.locator('.k-NavigationBar .k-Button').first().click();
  await view(page, 'evenMoreTable').waitFor();
}

// From the home screen, signed in: the side menu's 个人中心, then its 安全设置.
export async function openSecuritySettings(page) {
  await openSideMenu(page);
  await view(page, 'menuCenterButton').click();
  await view(page, 'myCenterTable').waitFor();
  await settled(page);
  await label(page, '安全设置').click();
  await view(page, 'lab_phone').waitFor();
  await settled(page);
}

// The security settings' 修改安全邮箱: the address typed into its alert's field and sent, until
// the server's answer is read and closed.
export async function changeSecurityEmail(page, address) {
  await button(page, '修改安全邮箱').click();
  const field = page.locator('.k-AlertView .k-TextField');
  await field.click();
  await applied(page);
  await caretIn(page, '.k-AlertView .k-TextField');
  await page.keyboard.press('Control+A');
  await page.keyboard.type(address);
  await tapAtCentre(page, page.locator('.k-AlertView .k-Button[data-title="修改"]'), 'the alert\'s 修改');
  await page.locator('.k-AlertView .k-Button[data-title="修改"]').waitFor({ state: 'detached' });
  await closeAlert(page, '修改成功', 'OK');
}

// What the label of identifier shows in the page: its drawn lines' text, and whether each line's
// text lies whole inside the label's box (none cut, none past its edges).
export const labelLines = (page, identifier) => view(page, identifier).evaluate((el) => {
  const box = el.getBoundingClientRect();
  const lines = [...el.querySelectorAll('.line')];
  const whole = lines.every((line) => {
    const range = document.createRange();
    range.selectNodeContents(line);
    const r = range.getBoundingClientRect();
    return r.left >= box.left - 0.5 && r.right <= box.right + 0.5 && r.top >= box.top - 0.5 && r.bottom <= box.bottom + 0.5;
  });
  return { lines: lines.map((l) => l.textContent), whole: whole && lines.length > 0 };
});

// The announcements lie over the window once per launch: read, then closed.
export async function closeAnnouncements(page, shot) {
  await view(page, 'informOverlay').waitFor();
  await label(page, '题库更新通知').waitFor();
  if (shot) await page.screenshot({ path: artifactPath(shot) });
  await view(page, 'informClose').click();
  await view(page, 'informOverlay').waitFor({ state: 'detached' });
}

// Until the page's screen transitions (slides, rises) and glides have ended: a finger waits for
// the screen to stand still before it drags.
export async function settled(page) {
  await page.waitForFunction(() => !document.querySelector('.leaving') && document.getAnimations().every((a) =>
    a.playState !== 'running' || a.effect.getComputedTiming().iterations === Infinity));
}

// A first start as a user makes it, up to the home screen's grid: through the introduction, the
// subject chosen once the subject list stands still (a tap while it slides in picks another).
export async function firstStartWithSubject(page, subject) {
  await passIntroduction(page);
  await label(page, subject).waitFor();
  await closeNetworkAlerts(page);
  await settled(page);
  await label(page, subject).click();
  await applied(page);
  await view(page, 'theScroller').waitFor();
  await closeNetworkAlerts(page);
}

// The question bank as a user first gets it: the grid's first button offers its download, taken,
// until the bank lies in the app's home and the download's box has gone.
export async function downloadBankFromGrid(page, home) {
  await tapInGrid(page, 'btn_chapter_practice');
  await button(page, '下载').waitFor();
  await tapAtCentre(page, button(page, '下载'), '下载');
  await waitForFile(path.join(home, 'Library/Caches/db/quenlowcore.db'), true, 60000);
  await button(page, '停止下载').waitFor({ state: 'detached', timeout: 60000 });
  await closeNetworkAlerts(page);
}

// The same with 综合英语, its announcements closed.
export async function firstStartAtHome(page) {
  await firstStartWithSubject(page, '综合英语');
  await closeAnnouncements(page);
}

// The same, then the sign-in from the home screen's button.
export async function firstStartSignedIn(page, name, password) {
  await firstStartAtHome(page);
  await signInFromHome(page, name, password);
}

// The sign-in from the home screen's grid, 登录 tapped with the keyboard still up, as a user
// does after typing the password; until its screen has gone. With autoLogin, 自动登录 is ticked
// first, so that a restart signs in by itself.
export async function signInFromHome(page, name, password, { autoLogin = false } = {}) {
  await tapInGrid(page, 'home_登录');
  await view(page, 'usernameField').waitFor();
  if (autoLogin) await tickAutoLogin(page);
  await fillSignIn(page, name, password);
  await tapAtCentre(page, view(page, 'loginButton'), '登录');
  await view(page, 'usernameField').waitFor({ state: 'detached' });
}

// Each element lies whole above the page's keyboard (which must be up) and on top where a finger
// would touch it.
export async function aboveKeyboard(page, ...locators) {
  await page.locator('#keyboard').waitFor();
  await settled(page);
  await applied(page);
  const keyboard = await page.locator('#keyboard').boundingBox();
  for (const l of locators) {
    const box = await l.boundingBox();
    assert.ok(box, 'shown');
    assert.ok(box.y + box.height <= keyboard.y + 0.5, `${box.y}+${box.height} reaches below the keyboard's top ${keyboard.y}`);
    assert.equal(await coveredAtCentre(page, l), '', 'nothing lies over it');
  }
}

// The alert whose message or title is text, closed by a tap at the centre of its button of that
// title; while the keyboard is up the alert must lie whole above it.
export async function closeAlert(page, text, buttonTitle) {
  const alert = page.locator(`.k-AlertView:has([data-text="${text}"])`);
  await alert.waitFor();
  const ok = alert.locator(`.k-Button[data-title="${buttonTitle}"]`);
  await settled(page);
  await applied(page);
  if (await page.locator('#keyboard').isVisible()) await aboveKeyboard(page, alert, ok);
  await tapAtCentre(page, ok, `the alert's ${buttonTitle}`);
  await alert.waitFor({ state: 'detached' });
}

// ---- Taps that wait for what they bring; alerts, the keyboard, forms, lists.

// A tap, then until the app has taken it and the screen stands still again (a strip slid open, an
// alert risen): the next tap finds what this one brought where it stays.
export async function tap(page, locator) {
  await locator.click();
  await applied(page);
  await settled(page);
}
// The same on the first button of that title.
export const tapTitle = (page, title) => tap(page, button(page, title).first());
// The same on a button of that title in the list row whose labels hold text.
export const tapInRow = (page, text, title) => tap(page, page.locator('.k-TableViewCell')
  .filter({ has: page.locator('.k-Label', { hasText: text }) }).locator(`.k-Button[data-title="${title}"]`).first());
// The same on the 确定 of the alert showing.
export const confirmAlert = (page) => tap(page, page.locator('.k-AlertView .k-Button[data-title="确定"]'));

// The alert on top: its message once it shows (checked when given), once the screen stands still.
export async function alertSays(page, message) {
  const m = view(page, 'alertMessage').last();
  await m.waitFor();
  if (message !== undefined) assert.equal(await m.getAttribute('data-text'), message);
  await settled(page);
}
// The top alert's button of that title, clicked; until the app has applied it and the screen
// stands still.
export async function pressAlertButton(page, title = 'OK') {
  await page.locator(`.k-AlertView .k-Button[data-title="${title}"]`).last().click();
  await applied(page);
  await settled(page);
}

// Until the caret is in the field of the element matching selector.
export const caretIn = (page, selector) => page.waitForFunction((s) => document.activeElement?.closest(s), selector);

// The keyboard's area says what it is (name: the phone's keyboard, unless another device's) and
// how it goes down.
export async function keyboardSaysWhatItIs(page, name = '手机键盘区') {
  const [what, how] = (await page.locator('#keyboard').innerText()).trim().split('\n');
  assert.equal(what, name);
  assert.match(how, /Esc/);
}

// An alert's field, its buttons above the keyboard (a picture of it as name); then text typed and
// Enter: the alert goes.
export async function submitWithEnter(page, title, buttons, text, name) {
  const alert = alertTitled(page, title);
  await alert.waitFor();
  await caretIn(page, '.k-AlertView');
  await aboveKeyboard(page, alert.locator('input'), ...buttons.map((b) => alert.locator(`.k-Button[data-title="${b}"]`)));
  await keyboardSaysWhatItIs(page);
  await snapshot(page, name);
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
  await alert.waitFor({ state: 'detached' });
}

// A text field tapped where it shows, then, once the app edits it, the text in place of what it held.
export async function typeAt(page, identifier, text) {
  await tapAtCentre(page, view(page, identifier), identifier);
  await caretIn(page, `[data-identifier="${identifier}"]`);
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text);
}

// Until the captcha picture of the screen has loaded in its frame and the app has placed it (it
// moves the frame once it hears of the load), and the screen stands still.
export async function captchaShown(page) {
  await page.waitForFunction(() => [...document.querySelectorAll('[data-identifier="wbCodeImage"] iframe')]
    .some((f) => (f.src || '').includes('CreateVerificationCode')));
  await page.waitForFunction(() => document.querySelector('[data-identifier="wbCodeImage"]')?.dataset.loadId !== undefined);
  const picture = page.frames().find((f) => f.url().includes('CreateVerificationCode'));
  if (picture) await picture.waitForFunction(() => document.readyState === 'complete' && [...document.images].every((i) => i.complete));
  await page.waitForFunction(() => document.querySelector('[data-identifier="wbCodeImage"] iframe')?.style.top !== '');
  await settled(page);
}

// The side menu names the signed-in user; closed again.
export async function menuShowsUser(page, name) {
  await openSideMenu(page);
  await label(page, name).waitFor();
  await goBack(page);
  await view(page, 'evenMoreTable').waitFor({ state: 'hidden' });
}

// What the exam menu handed the answering screen's stand-in (qbank-menu-host): mode, redo mode
// and state; length and position; name.
export async function handedOver(page, expected) {
  await view(page, 'handover').waitFor();
  const seen = {};
  for (const [key, id] of [['modes', 'handover'], ['run', 'handoverRun'], ['name', 'handoverName']])
    if (key in expected) seen[key] = await textOf(page, id);
  assert.deepEqual(seen, expected);
}

// Finger drags up a list, each as long as most of its height and held still before it lifts (no
// flick), until a label begins with start; gives that label's text. The first drag past the end by
// more than the footer's 60 points asks for the next page, the later ones bring its rows into view.
// After each, until the app has taken it and any page it asked for has come (the footer no longer
// says "加载中...").
export async function pullUpUntil(page, identifier, start) {
  const box = await view(page, identifier).boundingBox();
  const from = { x: box.x + box.width / 2, y: box.y + box.height - 20 };
  for (let i = 0; i < 10; i++) {
    const text = await labelStarting(page, start);
    if (text) return text;
    await drag(page, from, { dy: -(box.height - 60) }, { holdMs: kHoldMs });
    await applied(page);
    await page.waitForFunction(() => !document.querySelector('.k-Label[data-text="加载中..."]'), null, { timeout: 20000 });
    await settled(page);
  }
  throw new Error(`no label beginning with ${start} came into the list`);
}

// ---- The home screen and the answering screen.

// The back button: the leftmost button of the navigation bar (a locator), once the screen stands
// still.
export async function backButton(page) {
  await settled(page);
  await applied(page);
  return leftBarButton(page);
}

// The leftmost button of the navigation bar now, with no wait for the app.
export async function leftBarButton(page) {
  const buttons = page.locator('.k-NavigationBar .k-Button');
  let left = null;
  for (let i = 0; i < await buttons.count(); i++) {
    const box = await buttons.nth(i).boundingBox();
    if (box && box.width > 0 && (!left || box.x < left.box.x)) left = { box, button: buttons.nth(i) };
  }
  if (!left) throw new Error('no button in the navigation bar');
  return left.button;
}

// A tap on the back button, then until the screen gone back to stands still.
export async function goBack(page) {
  const box = await (await backButton(page)).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await applied(page);
  await settled(page);
}

// The same, by position: fails unless the back button is what lies at its centre (a bar slid out
// of sight, or covered, cannot be tapped).
export async function tapBack(page) {
  await tapAtCentre(page, await backButton(page), 'the back button');
  await settled(page);
}

// In the page (whole in itself: the page's policy runs no function made from text while a wait
// polls): the iframe of the answering screen's page in place over the paging view, loaded with
// its script, whose title begins with prefix, once nothing loads (no HUD but the style notice's)
// and the screen takes touches again; else null.
function pageInPlace(prefix) {
  const notices = document.querySelector('[data-identifier="styleLayer"]') ? 1 : 0;
  if (document.querySelectorAll('.k-HUD').length > notices) return null;
  if (document.querySelector('[data-identifier="examming"][data-touches="0"]')) return null;
  const pager = document.querySelector('[data-identifier="myScrollView"]');
  if (!pager) return null;
  const left = pager.getBoundingClientRect().left;
  return [...pager.querySelectorAll('iframe')].find((f) => {
    const d = f.contentDocument, t = d && d.getElementById('MainTitle_Area');
    return t && t.textContent.trim().startsWith(prefix) && d.readyState === 'complete' && f.contentWindow.jQuery &&
      Math.abs(f.getBoundingClientRect().left - left) < 2;
  }) || null;
}

// The frame showing question n (from 1) of the answering screen's run: in place over the paging
// view, loaded with its script, nothing loading any more, the screen still. (A page the app is
// about to replace may match too: the caller waits for the change it expects first.)
export async function questionFrame(page, n, tries = 3) {
  await page.waitForFunction(pageInPlace, `${n}/`, { timeout: 20000 }).catch(async (e) => {
    await page.screenshot({ path: artifactPath(`timeout-question-${n}.png`) });
    throw e;
  });
  await settled(page);
  await applied(page);
  const box = await view(page, 'myScrollView').boundingBox();
  for (const f of page.frames()) {
    if (f === page.mainFrame()) continue;
    const here = await f.evaluate(([prefix, left]) => {
      const t = document.getElementById('MainTitle_Area');
      return !!t && t.textContent.trim().startsWith(prefix) && Math.abs(window.frameElement.getBoundingClientRect().left - left) < 2;
    }, [`${n}/`, box.x]).catch(() => false);
    if (here) return f;
  }
  // Its page was being replaced meanwhile (a new mode): wait for it again.
  if (tries > 0) return questionFrame(page, n, tries - 1);
  throw new Error(`question ${n} left the screen`);
}

// The answering screen's answer card from the options panel; a number turns the screen to its
// question (the wheel brings later numbers into view first). Resolves with that question's frame.
export async function cardJump(page, n, wheel = 0) {
  const number = (k) => button(page, String(k)).first();
  await page.locator('.k-NavigationBar .k-Button:not(.back)').last().click();  // the options, right of 返回
  await view(page, 'btnCard').click();
  await number(1).waitFor();
  await settled(page);
  if (wheel) {
    const card = await page.locator('.k-TableView').last().boundingBox();
    await page.mouse.move(card.x + card.width / 2, card.y + card.height / 2);
    await page.mouse.wheel(0, wheel);
    await number(n).waitFor();
    await settled(page);
    await applied(page);
  }
  await number(n).click();
  return questionFrame(page, n);
}

// The style notice comes with a question of a style not seen yet, in the same tree that shows it;
// a tap on its dark layer closes it. The tap goes to the layer's left edge, level with the lower
// part of the page: should the notice have closed by itself meanwhile, it lands in the page's empty
// margin. expected (true/false) is checked; left out, the notice is closed if it shows.
export async function closeNotice(page, expected) {
  const layer = view(page, 'styleLayer');
  const shows = (await layer.count()) === 1;
  if (expected !== undefined) assert.equal(shows, expected, expected ? 'the style notice shows' : 'no style notice');
  if (!shows) return;
  const box = await layer.boundingBox();
  if (box) await page.mouse.click(box.x + 4, box.y + box.height * 0.75);
  await layer.waitFor({ state: 'detached' });
  await applied(page);
}

// The answering screen's question page in place over the paging view (loaded, with its script,
// nothing loading, the screen taking touches), as a playwright Frame: what a finger on the screen
// reaches, never a neighbour page off to the side.
export async function frameInPlace(page) {
  const frame = await page.waitForFunction(pageInPlace, '', { timeout: 20000 });
  return frame.asElement().contentFrame();
}

// A finger's sideways drag of dx across the middle of the answering screen's paging view, low on
// the page; until the app has taken it.
export async function dragPage(page, dx) {
  const box = await view(page, 'myScrollView').boundingBox();
  await drag(page, { x: box.x + box.width / 2 - dx / 2, y: box.y + box.height * 0.8 }, { dx, dy: 1 }, { steps: 12 });
  await applied(page);
}

// An answer by the question page's own option; the app has it once it applied the page's navigation.
export async function answerOption(page, f, value) {
  await f.click(`#radio_${value}`);
  await applied(page);
}

// A click on the question page's option (its input's id), which then has the focus.
export async function tickOption(page, f, id) {
  await f.click(`#${id}`);
  await applied(page);
  assert.equal(await f.evaluate(() => document.activeElement?.id), id);
}
// The ticked options of a question's page (their inputs' ids), or ''.
export const checkedOptions = (f) => f.evaluate(() => [...document.querySelectorAll('input:checked')].map((i) => i.id).join(','));

// With the style notice up over question n, key closes it and turns nothing; resolves with the frame.
export async function keyClosesNotice(page, key, n) {
  await view(page, 'styleLayer').waitFor();
  await page.keyboard.press(key);
  await view(page, 'styleLayer').waitFor({ state: 'detached' });
  await applied(page);
  return questionFrame(page, n);
}

// The navigation bar's top edge, where the answering screen's bar rests below the status bar
// (kBarAtRest) and which it leaves as the page scrolls up.
export const barTop = (page) => page.evaluate(() => Number.parseFloat(document.querySelector('.k-NavigationBar').style.top));
export const kBarAtRest = 20;
// Until the bar is back at rest.
export const barAtRest = (page) => page.waitForFunction((rest) =>
  Number.parseFloat(document.querySelector('.k-NavigationBar').style.top) === rest, kBarAtRest);

// The wheel over the question page, a turn of dy, until the page has scrolled as far as it goes that
// way and the app has heard where it stands.
export async function wheelPage(page, f, dy) {
  const pager = await view(page, 'myScrollView').boundingBox();
  await page.mouse.move(pager.x + pager.width / 2, pager.y + pager.height / 2);
  await page.mouse.wheel(0, dy);
  await f.waitForFunction((down) => {
    const root = document.documentElement;
    return down ? window.scrollY + window.innerHeight >= root.scrollHeight - 1 : window.scrollY <= 0;
  }, dy > 0);
  // The page reports its offset at its next frame.
  await f.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await applied(page);
  await settled(page);
}

// The notes button of the question page on screen, tapped by position (scrolled to first, as a
// user scrolls the page to reach it).
export async function tapNotesButton(page) {
  const frame = await frameInPlace(page);
  const notes = frame.locator('[onclick="noteClick(this)"]').first();
  await notes.scrollIntoViewIfNeeded();
  await tapAtCentre(page, notes, 'the page\'s 笔记');
}

// A user's record file in the app home (Documents/<folder>/<md5 of the user name>).
export const userFile = (home, folder, user) => path.join(home, 'Documents', folder, createHash('md5').update(user).digest('hex'));

// The answer logs the reference server printed (a host's own server prints them in its output).
export const replyLogs = (app) => app.stdout().split('\n').filter((l) => l.startsWith('replylog ')).map((l) => JSON.parse(l.slice(9)));

// Starts recording the animations the page starts on the paging view's content while a turn runs
// (the page starts one when a tree names it): their keyframes' transforms, each animation once.
export const watchPager = (page) => page.evaluate(() => {
  const kids = document.querySelector('[data-identifier="myScrollView"] > .kids');
  const seen = new Set();
  window.__pagerAnimations = [];
  const look = () => {
    for (const a of kids.getAnimations()) {
      if (seen.has(a)) continue;
      seen.add(a);
      window.__pagerAnimations.push(a.effect.getKeyframes().map((k) => k.transform));
    }
  };
  window.__pagerWatch = new MutationObserver(look);
  window.__pagerWatch.observe(kids, { attributes: true });
});
// Stops the recording; resolves with what it saw.
export const pagerAnimations = (page) => page.evaluate(() => {
  window.__pagerWatch.disconnect();
  return window.__pagerAnimations;
});
// How many animations of the paging view's content run now.
export const pagerRunning = (page) => page.evaluate(() =>
  document.querySelector('[data-identifier="myScrollView"] > .kids').getAnimations().filter((a) => a.playState === 'running').length);
// The number of the question whose page stands against the paging view's left edge, or null.
export const pageInPlaceNumber = (page) => page.evaluate(() => {
  const pager = document.querySelector('[data-identifier="myScrollView"]');
  const left = pager.getBoundingClientRect().left;
  const shown = [...pager.querySelectorAll('iframe')].find((f) => Math.abs(f.getBoundingClientRect().left - left) < 1);
  const title = shown && shown.contentDocument.getElementById('MainTitle_Area');
  return title ? title.textContent.trim().split('/')[0] : null;
});

// ---- The question pages alone, over the answering screen's stand-in (qbank-practice-host): what
// the pages send to the app shows in the host's status label ("calls <count>: ..."), with the
// question on screen and its state.

// The calls the pages made: their count, and the last four.
export async function calls(page) {
  const m = ((await textOf(page, 'status')) || '').match(/calls (\d+):(.*)$/s);
  return { count: Number(m[1]), last: m[2].trim().split(/\s+/).filter(Boolean) };
}
export const lastCalls = async (page, n) => (await calls(page)).last.slice(-n);
export const callCount = async (page) => (await calls(page)).count;

// Until the host's status holds part.
export const statusShows = (page, part) => page.waitForFunction((p) => {
  const el = document.querySelector('[data-identifier="status"]');
  return el && el.dataset.text.includes(p);
}, part);

// In the page (whole in itself): whether an iframe shows question prefix ("n/") loaded with its
// script.
function questionLoadedIn(prefix) {
  return [...document.querySelectorAll('iframe')].some((f) => {
    let d, w;
    try {
      d = f.contentDocument;
      w = f.contentWindow;
    } catch { return false; }
    const t = d && d.getElementById('MainTitle_Area');
    return !!(t && t.textContent.trim().startsWith(prefix) && w.jQuery && d.readyState === 'complete');
  });
}

// The frame of question n (from 1), wherever it stands, once its page has loaded with its script.
export async function questionPage(page, n, tries = 3) {
  const prefix = `${n}/`;
  await page.waitForFunction(questionLoadedIn, prefix, { timeout: 20000 });
  for (const f of page.frames()) {
    if (f === page.mainFrame()) continue;
    const ok = await f.evaluate((p) => {
      const t = document.getElementById('MainTitle_Area');
      return !!(t && t.textContent.trim().startsWith(p) && window.jQuery && document.readyState === 'complete');
    }, prefix).catch(() => false);  // a frame between loads
    if (ok) return f;
  }
  // Its page was being replaced meanwhile: wait for it again.
  if (tries > 0) return questionPage(page, n, tries - 1);
  throw new Error(`no page of question ${n}`);
}

// The host's button of that title (下一题, 上一题), then until question n's page has loaded.
export async function turnTo(page, title, n) {
  await button(page, title).click();
  await statusShows(page, `question ${n}/`);
  return questionPage(page, n);
}

// What the options of kind ('radio', 'checkbox') show: checked, disabled, its label's colour, its marks.
export function optionState(frame, kind) {
  return frame.evaluate((k) => [...document.querySelectorAll(`input[name="${k}group"]`)].map((i) => ({
    value: i.value,
    checked: i.checked,
    disabled: i.disabled,
    color: getComputedStyle(i.labels[0]).color,
    right: [...document.getElementsByName(`right_${i.value}`)].some((m) => m.style.display !== 'none'),
    wrong: [...document.getElementsByName(`wrong_${i.value}`)].some((m) => m.style.display !== 'none'),
  })), kind);
}

export const explainShown = (frame) => frame.evaluate(() => getComputedStyle(document.getElementById('Explain_Area')).display !== 'none');
// Until the question page shows its explanation.
export const explainComes = (frame) => frame.waitForFunction(() =>
  getComputedStyle(document.getElementById('Explain_Area')).display !== 'none');
// The page's words on the answer given ("您的选择 :B (答对了)").
export const yourChoice = (frame) => frame.evaluate(() => [...document.querySelectorAll('#Explain_Area td')]
  .map((td) => td.textContent).filter((t) => t.startsWith('您的选择')));

// Free text typed into the question page's text area; leaving it sends the answer.
export async function typeAnswer(page, f, text) {
  await f.click('#textarea_reply');
  await page.keyboard.type(text);
  await f.click('#MainTitle_Area');
}

// A radio option answered; until the host shows the question's new state with it.
export async function answerRadio(page, f, value, state) {
  await f.click(`#radio_${value}`);
  await statusShows(page, `state=${state} reply=${value}`);
}

// The host's font size ("小号" ... "超大") and style ("日间", "夜间"), chosen by their segments;
// the run starts afresh in them.
export const chooseSegment = (page, title) => page.locator(`.k-SegmentedControl .segment:text-is("${title}")`).click();

// In the page (whole in itself): whether the host's pages of question n and its neighbours (the
// ones it builds) are loaded and built in the mode (0 practice: 批阅 below the question; 1 test: no
// buttons there; 2 reading: 重做), font size (px) and style (night) chosen.
function pagesBuiltIn([n, mode, px, night]) {
  const docs = [...document.querySelectorAll('iframe')].map((f) => {
    try {
      return f.contentDocument;
    } catch { return null; }
  }).filter((d) => d && d.getElementById('MainTitle_Area'));
  const number = (d) => Number.parseInt(d.getElementById('MainTitle_Area').textContent.trim(), 10);
  const around = docs.filter((d) => Math.abs(number(d) - n) <= 1);
  return around.some((d) => number(d) === n) && around.every((d) => {
    const below = d.querySelectorAll('#belowView input');
    const inMode = mode === 0 ? !!d.querySelector('#belowView input[onclick="markClick(this)"]')
      : mode === 1 ? below.length === 0 : !!d.getElementById('chongzuo');
    return d.readyState === 'complete' && d.defaultView.jQuery && inMode
      && d.defaultView.getComputedStyle(d.getElementById('Reply_Area')).fontSize === `${px}px`
      && (d.defaultView.getComputedStyle(d.body).backgroundColor === 'rgb(26, 33, 49)') === night;
  });
}
// Until the host's pages around question n are built in the mode, font size and style chosen
// (each change builds them again).
export const pagesBuilt = (page, n, { mode, px, night }) =>
  page.waitForFunction(pagesBuiltIn, [n, mode, px, night], { timeout: 20000 });

// In a question page (whole in itself): a point of the row of option id (its input's id), in the
// page's coordinates: 'right', on the row's right end level with its first line, past its text;
// 'between', midway between its first two lines of text, under the first line's words. Null when
// the row has no such place (an option of one line, a line that runs to the row's end).
function optionRowPoint([id, where]) {
  const input = document.getElementById(id);
  const row = input.closest('.Option').getBoundingClientRect();
  const range = document.createRange();
  range.selectNodeContents(input.labels[0]);
  // The text's lines, top to bottom (the pieces of one line share its top).
  const lines = [];
  for (const r of range.getClientRects()) {
    if (r.width < 1 || r.height < 1) continue;
    const line = lines.find((l) => Math.abs(l.top - r.top) < 2);
    if (!line) {
      lines.push({ top: r.top, bottom: r.bottom, left: r.left, right: r.right });
      continue;
    }
    line.bottom = Math.max(line.bottom, r.bottom);
    line.left = Math.min(line.left, r.left);
    line.right = Math.max(line.right, r.right);
  }
  lines.sort((a, b) => a.top - b.top);
  const [first, second] = lines;
  let p = null;
  if (where === 'right' && row.right - first.right > 12) p = { x: row.right - 4, y: (first.top + first.bottom) / 2 };
  if (where === 'between' && second && second.top - first.bottom >= 2) {
    p = { x: (Math.max(first.left, second.left) + Math.min(first.right, second.right)) / 2, y: (first.bottom + second.top) / 2 };
  }
  if (!p) return null;
  const hit = document.elementFromPoint(p.x, p.y);
  return { ...p, lines: lines.length, hit: hit ? hit.tagName.toLowerCase() + (hit.id ? `#${hit.id}` : '') : 'nothing' };
}

// A finger's tap on the row of option id in question page f, at where ('right', 'between'; see
// optionRowPoint), the page first scrolled by the wheel until that place is in sight, as a user
// does; only where the top page's point is the page's own frame. Resolves with what the page's
// elementFromPoint has there (its tag and id) and the row's count of lines.
export async function tapOptionRow(page, f, id, where) {
  const frame = await f.frameElement();
  for (let turn = 0; turn < 12; turn++) {
    await settled(page);  // the pages stand still where a finger finds them
    const p = await f.evaluate(optionRowPoint, [id, where]);
    assert.ok(p, `option ${id} has no place ${where}`);
    const seen = await f.evaluate(() => ({ w: innerWidth, h: innerHeight, y: scrollY }));
    const box = await frame.boundingBox();
    const k = box.width / seen.w;
    if (p.y >= 10 && p.y <= seen.h - 10) {
      const at = { x: box.x + p.x * k, y: box.y + p.y * k };
      const onTop = await frame.evaluate((el, [x, y]) => el.ownerDocument.elementFromPoint(x, y) === el, [at.x, at.y]);
      assert.ok(onTop, `the question page is not on top at ${where} of ${id}`);
      await page.mouse.click(at.x, at.y);
      return { hit: p.hit, lines: p.lines };
    }
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(0, (p.y - seen.h / 2) * k);
    await f.waitForFunction((y) => scrollY !== y, seen.y, { timeout: 5000 }).catch(() => {});
  }
  throw new Error(`option ${id} never came into sight`);
}

// In the page (whole in itself): whether the picture browser's page (one picture, no question)
// has its picture loaded.
function pictureBrowserLoaded() {
  return [...document.querySelectorAll('iframe')].some((f) => {
    try {
      const d = f.contentDocument;
      return !!d && !d.getElementById('zoom') && d.images.length === 1 && d.images[0].complete && d.images[0].naturalWidth > 0;
    } catch { return false; }
  });
}

// The picture browser's frame, once its picture has loaded.
export async function browserFrame(page) {
  await page.waitForFunction(pictureBrowserLoaded, null, { timeout: 20000 });
  for (const f of page.frames()) {
    if (f === page.mainFrame()) continue;
    const ok = await f.evaluate(() => !document.getElementById('zoom') && document.images.length === 1 &&
      document.images[0].complete && document.images[0].naturalWidth > 0).catch(() => false);
    if (ok) return f;
  }
  throw new Error('no picture browser');
}

// In the page (whole in itself): whether a picture browser's page is on screen (with gone: whether
// none is).
function pictureBrowserOnScreen(gone) {
  const shown = [...document.querySelectorAll('iframe')].some((f) => {
    try {
      const r = f.getBoundingClientRect();
      return r.width > 0 && !f.contentDocument.getElementById('zoom') && f.contentDocument.images.length === 1;
    } catch { return false; }
  });
  return gone ? !shown : shown;
}
export const browserShown = (page) => page.evaluate(pictureBrowserOnScreen, false);
// Until no picture browser's page is on screen.
export const browserGone = (page) => page.waitForFunction(pictureBrowserOnScreen, true);

// In the page (whole in itself): where the picture browser's picture stands in its frame (frame
// pixels), its own width, and how far its page is scrolled and could be, read from outside the
// frame (its page runs no script); null until the picture is loaded and, when want is "fitted" or
// "zoomed", shown so.
function browserPictureIn(want) {
  for (const f of document.querySelectorAll('iframe')) {
    let d, w;
    try {
      d = f.contentDocument;
      w = f.contentWindow;
    } catch { continue; }
    if (!d || d.getElementById('zoom') || d.images.length !== 1 || !d.images[0].complete) continue;
    const img = d.images[0], r = img.getBoundingClientRect();
    const p = { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, natural: img.naturalWidth,
      frameWidth: w.innerWidth,
      scrollX: w.scrollX, scrollWidth: d.scrollingElement.scrollWidth };
    if (!p.natural) continue;
    if (want === 'fitted' && !(p.width < p.natural)) continue;
    if (want === 'zoomed' && !(p.width === p.natural && p.scrollX > 0)) continue;
    return p;
  }
  return null;
}
export const browserPicture = async (page, want = '') => (await page.waitForFunction(browserPictureIn, want)).jsonValue();

// Until a frame's page has loaded whole: its pictures, its fonts, its sounds (each loaded or
// refused): whatever it would load late has been tried.
export const loadsTried = (f) => f.waitForFunction(() => document.readyState === 'complete' &&
  [...document.images].every((i) => i.complete) && document.fonts.status === 'loaded' &&
  [...document.querySelectorAll('audio, video')].every((m) => m.networkState !== HTMLMediaElement.NETWORK_LOADING));

// ---- Bank HTML in a frame that runs no script: read and tapped from the app's page (same origin).

// Until a frame has loaded whole with text in its body; resolves with that body's text.
export async function frameText(page, text) {
  const body = await page.waitForFunction((t) => {
    for (const f of document.querySelectorAll('iframe')) {
      const d = f.contentDocument;
      const shown = d && d.readyState === 'complete' ? d.body?.innerText || '' : '';
      if (shown.includes(t)) return shown;
    }
    return false;
  }, text, { timeout: 20000 });
  return body.jsonValue();
}

// A tap on the element of the frame showing text.
export async function tapInFrame(page, text, selector) {
  const p = await page.evaluate(([t, sel]) => {
    for (const f of document.querySelectorAll('iframe')) {
      const d = f.contentDocument;
      const el = d && (d.body?.innerText || '').includes(t) ? d.querySelector(sel) : null;
      if (!el) continue;
      const outer = f.getBoundingClientRect(), inner = el.getBoundingClientRect();
      return { x: outer.x + inner.x + inner.width / 2, y: outer.y + inner.y + inner.height / 2 };
    }
    return null;
  }, [text, selector]);
  assert.ok(p, `${selector} is not in the frame showing ${text}`);
  await page.mouse.click(p.x, p.y);
}

// What the bank's scripts would have marked in their own frames, had one run ('' when none did).
export const pwnedInFrame = (page) => page.evaluate(() => [...document.querySelectorAll('iframe')]
  .map((f) => f.contentDocument?.body?.dataset.pwned || '').join(''));

// The app's page is still the app's: nothing of a bank marked it, and it shows no notice of a lost
// connection (another tab, a stopped app, a page that could not open).
export async function assertConnected(page) {
  assert.equal(await page.evaluate(() => document.body.dataset.pwned || ''), '');
  assert.doesNotMatch(await page.locator('body').innerText(), /另一个标签页|已停止|无法打开/);
}

// ---- Where views lie on the device's screen.

// The frame of target (a locator or an element handle, in the page or in a frame of it) in the
// device's points: the device is scaled as a whole to the window, a frame's content with it.
export async function deviceFrame(page, target) {
  const handle = target.elementHandle ? await target.first().elementHandle() : target;
  const box = await handle.boundingBox();
  const device = await page.evaluate(() => {
    const d = document.getElementById('device');
    const r = d.getBoundingClientRect();
    return { left: r.left, top: r.top, scale: r.width / d.offsetWidth };
  });
  return { x: (box.x - device.left) / device.scale, y: (box.y - device.top) / device.scale,
    width: box.width / device.scale, height: box.height / device.scale };
}

// Whether a frame (in device points) runs across the whole width of a screen width points wide,
// and whether it stands in its middle (to slack points).
export const acrossScreen = (frame, width) => Math.abs(frame.x) < 0.5 && Math.abs(frame.width - width) < 0.5;
export const inMiddle = (frame, width, slack = 1) => Math.abs(frame.x + frame.width / 2 - width / 2) < slack;

// The frame (device points) that holds the frames of every locator's first match.
export async function around(page, locators) {
  const frames = await Promise.all(locators.map((l) => deviceFrame(page, l)));
  const x = Math.min(...frames.map((f) => f.x)), right = Math.max(...frames.map((f) => f.x + f.width));
  const y = Math.min(...frames.map((f) => f.y)), bottom = Math.max(...frames.map((f) => f.y + f.height));
  return { x, y, width: right - x, height: bottom - y };
}

// ---- Taps by position.

// In the page: no progress overlay (no HUD but the style notice's) lies on the window.
function nothingLoading() {
  const notices = document.querySelector('[data-identifier="styleLayer"]') ? 1 : 0;
  return document.querySelectorAll('.k-HUD').length <= notices;
}

// What lies at the centre of target (a locator, in the page or in a frame of it) for a finger: ''
// when a tap there reaches target or something inside it, else a description of what covers it.
// The point is hit-tested in the top page and then, frame by frame, inside each frame on the way
// (the top page's elementFromPoint gives the frame element where the frame is on top).
export async function coveredAtCentre(page, target) {
  const handle = await target.elementHandle();
  const box = await handle.boundingBox();
  if (!box || box.width < 1 || box.height < 1) return 'it has no box on screen';
  const chain = [];
  for (let f = await handle.ownerFrame(); f; f = f.parentFrame()) chain.unshift(f);
  let x = box.x + box.width / 2, y = box.y + box.height / 2;
  const describe = (el) => {
    if (!el) return 'nothing';
    const v = el.closest('[data-identifier]');
    const text = (el.value || el.dataset?.title || el.dataset?.text || el.textContent || '').trim().slice(0, 30);
    return `${el.tagName.toLowerCase()}${el.id ? '#' + el.id : ''}${el.className && typeof el.className === 'string' ? '.' + el.className.split(' ')[0] : ''}` +
      `${v ? ` in '${v.dataset.identifier}'` : ''}${text ? ` "${text}"` : ''}`;
  };
  for (let i = 0; i < chain.length; i++) {
    const last = i === chain.length - 1;
    const inner = last ? handle : await chain[i + 1].frameElement();
    // In the target's own document its own centre is used: a page may scale its content, which
    // the outer frames' offsets do not tell.
    const r = await inner.evaluate((el, [px, py, own, describeSrc]) => {
      const describe = new Function(`return (${describeSrc})`)();
      const b = el.getBoundingClientRect();
      const hit = own ? el.ownerDocument.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2)
        : el.ownerDocument.elementFromPoint(px, py);
      return { ok: !!hit && (hit === el || el.contains(hit)), what: describe(hit), left: b.left + el.clientLeft, top: b.top + el.clientTop };
    }, [x, y, last, describe.toString()]);
    if (!r.ok) return `its centre is covered by ${r.what}`;
    x -= r.left;
    y -= r.top;
  }
  return '';
}

// A tap at the centre of target, as a finger: fails, naming what lies on top, unless the element
// there is target (or inside it). holdMs: the finger rests that long before it lifts.
export async function tapAtCentre(page, target, what = 'the target', { holdMs = 0 } = {}) {
  await settled(page);
  await applied(page);
  // A user waits for a progress overlay to go before tapping what lies under it.
  await page.waitForFunction(nothingLoading, null, { timeout: 20000 }).catch(() => {});
  await settled(page);
  const covered = await coveredAtCentre(page, target);
  if (covered) {
    await page.screenshot({ path: artifactPath(`covered-${what.replace(/[^\w]+/g, '_')}.png`) });
    throw new Error(`cannot tap ${what}: ${covered}`);
  }
  const box = await target.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, { delay: holdMs });
  await applied(page);
}

// ---- A slow server.

// In front of a server (upstream, its API's address): passes every request on, but holds back
// those whose path holds key until release(), as a server slow to answer them; held() counts
// those waiting. Later ones pass at once.
export function startHoldingProxy(upstream, key) {
  const target = new URL(upstream);
  const waiting = [];
  let holding = true;
  const server = http.createServer((req, res) => {
    if (holding && req.url.includes(key)) waiting.push(() => passOn(target, req, res));
    else passOn(target, req, res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        api: `http://127.0.0.1:${server.address().port}${target.pathname}`,
        held: () => waiting.length,
        release() {
          holding = false;
          for (const go of waiting.splice(0)) go();
        },
        stop: () => new Promise((r) => { server.closeAllConnections(); server.close(r); }),
      });
    });
  });
}

// A request passed on to the host of target (a URL), its reply sent back as it comes.
function passOn(target, req, res) {
  const forward = http.request({
    host: target.hostname, port: target.port, path: req.url, method: req.method,
    headers: { ...req.headers, host: target.host },
  }, (up) => {
    res.writeHead(up.statusCode, up.headers);
    up.pipe(res);
  });
  forward.on('error', () => req.socket.destroy());
  req.pipe(forward);
}
