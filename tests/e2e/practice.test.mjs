// The question pages in Chromium through the real page: the answering screen's stand-in
// (qbank-practice-host) over a run of all seven question types from the sample bank, in the
// three modes, at night, and over a hostile bank. What the pages send to the app shows in the host's
// status label ("calls: ..."), with the question on screen and its state.
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  answerRadio, applied, browserFrame, browserGone, browserPicture, browserShown, callCount, calls, chooseSegment, closeApp,
  contrastRatio, explainComes, explainShown, lastCalls, loadsTried, openApp, optionState, pagesBuilt, questionPage,
  screenshot, settled, skipWithout, statusShows, tapOptionRow, tempDir, turnTo, typeAnswer, until, yourChoice,
} from './harness.mjs';

skipWithout({ programs: ['qbank-practice-host', 'sampledata', 'resources/jquery-3.6.1.min.js'] });

const GREEN = 'rgb(0, 102, 0)';
const RED = 'rgb(255, 0, 0)';

describe('practice mode', () => {
  let h;
  before(async () => { h = await openApp('qbank-practice-host', ['--mode', '0'], { consoleErrors: true }); });
  after(async () => closeApp(h));

  test('every type answers and is judged at once', async () => {
    const { page } = h;
    // One answer, wrong (B is right): marked, disabled, explained, logged.
    let f = await questionPage(page, 1);
    await screenshot(page, 'practice-practice-1');
    await answerRadio(page, f, 'A', 3);
    assert.equal(await callCount(page), 2);
    assert.deepEqual(await lastCalls(page, 2), ['markExamPapers:YES', 'saveToLastLearningRecord']);
    let opts = await optionState(f, 'radio');
    assert.ok(opts.every((o) => o.disabled), 'answered once');
    assert.ok(opts.find((o) => o.value === 'B').right);
    assert.equal(opts.find((o) => o.value === 'B').color, GREEN);
    assert.ok(opts.find((o) => o.value === 'A').wrong);
    assert.equal(opts.find((o) => o.value === 'A').color, RED);
    assert.ok(await explainShown(f));
    assert.deepEqual(await yourChoice(f), ['您的选择 :A (答错了)']);
    await screenshot(page, 'practice-practice-1-wrong');

    // A wide picture opens in the browser; a tap closes it. Then a right answer: not logged.
    f = await turnTo(page, '下一题', 2);
    await f.click('img[width="280"]');
    await browserFrame(page);
    await screenshot(page, 'practice-practice-2-picture');
    // It fits the screen: all of it shows, smaller than its own size, nothing to scroll.
    const fitted = await browserPicture(page, 'fitted');
    assert.ok(fitted.width < fitted.natural, `shown ${fitted.width} of its ${fitted.natural}`);
    assert.ok(fitted.left >= 0 && fitted.right <= fitted.frameWidth, `it lies from ${fitted.left} to ${fitted.right}`);
    assert.ok(fitted.scrollWidth <= fitted.frameWidth);
    // A double click on its right part: its own size, scrolled to that part; another fits it again.
    // (Clicks by position: the page a zoom loads in the frame is read from outside only.)
    await settled(page);  // the browser has slid in: its frame stands where a finger finds it
    const frameBox = await page.locator('iframe[data-frame="noscript"]').boundingBox();
    const k = frameBox.width / fitted.frameWidth;
    const x = (fx) => frameBox.x + (fitted.left + fitted.width * fx) * k, y = frameBox.y + ((fitted.top + fitted.bottom) / 2) * k;
    await page.mouse.dblclick(x(0.9), y);
    const zoomed = await browserPicture(page, 'zoomed');
    assert.equal(zoomed.width, zoomed.natural, 'its own size');
    assert.ok(zoomed.scrollWidth > zoomed.frameWidth && zoomed.scrollX > 0, `scrolled to ${zoomed.scrollX} of ${zoomed.scrollWidth}`);
    await screenshot(page, 'practice-practice-2-picture-zoomed');
    await page.mouse.dblclick(x(0.5), y);
    const again = await browserPicture(page, 'fitted');
    assert.ok(again.width < again.natural, 'fitted again');
    await page.mouse.click(x(0.5), y);
    await browserGone(page);
    assert.equal(await browserShown(page), false, 'a tap closes the browser');
    await answerRadio(page, f, 'B', 2);
    assert.deepEqual(await lastCalls(page, 2), ['saveToLastLearningRecord', 'saveToLastLearningRecord']);
    assert.deepEqual(await yourChoice(f), ['您的选择 :B (答对了)']);

    // A group sharing a stem, and one sharing options.
    f = await turnTo(page, '下一题', 3);
    assert.match(await f.textContent('#FrontTitle_Area'), /Tom works in a small bookshop/);
    await answerRadio(page, f, 'B', 2);
    for (let n = 4; n <= 6; n++) f = await turnTo(page, '下一题', n);
    assert.match(await f.textContent('#Reply_Area'), /Never mind\./);
    await answerRadio(page, f, 'B', 2);
    await screenshot(page, 'practice-practice-6-shared-options');

    // Check boxes (A and C are right): each tap judges the selection so far, unlogged; the
    // confirmation marks and logs the final one.
    for (let n = 7; n <= 9; n++) f = await turnTo(page, '下一题', n);
    await f.click('#checkbox_C');
    await statusShows(page, 'state=3 reply=C');
    await f.click('#checkbox_A');
    await statusShows(page, 'state=2 reply=AC');
    await f.click('#checkbox_A');
    await statusShows(page, 'state=3 reply=C');
    assert.ok(!(await lastCalls(page, 3)).includes('markExamPapers:YES'));
    assert.ok((await optionState(f, 'checkbox')).every((o) => !o.disabled && !o.right && !o.wrong));
    await f.click('#btnShowAnswer');
    await statusShows(page, 'markExamPapers:YES saveToLastLearningRecord');
    assert.ok(!(await calls(page)).last.slice(0, -2).includes('markExamPapers:YES'), 'only the confirmation is logged');
    opts = await optionState(f, 'checkbox');
    assert.deepEqual(opts.filter((o) => o.right).map((o) => o.value), ['A', 'C']);
    assert.deepEqual(opts.filter((o) => o.wrong).map((o) => o.value), []);
    assert.ok(opts.every((o) => o.disabled));
    assert.ok(await f.evaluate(() => document.getElementById('btnShowAnswer').disabled));
    assert.deepEqual(await yourChoice(f), ['您的选择 :C (答错了)']);
    await screenshot(page, 'practice-practice-9-checkboxes');

    f = await turnTo(page, '下一题', 10);
    await answerRadio(page, f, 'A', 2);

    // Free text: read back from the page by the app, never judged.
    f = await turnTo(page, '下一题', 11);
    await typeAnswer(page, f, '熟能生巧');
    await statusShows(page, 'state=1 reply=熟能生巧');
    assert.ok(await explainShown(f));
    assert.ok(await f.evaluate(() => document.getElementById('textarea_reply').disabled));
    await screenshot(page, 'practice-practice-11-free-text');
    f = await turnTo(page, '下一题', 12);
    await typeAnswer(page, f, 'singing');
    await statusShows(page, 'state=1 reply=singing');
    assert.ok(!(await lastCalls(page, 2)).includes('markExamPapers:YES'));
    assert.deepEqual(h.errors, []);
  });
});

