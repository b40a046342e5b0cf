// The first start of the app in Chromium through the real page, against the reference server:
// the introduction pages, the subjects of the built-in series, the series list, and the main
// screen once a subject is chosen.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  closeAppWithServer, closeNetworkAlerts, introFrames, label, launchChromium, openAppWithServer, pageShown, passIntroduction,
  rawGet, screenshot, serverArgs, skipWithout, startApp, startRefServer, swipeLeft, view,
} from './harness.mjs';

skipWithout({ programs: ['qbank', 'qbank-refserver', 'sampledata'] });

describe('the first start in the browser', () => {
  let h;
  let page;

  before(async () => {
    h = await openAppWithServer();
    ({ page } = h);
  });

  after(() => closeAppWithServer(h));

  test('introduction, series and subject lead to the main screen', async () => {
    const intro = view(page, 'introPages');
    await intro.waitFor();
    await closeNetworkAlerts(page);
    await pageShown(page, 'introduce1');
    await screenshot(page, 'choice-intro');
    // The finger lifts past the middle: the page glides the rest of the way, frame by frame.
    const frames = await swipeLeft(page, intro, () => introFrames(page, 'introduce2'));
    const lifted = frames[0];
    assert.ok(lifted > 20, `lifted at ${lifted}`);
    assert.ok(frames.filter((x) => x > 1 && x < lifted - 1).length >= 3, `frames: ${frames.map(Math.round).join(' ')}`);
    await pageShown(page, 'introduce2');
    // On a desktop the vertical wheel and the arrow keys turn the pages too.
    const box = await intro.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(0, 120);
    await pageShown(page, 'introduce3');
    await page.keyboard.press('ArrowLeft');
    await pageShown(page, 'introduce2');
    await page.keyboard.press('ArrowRight');
    await pageShown(page, 'introduce3');
    await swipeLeft(page, intro);
    await intro.waitFor({ state: 'detached' });

    // The built-in series is asked for at once: it has no regions, so its subjects show.
    await label(page, '综合英语').waitFor();
    await label(page, '英语口语').waitFor();
    await closeNetworkAlerts(page);
    await screenshot(page, 'choice-subjects');

    // Back to the series with the back button (its pointed edge drawn), and the series chosen by hand.
    const back = page.locator('[data-identifier="backButton"]');
    assert.equal(await back.evaluate((el) => el.classList.contains('back') && !!el.querySelector('svg.shape path')), true);
    await back.click();
    await label(page, 'Quenlow').waitFor();
    await screenshot(page, 'choice-series');
    await label(page, 'Quenlow').click();
    await label(page, '英语听力（基础）').waitFor();

    // Remembered, and chosen: the main screen becomes the window's root.
    await view(page, 'saveSwitch').click();
    await page.waitForFunction(() => document.querySelector('[data-identifier="saveSwitch"]').dataset.on === '1');
    await label(page, '英语口语').click();
    await view(page, 'subjectTable').waitFor({ state: 'detached' });
    await screenshot(page, 'choice-main');
    const settings = readFileSync(path.join(h.app.home, 'Library/Preferences/qbank.plist'));
    assert.ok(settings.includes('quenloworal'), 'the subject is remembered in the settings');
  });
});

// The page's start: the browser asks for every script the first screen needs at once (the page
// names them all), and the first screen is drawn without the view kinds it does not show; those
// come when a screen shows one.
describe('the page\'s start', () => {
  let server, app, browser;
  before(async () => {
    server = await startRefServer();
    app = await startApp('qbank', serverArgs(server));
    browser = await launchChromium();
  });
  after(async () => {
    if (browser) await browser.close();
    if (app) await app.stop();
    if (server) await server.stop();
  });

  test('the first screen draws with the scripts the page names; other view kinds come when a screen shows one', async () => {
    // The scripts the page names, as the browser reads them.
    const entry = await rawGet(app.port, `/?token=${app.token}`);
    const cookie = entry.headers['set-cookie'][0].split(';')[0];
    const html = (await rawGet(app.port, '/', { Cookie: cookie, 'Sec-Fetch-Site': 'same-origin' })).body;
    const named = new Set([...html.matchAll(/<(?:script type="module" src|link rel="modulepreload" href)="([^"]+)"/g)].map((m) => m[1]));
    assert.ok(named.has('/app/main.js'), html);

    // Every other script of the page is held back until the first screen stands drawn.
    const page = await browser.context.newPage();
    const held = [];
    let holding = true;
    await page.route((url) => url.pathname.startsWith('/app/') && url.pathname.endsWith('.js'), (route) => {
      if (!holding || named.has(new URL(route.request().url()).pathname)) return route.continue();
      held.push(route);
    });
    await page.goto(app.url, { waitUntil: 'commit' });
    await page.waitForSelector('body[data-ready="1"]', { timeout: 10000 });
    await view(page, 'introPages').waitFor();
    await page.waitForFunction(() => [...document.querySelectorAll('[data-identifier="introduce1"] .bgimg, [data-identifier="introduce1"]')]
      .some((el) => getComputedStyle(el).backgroundImage.startsWith('url(')));
    await screenshot(page, 'choice-first-screen-alone');

    // Let go, a screen with a switch (a kind no first screen shows) draws it.
    holding = false;
    for (const route of held.splice(0)) await route.continue();
    await passIntroduction(page);
    await label(page, '综合英语').waitFor();
    await closeNetworkAlerts(page);
    const sw = view(page, 'saveSwitch');
    await sw.click();
    await page.waitForFunction(() => document.querySelector('[data-identifier="saveSwitch"]').dataset.on === '1');
    assert.ok(await sw.locator('.switch .knob').count(), 'drawn as a switch');
    await page.close();
  });
});
