// The question pages in Chromium through the real page: the answering screen's stand-in
// (qbank-practice-host) over a run of all seven question types from the sample bank, in the
// three modes, and over a hostile bank. What the pages send to the app shows in the host's
// status label ("calls: ..."), with the question on screen and its state.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, describe, test } from 'node:test';

import { artifactPath, closeApp, openApp, skipWithout } from './harness.mjs';

skipWithout({ programs: ['qbank-practice-host', 'sampledata', 'resources/jquery-3.6.1.min.js'] });

// One host and its page in Chromium.
async function openHost(args) {
  const h = await openApp('qbank-practice-host', args);
  h.page.on('console', (m) => { if (m.type() === 'error') h.errors.push(`${m.text()} (${m.location().url})`); });
  return h;
}

const statusText = (page) => page.locator('[data-identifier="status"]').getAttribute('data-text');
// The calls the pages made: their count, and the last four.
async function calls(page) {
  const m = ((await statusText(page)) || '').match(/calls (\d+):(.*)$/s);
  return { count: Number(m[1]), last: m[2].trim().split(/\s+/).filter(Boolean) };
}

async function waitForStatus(page, part) {
  await page.waitForFunction((p) => {
    const el = document.querySelector('[data-identifier="status"]');
    return el && el.dataset.text.includes(p);
  }, part);
}

// The frame of question n (from 1), once its page has loaded with its script.
async function questionFrame(page, n) {
  const prefix = `${n}/`;
  for (let tries = 0; tries < 100; tries++) {
    for (const f of page.frames()) {
      if (f === page.mainFrame()) continue;
      try {
        const ok = await f.evaluate((p) => {
          const t = document.getElementById('MainTitle_Area');
          return !!(t && t.textContent.trim().startsWith(p) && window.jQuery && document.readyState === 'complete');
        }, prefix);
        if (ok) return f;
      } catch { /* a frame between loads */ }
    }
    await page.waitForTimeout(100);
  }
  throw new Error(`no page of question ${n}`);
}

async function go(page, title, n) {
  await page.locator(`.k-Button[data-title="${title}"]`).click();
  await waitForStatus(page, `question ${n}/`);
  return questionFrame(page, n);
}

async function chooseMode(page, name) {
  await page.locator(`.k-SegmentedControl .segment:text-is("${name}")`).click();
  await page.waitForTimeout(300);
}

// What an option shows: checked, disabled, its label's colour, its marks.
function optionState(frame, kind) {
  return frame.evaluate((k) => [...document.querySelectorAll(`input[name="${k}group"]`)].map((i) => ({
    value: i.value,
    checked: i.checked,
    disabled: i.disabled,
    color: getComputedStyle(i.labels[0]).color,
    right: [...document.getElementsByName(`right_${i.value}`)].some((m) => m.style.display !== 'none'),
    wrong: [...document.getElementsByName(`wrong_${i.value}`)].some((m) => m.style.display !== 'none'),
  })), kind);
}

const explainShown = (frame) => frame.evaluate(() => getComputedStyle(document.getElementById('Explain_Area')).display !== 'none');
const yourChoice = (frame) => frame.evaluate(() => [...document.querySelectorAll('#Explain_Area td')].map((td) => td.textContent).filter((t) => t.startsWith('您的选择')));
const GREEN = 'rgb(0, 102, 0)';
const RED = 'rgb(255, 0, 0)';

async function shot(page, name) {
  await page.screenshot({ path: artifactPath(`practice-${name}.png`) });
}

// The picture browser's frame: a page of one picture, no question.
async function browserFrame(page) {
  for (let tries = 0; tries < 100; tries++) {
    for (const f of page.frames()) {
      if (f === page.mainFrame()) continue;
      try {
        const ok = await f.evaluate(() => !document.getElementById('zoom') && document.images.length === 1 &&
          document.images[0].complete && document.images[0].naturalWidth > 0);
        if (ok) return f;
      } catch { /* between loads */ }
    }
    await page.waitForTimeout(100);
  }
  throw new Error('no picture browser');
}