// The colour shown through a stack of computed background colours ("rgb(...)" or "rgba(...)"),
// the outermost first, over the white of a page's canvas: each one laid over what lies under it.
function shownColour(layers) {
  let shown = [255, 255, 255];
  for (const css of layers) {
    const [r, g, b, a = 1] = css.match(/[\d.]+/g).map(Number);
    shown = [r, g, b].map((c, i) => c * a + shown[i] * (1 - a));
  }
  return `rgb(${shown.map((c) => Math.round(c)).join(', ')})`;
}

// 夜间模式 left on in the settings: an answer typed in 句子翻译 or 单词填空 and left locks its box,
// which keeps the night page's colours, its text readable; the page's scroll bar is dark too.
describe('night mode', () => {
  const home = tempDir('qbank-e2e-night-');
  let h;
  before(async () => {
    const preferences = path.join(home, 'Library', 'Preferences');
    mkdirSync(preferences, { recursive: true });
    writeFileSync(path.join(preferences, 'qbank.plist'), '<?xml version="1.0" encoding="UTF-8"?>\n'
      + '<plist version="1.0"><dict><key>isNightMode</key><integer>1</integer></dict></plist>\n');
    h = await openApp('qbank-practice-host', ['--mode', '0'], { consoleErrors: true, home });
  });
  after(async () => {
    try {
      await closeApp(h);
    } finally {
      rmSync(home, { recursive: true, force: true });
    }
  });

  test('a locked free answer keeps the night colours; the scroll bar is dark', async () => {
    const { page } = h;
    let f = await questionPage(page, 1);
    for (let n = 2; n <= 11; n++) f = await turnTo(page, '下一题', n);
    for (const [n, answer] of [[11, '熟能生巧'], [12, 'singing']]) {
      if (n === 12) f = await turnTo(page, '下一题', 12);
      await typeAnswer(page, f, answer);
      await statusShows(page, `state=1 reply=${answer}`);
      await screenshot(page, `practice-night-${n}-locked`);
      const seen = await f.evaluate(() => {
        const box = document.getElementById('textarea_reply');
        const layers = [];
        for (let el = box; el; el = el.parentElement) layers.unshift(getComputedStyle(el).backgroundColor);
        const [thumb, track] = getComputedStyle(document.documentElement).scrollbarColor.match(/rgba?\([^)]*\)/g) || [];
        return {
          locked: box.disabled, text: getComputedStyle(box).color, layers,
          page: getComputedStyle(document.body).backgroundColor, thumb, track,
        };
      });
      assert.ok(seen.locked, 'the box locks once left');
      assert.equal(seen.page, 'rgb(26, 33, 49)', 'a night page');
      const box = shownColour(seen.layers);
      const ratio = contrastRatio(seen.text, box);
      assert.ok(ratio >= 4.5, `the answer ${seen.text} on its box ${box}: contrast ${ratio.toFixed(2)}`);
      assert.ok(contrastRatio(box, 'rgb(255, 255, 255)') >= 4.5, `the box ${box} is dark, as the night page is`);

      // The scroll bar: its track is the page's own dark colour, its thumb shows on it.
      assert.ok(seen.thumb && seen.track, `scrollbar-color: ${seen.thumb} ${seen.track}`);
      const track = shownColour([seen.page, seen.track]);
      assert.ok(contrastRatio(track, 'rgb(255, 255, 255)') >= 4.5, `the scroll bar's track ${track} is dark`);
      assert.ok(contrastRatio(shownColour([track, seen.thumb]), track) >= 1.5, 'its thumb shows on it');
    }
    assert.deepEqual(h.errors, []);
  });
});

