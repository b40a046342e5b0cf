// Chapter practice from the home screen in Chromium through the real page, against the reference
// server, every tap made by position as a finger makes it (the element at the centre of what is
// tapped must be the one meant): 综合英语 chosen, its bank downloaded, "demo" signed in; 章节练习
// down the chapter tree to a leaf, 下一题, an option, the page's own buttons at its end clear of the
// floating ones, back by 返回, and the resume offer "是否要回到退出前的题目" taken back to that question;
// a chapter's count against the run the server builds of it; then a mock exam from the home grid,
// which only the menu's mock exam offers to resume; night mode from the answering screen's
// settings, its marks readable on the dark page.
import assert from 'node:assert/strict';
import { rmSync, statSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import {
  barAtRest, barTop, button, closeAppWithServer, closeNetworkAlerts, closeNotice, contrastRatio, coveredAtCentre,
  downloadBankFromGrid, kBarAtRest, label, openAppWithServer, passIntroduction, questionFrame, skipWithout, snapshot,
  tapAtCentre, tapBack, tapInGrid, tempDir, typeAt, until, userFile, view, waitForFile, wheelPage,
} from './harness.mjs';

// Signing in saves the login in the desktop's Secret Service.
skipWithout({ programs: ['qbank', 'qbank-refserver', 'sampledata'], keyring: true });

describe('chapter practice from the home screen, tapped by position', () => {
  const home = tempDir('qbank-e2e-home-');
  const resumeFile = userFile(home, 'la', 'demo');
  let h;
  let page;

  before(async () => {
    h = await openAppWithServer({ home });
    ({ page } = h);
  });

  after(async () => {
    try {
      await closeAppWithServer(h);
    } finally {
      rmSync(home, { recursive: true, force: true });
    }
    assert.deepEqual(h.errors, []);
  });

  test('sign in, a leaf of the tree, next, an answer, back, and the offer taken', async () => {
    await passIntroduction(page);
    await label(page, '综合英语').waitFor();
    await closeNetworkAlerts(page);
    await tapAtCentre(page, label(page, '综合英语'), '综合英语');
    await view(page, 'btn_chapter_practice').waitFor();
    await closeNetworkAlerts(page);
    await view(page, 'informOverlay').waitFor();
    await tapAtCentre(page, view(page, 'informClose'), 'the announcements close button');
    await view(page, 'informOverlay').waitFor({ state: 'detached' });

    // The bank first: the grid offers its download.
    await downloadBankFromGrid(page, home);

    // Signed in from the grid's button.
    await tapInGrid(page, 'home_登录');
    await view(page, 'usernameField').waitFor();
    await typeAt(page, 'usernameField', 'demo');
    await typeAt(page, 'pwdField', 'demo1234');
    await tapAtCentre(page, view(page, 'loginButton'), '登录');
    await view(page, 'usernameField').waitFor({ state: 'detached' });
    await snapshot(page, 'road-signed-in');

    // 章节练习: the exam menu, its chapter practice, two levels down to a leaf.
    await tapInGrid(page, 'btn_chapter_practice');
    await view(page, 'toChapterPratice').waitFor();
    await snapshot(page, 'road-menu');
    await tapAtCentre(page, view(page, 'toChapterPratice'), '章节练习');
    for (const chapter of ['词汇与语法', '名词与冠词']) {
      await label(page, chapter).first().waitFor();
      await tapAtCentre(page, label(page, chapter).first(), chapter);
    }
    await label(page, '冠词用法').first().waitFor();
    await snapshot(page, 'road-chapters');
    await tapAtCentre(page, label(page, '冠词用法').first(), '冠词用法');

    await questionFrame(page, 1);
    await closeNotice(page, true);
    await tapAtCentre(page, view(page, 'nextButton'), '下一题');
    let f = await questionFrame(page, 2);
    await closeNotice(page);
    await tapAtCentre(page, f.locator('#radio_A'), 'option A');
    await f.waitForFunction(() => document.body.textContent.includes('您的选择 :A'));
    await snapshot(page, 'road-answered');

    // The page's own buttons at its end, scrolled to it: none lies under the floating buttons.
    // The bar follows the page up out of sight meanwhile.
    await wheelPage(page, f, 2000);
    await snapshot(page, 'road-page-end');
    for (const name of ['批阅', '收藏', '笔记']) assert.equal(await coveredAtCentre(page, f.locator(`input[name="${name}"]`)), '', name);
    await tapAtCentre(page, f.locator('input[name="收藏"]'), '收藏');
    // The toast's text sits inside its box, centred.
    const box = page.locator('.hudbox').first();
    await box.waitFor();
    await snapshot(page, 'road-favourite-toast');
    const [outer, inner] = await box.evaluate((b) => {
      const t = b.querySelector('.text');
      const r = (e) => { const x = e.getBoundingClientRect(); return [x.left, x.top, x.right, x.bottom]; };
      const range = document.createRange();
      range.selectNodeContents(t);
      const q = range.getBoundingClientRect();
      return [r(b), [q.left, q.top, q.right, q.bottom]];
    });
    assert.ok(inner[0] >= outer[0] && inner[2] <= outer[2] && inner[1] >= outer[1] && inner[3] <= outer[3], `toast text ${inner} outside its box ${outer}`);
    assert.ok(Math.abs((inner[0] + inner[2]) / 2 - (outer[0] + outer[2]) / 2) < 3, 'the toast text is centred');
    await box.waitFor({ state: 'detached' });

    // At the page's end the bar is out of sight, as the page took it up: scrolled back up, it comes
    // back to rest, and 返回 is there to tap.
    assert.ok(await barTop(page) < kBarAtRest, 'the bar went up with the page');
    await wheelPage(page, f, -2000);
    await barAtRest(page);

    // Back: the answering screen keeps its resume point; back through the chapter list to the menu.
    await tapBack(page);
    await waitForFile(resumeFile, true);
    await snapshot(page, 'road-back');
    const saved = statSync(resumeFile).mtimeMs;
    for (let i = 0; i < 4 && !(await view(page, 'toChapterPratice').isVisible()); i++) await tapBack(page);
    await snapshot(page, 'road-menu-again');
    await tapAtCentre(page, view(page, 'toChapterPratice'), '章节练习');
    await label(page, '是否要回到退出前的题目').waitFor();
    await snapshot(page, 'road-offer');
    await tapAtCentre(page, button(page, '是'), '是');

    f = await questionFrame(page, 2);
    await closeNotice(page);
    await f.waitForFunction(() => document.body.textContent.includes('您的选择 :A'));
    await snapshot(page, 'road-resumed');
    assert.ok(statSync(resumeFile).mtimeMs >= saved);
  });

  // The first download brought the bank as the centre has it now: a chapter counts the questions
  // the server's run of it holds.
  test('after the first download a chapter counts the questions of its run', async () => {
    for (let i = 0; i < 4 && !(await view(page, 'toChapterPratice').isVisible()); i++) await tapBack(page);
    await tapAtCentre(page, view(page, 'toChapterPratice'), '章节练习');
    const offer = label(page, '是否要回到退出前的题目');
    await label(page, '词汇与语法').first().or(offer).waitFor();
    if (await offer.count()) await tapAtCentre(page, button(page, '否'), '否');
    for (const chapter of ['词汇与语法', '动词时态']) {
      await label(page, chapter).first().waitFor();
      await tapAtCentre(page, label(page, chapter).first(), chapter);
    }
    const row = page.locator('.k-TableViewCell', { has: label(page, '一般现在时') });
    await row.waitFor();
    const count = await row.locator('.k-Label[data-text^="共"]').getAttribute('data-text');
    await snapshot(page, 'road-chapter-count');
    await tapAtCentre(page, label(page, '一般现在时'), '一般现在时');
    const f = await questionFrame(page, 1);
    await closeNotice(page);
    const title = await f.evaluate(() => document.getElementById('MainTitle_Area').textContent.trim());
    assert.equal(count, `共${title.match(/^1\/(\d+)/)[1]}题`, `the list said ${count}, the run begins "${title}"`);
    assert.equal(count, '共4题');
    // Back through the chapters to the menu.
    for (let i = 0; i < 5 && !(await view(page, 'toChapterPratice').isVisible()); i++) await tapBack(page);
  });

  // A mock exam begun from the home screen keeps its own study function: the chapter practice
  // does not offer it, the menu's mock exam does.
  test('a mock exam from the home grid, answered and left, is offered by the mock exam only', async () => {
    for (let i = 0; i < 4 && !(await view(page, 'btn_simulation_test').isVisible()); i++) await tapBack(page);
    await tapInGrid(page, 'btn_simulation_test');
    await view(page, 'btnNext').waitFor();
    await label(page, '(词汇与语法)名词与冠词').waitFor();
    await tapAtCentre(page, view(page, 'btnNext'), '下一步');
    await view(page, 'count0').waitFor();
    await tapAtCentre(page, view(page, 'count0').locator('input'), 'the first count');
    await page.keyboard.type('2');
    await page.keyboard.press('Enter');
    await page.locator('#keyboard').waitFor({ state: 'hidden' });
    await tapAtCentre(page, view(page, 'btnStart'), '开始考试');
    const f = await questionFrame(page, 1);
    await closeNotice(page);
    const before = statSync(resumeFile).mtimeMs;
    await tapAtCentre(page, f.locator('#radio_A'), 'option A');
    await until('the resume point rewritten', () => statSync(resumeFile).mtimeMs > before);
    await snapshot(page, 'road-mock-exam');

    // Home, 章节练习, the menu's 章节练习: straight to the chapters.
    for (let i = 0; i < 4 && !(await view(page, 'btn_chapter_practice').isVisible()); i++) await tapBack(page);
    await tapInGrid(page, 'btn_chapter_practice');
    await tapAtCentre(page, view(page, 'toChapterPratice'), '章节练习');
    const offer = label(page, '是否要回到退出前的题目');
    await label(page, '词汇与语法').first().or(offer).waitFor();
    assert.equal(await offer.count(), 0, 'no offer of the mock exam');
    await snapshot(page, 'road-chapters-without-offer');

    // The menu's 模拟考试 offers it.
    await tapBack(page);
    await tapAtCentre(page, view(page, 'toExamSetting1'), '模拟考试');
    await offer.waitFor();
    await snapshot(page, 'road-mock-exam-offer');
    await tapAtCentre(page, button(page, '否'), '否');
    await view(page, 'btnNext').waitFor();
  });

  // 夜间模式 switched on in the answering screen's settings: the page drawn again is dark, its
  // texts blue, as the browser computes them.
  test('night mode from the answering screen darkens the question page', async () => {
    for (let i = 0; i < 4 && !(await view(page, 'toChapterPratice').isVisible()); i++) await tapBack(page);
    await tapAtCentre(page, view(page, 'toChapterPratice'), '章节练习');
    for (const chapter of ['词汇与语法', '名词与冠词', '冠词用法']) {
      await label(page, chapter).first().waitFor();
      await tapAtCentre(page, label(page, chapter).first(), chapter);
    }
    let f = await questionFrame(page, 1);
    await closeNotice(page);
    const colours = (frame) => frame.evaluate(() => {
      const title = document.getElementById('MainTitle_Area'), style = document.querySelector('.TestStyleExplain');
      return { page: getComputedStyle(document.body).backgroundColor, text: getComputedStyle(title).color,
        style: style && getComputedStyle(style).color };
    });
    assert.equal((await colours(f)).page, 'rgb(255, 255, 255)', 'a day page is white');

    await tapAtCentre(page, page.locator('.k-NavigationBar .k-Button:not(.back)').last(), 'the options');
    await tapAtCentre(page, view(page, 'btnSetting'), '设置');
    await view(page, 'switchNightMode').waitFor();
    await tapAtCentre(page, view(page, 'switchNightMode'), '夜间模式');
    await tapBack(page);
    await page.waitForFunction(() => document.querySelector('[data-identifier="switchNightMode"]') === null);
    f = await questionFrame(page, 1);
    await closeNotice(page);
    await snapshot(page, 'road-night');
    const night = await colours(f);
    assert.equal(night.page, 'rgb(26, 33, 49)');
    assert.ok(night.style, 'the first question of its style names the style');
    for (const colour of [night.text, night.style]) {
      const ratio = contrastRatio(colour, night.page);
      assert.ok(ratio >= 4.5, `the text ${colour} on the night page: contrast ${ratio.toFixed(2)}`);
    }

    // A wrong option answered: the right and the wrong mark both read clearly on the dark page.
    const wrong = await f.evaluate(() => [...document.querySelectorAll('input[name="radiogroup"]')]
      .map((i) => i.value).find((v) => !document.querySelector('#HiddenAnswer_Area input[name="test_answer"]').value.includes(v)));
    await tapAtCentre(page, f.locator(`#radio_${wrong}`), `option ${wrong}`);
    await f.waitForFunction(() => document.body.textContent.includes('答错了'));
    await snapshot(page, 'road-night-marked');
    const marked = await f.evaluate(() => [...document.querySelectorAll('input[name="radiogroup"]')].flatMap((i) => {
      const shown = (prefix) => [...document.getElementsByName(prefix + i.value)].some((m) => m.style.display !== 'none');
      const mark = shown('wrong_') ? 'wrong' : shown('right_') ? 'right' : '';
      return mark ? [{ mark, color: getComputedStyle(i.labels[0]).color }] : [];
    }));
    assert.deepEqual(marked.map((m) => m.mark).sort(), ['right', 'wrong']);
    for (const m of marked) {
      const ratio = contrastRatio(m.color, 'rgb(26, 33, 49)');
      assert.ok(ratio >= 4.5, `the ${m.mark} mark ${m.color} on the night page: contrast ${ratio.toFixed(2)}`);
    }
  });
});
