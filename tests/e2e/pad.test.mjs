// The app started as a pad (--idiom pad) in Chromium: it runs at the pad's screen, 768 by 1024
// points, and its screens lay out for it; the page shows the device at that size. A user's walk
// through the first screens, the home grid, feedback, the download of the bank, the sign-in, the
// exam menu, the answering screen and a question's notes, each measured by where its views lie on
// the screen.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import {
  aboveKeyboard, acrossScreen, applied, around, button, closeAnnouncements, closeAppWithServer, closeNetworkAlerts, closeNotice,
  deviceFrame, downloadBankFromGrid, firstStartSignedIn, frameInPlace, goBack, inMiddle, keyboardSaysWhatItIs, label, labelLines,
  labelShown, openAppWithServer, openSecuritySettings, openSideMenu, pageShown, pullUpUntil, questionFrame, screenshot, settled,
  skipWithout, snapshot, swipeLeft, tapAtCentre, tapBack, tapInGrid, tapNotesButton, tempDir, typeInto, view,
} from './harness.mjs';

// Signing in saves the login in the desktop's Secret Service.
skipWithout({ programs: ['qbank', 'qbank-refserver', 'sampledata'], keyring: true });

const kWidth = 768;
describe('the app as a pad', () => {
  const home = tempDir('qbank-e2e-pad-');
  let h;
  let page;

  before(async () => {
    h = await openAppWithServer({ args: ['--idiom', 'pad'], home });
    ({ page } = h);
    // A window the pad's screen fits into at about two thirds of its size.
    await page.setViewportSize({ width: 600, height: 760 });
  });

  after(async () => {
    try {
      await closeAppWithServer(h);
    } finally {
      rmSync(home, { recursive: true, force: true });
    }
  });

  test('its first screens lay out on the pad\'s screen', async () => {
    const device = await page.evaluate(() => {
      const d = document.getElementById('device');
      return { width: d.offsetWidth, height: d.offsetHeight };
    });
    assert.deepEqual(device, { width: kWidth, height: 1024 });

    // The introduction: each page the width of the screen, turned by a swipe.
    const intro = view(page, 'introPages');
    await intro.waitFor();
    await closeNetworkAlerts(page);
    assert.ok(acrossScreen(await deviceFrame(page, intro), kWidth), JSON.stringify(await deviceFrame(page, intro)));
    await pageShown(page, 'introduce1');
    assert.equal(Math.round((await deviceFrame(page, view(page, 'introduce1'))).width), kWidth);
    await screenshot(page, 'pad-introduction');
    for (const next of ['introduce2', 'introduce3']) {
      await swipeLeft(page, intro);
      await pageShown(page, next);
    }
    await swipeLeft(page, intro);
    await intro.waitFor({ state: 'detached' });

    // The subjects under a bar as wide as the screen.
    await label(page, '综合英语').waitFor();
    await closeNetworkAlerts(page);
    await settled(page);
    assert.ok(acrossScreen(await deviceFrame(page, view(page, 'subjectTable')), kWidth));
    assert.ok(acrossScreen(await deviceFrame(page, page.locator('.k-NavigationBar')), kWidth));
    await screenshot(page, 'pad-subjects');

    // The home screen's grid fills the screen's width, its buttons in the middle of it.
    await label(page, '综合英语').click();
    await applied(page);
    await view(page, 'theScroller').waitFor();
    await closeNetworkAlerts(page);
    await closeAnnouncements(page);
    await settled(page);
    const grid = await deviceFrame(page, view(page, 'theScroller'));
    assert.ok(acrossScreen(grid, kWidth), JSON.stringify(grid));
    // (The grid's cells keep the phone's 6 points between buttons, after the last one too.)
    const buttons = await around(page, ['btn_chapter_practice', 'btn_examYaTi', 'home_退出'].map((id) => view(page, id)));
    assert.ok(inMiddle(buttons, kWidth, 4) && buttons.width > kWidth / 2, `the grid's buttons lie at ${JSON.stringify(buttons)}`);
    await screenshot(page, 'pad-home');
  });

  test('the screens a user walks through run across the pad\'s screen or stand in its middle', async () => {
    // Feedback as a guest, from the side menu: the conversation and its send bar run across the
    // screen, the entry rides on the keyboard with 发送 at the bar's right end.
    await openSideMenu(page);
    await tapAtCentre(page, label(page, '意见反馈'), '意见反馈');
    await view(page, 'fendbackTextView').waitFor();
    await settled(page);
    const conversation = view(page, 'feedbackWebView');
    assert.ok(acrossScreen(await deviceFrame(page, conversation), kWidth));
    const chat = await (await conversation.locator('iframe').elementHandle()).contentFrame();
    await chat.locator('.reply').first().waitFor();
    const body = await chat.evaluate(() => ({ body: document.body.getBoundingClientRect().width, window: window.innerWidth }));
    assert.equal(body.body, body.window, 'the conversation runs across its page');
    await typeInto(page, 'fendbackTextView', '平板上的意见');
    await aboveKeyboard(page, view(page, 'fendbackTextView'), view(page, 'submitMessage'));
    // The keyboard's area is the pad's, not a phone's.
    await keyboardSaysWhatItIs(page, '平板键盘区');
    const bar = await around(page, [view(page, 'fendbackTextView'), view(page, 'submitMessage')]);
    assert.ok(bar.x < 10 && bar.x + bar.width > kWidth - 10, `the send bar's entry and button lie at ${JSON.stringify(bar)}`);
    await snapshot(page, 'pad-feedback');
    await page.keyboard.press('Escape');
    await goBack(page);
    await goBack(page);
    await view(page, 'evenMoreTable').waitFor({ state: 'hidden' });

    // The bank, offered by the grid's first button, downloaded in a box in the middle.
    await downloadBankFromGrid(page, home);

    // The sign-in form in the middle of the screen, sent with the keyboard up.
    await tapInGrid(page, 'home_登录');
    await view(page, 'usernameField').waitFor();
    await settled(page);
    for (const id of ['usernameField', 'pwdField', 'loginButton']) assert.ok(inMiddle(await deviceFrame(page, view(page, id)), kWidth), id);
    await typeInto(page, 'usernameField', 'demo');
    await typeInto(page, 'pwdField', 'demo1234');
    await aboveKeyboard(page, view(page, 'pwdField'), view(page, 'loginButton'));
    await snapshot(page, 'pad-sign-in');
    await tapAtCentre(page, view(page, 'loginButton'), '登录');
    await view(page, 'usernameField').waitFor({ state: 'detached' });

    // The exam menu's entries in the middle.
    await tapInGrid(page, 'btn_chapter_practice');
    await view(page, 'toChapterPratice').waitFor();
    await settled(page);
    for (const id of ['toChapterPratice', 'toChapter', 'toExamSetting1', 'toFastLearning'])
      assert.ok(inMiddle(await deviceFrame(page, view(page, id)), kWidth), id);
    await snapshot(page, 'pad-menu');

    // Down the chapters to a leaf: the answering screen's page runs across the screen, 下一题 at
    // its right end turns one whole page.
    await tapAtCentre(page, view(page, 'toChapterPratice'), '章节练习');
    for (const chapter of ['词汇与语法', '名词与冠词', '冠词用法']) {
      await label(page, chapter).first().waitFor();
      await settled(page);
      assert.ok(acrossScreen(await deviceFrame(page, page.locator('.k-TableViewCell:visible').first()), kWidth), chapter);
      await tapAtCentre(page, label(page, chapter).first(), chapter);
    }
    let f = await questionFrame(page, 1);
    await closeNotice(page, true);
    assert.ok(acrossScreen(await deviceFrame(page, await f.frameElement()), kWidth), 'the first page');
    const next = await deviceFrame(page, view(page, 'nextButton'));
    assert.ok(Math.abs(next.x + next.width - (kWidth - 8)) < 1, `下一题 lies at ${JSON.stringify(next)}`);
    await snapshot(page, 'pad-question-1');
    await tapAtCentre(page, view(page, 'nextButton'), '下一题');
    f = await questionFrame(page, 2);
    assert.ok(acrossScreen(await deviceFrame(page, await f.frameElement()), kWidth), 'the second page');
    await snapshot(page, 'pad-question-2');
    await tapBack(page);
  });

  // 错题重做 → 动词时态 → "My brother ____…" → 笔记: the first page of the question's notes
  // (ten items, four of them notes) does not fill the pad's list. The footer shows under the
  // fourth note, a pull brings the second page, and the wheel takes the list to its end, where
  // the user's own note of that page lies.
  test('a question\'s notes shorter than the list take a pull for the rest', async () => {
    for (let i = 0; i < 6 && !(await view(page, 'btn_error_redo').isVisible()); i++) await tapBack(page);
    await tapInGrid(page, 'btn_error_redo');
    await label(page, '动词时态').first().waitFor();
    await settled(page);
    await tapAtCentre(page, label(page, '动词时态').first(), '动词时态');
    const question = page.locator('.k-Label[data-text^="My brother ____"]').first();
    await question.waitFor();
    await tapAtCentre(page, question, 'the question');
    await frameInPlace(page);
    await closeNotice(page);
    await tapNotesButton(page);

    const table = view(page, 'allNoteTable');
    await labelShown(page, '这条笔记中间写着 ReplyID:601 但它不是回复。');
    await settled(page);
    const footer = label(page, '上拉即可加载更多...');
    assert.ok(await footer.isVisible(), 'the footer under the first page');
    const first = await deviceFrame(page, footer);
    const list = await deviceFrame(page, table);
    assert.ok(first.y + first.height < list.y + list.height, `the footer at ${JSON.stringify(first)} in the list at ${JSON.stringify(list)}`);
    await snapshot(page, 'pad-notes-first-page');

    const long = await pullUpUntil(page, 'allNoteTable', '很长的笔记内容反复。');
    assert.ok(long.startsWith('很长的笔记内容反复。'));
    await snapshot(page, 'pad-notes-second-page');

    // The wheel, a long turn, to the end of the list: the user's own note there, named 我.
    const box = await table.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(0, 60000);
    const own = page.locator('.k-TableViewCell', { has: label(page, '名字里带标记的笔记。') });
    await own.locator('.k-Label[data-text="我"]').waitFor();
    await settled(page);
    await snapshot(page, 'pad-notes-end');
  });
});

