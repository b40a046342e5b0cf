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

// Starts a program that prints "qbank: open <address>" and resolves with that address.
export function startApp(program, args = [], { timeoutMs = 20000 } = {}) {
  const home = tempDir('qbank-e2e-home-');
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
          rmSync(home, { recursive: true, force: true });
          return status;
        },
      });
    });
    child.on('error', reject);
    exited.then((s) => reject(new Error(`${program} ended early (${JSON.stringify(s)}):\n${stderr}`)));
  });
}

// Starts the reference server on free loopback ports; resolves with its API, update-centre and
// site base addresses once it listens.
export function startRefServer({ timeoutMs = 20000 } = {}) {
  const child = spawn(path.join(bin, 'qbank-refserver'),
    ['--data', path.join(bin, 'sampledata'), '--api-port', '0', '--update-port', '0'],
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
      if (!api || !update || !site) return;
      clearTimeout(timer);
      resolve({
        api: api[1], update: update[1], site: site[1],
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
  return ['--api-url', server.api, '--update-url', server.update, '--site-url', server.site];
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

// Until the page's screen transitions (slides, rises) and glides have ended: a finger waits for
// the screen to stand still before it drags.
export async function settled(page) {
  await page.waitForFunction(() => !document.querySelector('.leaving') && document.getAnimations().every((a) =>
    a.playState !== 'running' || a.effect.getComputedTiming().iterations === Infinity));
}
