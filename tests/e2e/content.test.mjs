// The content screens in Chromium through the real page, against the reference server: the exam
// guide down to its third level and a handout, then the same with a bank whose article and
// handout are hostile (nothing of them runs, the page stays the app's); a free video that plays
// and seeks, a broken one that says so, and sharing by mail.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  applied, assertConnected, bin, button, cell, closeAnnouncements, closeApp, closeNetworkAlerts, frameText, goBack, installBank,
  label, menuShowsUser, openApp, openSideMenu, passIntroduction, pwnedInFrame, serverArgs, settled, signInFromHome, skipWithout,
  snapshot, startRefServer, tapInFrame, tapInGrid, tempDir, view,
} from './harness.mjs';

// The restarts sign in by themselves with the login saved in the desktop's Secret Service.
skipWithout({ programs: ['qbank', 'qbank-refserver', 'sampledata'], tools: ['/usr/bin/sqlite3'], keyring: true });

// What a hostile bank holds in its article and handout: script, handlers, a script link, a form
// posting to the page server, and a picture pointing at its event stream.
const hostile = '<p id="shown">Hostile text stays text</p>'
  + '<script>parent.document.body.dataset.pwned = "script"</script>'
  + '<img src="x" onerror="parent.document.body.dataset.pwned = \'onerror\'">'
  + '<a id="js" href="javascript:parent.document.body.dataset.pwned=\'link\'">a link</a>'
  + '<form action="/input" method="post"><input name="tab" value="x"><button id="go">go</button></form>'
  + '<img src="/events?tab=abcdefghabcdefgh">';

