// Starting the built programs and Chromium for the browser tests. The programs come from
// QBANK_BIN (the build's bin folder, set by ctest); artifacts go to QBANK_E2E_ARTIFACTS.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const bin = process.env.QBANK_BIN || path.join(repo, 'build/test/bin');
export const artifacts = process.env.QBANK_E2E_ARTIFACTS || path.join(repo, 'build/test/e2e-artifacts');

// Chromium as ./dev installs it, in a fresh profile.
export const chromiumArgs = ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run'];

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
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`${program} printed no address:\n${out}\n${stderr}`)), timeoutMs);
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/qbank: open (http:\/\/\S+)/);
      if (!m) return;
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
      });
    });
    child.on('error', reject);
    exited.then((s) => reject(new Error(`${program} ended early (${JSON.stringify(s)}):\n${stderr}`)));
  });
}

// Starts the reference server on free loopback ports; resolves with its API, update-centre,
// site and verification base addresses once it listens. What it prints after them (each captcha,
// SMS code and mail it sends) stays readable through printed().
export function startRefServer({ timeoutMs = 20000 } = {}) {
  const child = spawn(path.join(bin, 'qbank-refserver'),
    ['--data', path.join(bin, 'sampledata'), '--api-port', '0', '--update-port', '0', '--verify-port', '0'],
    { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' } });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`the reference server printed no addresses:\n${out}\n${stderr}`)), timeoutMs);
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
    exited.then((s) => reject(new Error(`the reference server ended early (${JSON.stringify(s)}):\n${stderr}`)));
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
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Chromium with a page opened at the app's address, once the page has drawn the first tree.
export async function openAppPage(app) {
  const browser = await launchChromium();
  if (!browser) return { browser: null, page: null };
  const page = await browser.context.newPage();
  await page.goto(app.url);
  await page.waitForSelector('body[data-ready="1"]');
  return { browser, page };
}

export function artifactPath(name) {
  mkdirSync(artifacts, { recursive: true });
  return path.join(artifacts, name);
}

// ---- The page: views by identifier and labels by text, and gestures a user makes.

export const view = (page, identifier) => page.locator(`[data-identifier="${identifier}"]`);
export const label = (page, text) => page.locator(`.k-Label[data-text="${text}"]`);
export const button = (page, title) => page.locator(`.k-Button[data-title="${title}"]`);

// Until the app has applied everything the page sent and the page has drawn what came of it.
export const applied = (page) => page.waitForFunction(() => Number(document.body.dataset.ack) >= Number(document.body.dataset.sent || 0));

// A finger drag from right to left over most of a view's width, held still before it lifts so
// that no flick carries the paging further than the nearest page. beforeLift runs just before.
export async function swipeLeft(page, locator, beforeLift = () => {}) {
  const box = await locator.boundingBox();
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + box.width * 0.8, y);
  await page.mouse.down();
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
    await page.waitForTimeout(100);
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

// A tap on a text field, then, once its caret shows, the text in place of what it held.
export async function typeInto(page, identifier, text) {
  await view(page, identifier).click();
  // The app gives the field the keyboard when it has taken the tap; until then the page's focus
  // follows the field that had it.
  await applied(page);
  await page.waitForFunction((id) => document.activeElement?.closest(`[data-identifier="${id}"]`), identifier);
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text);
}

// The sign-in form filled in. The browser moves the caret at the click, the app a moment later
// when it has taken the tap: typing in between can land in the field left. A user sees that and
// types again; so does this, until the name field holds the name alone and the password field
// as many dots as the password has characters (under load the first keys can come before the
// field has the caret).
export async function fillSignIn(page, name, password) {
  for (let i = 0; i < 5; i++) {
    await typeInto(page, 'usernameField', name);
    await typeInto(page, 'pwdField', password);
    await page.waitForTimeout(500);
    const dots = await view(page, 'pwdField').locator('input').inputValue();
    if ((await view(page, 'usernameField').getAttribute('data-text')) === name && [...dots].length === [...password].length) return;
  }
  throw new Error('the sign-in form never held the name and the password alone');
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
