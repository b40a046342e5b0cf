// The answering screen in Chromium through the real page (qbank-answer-host): a chapter of the
// sample bank answered in practice mode (answers, paging by drags and buttons, favourite, the
// answer card, the bar following a long page under the wheel, 批阅, the result, reading mode and
// redo) and in test mode (a forced submission and browsing), with the answer log reaching the
// reference server and the record files in the home. Every step waits for the state it needs:
// the app has applied what the page sent, the question stands on screen loaded, the notice is
// up or gone.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import {
  answerOption, applied, barAtRest, barTop, button, cardJump, closeApp, closeNotice, dragPage, kBarAtRest, openApp,
  questionFrame, replyLogs, screenshot, settled, skipWithout, until, userFile, view,
} from './harness.mjs';

skipWithout({ programs: ['qbank-answer-host', 'sampledata', 'resources/jquery-3.6.1.min.js'] });

describe('practice', () => {
  let h;
  before(async () => { h = await openApp('qbank-answer-host'); });
  after(async () => closeApp(h));

  test('answers, pages both ways, favourite, card, the bar, 批阅, result, reading and redo', async () => {
    const { page, app } = h;
    await button(page, '章节练习').first().click();
    let f = await questionFrame(page, 1);
    await screenshot(page, 'answer-practice-open');
    await closeNotice(page, true);
    // The page starts below the bar.
    const top = await f.evaluate(() => document.getElementById('MainTitle_Area').getBoundingClientRect().top);
    assert.ok(top >= 64, `the question's title stands at ${top}, under the bar`);

    // A wrong practice answer: its log goes to the server at once.
    await answerOption(page, f, 'B');  // the sample's first answer is A
    const [log] = await until('the answer log', () => replyLogs(app).length && replyLogs(app));
    assert.equal(log.TestType, '1');
    assert.equal(log.ReplyLogArr.length, 1);
    assert.equal(log.ReplyLogArr[0].IsRight, 'False');
    await screenshot(page, 'answer-practice-answered');

    // Paging: a drag to the left, the next button, a drag back, the previous button.
    await dragPage(page, -200);
    f = await questionFrame(page, 2);
    await closeNotice(page, false);
    await view(page, 'nextButton').click();
    f = await questionFrame(page, 3);
    await dragPage(page, 200);
    f = await questionFrame(page, 2);
    await screenshot(page, 'answer-practice-dragged-back');
    await view(page, 'previousButton').click();
    f = await questionFrame(page, 1);
    await view(page, 'nextButton').click();
    f = await questionFrame(page, 2);

    await f.click('#fav');
    await f.waitForFunction(() => document.getElementById('fav').getAttribute('src').includes('fav_true'));
    await applied(page);
    await screenshot(page, 'answer-practice-favourite');

    // The card: its table scrolls under the wheel; number 23 (a page longer than the screen) turns the screen.
    f = await cardJump(page, 23, 300);
    // Leaving the card for a question of a style not seen yet.
    if (await view(page, 'styleLayer').count()) await closeNotice(page, true);

    // The wheel scrolls the page; the bar follows it up, and comes back with it.
    assert.equal(await barTop(page), kBarAtRest);
    const frameBox = await view(page, 'myScrollView').boundingBox();
    await page.mouse.move(frameBox.x + frameBox.width / 2, frameBox.y + frameBox.height / 2);
    await page.mouse.wheel(0, 200);
    await page.waitForFunction(() => Number.parseFloat(document.querySelector('.k-NavigationBar').style.top) < 20);
    await applied(page);
    await screenshot(page, 'answer-practice-scrolled');
    const scrolled = await f.evaluate(() => window.scrollY);
    assert.ok(scrolled > 0, 'the page scrolled');
    // Up as far as the page, until the whole bar (44) and the status strip (20) are out of sight.
    assert.equal(await barTop(page), 20 - scrolled < -44 ? -64 : 20 - scrolled, 'the bar went up as far as the page');
    await page.mouse.wheel(0, -200);
    await barAtRest(page);

    // Back by the card to a short page, whose 批阅 is clear of the buttons: it submits in practice
    // mode, the result shows, then reading mode from question 1.
    f = await cardJump(page, 4);
    await screenshot(page, 'answer-practice-card');
    await f.click('input[name="批阅"]');
    // 26 questions unanswered: the app asks first.
    await view(page, 'alertMessage').waitFor();
    assert.match(await view(page, 'alertMessage').getAttribute('data-text'), /26题未作答/);
    await settled(page);
    await screenshot(page, 'answer-practice-confirm');
    await button(page, '确定').first().click();
    await view(page, 'testResult').waitFor();
    await applied(page);
    await screenshot(page, 'answer-practice-result');
    await button(page, '退出').first().click();
    f = await questionFrame(page, 1);
    await f.waitForSelector('#chongzuo');
    await screenshot(page, 'answer-practice-reading');
    await f.click('#chongzuo');
    await f.waitForSelector('#chongzuo', { state: 'detached' });
    f = await questionFrame(page, 1);
    assert.equal(await f.locator('#chongzuo').count(), 0, 'redo starts practice again');
    assert.ok(!existsSync(userFile(app.home, 'la', 'student1')), 'the submission took the resume point away');
    assert.ok(existsSync(userFile(app.home, 'lr', 'student1')), 'and kept the learning record');
    await answerOption(page, f, 'A');
    assert.ok(existsSync(userFile(app.home, 'la', 'student1')), 'an answer of the new run writes it again');
    assert.equal(replyLogs(app).length, 1, 'a right practice answer logs nothing');
    await screenshot(page, 'answer-practice-redone');
    assert.deepEqual(h.errors, []);
  });
});

describe('test', () => {
  let h;
  before(async () => { h = await openApp('qbank-answer-host'); });
  after(async () => closeApp(h));

  test('a forced submission logs the run; browse reads it', async () => {
    const { page, app } = h;
    await button(page, '章节测试').first().click();
    let f = await questionFrame(page, 1);
    await closeNotice(page, true);
    await answerOption(page, f, 'A');
    assert.ok(existsSync(userFile(app.home, 'la', 'student1')), 'an answer writes the resume point');
    assert.equal(replyLogs(app).length, 0, 'a test logs nothing before it is handed in');

    await view(page, 'btnExplain').click();
    await button(page, '确定').first().waitFor();
    await settled(page);
    await screenshot(page, 'answer-test-confirm');
    await button(page, '确定').first().click();
    await view(page, 'testResult').waitFor();
    await applied(page);
    await screenshot(page, 'answer-test-result');
    const [log] = await until('the answer log', () => replyLogs(app).length && replyLogs(app));
    assert.equal(log.TestType, '3');
    assert.equal(log.TestKind, 9);
    assert.equal(log.TestNum, '1');
    assert.ok(existsSync(userFile(app.home, 'lr', 'student1')), 'a forced submission saves the learning record');
    assert.ok(readFileSync(userFile(app.home, 'lr', 'student1'), 'utf8').includes('<plist'), 'as a property list');
    assert.ok(!existsSync(userFile(app.home, 'la', 'student1')), 'and removes the resume point');

    await button(page, '查看解析').first().click();
    f = await questionFrame(page, 1);
    await f.waitForSelector('#chongzuo');
    await screenshot(page, 'answer-test-browse');
    assert.deepEqual(h.errors, []);
  });
});