describe('test mode', () => {
  let h;
  before(async () => { h = await openApp('qbank-practice-host', ['--mode', '1'], { consoleErrors: true }); });
  after(async () => closeApp(h));

  // Its policy stops the browser's look-ahead at the meta tag: the page's answer names its
  // pictures, so they come with it, not once jQuery and the page's script have run.
  test('a page asks for its pictures as its HTML arrives', async () => {
    const f = await questionPage(h.page, 1);
    const times = await f.evaluate(() => {
      const first = (url, key) => Math.min(...performance.getEntriesByName(url).map((e) => e[key]));
      const marks = [...document.querySelectorAll('img[name^="right_"], img[name^="wrong_"]')].map((i) => i.src);
      return { script: first(document.querySelector('script[src]').src, 'responseEnd'), marks: marks.map((u) => [u, first(u, 'startTime')]) };
    });
    assert.ok(times.marks.length >= 2, JSON.stringify(times));
    for (const [url, asked] of times.marks) assert.ok(asked <= times.script, `${url} asked for at ${asked}, jQuery came at ${times.script}`);
  });

  test('answers are kept unmarked, shown again on a reload, and the last page submits', async () => {
    const { page } = h;
    let f = await questionPage(page, 1);
    // The favourite icon on a test page (no buttons below the question).
    assert.equal(await f.locator('#favStrBtn').count(), 0);
    await f.click('#fav');
    await statusShows(page, 'fav');
    await f.waitForFunction(() => document.getElementById('fav').getAttribute('src').endsWith('ic_t_fav_true.png'));
    assert.ok((await f.getAttribute('#fav', 'src')).endsWith('ic_t_fav_true.png'));
    assert.deepEqual(await lastCalls(page, 4), ['favClick']);

    await answerRadio(page, f, 'A', 3);
    await answerRadio(page, f, 'B', 2);
    let opts = await optionState(f, 'radio');
    assert.ok(opts.every((o) => !o.disabled && !o.right && !o.wrong), 'nothing is marked in a test');
    assert.equal(await explainShown(f), false);
    assert.deepEqual(await lastCalls(page, 4), ['favClick', 'saveToLastLearningRecord', 'saveToLastLearningRecord']);
    await screenshot(page, 'practice-test-1');
    // Loaded again, the page shows the saved selection.
    await turnTo(page, '下一题', 2);
    f = await turnTo(page, '上一题', 1);
    await f.waitForFunction(() => [...document.querySelectorAll('input[name="radiogroup"]')].some((i) => i.value === 'B' && i.checked));
    assert.ok((await optionState(f, 'radio')).find((o) => o.value === 'B').checked);

    for (let n = 2; n <= 9; n++) f = await turnTo(page, '下一题', n);
    assert.equal(await f.locator('#btnShowAnswer').count(), 0);
    await f.click('#checkbox_A');
    await f.click('#checkbox_C');
    await statusShows(page, 'state=2 reply=AC');
    assert.ok((await optionState(f, 'checkbox')).every((o) => !o.disabled && !o.right));

    f = await turnTo(page, '下一题', 10);
    f = await turnTo(page, '下一题', 11);
    await typeAnswer(page, f, 'Practice makes perfect');
    await statusShows(page, 'state=1 reply=Practice makes perfect');
    assert.equal(await explainShown(f), false);

    f = await turnTo(page, '下一题', 12);
    assert.equal(await f.locator('#belowView input').count(), 0);
    const before = await callCount(page);
    await f.click('#MarkBtn_Area input[type="button"]');
    await statusShows(page, `calls ${before + 1}:`);
    assert.deepEqual(await lastCalls(page, 1), ['markClick']);
    await screenshot(page, 'practice-test-12-mark');
    assert.deepEqual(h.errors, []);
  });
});

