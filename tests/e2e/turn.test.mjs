// A turn to the next question in Chromium (qbank-answer-host over a chapter of the sample bank):
// the page runs the app's slide as one animation of the pager's content, from the first step to
// the next page, and the turn ends with the next question's page loaded and in place, both by
// the button and by the button again right after.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  applied, button, closeApp, closeNotice, openApp, pageInPlaceNumber, pagerAnimations, pagerRunning, questionFrame, screenshot,
  settled, skipWithout, view, watchPager,
} from './harness.mjs';

skipWithout({ programs: ['qbank-answer-host', 'sampledata', 'resources/jquery-3.6.1.min.js'] });

describe('the next question', () => {
  let h;
  before(async () => { h = await openApp('qbank-answer-host'); });
  after(async () => closeApp(h));

  test('one animation slides the next page into place', async () => {
    const { page } = h;
    await button(page, '章节练习').first().click();
    await questionFrame(page, 1);
    await closeNotice(page, true);
    await settled(page);
    await applied(page);

    for (const n of [2, 3]) {
      await watchPager(page);
      await view(page, 'nextButton').click();
      if (n === 2) await screenshot(page, 'turn-sliding');
      await questionFrame(page, n);
      await settled(page);
      assert.equal(await pageInPlaceNumber(page), String(n));
      assert.equal(await pagerRunning(page), 0);
      const x = 320 * (n - 2);
      assert.deepEqual(await pagerAnimations(page), [[`translate(${-(x + 2)}px, 0px)`, `translate(${-(x + 320)}px, 0px)`]],
        'the slide runs as one animation from its first step to the next page');
      await closeNotice(page);
    }
    await screenshot(page, 'turn-turned');
    assert.deepEqual(h.errors, []);
  });
});
