// The answering screen in Chromium through the real page (qbank-answer-host): a chapter of the
// sample bank answered in practice mode (answers, paging both ways, favourite, the answer
// card, redo, 批阅, the result, reading mode) and in test mode (a forced submission and
// browsing), with the answer log reaching the reference server and the record files in the home.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, statSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { artifactPath, bin, openAppPage, startApp } from './harness.mjs';

for (const program of ['qbank-answer-host', 'sampledata', 'resources/jquery-3.6.1.min.js']) {
  if (!existsSync(path.join(bin, program))) {
    console.log(`skipped: ${program} is missing`);
    process.exit(77);
  }
}
if (!existsSync('/usr/bin/chromium')) {
  console.log('skipped: /usr/bin/chromium is missing');
  process.exit(77);
}

const userFile = (home, folder) => path.join(home, 'Documents', folder, createHash('md5').update('student1').digest('hex'));

async function openHost() {
  const app = await startApp('qbank-answer-host');
  const { browser, page } = await openAppPage(app);
  assert.ok(browser, 'playwright-core is not installed (npm ci in tests/e2e)');
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  return { app, browser, page, errors };
}

async function closeHost(h) {
  if (!h) return;
  if (h.browser) await h.browser.close();
  const status = await h.app.stop();
  assert.ok(status.code === 0 || status.signal === 'SIGTERM', `${JSON.stringify(status)}\n${h.app.stderr()}`);
}

const shot = (page, name) => page.screenshot({ path: artifactPath(`answer-${name}.png`) });
const byId = (page, id) => page.locator(`[data-identifier="${id}"]`);
const tapTitle = (page, title) => page.locator(`.k-Button[data-title="${title}"]`).first().click();

// The frame showing question n (from 1) of the run, with its script ready.
async function questionFrame(page, n) {
  const prefix = `${n}/`;
  for (let tries = 0; tries < 150; tries++) {
    const box = await byId(page, 'myScrollView').boundingBox();
    for (const f of page.frames()) {
      if (f === page.mainFrame()) continue;
      try {
        const ok = await f.evaluate(([p, left]) => {
          const t = document.getElementById('MainTitle_Area');
          const r = window.frameElement ? window.frameElement.getBoundingClientRect() : null;
          return !!(t && t.textContent.trim().startsWith(p) && window.jQuery && document.readyState === 'complete' &&
                    r && Math.abs(r.left - left) < 4);
        }, [prefix, box ? box.x : 0]);
        if (ok) return f;
      } catch { /* a frame between loads */ }
    }
    await page.waitForTimeout(100);
  }
  throw new Error(`question ${n} is not on screen`);
}

// Closes the style notice (a tap on its dark layer) when it shows.
async function closeNotice(page) {
  // The notice's box lies over the layer's middle; a tap near its corner reaches the layer.
  const layer = byId(page, 'styleLayer');
  if (!(await layer.count())) return;
  const box = await layer.boundingBox();
  if (box) await page.mouse.click(box.x + 20, box.y + 40);
  await layer.waitFor({ state: 'detached' });
}

// Answers by the page; the resume point written after the answer shows the app has it.
async function answer(page, home, f, value) {
  const before = existsSync(userFile(home, 'la')) ? statSync(userFile(home, 'la')).mtimeMs : 0;
  await f.click(`#radio_${value}`);
  for (let i = 0; i < 200; i++) {
    if (existsSync(userFile(home, 'la')) && statSync(userFile(home, 'la')).mtimeMs !== before) return;
    await page.waitForTimeout(50);
  }
  throw new Error('the answer did not reach the app');
}

describe('practice', () => {
  let h;
  before(async () => { h = await openHost(); });
  after(async () => closeHost(h));

  test('answers, pages both ways, favourite, card, 批阅, result, reading and redo', async () => {
    const { page, app } = h;
    await tapTitle(page, '章节练习');
    let f = await questionFrame(page, 1);
    await shot(page, 'practice-open');
    await closeNotice(page);

    await answer(page, app.home, f, 'B');  // wrong: the sample's first answer is A
    await page.waitForFunction(() => true);
    for (let i = 0; i < 100 && !app.stdout().includes('replylog'); i++) await page.waitForTimeout(100);
    const log = JSON.parse(app.stdout().split('\n').find((l) => l.startsWith('replylog ')).slice('replylog '.length));
    assert.equal(log.TestType, '1');
    assert.equal(log.ReplyLogArr.length, 1);
    assert.equal(log.ReplyLogArr[0].IsRight, 'False');

    await byId(page, 'nextButton').click();
    f = await questionFrame(page, 2);
    await closeNotice(page);
    await byId(page, 'nextButton').click();
    f = await questionFrame(page, 3);
    await closeNotice(page);
    await byId(page, 'previousButton').click();
    f = await questionFrame(page, 2);
    await shot(page, 'practice-paged-back');

    await f.click('#fav');
    await f.waitForFunction(() => document.getElementById('fav').getAttribute('src').includes('fav_true'));
    await shot(page, 'practice-favourite');

    // The card: number 4 turns the screen.
    await page.locator('.k-NavigationBar .k-Button').last().click();
    await byId(page, 'btnCard').click();
    await page.locator('.k-Button[data-title="4"]').first().waitFor();
    await shot(page, 'practice-card');
    await page.locator('.k-Button[data-title="4"]').first().click();
    f = await questionFrame(page, 4);
    await closeNotice(page);

    // 批阅 submits in practice mode: the result, then reading mode.
    await f.click('input[name="批阅"]');
    await byId(page, 'testResult').waitFor();
    await shot(page, 'practice-result');
    await tapTitle(page, '退出');
    f = await questionFrame(page, 1);
    await page.waitForFunction(() => true);
    await f.waitForSelector('#chongzuo');
    await shot(page, 'practice-reading');
    await f.click('#chongzuo');
    f = await questionFrame(page, 1);
    assert.equal(await f.locator('#chongzuo').count(), 0, 'redo starts practice again');
    assert.ok(existsSync(userFile(app.home, 'la')), 'the resume point');
  });
});

describe('test', () => {
  let h;
  before(async () => { h = await openHost(); });
  after(async () => closeHost(h));

  test('a forced submission logs the run; browse reads it', async () => {
    const { page, app } = h;
    await tapTitle(page, '章节测试');
    let f = await questionFrame(page, 1);
    await closeNotice(page);
    await answer(page, app.home, f, 'A');
    await byId(page, 'btnExplain').click();
    await page.waitForTimeout(500);
    await shot(page, 'test-confirm');
    await page.locator('.k-Button[data-title="确定"]').click();
    await byId(page, 'testResult').waitFor();
    await shot(page, 'test-result');
    for (let i = 0; i < 100 && !app.stdout().includes('replylog'); i++) await page.waitForTimeout(100);
    const log = JSON.parse(app.stdout().split('\n').find((l) => l.startsWith('replylog ')).slice('replylog '.length));
    assert.equal(log.TestType, '3');
    assert.equal(log.TestKind, 9);
    assert.equal(log.TestNum, '1');
    assert.ok(existsSync(userFile(app.home, 'lr')), 'a forced submission saves the learning record');
    assert.ok(!existsSync(userFile(app.home, 'la')), 'and removes the resume point');
    await tapTitle(page, '查看解析');
    f = await questionFrame(page, 1);
    await f.waitForSelector('#chongzuo');
    await shot(page, 'test-browse');
  });
});