describe('reading mode', () => {
  let h;
  before(async () => { h = await openApp('qbank-practice-host', ['--mode', '2'], { consoleErrors: true }); });
  after(async () => closeApp(h));

  test('right answers and explanations show; the buttons below reach the screen', async () => {
    const { page } = h;
    // The first question's page again, loaded while the browser shows it.
    await questionPage(page, 1);
    for (let n = 2; n <= 4; n++) await turnTo(page, '下一题', n);
    for (let n = 3; n >= 2; n--) await turnTo(page, '上一题', n);
    let f = await turnTo(page, '上一题', 1);
    await explainComes(f);
    assert.ok(await explainShown(f));
    const opts = await optionState(f, 'radio');
    assert.deepEqual(opts.filter((o) => o.right).map((o) => o.value), ['B']);
    assert.ok(opts.every((o) => o.disabled && !o.checked && !o.wrong));
    assert.deepEqual(await yourChoice(f), []);
    await screenshot(page, 'practice-reading-1');
    assert.deepEqual(await f.locator('#belowView input').evaluateAll((els) => els.map((e) => e.name)), ['收藏', '重做', '笔记']);
    await f.click('#chongzuo');
    await statusShows(page, 'againTest');
    await f.click('#belowView input[name="笔记"]');
    await statusShows(page, 'openMyNote');
    await f.click('#favStrBtn');
    await statusShows(page, 'favClick');
    await f.waitForFunction(() => document.getElementById('favStrBtn').getAttribute('src').endsWith('favCancelBtn.png'));
    assert.ok((await f.getAttribute('#favStrBtn', 'src')).endsWith('favCancelBtn.png'));
    assert.deepEqual(await lastCalls(page, 4), ['againTest', 'openMyNote', 'favClick']);

    for (let n = 2; n <= 9; n++) f = await turnTo(page, '下一题', n);
    await explainComes(f);
    const boxes = await optionState(f, 'checkbox');
    assert.deepEqual(boxes.filter((o) => o.right).map((o) => o.value), ['A', 'C']);
    assert.ok(boxes.every((o) => o.disabled));
    f = await turnTo(page, '下一题', 10);
    f = await turnTo(page, '下一题', 11);
    await explainComes(f);
    assert.ok(await explainShown(f));
    assert.match(await f.textContent('#Explain_Area'), /正确答案: 熟能生巧。/);
    await screenshot(page, 'practice-reading-11');
    assert.deepEqual(h.errors, []);
  });
});

