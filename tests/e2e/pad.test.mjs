// The app started as a pad (--idiom pad) in Chromium: it runs at the pad's screen, 768 by 1024
// points, and its first screens lay out for it; the page shows the device at that size.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  applied, artifactPath, closeAnnouncements, closeAppWithServer, closeNetworkAlerts, label, openAppWithServer,
  pageShown, settled, skipWithout, swipeLeft, view,
} from './harness.mjs';

skipWithout({ programs: ['qbank', 'qbank-refserver', 'sampledata'] });

// A view's frame in the device's points (the device is scaled as a whole to the window).
function frameOf(page, locator) {
  return locator.first().evaluate((el) => {
    const device = document.getElementById('device').getBoundingClientRect();
    const box = el.getBoundingClientRect();
    const scale = device.width / document.getElementById('device').offsetWidth;
    return { x: (box.left - device.left) / scale, y: (box.top - device.top) / scale, width: box.width / scale, height: box.height / scale };
  });
}

// Whether a frame spans the pad's width (to half a point).
function spansWidth(frame) {
  return Math.abs(frame.x) < 0.5 && Math.abs(frame.width - 768) < 0.5;
}

describe('the app as a pad', () => {
  let h;
  let page;

  before(async () => {
    h = await openAppWithServer({ args: ['--idiom', 'pad'] });
    ({ page } = h);
    // A window the pad's screen fits into at about two thirds of its size.
    await page.setViewportSize({ width: 600, height: 760 });
  });

  after(() => closeAppWithServer(h));

  test('its first screens lay out on the pad\'s screen', async () => {
    const device = await page.evaluate(() => {
      const d = document.getElementById('device');
      return { width: d.offsetWidth, height: d.offsetHeight };
    });
    assert.deepEqual(device, { width: 768, height: 1024 });

    // The introduction: each page the width of the screen, turned by a swipe.
    const intro = view(page, 'introPages');
    await intro.waitFor();
    await closeNetworkAlerts(page);
    assert.ok(spansWidth(await frameOf(page, intro)), JSON.stringify(await frameOf(page, intro)));
    await pageShown(page, 'introduce1');
    assert.equal(Math.round((await frameOf(page, view(page, 'introduce1'))).width), 768);
    await page.screenshot({ path: artifactPath('pad-introduction.png') });
    for (const next of ['introduce2', 'introduce3']) {
      await swipeLeft(page, intro);
      await pageShown(page, next);
    }
    await swipeLeft(page, intro);
    await intro.waitFor({ state: 'detached' });

    // The subjects under a bar as wide as the screen.
    await label(page, '综合英语').waitFor();
    await closeNetworkAlerts(page);
    await settled(page);
    assert.ok(spansWidth(await frameOf(page, view(page, 'subjectTable'))));
    assert.ok(spansWidth(await frameOf(page, page.locator('.k-NavigationBar'))));
    await page.screenshot({ path: artifactPath('pad-subjects.png') });

    // The home screen's grid fills the screen's width.
    await label(page, '综合英语').click();
    await applied(page);
    await view(page, 'theScroller').waitFor();
    await closeNetworkAlerts(page);
    await closeAnnouncements(page);
    await settled(page);
    const grid = await frameOf(page, view(page, 'theScroller'));
    assert.ok(spansWidth(grid), JSON.stringify(grid));
    await page.screenshot({ path: artifactPath('pad-home.png') });
  });
});