describe('the content screens in the browser', () => {
  const home = tempDir('qbank-e2e-content-');
  let server;
  let h;
  let page;
  let started = false;

  // Starts the app on the home with the subject's bank in place. The first start chooses the
  // subject (kept for the next) and signs in as "demo"; the later ones sign in by themselves.
  async function start(bank) {
    await stop();  // what a failed test left running
    installBank(home, bank);
    h = await openApp('qbank', serverArgs(server), { home });
    ({ page } = h);
    if (!started) {
      await passIntroduction(page);
      await label(page, '综合英语').waitFor();
      await closeNetworkAlerts(page);
      await view(page, 'saveSwitch').click();
      await label(page, '综合英语').click();
    }
    await view(page, 'btn_exam_guide').waitFor();
    await closeNetworkAlerts(page);
    await closeAnnouncements(page);
    if (!started) {
      await signInFromHome(page, 'demo', 'demo1234', { autoLogin: true });
      started = true;
    }
    await menuShowsUser(page, '演示用户');
  }
  async function stop() {
    const running = h;
    h = null;
    await closeApp(running);
  }

  before(async () => {
    server = await startRefServer();
  });

  after(async () => {
    await stop();
    if (server) await server.stop();
    rmSync(home, { recursive: true, force: true });
  });

  test('the guide to its third level, its breadcrumb, and a handout', { timeout: 180000 }, async () => {
    await start(path.join(bin, 'sampledata/banks/quenlowcore.db'));
    await tapInGrid(page, 'btn_exam_guide');
    await cell(page, '考试简介').click();
    await button(page, ' 首页').waitFor();
    await button(page, '考试指南').waitFor();
    await cell(page, '考试安排').click();
    await button(page, '考试简介').waitFor();
    await snapshot(page, 'content-guide-breadcrumb');
    await cell(page, '考场须知').click();
    assert.match(await frameText(page, 'Don'), /Don't panic/);
    await snapshot(page, 'content-guide-article');
    await goBack(page);
    await button(page, '考试简介').click();
    await cell(page, '考试安排').waitFor();
    await button(page, ' 首页').click();

    await tapInGrid(page, 'btn_LectureTeach');
    await cell(page, '动词时态').click();
    assert.match(await frameText(page, 'easier'), /It's easier/);
    await snapshot(page, 'content-handout');
    await assertConnected(page);
    await stop();
  });

  test('a bank with a hostile article and handout runs nothing of them', { timeout: 180000 }, async () => {
    const bank = path.join(home, 'hostile.db');
    copyFileSync(path.join(bin, 'sampledata/banks/quenlowcore.db'), bank);
    const article = JSON.stringify({ Body: hostile, Message: '' }).replaceAll("'", "''");
    execFileSync('/usr/bin/sqlite3', [bank,
      `UPDATE OtherContent SET Content = '${article}' WHERE KeyWord = '考场须知';`
      + `UPDATE Chapter SET Teachfile = '${hostile.replaceAll("'", "''")}' WHERE chapter = '动词时态';`]);
    await start(bank);

    // What the page would do on its own has run once it has loaded; what a tap would start has
    // reached the app once it has applied what the page sent.
    const shown = 'Hostile text stays text';
    const tryHostile = async () => {
      await frameText(page, shown);
      await tapInFrame(page, shown, '#js');
      await applied(page);
      await tapInFrame(page, shown, '#go');
      await applied(page);
      await settled(page);
    };
    await tapInGrid(page, 'btn_exam_guide');
    await cell(page, '考试简介').click();
    await cell(page, '考试安排').click();
    await cell(page, '考场须知').click();
    await tryHostile();
    await snapshot(page, 'content-hostile-article');
    await assertConnected(page);
    assert.equal(await pwnedInFrame(page), '');
    await goBack(page);
    await button(page, ' 首页').click();

    await tapInGrid(page, 'btn_LectureTeach');
    await cell(page, '动词时态').click();
    await tryHostile();
    await snapshot(page, 'content-hostile-handout');
    await assertConnected(page);
    assert.equal(await pwnedInFrame(page), '');
    await stop();
  });

  test('a free video plays and seeks, a broken one says so; sharing hands over the mail address', { timeout: 180000 }, async () => {
    await start(path.join(bin, 'sampledata/banks/quenlowcore.db'));
    await tapInGrid(page, 'btn_freeVideo');
    await cell(page, '课程介绍：如何使用本课程').click();
    const video = page.locator('video.movie');
    await video.waitFor();
    await page.waitForFunction(() => document.querySelector('video.movie')?.currentTime > 1, null, { timeout: 20000 });
    await page.evaluate(() => { document.querySelector('video.movie').currentTime = 4; });
    await page.waitForFunction(() => {
      const v = document.querySelector('video.movie');
      return !v.seeking && v.currentTime >= 4;
    }, null, { timeout: 20000 });
    await snapshot(page, 'content-video-playing');
    await button(page, '完成').click();
    await video.waitFor({ state: 'detached' });

    await cell(page, '已下架的视频').click();
    await label(page, '无法播放该视频').waitFor({ timeout: 20000 });
    await snapshot(page, 'content-video-broken');
    await button(page, '完成').click();
    await label(page, '无法播放该视频').waitFor({ state: 'detached' });
    await goBack(page);

    // The side menu's share screen: the mail row hands the browser the mailto address, which it
    // opens in a new tab (the address is noted on its way to the browser).
    await openSideMenu(page);
    await cell(page, '软件分享').click();
    await page.evaluate(() => {
      const open = window.open;
      window.open = (...args) => {
        document.body.dataset.opened = args[0];
        return open.apply(window, args);
      };
    });
    const opened = page.context().waitForEvent('page');
    await cell(page, '通过邮件分享').click();
    await opened;
    await applied(page);
    await snapshot(page, 'content-share');
    const address = await page.evaluate(() => document.body.dataset.opened);
    assert.match(address, /^mailto:[^?]*\?cc=[^&]*&subject=[^&]+&body=[^&]+$/);
    await assertConnected(page);
    assert.doesNotMatch(await page.locator('body').innerText(), /mailto:/, 'no notice of a refused tab');
    await stop();
  });
});
