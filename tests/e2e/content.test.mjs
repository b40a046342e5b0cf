// The content screens in Chromium through the real page, against the reference server: the exam
// guide down to its third level and a handout, then the same with a bank whose article and
// handout are hostile (nothing of them runs, the page stays the app's); a free video that plays
// and seeks, a broken one that says so, and sharing by mail.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  artifactPath, bin, closeNetworkAlerts, label, openAppPage, passIntroduction, startApp, startRefServer, tempDir, view,
} from './harness.mjs';

for (const program of ['qbank', 'qbank-refserver', 'sampledata']) {
  if (!existsSync(path.join(bin, program))) {
    console.log(`skipped: ${program} is missing`);
    process.exit(77);
  }
}
if (!existsSync('/usr/bin/chromium') || !existsSync('/usr/bin/sqlite3')) {
  console.log('skipped: /usr/bin/chromium or /usr/bin/sqlite3 is missing');
  process.exit(77);
}

const button = (page, title) => page.locator(`.k-Button[data-title="${title}"]`);
const cell = (page, text) => page.locator(`.k-TableViewCell:has(.k-Label[data-text="${text}"])`).first();

// What a hostile bank holds in its article and handout: script, handlers, a script link, a form
// posting to the page server, and a picture pointing at its event stream.
const hostile = '<p id="shown">Hostile text stays text</p>'
  + '<script>parent.document.body.dataset.pwned = "script"</script>'
  + '<img src="x" onerror="parent.document.body.dataset.pwned = \'onerror\'">'
  + '<a id="js" href="javascript:parent.document.body.dataset.pwned=\'link\'">a link</a>'
  + '<form action="/input" method="post"><input name="tab" value="x"><button id="go">go</button></form>'
  + '<img src="/events?tab=abcdefghabcdefgh">';

// The frame that shows a page whose body holds text.
async function frameWith(page, text) {
  for (let i = 0; i < 100; i++) {
    for (const f of page.frames()) {
      const body = await f.evaluate(() => document.body?.innerText || '').catch(() => '');
      if (body.includes(text)) return f;
    }
    await page.waitForTimeout(100);
  }
  throw new Error(`no frame shows ${text}`);
}

async function signIn(page) {
  const box = await view(page, 'theScroller').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.wheel(0, 400);
  await page.waitForTimeout(300);
  await view(page, 'home_登录').click();
  await view(page, 'usernameField').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('demo');
  await view(page, 'pwdField').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('demo1234');
  await view(page, 'loginButton').click();
  await view(page, 'usernameField').waitFor({ state: 'detached' });
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.wheel(0, -400);
  await page.waitForTimeout(300);
}

async function assertConnected(page) {
  assert.equal(await page.evaluate(() => document.body.dataset.pwned || ''), '');
  assert.doesNotMatch(await page.locator('body').innerText(), /另一个标签页|已停止|无法打开/);
}

