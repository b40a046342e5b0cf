// The demo app in Chromium through the real page: taps, typing, alerts, pushed screens, and a
// web view whose page talks to the app through qbprotocol navigations and a script call.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  bin, button, label, launchChromium, openAppPage, rawGet, screenshot, settled, startApp, startLocalSite, swipeAcross, textOf,
  until, view, withoutInstalledFace,
} from './harness.mjs';

if (!existsSync(path.join(bin, 'qbank-demo')) || !existsSync('/usr/bin/chromium')) {
  console.log('skipped: qbank-demo or /usr/bin/chromium is missing');
  process.exit(77);
}

describe('the demo in the browser', () => {
  let app;
  let browser;
  let page;

  before(async () => {
    app = await startApp('qbank-demo');
    ({ browser, page } = await openAppPage(app));
    assert.ok(browser, 'playwright-core is not installed (npm ci in tests/e2e)');
  });

  after(async () => {
    if (browser) await browser.close();
    if (app) {
      const status = await app.stop();
      assert.equal(status.code, 0, `the demo did not end cleanly:\n${app.stderr()}`);
    }
  });

  test('the token is needed and only the served folders are reachable', async () => {
    // The page moved the token from its address into a cookie.
    assert.equal(new URL(page.url()).search, '');
    const cookie = { Cookie: `qbank_token_${app.port}=${app.token}` };
    for (const p of ['/', '/events', '/app/main.js', `/home/Library/Caches/demo/picture.png`]) {
      assert.equal((await rawGet(app.port, p)).status, 403, p);
    }
    assert.equal((await rawGet(app.port, `/?token=${app.token.replace(/.$/, 'x')}`)).status, 403);

    mkdirSync(path.join(app.home, 'tmp'), { recursive: true });
    writeFileSync(path.join(app.home, 'tmp', 'speech.wav'), 'RIFF');
    symlinkSync('/etc/passwd', path.join(app.home, 'tmp', 'outside'));
    assert.equal((await rawGet(app.port, '/home/tmp/speech.wav', cookie)).body, 'RIFF');
    for (const p of ['/home/../../etc/passwd', '/home/%2e%2e/%2e%2e/etc/passwd', '/home/tmp/..%2f..%2f..%2fetc%2fpasswd',
      '/home/tmp/outside', '/bundle/../app/device.html', '/app/../web/device.html']) {
      const r = await rawGet(app.port, p, cookie);
      assert.ok(r.status === 403 || r.status === 404, `${p} answered ${r.status}`);
      assert.doesNotMatch(r.body, /root:/, p);
    }
  });

  test('a button pushes a screen; typing and an alert reach the app', async () => {
    // Text is drawn in the font files the app measured with.
    const fonts = await page.evaluate(async () => {
      await document.fonts.ready;
      return [...document.fonts].map((f) => `${f.family} ${f.status}`);
    });
    assert.ok(fonts.length > 0 && fonts.every((f) => f.endsWith(' loaded')), fonts.join(', '));
    await screenshot(page, 'demo-home');
    await view(page, 'openForm').click();
    await label(page, 'Form').waitFor();

    await view(page, 'name').locator('input').click();
    await page.keyboard.type('Ann 安');
    await page.waitForFunction(() => document.querySelector('[data-identifier="greeting"]').dataset.text === 'Hello, Ann 安');
    await page.keyboard.press('Enter');
    await page.locator('#keyboard').waitFor({ state: 'hidden' });

    await button(page, 'Show alert').last().click();
    await page.locator('.k-AlertView [data-identifier="alertTitle"][data-text="Greeting"]').waitFor();
    await page.locator('.k-AlertView .k-Button[data-title="OK"]').click();
    await label(page, 'Alert: OK').waitFor();
    await page.locator('.k-AlertView').waitFor({ state: 'detached' });
    await screenshot(page, 'demo-form');

    // A screen presented over the form rises over it; closed, it sinks away.
    await button(page, 'Modal').last().click();
    await label(page, 'Presented').waitFor();
    await settled(page);
    await screenshot(page, 'demo-presented');
    await button(page, 'Close').last().click();
    await label(page, 'Presented').waitFor({ state: 'detached' });
    await settled(page);

    await view(page, 'backButton').click();
    await label(page, 'Demo').waitFor();
  });

  test('typing right after a tap lands in the field tapped, even while the app is behind', async () => {
    await view(page, 'openForm').click();
    await label(page, 'Form').waitFor();
    // The input is held back from the app, as on a loaded machine: the tap on the name, the typing
    // and the tap on the password reach it only while the rest of the password is typed.
    const held = [];
    let holding = true;
    const late = (route) => (holding ? held.push(route) : route.continue());
    await page.route('**/input', late);
    try {
      await view(page, 'name').locator('input').click();
      await page.keyboard.press('Control+A');
      await page.keyboard.type('Bo');
      await view(page, 'password').locator('input').click();
      await page.keyboard.type('sec', { delay: 60 });
      holding = false;
      for (const route of held.splice(0)) await route.continue();
      await page.keyboard.type('ret', { delay: 60 });
      await page.waitForFunction(() => document.body.dataset.ack === document.body.dataset.sent);
    } finally {
      await page.unroute('**/input', late);
    }
    assert.equal(await textOf(page, 'name'), 'Bo', 'the password went into the name field');
    assert.equal((await view(page, 'password').locator('input').inputValue()).length, 'secret'.length);
    await view(page, 'backButton').click();
    await label(page, 'Demo').waitFor();
  });

  test('a table row opens the web page, whose navigations and text reach the app', async () => {
    await label(page, 'Web page').click();
    await view(page, 'page').locator('iframe').waitFor();
    await page.waitForFunction(() => document.querySelector('[data-identifier="readout"]')?.dataset.text === 'Loaded 1');

    const frame = page.frameLocator('[data-identifier="page"] iframe');
    const doc = page.frames().find((f) => f.url().includes('qbpage='));
    assert.ok(doc, 'the web view has its own frame');
    await doc.evaluate(() => { window.marker = 'kept'; });
    await frame.locator('#c2').check();
    await frame.locator('#link').click();
    await frame.locator('#choose').click();
    await page.waitForFunction(() => document.querySelector('[data-identifier="urls"]').dataset.text ===
      'qbprotocol://cmd/arg\nqbprotocol://replyclick/B');

    // Both navigations were refused: the same document, its boxes as they were.
    assert.equal(await doc.evaluate(() => window.marker), 'kept');
    assert.equal(await frame.locator('#c2').isChecked(), true);
    // Markup in the page's data ran no script; the picture of the app home loaded.
    assert.notEqual(await doc.evaluate(() => document.title), 'data script ran');
    assert.ok(await doc.evaluate(() => document.getElementById('picture').naturalWidth) > 0);

    await frame.locator('#textarea_reply').fill('my answer');
    await button(page, 'Read').last().click();
    await page.waitForFunction(() => document.querySelector('[data-identifier="readout"]').dataset.text === 'Read: my answer');
    // Leaving the text area navigated too (document.location), after the other two.
    await page.waitForFunction(() => document.querySelector('[data-identifier="urls"]').dataset.text.endsWith('\nqbprotocol://replyclick'));
    await screenshot(page, 'demo-web');

    // A screen pushed over it and gone again: the page lived on, out of sight.
    await button(page, 'Notes').last().click();
    await label(page, 'Form').waitFor();
    await view(page, 'backButton').click();
    // The web view is back on screen (the back button of the screen over it says "Web page" too).
    await view(page, 'page').waitFor();
    await settled(page);
    assert.equal(await doc.evaluate(() => window.marker), 'kept');
    assert.equal(await frame.locator('#c2').isChecked(), true);

    // A sideways drag over the page moves the paging view around it to the next page.
    await swipeAcross(page, view(page, 'page'), 0.8, -0.6);
    await page.waitForFunction(() => document.querySelector('[data-identifier="pageNumber"]').dataset.text === 'Page 2');
    assert.equal(await doc.evaluate(() => window.marker), 'kept');
  });

  test('an isolated page reaches neither the UI page nor the app, yet its links and script calls do', async () => {
    // The second page stands for server HTML: a sandboxed frame of an opaque origin.
    const isolated = page.locator('[data-identifier="secondPage"] iframe');
    assert.equal(await isolated.getAttribute('sandbox'), 'allow-scripts allow-forms');
    const frame = page.frameLocator('[data-identifier="secondPage"] iframe');
    // A script call of the app went through its bridge.
    await page.waitForFunction(() => document.querySelector('[data-identifier="secondTitle"]')?.dataset.text === 'Second: second page');
    // Its own script could neither read the UI page nor post input (a tap on the Notes button).
    await frame.locator('#parent').filter({ hasText: 'UI closed' }).waitFor();
    await frame.locator('#post').filter({ hasText: 'input refused' }).waitFor();
    assert.equal(await page.locator('.k-Label[data-text="Form"]').count(), 0);
    const doc = page.frames().find((f) => f.url().includes('/sandbox/'));
    assert.ok(doc, 'the isolated page has its own frame');
    assert.equal(await doc.evaluate(() => self.origin), 'null');

    // Its link asks the app's delegate, which refuses the app's scheme: the page stays. (The mouse
    // goes where the link is drawn: the device is scaled, which Playwright's own click into a frame
    // of another process misplaces.)
    const frameBox = await isolated.boundingBox();
    const link = await doc.evaluate(() => {
      const r = document.getElementById('isolatedLink').getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2, width: document.documentElement.clientWidth };
    });
    const scale = frameBox.width / link.width;
    await page.mouse.click(frameBox.x + link.x * scale, frameBox.y + link.y * scale);
    await page.waitForFunction(() => document.querySelector('[data-identifier="urls"]').dataset.text.endsWith('\nqbprotocol://isolated/link'));
    assert.equal(await frame.locator('#parent').textContent(), 'UI closed');
    await screenshot(page, 'demo-isolated');

    // A sideways drag over it still turns the pages around it.
    await swipeAcross(page, view(page, 'secondPage'), 0.2, 0.6);
    await page.waitForFunction(() => document.querySelector('[data-identifier="pageNumber"]').dataset.text === 'Page 1');
  });

  test('a first visit asks the app for nothing it lacks, the browser\'s own icon included', async () => {
    // A browser of its own, so that nothing was asked and remembered before.
    const other = await startApp('qbank-demo');
    const fresh = await launchChromium();
    // A page that names no icon: the browser asks its site for one after the load.
    const plain = await startLocalSite((req, res) => {
      res.writeHead(req.url === '/' ? 200 : 404, { 'Content-Type': 'text/html' });
      res.end(req.url === '/' ? '<!DOCTYPE html><title>plain</title><p>plain</p>' : '');
    });
    try {
      // The browser's own requests (its icon) show only as the console's errors.
      const missing = [];
      const tab = await fresh.context.newPage();
      tab.on('console', (m) => { if (m.type() === 'error') missing.push(`${m.text()} (${m.location().url})`); });
      await tab.goto(other.url);
      await tab.waitForSelector('body[data-ready="1"]');
      await settled(tab);
      // The plain page loaded after it: once the browser has asked for that page's icon, it has
      // dealt with the app's page's icon too (asked for it, had it been lacking).
      const after = await fresh.context.newPage();
      await after.goto(plain.origin);
      await until('the browser to ask the plain page\'s site for its icon', () => plain.requests.some((r) => r.url === '/favicon.ico'));
      await after.close();
      assert.deepEqual(missing, []);
    } finally {
      await fresh.close();
      await other.stop();
      await plain.stop();
    }
  });

  test('the page takes the installed face the app measured with, fetching no font file', async () => {
    // A browser and an app of their own: nothing fetched before the start counted here.
    const other = await startApp('qbank-demo');
    const fresh = await launchChromium();
    try {
      const tab = await fresh.context.newPage();
      const fetched = [];
      tab.on('request', (r) => fetched.push(new URL(r.url()).pathname));
      await tab.goto(other.url);
      await tab.waitForSelector('body[data-ready="1"]');
      await settled(tab);
      await tab.evaluate(() => document.fonts.ready);
      assert.deepEqual(fetched.filter((p) => p.startsWith('/fonts/')), [], 'a font file fetched at the start');
      const drawn = await tab.evaluate(async () => {
        const faces = [...document.fonts].map((f) => `${f.family} ${f.status}`);
        // Every line drawn, measured in the page's face and in the served file the app measured
        // with (loaded now, after the start): the same face lays them out alike.
        const served = new FontFace('served-copy', 'url(/fonts/wqy-microhei.ttc)');
        await served.load();
        document.fonts.add(served);
        const ctx = document.createElement('canvas').getContext('2d');
        const width = (family, el) => {
          ctx.font = `${getComputedStyle(el).fontSize} ${family}`;
          return ctx.measureText(el.textContent).width;
        };
        const lines = [...document.querySelectorAll('.line')].filter((el) => el.textContent.trim());
        return {
          faces,
          lines: lines.map((el) => ({ text: el.textContent, page: width(getComputedStyle(el).fontFamily, el), served: width('"served-copy"', el) })),
        };
      });
      assert.ok(drawn.faces.length > 0 && drawn.faces.every((f) => f.endsWith(' loaded')), drawn.faces.join(', '));
      assert.ok(drawn.lines.length > 3, JSON.stringify(drawn.lines));
      for (const l of drawn.lines) assert.ok(Math.abs(l.page - l.served) < 0.01, JSON.stringify(l));
      await screenshot(tab, 'demo-installed-font');
    } finally {
      await fresh.close();
      await other.stop();
    }
  });

  // A browser that does not find the installed face (the machine's fonts without it): the page,
  // which names the face and its served file, asks for the file at once, before the first tree
  // comes, and only once; the device's own texts are drawn in it as the screens' are, never in
  // another face or as boxes.
  test('a browser without the installed face fetches the served file at once and draws every text in it', async () => {
    const other = await startApp('qbank-demo');
    const fonts = withoutInstalledFace();
    const fresh = await launchChromium({ env: fonts.env });
    try {
      const tab = await fresh.context.newPage();
      await tab.addInitScript(() => {
        const Source = window.EventSource;
        window.EventSource = class extends Source {
          constructor(...args) {
            super(...args);
            this.addEventListener('tree', () => { window.firstTreeCame ??= performance.now(); });
          }
        };
      });
      await tab.goto(other.url);
      await tab.waitForSelector('body[data-ready="1"]');
      await tab.evaluate(() => document.fonts.ready);
      const asked = await tab.evaluate(() => ({
        tree: window.firstTreeCame,
        fonts: performance.getEntriesByType('resource').map((e) => ({ path: new URL(e.name).pathname, at: e.startTime }))
          .filter((e) => e.path.startsWith('/fonts/')),
      }));
      assert.deepEqual(asked.fonts.map((f) => f.path), ['/fonts/wqy-microhei.ttc'], JSON.stringify(asked));
      assert.ok(asked.fonts[0].at < asked.tree, `the file asked for at ${asked.fonts[0].at} ms, the first tree came at ${asked.tree} ms`);

      // With the keyboard up: the clock, the keyboard's hint and a label, each text's width as
      // drawn against the same text in the served file.
      await view(tab, 'openForm').click();
      await view(tab, 'name').locator('input').click();
      await tab.locator('#keyboard').waitFor();
      await settled(tab);
      const widths = await tab.evaluate(async () => {
        const served = new FontFace('served-copy', 'url(/fonts/wqy-microhei.ttc)');
        await served.load();
        document.fonts.add(served);
        const width = (node) => {
          const range = document.createRange();
          range.selectNodeContents(node);
          return range.getBoundingClientRect().width;
        };
        const texts = (el) => {
          const walk = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
          const out = [];
          while (walk.nextNode()) if (walk.currentNode.data.trim()) out.push(walk.currentNode);
          return out;
        };
        const title = [...document.querySelectorAll('.k-NavigationBar .line')].find((l) => l.textContent === 'Form');
        return [document.getElementById('clock'), document.querySelector('#keyboard .hint'), title].flatMap((el) => {
          const copy = el.cloneNode(true);
          copy.style.fontFamily = '"served-copy"';
          copy.style.visibility = 'hidden';
          el.after(copy);
          const drawn = texts(el), inServed = texts(copy);
          const out = drawn.map((node, i) => ({ text: node.data, drawn: width(node), served: width(inServed[i]) }));
          copy.remove();
          return out;
        });
      });
      assert.deepEqual(widths.map((w) => w.text).slice(1), ['手机键盘区', '请用电脑键盘输入，按 Esc 收起', 'Form'], JSON.stringify(widths));
      for (const w of widths) assert.ok(w.drawn > 0 && Math.abs(w.drawn - w.served) < 0.01, JSON.stringify(w));
      await screenshot(tab, 'demo-served-face');
    } finally {
      await fresh.close();
      await other.stop();
      fonts.remove();
    }
  });

  test('when the app stops, the page says so in Chinese', async () => {
    const said = page.evaluate(() => new Promise((resolve) => {
      const notices = [];
      new MutationObserver(() => {
        const n = document.body.dataset.notice;
        if (n && notices[notices.length - 1] !== n) notices.push(n);
        if (n === 'stopped') resolve({ notices, text: document.getElementById('notice').textContent });
      }).observe(document.body, { attributes: true, attributeFilter: ['data-notice'] });
    }));
    await app.stop();
    const { notices, text } = await said;
    // A stream the stopping app refused ends at once; an unanswered one after a few seconds.
    assert.ok(['reconnecting,stopped', 'stopped'].includes(notices.join()), notices.join());
    assert.match(text, /^应用已停止/);
    await screenshot(page, 'demo-stopped');
  });
});
