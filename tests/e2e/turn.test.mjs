// A turn to the next question in Chromium (qbank-answer-host over a chapter of the sample bank):
// the page runs the app's slide as one animation of the pager's content, from the first step to
// the next page, and the turn ends with the next question's page loaded and in place, both by
// the button and by the button again right after.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { applied, artifactPath, closeApp, closeNotice, openApp, questionFrame, settled, skipWithout } from './harness.mjs';

skipWithout({ programs: ['qbank-answer-host', 'sampledata', 'resources/jquery-3.6.1.min.js'] });

const byId = (page, id) => page.locator(`[data-identifier="${id}"]`);
const shot = (page, name) => page.screenshot({ path: artifactPath(`turn-${name}.png`) });

// Records the animations the page starts on the pager's content while a turn runs (the page
// starts one when a tree names it): their keyframes' transforms, each animation once.
const watchPager = (page) => page.evaluate(() => {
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
const pagerAnimations = (page) => page.evaluate(() => {
  window.__pagerWatch.disconnect();
  return window.__pagerAnimations;
});
const running = (page) => page.evaluate(() =>
  document.querySelector('[data-identifier="myScrollView"] > .kids').getAnimations().filter((a) => a.playState === 'running').length);

// Where the question page on screen stands against the pager's left edge, and its number.
const inPlace = (page) => page.evaluate(() => {
  const pager = document.querySelector('[data-identifier="myScrollView"]');
  const left = pager.getBoundingClientRect().left;
  const shown = [...pager.querySelectorAll('iframe')].find((f) => Math.abs(f.getBoundingClientRect().left - left) < 1);
  const title = shown && shown.contentDocument.getElementById('MainTitle_Area');
  return title ? title.textContent.trim().split('/')[0] : null;
});

describe('the next question', () => {
  let h;
  before(async () => { h = await openApp('qbank-answer-host'); });
  after(async () => closeApp(h));

  test('one animation slides the next page into place', async () => {
    const { page } = h;
    await page.locator('.k-Button[data-title="章节练习"]').first().click();
    await questionFrame(page, 1);
    await closeNotice(page, true);
    await settled(page);
    await applied(page);

    for (const n of [2, 3]) {
      await watchPager(page);
      await byId(page, 'nextButton').click();
      if (n === 2) await shot(page, 'sliding');
      await questionFrame(page, n);
      await settled(page);
      assert.equal(await inPlace(page), String(n));
      assert.equal(await running(page), 0);
      const x = 320 * (n - 2);
      assert.deepEqual(await pagerAnimations(page), [[`translate(${-(x + 2)}px, 0px)`, `translate(${-(x + 320)}px, 0px)`]],
        'the slide runs as one animation from its first step to the next page');
      await closeNotice(page);
    }
    await shot(page, 'turned');
    assert.deepEqual(h.errors, []);
  });
});