describe('a hostile bank', () => {
  let h;
  before(async () => { h = await openApp('qbank-practice-host', ['--mode', '0', '--bank', 'hostile'], { consoleErrors: true }); });
  after(async () => closeApp(h));

  test('runs nothing and sends nothing', async () => {
    const { page } = h;
    const ours = ['radioReplyClick(this)', 'checkboxReplyClick()', 'saveAndDisplayAnswerClick()', 'getTextarea()',
      'favClick()', 'noteClick(this)', 'markClick(this)', 'imageclick(this)', 'javascript:void(0)'];
    const frames = [await questionPage(page, 1), await questionPage(page, 2)];
    // Until each page has stood well past its meta refresh's second, by its own clock, and the app
    // has applied whatever the pages sent meanwhile.
    for (const f of frames) await f.waitForFunction(() => performance.now() > 2500, null, { timeout: 20000 });
    await applied(page);
    await screenshot(page, 'practice-hostile-1');
    assert.equal(await callCount(page), 0);
    for (const f of frames) {
      const found = await f.evaluate(() => {
        const handlers = [];
        for (const el of document.querySelectorAll('*'))
          for (const a of el.attributes) if (a.name.startsWith('on')) handlers.push(a.value);
        return {
          handlers,
          scripts: document.scripts.length,
          active: document.querySelectorAll('iframe, frame, object, embed, base, meta[http-equiv="refresh"]').length,
        };
      });
      assert.deepEqual(found.handlers.filter((x) => !ours.includes(x)), []);
      assert.equal(found.scripts, 2, 'only the page\'s own scripts');
      assert.equal(found.active, 0);
    }
    // A picture whose name is all quotes opens; an option whose name is a quote answers.
    const f = frames[0];
    await f.click('img[width="280"]');
    await browserFrame(page);
    await screenshot(page, 'practice-hostile-picture');
    await (await browserFrame(page)).click('img');
    await browserGone(page);
    assert.equal(await callCount(page), 0);
    await f.locator('input[type="radio"]').nth(1).click();
    await statusShows(page, "state=2 reply=B'");
    const f3 = await turnTo(page, '下一题', 2) && await turnTo(page, '下一题', 3);
    assert.equal(await f3.evaluate(() => document.querySelector('input[name="test_answer"]').value),
      '</textarea><img src=x onerror="markClick(this)">');
    assert.equal(await f3.evaluate(() => document.querySelectorAll('img[onerror], [onfocus]').length), 0);
    // Whatever the page tried has been tried, and whatever it sent has been applied.
    await loadsTried(f3);
    await applied(page);
    assert.equal(await callCount(page), 1);
    assert.deepEqual(await lastCalls(page, 1), ['saveToLastLearningRecord']);
  });
});