// In the page (whole in itself): where the picture browser's picture stands in its frame (frame
// pixels), its own width, and how far its page is scrolled and could be, read from outside the
// frame (its page runs no script); null until the picture is loaded and, when want is "fitted" or
// "zoomed", shown so.
function browserPictureIn(want) {
  for (const f of document.querySelectorAll('iframe')) {
    let d, w;
    try {
      d = f.contentDocument;
      w = f.contentWindow;
    } catch { continue; }
    if (!d || d.getElementById('zoom') || d.images.length !== 1 || !d.images[0].complete) continue;
    const img = d.images[0], r = img.getBoundingClientRect();
    const p = { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, natural: img.naturalWidth,
      frameWidth: w.innerWidth,
      scrollX: w.scrollX, scrollWidth: d.scrollingElement.scrollWidth };
    if (!p.natural) continue;
    if (want === 'fitted' && !(p.width < p.natural)) continue;
    if (want === 'zoomed' && !(p.width === p.natural && p.scrollX > 0)) continue;
    return p;
  }
  return null;
}
const browserPicture = async (page, want = '') => (await page.waitForFunction(browserPictureIn, want)).jsonValue();

// Whether a picture browser's page is on screen.
const browserShown = (page) => page.evaluate(() => [...document.querySelectorAll('iframe')].some((f) => {
  try {
    const r = f.getBoundingClientRect();
    return r.width > 0 && !f.contentDocument.getElementById('zoom') && f.contentDocument.images.length === 1;
  } catch { return false; }
}));

async function typeAnswer(page, f, text) {
  await f.click('#textarea_reply');
  await page.keyboard.type(text);
  // Leaving the text area sends its answer.
  await f.click('#MainTitle_Area');
}

async function answerRadio(page, f, value, state) {
  await f.click(`#radio_${value}`);
  await waitForStatus(page, `state=${state} reply=${value}`);
}

const last = async (page, n) => (await calls(page)).last.slice(-n);
const callCount = async (page) => (await calls(page)).count;