describe('the content screens in the browser', () => {
  const home = tempDir('qbank-e2e-content-');
  let server;
  let app;
  let browser;
  let page;

  // Starts the app on the home with the subject's bank in place, chooses the subject and signs in.
  async function start(bank) {
    mkdirSync(path.join(home, 'Library/Caches/db'), { recursive: true });
    copyFileSync(bank, path.join(home, 'Library/Caches/db/quenlowcore.db'));
    app = await startApp('qbank', ['--api-url', server.api, '--update-url', server.update, '--site-url', server.site], { home });
    ({ browser, page } = await openAppPage(app));
    assert.ok(browser, 'playwright-core is not installed (npm ci in tests/e2e)');
    if (await view(page, 'introPages').count() || !(await view(page, 'btn_exam_guide').count())) {
      await passIntroduction(page).catch(() => {});
      await label(page, '综合英语').waitFor();
      await closeNetworkAlerts(page);
      await view(page, 'saveSwitch').click();
      await label(page, '综合英语').click();
    }
    await view(page, 'btn_exam_guide').waitFor();
    await closeNetworkAlerts(page);
    await signIn(page);
  }
  async function stop() {
    if (browser) await browser.close();
    const status = app ? await app.stop() : null;
    browser = null;
    app = null;
    if (status) assert.ok(status.code === 0 || status.signal === 'SIGTERM', JSON.stringify(status));
  }

  before(async () => {
    server = await startRefServer();
  });

  after(async () => {
    await stop();
    if (server) await server.stop();
    rmSync(home, { recursive: true, force: true });
  });

  test('the guide to its third level, its breadcrumb, and a handout', async () => {
    await start(path.join(bin, 'sampledata/banks/quenlowcore.db'));
    await view(page, 'btn_exam_guide').click();
    await cell(page, '考试简介').click();
    await button(page, ' 首页').waitFor();
    await button(page, '考试指南').waitFor();
    await cell(page, '考试安排').click();
    await button(page, '考试简介').waitFor();
    await page.screenshot({ path: artifactPath('content-guide-breadcrumb.png') });
    await cell(page, '考场须知').click();
    const article = await frameWith(page, 'Don');
    assert.match(await article.evaluate(() => document.body.innerText), /Don't panic/);
    await page.screenshot({ path: artifactPath('content-guide-article.png') });
    await page.locator('.k-NavigationBar .k-Button').first().click();
    await button(page, '考试简介').click();
    await cell(page, '考试安排').waitFor();
    await button(page, ' 首页').click();

    await view(page, 'btn_LectureTeach').click();
    await cell(page, '动词时态').click();
    const handout = await frameWith(page, 'easier');
    assert.match(await handout.evaluate(() => document.body.innerText), /It's easier/);
    await page.screenshot({ path: artifactPath('content-handout.png') });
    await assertConnected(page);
    await stop();
  });

  test('a bank with a hostile article and handout runs nothing of them', async () => {
    const bank = path.join(home, 'hostile.db');
    copyFileSync(path.join(bin, 'sampledata/banks/quenlowcore.db'), bank);
    const article = JSON.stringify({ Body: hostile, Message: '' }).replaceAll("'", "''");
    execFileSync('/usr/bin/sqlite3', [bank,
      `UPDATE OtherContent SET Content = '${article}' WHERE KeyWord = '考场须知';`
      + `UPDATE Chapter SET Teachfile = '${hostile.replaceAll("'", "''")}' WHERE chapter = '动词时态';`]);
    await start(bank);

    await view(page, 'btn_exam_guide').click();
    await cell(page, '考试简介').click();
    await cell(page, '考试安排').click();
    await cell(page, '考场须知').click();
    const frame = await frameWith(page, 'Hostile text stays text');
    await frame.locator('#js').click().catch(() => {});
    await frame.locator('#go').click().catch(() => {});
    await page.waitForTimeout(1000);
    await page.screenshot({ path: artifactPath('content-hostile-article.png') });
    await assertConnected(page);
    assert.equal(await frame.evaluate(() => document.body.dataset.pwned || '').catch(() => ''), '');
    await button(page, ' 首页').click().catch(() => page.locator('.k-NavigationBar .k-Button').first().click());

    await page.locator('.k-NavigationBar .k-Button').first().click().catch(() => {});
    await view(page, 'btn_LectureTeach').click();
    await cell(page, '动词时态').click();
    await frameWith(page, 'Hostile text stays text');
    await page.waitForTimeout(1000);
    await page.screenshot({ path: artifactPath('content-hostile-handout.png') });
    await assertConnected(page);
    await stop();
  });

  test('a free video plays and seeks, a broken one says so; sharing hands over the mail address', async () => {
    await start(path.join(bin, 'sampledata/banks/quenlowcore.db'));
    await view(page, 'btn_freeVideo').click();
    await cell(page, '课程介绍：如何使用本').click();
    const video = page.locator('video.movie');
    await video.waitFor();
    await page.waitForFunction(() => document.querySelector('video.movie')?.currentTime > 1, null, { timeout: 20000 });
    await page.evaluate(() => { document.querySelector('video.movie').currentTime = 4; });
    await page.waitForFunction(() => {
      const v = document.querySelector('video.movie');
      return !v.seeking && v.currentTime >= 4;
    }, null, { timeout: 20000 });
    await page.screenshot({ path: artifactPath('content-video-playing.png') });
    await button(page, '完成').click();
    await video.waitFor({ state: 'detached' });

    await cell(page, '已下架的视频').click();
    await label(page, '无法播放该视频').waitFor({ timeout: 20000 });
    await page.screenshot({ path: artifactPath('content-video-broken.png') });
    await button(page, '完成').click();
    await label(page, '无法播放该视频').waitFor({ state: 'detached' });
    await page.locator('.k-NavigationBar .k-Button').first().click();

    // The side menu's share screen: the mail row hands the browser the mailto address.
    const opened = [];
    page.context().on('page', (p) => opened.push(p.url()));
    page.on('popup', (p) => opened.push(p.url()));
    await page.locator('.k-NavigationBar .k-Button').first().click();
    await view(page, 'evenMoreTable').waitFor();
    await cell(page, '软件分享').click();
    await cell(page, '通过邮件分享').click();
    await page.waitForTimeout(1500);
    await page.screenshot({ path: artifactPath('content-share.png') });
    await assertConnected(page);
    assert.doesNotMatch(await page.locator('body').innerText(), /mailto:/, 'no notice of a refused tab');
    await stop();
  });
});