// 个人中心 → 安全设置 on the pad, signed in as student1: the address is shown whole in its row, which
// stays inside its box and clear of the next control.
describe('the security settings on a pad', () => {
  const home = tempDir('qbank-e2e-pad-security-');
  let h;

  before(async () => {
    h = await openAppWithServer({ args: ['--idiom', 'pad'], home });
    await h.page.setViewportSize({ width: 600, height: 760 });
  });

  after(async () => {
    try {
      await closeAppWithServer(h);
    } finally {
      rmSync(home, { recursive: true, force: true });
    }
  });

  test('the address shows whole in its row', async () => {
    const { page } = h;
    await firstStartSignedIn(page, 'student1', 'Pass1234');
    // Its first sign-in: the offer to fill in the personal data, declined.
    await tapAtCentre(page, page.locator('.k-AlertView:has-text("首次登录") .k-Button[data-title="取消"]'), '取消');
    await openSecuritySettings(page);
    const shown = await labelLines(page, 'labemail');
    assert.equal(shown.lines.join(''), 'student1@example.com');
    assert.ok(shown.whole, JSON.stringify(shown));
    const row = await deviceFrame(page, view(page, 'labemail'));
    const box = await deviceFrame(page, view(page, 'btnEmail'));
    assert.ok(row.x >= box.x && row.x + row.width <= box.x + box.width && row.y >= box.y && row.y + row.height <= box.y + box.height,
      `the address at ${JSON.stringify(row)}, its row's box at ${JSON.stringify(box)}`);
    assert.ok(box.y + box.height <= (await deviceFrame(page, view(page, 'modifyEmail'))).y, 'clear of 修改安全邮箱');
    assert.ok(inMiddle(box, kWidth), 'the rows in the middle of the screen');
    await snapshot(page, 'pad-security');
  });
});
