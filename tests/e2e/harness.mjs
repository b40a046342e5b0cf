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
          const end = Date.now() + waitMs;
          for (;;) {
            const all = [...out.matchAll(new RegExp(re.source, 'gm'))];
            if (all.length > skip) return all[all.length - 1];
            if (Date.now() > end) throw new Error(`the reference server never printed ${re}:\n${out}`);
            await new Promise((r) => setTimeout(r, 100));
          }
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

export async function launchChromium() {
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

// The program started (as startApp) and its page open in Chromium; the page's script errors
// gather in errors. Ended by closeApp.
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
  await page.screenshot({ path: artifactPath(`${name}.png`) });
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

// Until a condition outside the page holds (the program's output, its files); resolves with its value.
export async function until(what, condition, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = condition();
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

// A finger drag from right to left over most of a view's width, held still before it lifts so
// that no flick carries the paging further than the nearest page. beforeLift runs just before.
// restMs: the finger rests that long where it pressed before it moves (a slow finger).
export async function swipeLeft(page, locator, beforeLift = () => {}, { restMs = 0 } = {}) {
  const box = await locator.boundingBox();
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + box.width * 0.8, y);
  await page.mouse.down();
  if (restMs) await page.waitForTimeout(restMs);
  for (let i = 1; i <= 10; i++) await page.mouse.move(box.x + box.width * (0.8 - i * 0.055), y);
  await page.waitForTimeout(200);
  const result = beforeLift();
  await page.mouse.up();
  return result;
}

// A machine without a network interface counts as offline: the app then shows its network alert
// at start and when the introduction ends (the reference server on loopback still answers).
export async function closeNetworkAlerts(page) {
  const cancel = page.locator('.k-AlertView:has([data-identifier="alertTitle"][data-text="断网提示"]) .k-Button[data-title="取消"]');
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
    const x = grid.x + grid.width / 2, y = dy < 0 ? grid.y + grid.height - 20 : grid.y + 20;
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let k = 1; k <= 10; k++) await page.mouse.move(x, y + (dy * k) / 10);
    await page.waitForTimeout(200);
    await page.mouse.up();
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
  await page.waitForFunction((id) => document.activeElement?.closest(`[data-identifier="${id}"]`), identifier);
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

// ---- The home screen and the answering screen.

// The back button: the leftmost button of the navigation bar (a locator), once the screen stands
// still.
export async function backButton(page) {
  await settled(page);
  await applied(page);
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
