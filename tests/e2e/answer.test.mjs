// The answering screen in Chromium through the real page (qbank-answer-host): a chapter of the
// sample bank answered in practice mode (answers, paging by drags and buttons, favourite, the
// answer card, the bar following a long page under the wheel, 批阅, the result, reading mode and
// redo) and in test mode (a forced submission and browsing), with the answer log reaching the
// reference server and the record files in the home. Every step waits for the state it needs:
// the app has applied what the page sent, the question stands on screen loaded, the notice is
// up or gone.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  applied, artifactPath, cardJump, closeApp, closeNotice, openApp, questionFrame, settled, skipWithout, until,
} from './harness.mjs';

skipWithout({ programs: ['qbank-answer-host', 'sampledata', 'resources/jquery-3.6.1.min.js'] });

const userFile = (home, folder) => path.join(home, 'Documents', folder, createHash('md5').update('student1').digest('hex'));

const shot = (page, name) => page.screenshot({ path: artifactPath(`answer-${name}.png`) });
const byId = (page, id) => page.locator(`[data-identifier="${id}"]`);
const button = (page, title) => page.locator(`.k-Button[data-title="${title}"]`).first();

// The answer logs the reference server printed.
const replyLogs = (app) => app.stdout().split('\n').filter((l) => l.startsWith('replylog ')).map((l) => JSON.parse(l.slice(9)));

// A finger's sideways drag across the middle of the page.
async function drag(page, dx) {
  const box = await byId(page, 'myScrollView').boundingBox();
  const x = box.x + box.width / 2 - dx / 2, y = box.y + box.height * 0.8;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let i = 1; i <= 12; i++) await page.mouse.move(x + (dx * i) / 12, y + 1);
  await page.mouse.up();
  await applied(page);
}

// Answers by the page's own option; the app has it once it applied the page's navigation.
async function answer(page, f, value) {
  await f.click(`#radio_${value}`);
  await applied(page);
}

const barY = (page) => page.evaluate(() => {
  const bar = document.querySelector('.k-NavigationBar');
  return Number.parseFloat(bar.style.top);
});