describe('practice mode', () => {
  let h;
  before(async () => { h = await openHost(['--mode', '0']); });
  after(async () => closeApp(h));

  test('every type answers and is judged at once', async () => {
    const { page } = h;
    // One answer, wrong (B is right): marked, disabled, explained, logged.
    let f = await questionFrame(page, 1);
    await shot(page, 'practice-1');
    await answerRadio(page, f, 'A', 3);
    assert.equal(await callCount(page), 2);
    assert.deepEqual(await last(page, 2), ['markExamPapers:YES', 'saveToLastLearningRecord']);
    let opts = await optionState(f, 'radio');
    assert.ok(opts.every((o) => o.disabled), 'answered once');
    assert.ok(opts.find((o) => o.value === 'B').right);
    assert.equal(opts.find((o) => o.value === 'B').color, GREEN);
    assert.ok(opts.find((o) => o.value === 'A').wrong);
    assert.equal(opts.find((o) => o.value === 'A').color, RED);
    assert.ok(await explainShown(f));
    assert.deepEqual(await yourChoice(f), ['您的选择 :A (答错了)']);
    await shot(page, 'practice-1-wrong');

    // A wide picture opens in the browser; a tap closes it. Then a right answer: not logged.
    f = await go(page, '下一题', 2);
    await f.click('img[width="280"]');
    await browserFrame(page);
    await shot(page, 'practice-2-picture');
    // It fits the screen: all of it shows, smaller than its own size, nothing to scroll.
    const fitted = await browserPicture(page, 'fitted');
    assert.ok(fitted.width < fitted.natural, `shown ${fitted.width} of its ${fitted.natural}`);
    assert.ok(fitted.left >= 0 && fitted.right <= fitted.frameWidth, `it lies from ${fitted.left} to ${fitted.right}`);
    assert.ok(fitted.scrollWidth <= fitted.frameWidth);
    // A double click on its right part: its own size, scrolled to that part; another fits it again.
    // (Clicks by position: the page a zoom loads in the frame is read from outside only.)
    const frameBox = await page.locator('iframe[data-frame="noscript"]').boundingBox();
    const k = frameBox.width / fitted.frameWidth;
    const x = (fx) => frameBox.x + (fitted.left + fitted.width * fx) * k, y = frameBox.y + ((fitted.top + fitted.bottom) / 2) * k;
    await page.mouse.dblclick(x(0.9), y);
    const zoomed = await browserPicture(page, 'zoomed');
    assert.equal(zoomed.width, zoomed.natural, 'its own size');
    assert.ok(zoomed.scrollWidth > zoomed.frameWidth && zoomed.scrollX > 0, `scrolled to ${zoomed.scrollX} of ${zoomed.scrollWidth}`);
    await shot(page, 'practice-2-picture-zoomed');
    await page.mouse.dblclick(x(0.5), y);
    const again = await browserPicture(page, 'fitted');
    assert.ok(again.width < again.natural, 'fitted again');
    await page.mouse.click(x(0.5), y);
    await page.waitForFunction(() => true);
    for (let i = 0; i < 50 && await browserShown(page); i++) await page.waitForTimeout(100);
    assert.equal(await browserShown(page), false, 'a tap closes the browser');
    await answerRadio(page, f, 'B', 2);
    assert.deepEqual(await last(page, 2), ['saveToLastLearningRecord', 'saveToLastLearningRecord']);
    assert.deepEqual(await yourChoice(f), ['您的选择 :B (答对了)']);

    // A group sharing a stem, and one sharing options.
    f = await go(page, '下一题', 3);
    assert.match(await f.textContent('#FrontTitle_Area'), /Tom works in a small bookshop/);
    await answerRadio(page, f, 'B', 2);
    for (let n = 4; n <= 6; n++) f = await go(page, '下一题', n);
    assert.match(await f.textContent('#Reply_Area'), /Never mind\./);
    await answerRadio(page, f, 'B', 2);
    await shot(page, 'practice-6-shared-options');

    // Check boxes (A and C are right): each tap judges the selection so far, unlogged; the
    // confirmation marks and logs the final one.
    for (let n = 7; n <= 9; n++) f = await go(page, '下一题', n);
    await f.click('#checkbox_C');
    await waitForStatus(page, 'state=3 reply=C');
    await f.click('#checkbox_A');
    await waitForStatus(page, 'state=2 reply=AC');
    await f.click('#checkbox_A');
    await waitForStatus(page, 'state=3 reply=C');
    assert.ok(!(await last(page, 3)).includes('markExamPapers:YES'));
    assert.ok((await optionState(f, 'checkbox')).every((o) => !o.disabled && !o.right && !o.wrong));
    await f.click('#btnShowAnswer');
    await waitForStatus(page, 'markExamPapers:YES saveToLastLearningRecord');
    assert.ok(!(await calls(page)).last.slice(0, -2).includes('markExamPapers:YES'), 'only the confirmation is logged');
    opts = await optionState(f, 'checkbox');
    assert.deepEqual(opts.filter((o) => o.right).map((o) => o.value), ['A', 'C']);
    assert.deepEqual(opts.filter((o) => o.wrong).map((o) => o.value), []);
    assert.ok(opts.every((o) => o.disabled));
    assert.ok(await f.evaluate(() => document.getElementById('btnShowAnswer').disabled));
    assert.deepEqual(await yourChoice(f), ['您的选择 :C (答错了)']);
    await shot(page, 'practice-9-checkboxes');

    f = await go(page, '下一题', 10);
    await answerRadio(page, f, 'A', 2);

    // Free text: read back from the page by the app, never judged.
    f = await go(page, '下一题', 11);
    await typeAnswer(page, f, '熟能生巧');
    await waitForStatus(page, 'state=1 reply=熟能生巧');
    assert.ok(await explainShown(f));
    assert.ok(await f.evaluate(() => document.getElementById('textarea_reply').disabled));
    await shot(page, 'practice-11-free-text');
    f = await go(page, '下一题', 12);
    await typeAnswer(page, f, 'singing');
    await waitForStatus(page, 'state=1 reply=singing');
    assert.ok(!(await last(page, 2)).includes('markExamPapers:YES'));
    assert.deepEqual(h.errors, []);
  });
});