describe('what a hostile bank points at', () => {
  let h, remote;
  const remoteSeen = [];
  before(async () => {
    // A host of its own stands for the web: every request that reaches it is one too many.
    remote = http.createServer((req, res) => { remoteSeen.push(req.url); res.writeHead(404); res.end(); });
    await new Promise((r) => remote.listen(0, '127.0.0.1', r));
    h = await openApp('qbank-practice-host', ['--mode', '0', '--bank', 'hostile', '--remote', `http://127.0.0.1:${remote.address().port}`], { consoleErrors: true });
  });
  after(async () => {
    await closeApp(h);
    remote.close();
  });

  test('loads nothing of it, while the page\'s own style and pictures and the bank\'s picture show', async () => {
    const { page } = h;
    // Whatever the app's server answers from here on (the third question's page loads when the
    // second is shown); a load the policy refuses never reaches it.
    const answered = [];
    h.browser.context.on('response', (r) => answered.push(r.url()));
    await questionPage(page, 1);
    await turnTo(page, '下一题', 2);
    const f = await turnTo(page, '下一题', 3);
    // Until every load the page would make late (the audio's, the font's) has been tried, and the
    // refusals have reached the console.
    await loadsTried(f);
    await until('the refusals reported', () => h.errors.some((e) => /Content Security Policy/.test(e) && e.includes('probe')));
    await screenshot(page, 'practice-hostile-references');
    const seen = await f.evaluate(() => ({
      // The bank's references are all there, so that each was tried ...
      tried: document.querySelectorAll('img[src*="probe"], link[href*="probe"], audio[src*="probe"], source[src*="probe"], ' +
        'span[style*="probe"], style').length,
      // ... and none was fetched (a refused load is listed with no answer).
      fetched: performance.getEntriesByType('resource').filter((e) => e.name.includes('probe') && e.responseStatus > 0)
        .map((e) => e.name),
      // The page's style sheet and style element hold ...
      bodyMargin: getComputedStyle(document.body).marginTop,
      titleSize: getComputedStyle(document.getElementById('MainTitle_Area')).fontSize,
      // ... and the bank's own picture and the page's own buttons show.
      bankPicture: [...document.images].filter((i) => i.src.includes('/home/')).map((i) => i.naturalWidth),
      ownPictures: [...document.querySelectorAll('#belowView input[type="image"]')].map((i) => i.src.split('/').pop()),
    }));
    assert.ok(seen.tried >= 8, JSON.stringify(seen));
    assert.deepEqual(seen.fetched, []);
    assert.deepEqual(answered.filter((u) => u.includes('probe')), []);
    assert.ok(answered.some((u) => u.includes('qbpage=')), 'the page was watched as it loaded');
    assert.deepEqual(remoteSeen, []);
    assert.equal(seen.bodyMargin, '0px', 'main.css applies');
    assert.equal(seen.titleSize, '18px', 'the page\'s style element applies');
    assert.deepEqual(seen.bankPicture, [400]);
    assert.ok(seen.ownPictures.length > 0);
    for (const p of seen.ownPictures) assert.ok(answered.some((u) => u.endsWith(`/bundle/${p}`)), `${p} in ${answered}`);
    // The page tells of the refusals, and of nothing else.
    assert.ok(h.errors.some((e) => /Content Security Policy/.test(e) && e.includes('probe')), h.errors.join('\n'));
    assert.deepEqual(h.errors.filter((e) => !/Content Security Policy/.test(e)), []);
  });
});

