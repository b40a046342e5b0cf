// A second app started beside a running one: on its page's port, or on its home. The second is
// refused with a message and ends; the first keeps its port, its home and its page, which goes
// on drawing. A first app killed outright leaves its home to the next.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import {
  closeAppWithServer, closeNetworkAlerts, openAppPage, openAppWithServer, runToEnd, screenshot, serverArgs, skipWithout,
  startApp, swipeIntroTo, tempDir, view,
} from './harness.mjs';

skipWithout({ programs: ['qbank', 'qbank-refserver', 'sampledata'] });

describe('a second app beside a running one', () => {
  let h;
  let page;
  const others = [];

  before(async () => {
    h = await openAppWithServer();
    ({ page } = h);
    await view(page, 'introPages').waitFor();
    await closeNetworkAlerts(page);
  });

  after(async () => {
    await closeAppWithServer(h);
    for (const dir of others) rmSync(dir, { recursive: true, force: true });
  });

  test('on the first one\'s port: refused with a message, the first keeps its page', async () => {
    const home = tempDir('qbank-e2e-second-');
    others.push(home);
    const second = await runToEnd('qbank', ['--ui-port', String(h.app.port), '--home', home, ...serverArgs(h.server)]);
    assert.equal(second.timedOut, false, `the second app kept running:\n${second.output}`);
    assert.notEqual(second.code, 0, second.output);
    assert.match(second.output, /qbank: error: .*127\.0\.0\.1:\d+: the port is in use/);
    assert.doesNotMatch(second.output, /qbank: open/);
    // The first app's page still takes a swipe and draws the introduction's next page.
    await swipeIntroTo(page, 'introduce2');
  });

  test('on the first one\'s home: refused with a message, the first goes on', async () => {
    const second = await runToEnd('qbank', ['--ui-port', '0', '--home', h.app.home, ...serverArgs(h.server)]);
    assert.equal(second.timedOut, false, `the second app kept running:\n${second.output}`);
    assert.notEqual(second.code, 0, second.output);
    assert.match(second.output, /qbank: error: the app home .* is in use by another qbank that is running/);
    assert.doesNotMatch(second.output, /qbank: open/);
    await swipeIntroTo(page, 'introduce3');
    await screenshot(page, 'instances-first-goes-on');
  });

  test('a first app killed outright leaves its home to the next', async () => {
    const home = tempDir('qbank-e2e-killed-');
    others.push(home);
    const first = await startApp('qbank', serverArgs(h.server), { home });
    const killed = await first.killHard();
    assert.equal(killed.signal, 'SIGKILL');
    const next = await startApp('qbank', serverArgs(h.server), { home });
    const { browser, page: nextPage } = await openAppPage(next);
    try {
      await view(nextPage, 'introPages').waitFor();
    } finally {
      await browser.close();
      await next.stop();
    }
  });
});