describe('practice', () => {
  let h;
  before(async () => { h = await openApp('qbank-answer-host'); });
  after(async () => closeApp(h));

  test('answers, pages both ways, favourite, card, the bar, 批阅, result, reading and redo', async () => {
    const { page, app } = h;
    await button(page, '章节练习').click();
    let f = await questionFrame(page, 1);
    await shot(page, 'practice-open');
    await closeNotice(page, true);
    // The page starts below the bar.
    const top = await f.evaluate(() => document.getElementById('MainTitle_Area').getBoundingClientRect().top);
    assert.ok(top >= 64, `the question's title stands at ${top}, under the bar`);

    // A wrong practice answer: its log goes to the server at once.
    await answer(page, f, 'B');  // the sample's first answer is A
    const [log] = await until('the answer log', () => replyLogs(app).length && replyLogs(app));
    assert.equal(log.TestType, '1');
    assert.equal(log.ReplyLogArr.length, 1);
    assert.equal(log.ReplyLogArr[0].IsRight, 'False');
    await shot(page, 'practice-answered');

    // Paging: a drag to the left, the next button, a drag back, the previous button.
    await drag(page, -200);
    f = await questionFrame(page, 2);
    await closeNotice(page, false);
    await byId(page, 'nextButton').click();
    f = await questionFrame(page, 3);
    await drag(page, 200);
    f = await questionFrame(page, 2);
    await shot(page, 'practice-dragged-back');
    await byId(page, 'previousButton').click();
    f = await questionFrame(page, 1);
    await byId(page, 'nextButton').click();
    f = await questionFrame(page, 2);

    await f.click('#fav');
    await f.waitForFunction(() => document.getElementById('fav').getAttribute('src').includes('fav_true'));
    await applied(page);
    await shot(page, 'practice-favourite');

    // The card: its table scrolls under the wheel; number 23 (a page longer than the screen) turns the screen.
    f = await cardJump(page, 23, 300);
    // Leaving the card for a question of a style not seen yet.
    if (await byId(page, 'styleLayer').count()) await closeNotice(page, true);

    // The wheel scrolls the page; the bar follows it up, and comes back with it.
    assert.equal(await barY(page), 20);
    const frameBox = await byId(page, 'myScrollView').boundingBox();
    await page.mouse.move(frameBox.x + frameBox.width / 2, frameBox.y + frameBox.height / 2);
    await page.mouse.wheel(0, 200);
    await page.waitForFunction(() => Number.parseFloat(document.querySelector('.k-NavigationBar').style.top) < 20);
    await applied(page);
    await shot(page, 'practice-scrolled');
    const scrolled = await f.evaluate(() => window.scrollY);
    assert.ok(scrolled > 0, 'the page scrolled');
    // Up as far as the page, until the whole bar (44) and the status strip (20) are out of sight.
    assert.equal(await barY(page), 20 - scrolled < -44 ? -64 : 20 - scrolled, 'the bar went up as far as the page');
    await page.mouse.wheel(0, -200);
    await page.waitForFunction(() => Number.parseFloat(document.querySelector('.k-NavigationBar').style.top) === 20);

    // Back by the card to a short page, whose 批阅 is clear of the buttons: it submits in practice
    // mode, the result shows, then reading mode from question 1.
    f = await cardJump(page, 4);
    await shot(page, 'practice-card');
    await f.click('input[name="批阅"]');
    // 26 questions unanswered: the app asks first.
    await byId(page, 'alertMessage').waitFor();
    assert.match(await byId(page, 'alertMessage').getAttribute('data-text'), /26题未作答/);
    await settled(page);
    await shot(page, 'practice-confirm');
    await button(page, '确定').click();
    await byId(page, 'testResult').waitFor();
    await applied(page);
    await shot(page, 'practice-result');
    await button(page, '退出').click();
    f = await questionFrame(page, 1);
    await f.waitForSelector('#chongzuo');
    await shot(page, 'practice-reading');
    await f.click('#chongzuo');
    await f.waitForSelector('#chongzuo', { state: 'detached' });
    f = await questionFrame(page, 1);
    assert.equal(await f.locator('#chongzuo').count(), 0, 'redo starts practice again');
    assert.ok(!existsSync(userFile(app.home, 'la')), 'the submission took the resume point away');
    assert.ok(existsSync(userFile(app.home, 'lr')), 'and kept the learning record');
    await answer(page, f, 'A');
    assert.ok(existsSync(userFile(app.home, 'la')), 'an answer of the new run writes it again');
    assert.equal(replyLogs(app).length, 1, 'a right practice answer logs nothing');
    await shot(page, 'practice-redone');
    assert.deepEqual(h.errors, []);
  });
});

describe('test', () => {
  let h;
  before(async () => { h = await openApp('qbank-answer-host'); });
  after(async () => closeApp(h));

  test('a forced submission logs the run; browse reads it', async () => {
    const { page, app } = h;
    await button(page, '章节测试').click();
    let f = await questionFrame(page, 1);
    await closeNotice(page, true);
    await answer(page, f, 'A');
    assert.ok(existsSync(userFile(app.home, 'la')), 'an answer writes the resume point');
    assert.equal(replyLogs(app).length, 0, 'a test logs nothing before it is handed in');

    await byId(page, 'btnExplain').click();
    await button(page, '确定').waitFor();
    await settled(page);
    await shot(page, 'test-confirm');
    await button(page, '确定').click();
    await byId(page, 'testResult').waitFor();
    await applied(page);
    await shot(page, 'test-result');
    const [log] = await until('the answer log', () => replyLogs(app).length && replyLogs(app));
    assert.equal(log.TestType, '3');
    assert.equal(log.TestKind, 9);
    assert.equal(log.TestNum, '1');
    assert.ok(existsSync(userFile(app.home, 'lr')), 'a forced submission saves the learning record');
    assert.ok(readFileSync(userFile(app.home, 'lr'), 'utf8').includes('<plist'), 'as a property list');
    assert.ok(!existsSync(userFile(app.home, 'la')), 'and removes the resume point');

    await button(page, '查看解析').click();
    f = await questionFrame(page, 1);
    await f.waitForSelector('#chongzuo');
    await shot(page, 'test-browse');
    assert.deepEqual(h.errors, []);
  });
});