describe('test mode', () => {
  let h;
  before(async () => { h = await openHost(['--mode', '1']); });
  after(async () => closeApp(h));

  test('answers are kept unmarked, shown again on a reload, and the last page submits', async () => {
    const { page } = h;
    let f = await questionFrame(page, 1);
    // The favourite icon on a test page (no buttons below the question).
    assert.equal(await f.locator('#favStrBtn').count(), 0);
    await f.click('#fav');
    await waitForStatus(page, 'fav');
    await page.waitForFunction(async () => true);
    for (let i = 0; i < 30 && !(await f.getAttribute('#fav', 'src')).endsWith('ic_t_fav_true.png'); i++) await page.waitForTimeout(100);
    assert.ok((await f.getAttribute('#fav', 'src')).endsWith('ic_t_fav_true.png'));
    assert.deepEqual(await last(page, 4), ['favClick']);

    await answerRadio(page, f, 'A', 3);
    await answerRadio(page, f, 'B', 2);
    let opts = await optionState(f, 'radio');
    assert.ok(opts.every((o) => !o.disabled && !o.right && !o.wrong), 'nothing is marked in a test');
    assert.equal(await explainShown(f), false);
    assert.deepEqual(await last(page, 4), ['favClick', 'saveToLastLearningRecord', 'saveToLastLearningRecord']);
    await shot(page, 'test-1');
    // Loaded again, the page shows the saved selection.
    await go(page, '下一题', 2);
    f = await go(page, '上一题', 1);
    for (let i = 0; i < 30 && !(await optionState(f, 'radio')).find((o) => o.value === 'B').checked; i++) await page.waitForTimeout(100);
    assert.ok((await optionState(f, 'radio')).find((o) => o.value === 'B').checked);

    for (let n = 2; n <= 9; n++) f = await go(page, '下一题', n);
    assert.equal(await f.locator('#btnShowAnswer').count(), 0);
    await f.click('#checkbox_A');
    await f.click('#checkbox_C');
    await waitForStatus(page, 'state=2 reply=AC');
    assert.ok((await optionState(f, 'checkbox')).every((o) => !o.disabled && !o.right));

    f = await go(page, '下一题', 10);
    f = await go(page, '下一题', 11);
    await typeAnswer(page, f, 'Practice makes perfect');
    await waitForStatus(page, 'state=1 reply=Practice makes perfect');
    assert.equal(await explainShown(f), false);

    f = await go(page, '下一题', 12);
    assert.equal(await f.locator('#belowView input').count(), 0);
    const before = await callCount(page);
    await f.click('#MarkBtn_Area input[type="button"]');
    await waitForStatus(page, `calls ${before + 1}:`);
    assert.deepEqual(await last(page, 1), ['markClick']);
    await shot(page, 'test-12-mark');
    assert.deepEqual(h.errors, []);
  });
});

