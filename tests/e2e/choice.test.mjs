// The first start of the app in Chromium through the real page, against the reference server:
// the introduction pages, the subjects of the built-in series, the series list, and the main
// screen once a subject is chosen.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  artifactPath, bin, closeNetworkAlerts, label, openAppPage, pageShown, serverArgs, startApp, startRefServer, swipeLeft,
  view,
} from './harness.mjs';

for (const program of ['qbank', 'qbank-refserver', 'sampledata']) {
  if (!existsSync(path.join(bin, program))) {
    console.log(`skipped: ${program} is missing`);
    process.exit(77);
  }
}
if (!existsSync('/usr/bin/chromium')) {
  console.log('skipped: /usr/bin/chromium is missing');
  process.exit(77);
}

describe('the first start in the browser', () => {
  let server;
  let app;
  let browser;
  let page;

  before(async () => {
    server = await startRefServer();
    app = await startApp('qbank', serverArgs(server));
    ({ browser, page } = await openAppPage(app));
    assert.ok(browser, 'playwright-core is not installed (npm ci in tests/e2e)');
  });

  after(async () => {
    if (browser) await browser.close();
    const status = app ? await app.stop() : null;
    if (server) await server.stop();
    // Stopped by the signal, or ended by it cleanly; never by a crash.
    if (status) assert.ok(status.code === 0 || status.signal === 'SIGTERM', `${JSON.stringify(status)}\n${app.stderr()}`);
  });

  test('introduction, series and subject lead to the main screen', async () => {
    const intro = view(page, 'introPages');
    await intro.waitFor();
    await closeNetworkAlerts(page);
    await pageShown(page, 'introduce1');
    await page.screenshot({ path: artifactPath('choice-intro.png') });
    await swipeLeft(page, intro);
    await pageShown(page, 'introduce2');
    await swipeLeft(page, intro);
    await pageShown(page, 'introduce3');
    await swipeLeft(page, intro);
    await intro.waitFor({ state: 'detached' });

    // The built-in series is asked for at once: it has no regions, so its subjects show.
    await label(page, '综合英语').waitFor();
    await label(page, '英语口语').waitFor();
    await closeNetworkAlerts(page);
    await page.screenshot({ path: artifactPath('choice-subjects.png') });

    // Back to the series, and the series chosen by hand.
    await page.locator('[data-identifier="backButton"]').click();
    await label(page, 'Quenlow').waitFor();
    await page.screenshot({ path: artifactPath('choice-series.png') });
    await label(page, 'Quenlow').click();
    await label(page, '英语听力（基础）').waitFor();

    // Remembered, and chosen: the main screen becomes the window's root.
    await view(page, 'saveSwitch').click();
    await page.waitForFunction(() => document.querySelector('[data-identifier="saveSwitch"]').dataset.on === '1');
    await label(page, '英语口语').click();
    await view(page, 'subjectTable').waitFor({ state: 'detached' });
    await page.screenshot({ path: artifactPath('choice-main.png') });
    const settings = readFileSync(path.join(app.home, 'Library/Preferences/qbank.plist'));
    assert.ok(settings.includes('quenloworal'), 'the subject is remembered in the settings');
  });
});