// An option is chosen by a tap anywhere on its row: on its empty right part, and between two lines
// of an option that takes several, in each mode, font size and style, on the phone and the pad;
// where the options are locked (reading mode) such a tap chooses nothing. The run: three single
// choices (951: short options and one of two lines and more; 952: short options; 954: an option
// that is a paragraph of the bank's markup) and a multiple choice (953).
const FONTS = { 小号: 12, 中号: 18, 大号: 20, 特大: 24, 超大: 28 };
const MODES = ['练习', '考试', '阅读'];
for (const idiom of ['phone', 'pad']) {
  describe(`an option's whole row on the ${idiom}`, () => {
    let h;
    before(async () => { h = await openApp('qbank-practice-host', ['--bank', 'rows', '--idiom', idiom], { consoleErrors: true }); });
    after(async () => closeApp(h));

    // mode, font, style; each step: the question, the option, the place on its row, and what the
    // host then shows ('' : nothing is chosen, nothing sent).
    const practice = [
      [1, 'B', 'between', 'state=2 reply=B'], [2, 'A', 'right', 'state=3 reply=A'], [3, 'B', 'between', 'state=2 reply=B'],
      [4, 'A', 'right', 'state=3 reply=A'], [4, 'B', 'between', 'state=2 reply=AB'],
    ];
    const testing = [
      [1, 'D', 'right', 'state=3 reply=D'], [1, 'B', 'between', 'state=2 reply=B'],
      [4, 'B', 'between', 'state=3 reply=B'], [4, 'D', 'right', 'state=3 reply=BD'],
    ];
    const reading = [[1, 'B', 'between', ''], [1, 'D', 'right', ''], [4, 'B', 'between', ''], [4, 'A', 'right', '']];
    const cases = [
      ['练习', '小号', '日间', practice], ['练习', '中号', '夜间', practice], ['练习', '大号', '日间', practice],
      ['练习', '特大', '夜间', practice], ['练习', '超大', '日间', practice],
      ['考试', idiom === 'pad' ? '小号' : '超大', '夜间', testing], ['阅读', idiom === 'pad' ? '超大' : '小号', '日间', reading],
    ];

    test('a tap on the empty right part or between the lines chooses the option', async () => {
      const { page } = h;
      await questionPage(page, 1);
      let at = 1;
      // As the host starts; each change is chosen once the pages of the last have been built.
      const chosen = { mode: '练习', font: '中号', style: '日间' };
      const built = () => pagesBuilt(page, at, { mode: MODES.indexOf(chosen.mode), px: FONTS[chosen.font], night: chosen.style === '夜间' });
      for (const [mode, font, style, steps] of cases) {
        for (const [key, title] of Object.entries({ mode, font, style })) {
          if (chosen[key] === title) continue;
          chosen[key] = title;
          await chooseSegment(page, title);
          await built();
        }
        for (const [n, value, where, shows] of steps) {
          const what = `${idiom} ${mode} ${font} ${style}: question ${n}, ${value} at ${where}`;
          while (at !== n) {
            const forward = n > at;
            at += forward ? 1 : -1;
            await turnTo(page, forward ? '下一题' : '上一题', at);
          }
          await built();
          const f = await questionPage(page, n);
          const kind = n === 4 ? 'checkbox' : 'radio';
          const before = await callCount(page);
          const tapped = await tapOptionRow(page, f, `${kind}_${value}`, where);
          if (where === 'between') assert.ok(tapped.lines >= 2, `${what}: ${tapped.lines} line(s)`);
          const option = (await optionState(f, kind)).find((o) => o.value === value);
          if (shows) {
            assert.ok(option.checked, `${what}: a finger there finds ${tapped.hit}, and the option is not chosen`);
            await statusShows(page, shows);
          } else {
            await applied(page);
            assert.ok(option.disabled && !option.checked, `${what}: locked and unchosen`);
            assert.equal(await callCount(page), before, `${what}: nothing sent`);
          }
        }
        await screenshot(page, `practice-rows-${idiom}-${mode}-${font}-${style}`);
      }
      assert.deepEqual(h.errors, []);
    });
  });
}