describe('reading mode', () => {
  let h;
  before(async () => { h = await openHost(['--mode', '2']); });
  after(async () => closeApp(h));

  test('right answers and explanations show; the buttons below reach the screen', async () => {
    const { page } = h;
    // The first question's page again, loaded while the browser shows it.
    await questionFrame(page, 1);
    for (let n = 2; n <= 4; n++) await go(page, '下一题', n);
    for (let n = 3; n >= 2; n--) await go(page, '上一题', n);
    let f = await go(page, '上一题', 1);
    for (let i = 0; i < 30 && !(await explainShown(f)); i++) await page.waitForTimeout(100);
    assert.ok(await explainShown(f));
    const opts = await optionState(f, 'radio');
    assert.deepEqual(opts.filter((o) => o.right).map((o) => o.value), ['B']);
    assert.ok(opts.every((o) => o.disabled && !o.checked && !o.wrong));
    assert.deepEqual(await yourChoice(f), []);
    await shot(page, 'reading-1');
    assert.deepEqual(await f.locator('#belowView input').evaluateAll((els) => els.map((e) => e.name)), ['收藏', '重做', '笔记']);
    await f.click('#chongzuo');
    await waitForStatus(page, 'againTest');
    await f.click('#belowView input[name="笔记"]');
    await waitForStatus(page, 'openMyNote');
    await f.click('#favStrBtn');
    await waitForStatus(page, 'favClick');
    for (let i = 0; i < 30 && !(await f.getAttribute('#favStrBtn', 'src')).endsWith('favCancelBtn.png'); i++) await page.waitForTimeout(100);
    assert.ok((await f.getAttribute('#favStrBtn', 'src')).endsWith('favCancelBtn.png'));
    assert.deepEqual(await last(page, 4), ['againTest', 'openMyNote', 'favClick']);

    for (let n = 2; n <= 9; n++) f = await go(page, '下一题', n);
    for (let i = 0; i < 30 && !(await explainShown(f)); i++) await page.waitForTimeout(100);
    const boxes = await optionState(f, 'checkbox');
    assert.deepEqual(boxes.filter((o) => o.right).map((o) => o.value), ['A', 'C']);
    assert.ok(boxes.every((o) => o.disabled));
    f = await go(page, '下一题', 10);
    f = await go(page, '下一题', 11);
    for (let i = 0; i < 30 && !(await explainShown(f)); i++) await page.waitForTimeout(100);
    assert.ok(await explainShown(f));
    assert.match(await f.textContent('#Explain_Area'), /正确答案: 熟能生巧。/);
    await shot(page, 'reading-11');
    assert.deepEqual(h.errors, []);
  });
});

describe('a hostile bank', () => {
  let h;
  before(async () => { h = await openHost(['--mode', '0', '--bank', 'hostile']); });
  after(async () => closeApp(h));

  test('runs nothing and sends nothing', async () => {
    const { page } = h;
    const ours = ['radioReplyClick(this)', 'checkboxReplyClick()', 'saveAndDisplayAnswerClick()', 'getTextarea()',
      'favClick()', 'noteClick(this)', 'markClick(this)', 'imageclick(this)', 'javascript:void(0)'];
    const frames = [await questionFrame(page, 1), await questionFrame(page, 2)];
    // Past the meta refresh's second.
    await page.waitForTimeout(2500);
    await shot(page, 'hostile-1');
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
    await shot(page, 'hostile-picture');
    await (await browserFrame(page)).click('img');
    for (let i = 0; i < 50 && await browserShown(page); i++) await page.waitForTimeout(100);
    assert.equal(await callCount(page), 0);
    await f.locator('input[type="radio"]').nth(1).click();
    await waitForStatus(page, "state=2 reply=B'");
    const f3 = await go(page, '下一题', 2) && await go(page, '下一题', 3);
    assert.equal(await f3.evaluate(() => document.querySelector('input[name="test_answer"]').value),
      '</textarea><img src=x onerror="markClick(this)">');
    assert.equal(await f3.evaluate(() => document.querySelectorAll('img[onerror], [onfocus]').length), 0);
    await page.waitForTimeout(500);
    assert.equal(await callCount(page), 1);
    assert.deepEqual(await last(page, 1), ['saveToLastLearningRecord']);
  });
});

describe('what a hostile bank points at', () => {
  let h, remote;
  const remoteSeen = [];
  before(async () => {
    // A host of its own stands for the web: every request that reaches it is one too many.
    remote = http.createServer((req, res) => { remoteSeen.push(req.url); res.writeHead(404); res.end(); });
    await new Promise((r) => remote.listen(0, '127.0.0.1', r));
    h = await openHost(['--mode', '0', '--bank', 'hostile', '--remote', `http://127.0.0.1:${remote.address().port}`]);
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
    await questionFrame(page, 1);
    await go(page, '下一题', 2);
    const f = await go(page, '下一题', 3);
    await f.waitForFunction(() => [...document.images].every((i) => i.complete));
    await page.waitForTimeout(1000);  // for a load that would come late (the audio's, the font's)
    await shot(page, 'hostile-references');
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
