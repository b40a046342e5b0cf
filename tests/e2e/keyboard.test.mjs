// Typing in Chromium as a desktop user does: alerts keep their field and buttons above the
// keyboard and take Enter as their default button, and an alert raised by a form's send button
// while the keyboard is up lies whole above it, as does the busy overlay of a form sent with the
// keyboard up; a form keeps its field and send button in sight; keys typed faster than the app
// answers keep every character the field accepts; Tab walks the fields; the keyboard's area says
// what it is; arrow keys turn the questions whatever has the focus in a page and never change an
// answer; an alert raised over the photo chooser takes its own clicks.
import assert from 'node:assert/strict';
import { rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, test } from 'node:test';

import {
  aboveKeyboard, applied, button, cardJump, caretIn, checkedOptions, closeAlert, closeApp, closeAppWithServer, closeNotice,
  fillSignIn, firstStartAtHome, goBack, keyClosesNotice, keyboardSaysWhatItIs, label, openApp, openAppWithServer, openSideMenu,
  questionFrame, screenshot, serverArgs, settled, skipWithout, snapshot, startHoldingProxy, startRefServer, submitWithEnter,
  tapAtCentre, tapInGrid, tempDir, textOf, tickOption, typeInto, until, view,
} from './harness.mjs';

skipWithout({
  programs: ['qbank-menu-host', 'qbank-answer-host', 'qbank', 'qbank-refserver', 'sampledata', 'resources/jquery-3.6.1.min.js'],
  keyring: true,
});

describe('typing in the browser', () => {
  let host, slow;

  afterEach(async () => {
    if (!host) return;
    const h = host;
    host = null;
    await screenshot(h.page, 'keyboard-last').catch(() => {});
    try {
      await (h.server ? closeAppWithServer(h) : closeApp(h));
    } finally {
      if (slow) await slow.stop();
      slow = null;
    }
    assert.deepEqual(h.errors, []);
  });

  test('a sign-in sent with the keyboard up to a slow server: its busy overlay lies whole above the keyboard', async () => {
    const server = await startRefServer();
    try {
      slow = await startHoldingProxy(server.api, 'User/login');
      host = { server, ...(await openApp('qbank', [...serverArgs(server), '--api-url', slow.api])) };
    } catch (e) {
      await server.stop();
      throw e;
    }
    const { page } = host;
    await firstStartAtHome(page);
    await tapInGrid(page, 'home_登录');
    await view(page, 'usernameField').waitFor();
    await fillSignIn(page, 'student1', 'Pass1234');
    await tapAtCentre(page, view(page, 'loginButton'), '登录');
    await until('the sign-in held back', () => slow.held() === 1);
    const box = page.locator('.k-HUD .hudbox[data-text="正在加载，请稍候..."]');
    await box.waitFor();
    await page.locator('#keyboard').waitFor();
    await settled(page);
    // (The box lets fingers through to the overlay under it: only where it lies is checked.)
    const keyboard = await page.locator('#keyboard').boundingBox();
    const shown = await box.boundingBox();
    assert.ok(shown.y + shown.height <= keyboard.y + 0.5, `the box ${JSON.stringify(shown)} reaches below the keyboard's top ${keyboard.y}`);
    await snapshot(page, 'keyboard-sign-in-slow');
    slow.release();
    await view(page, 'usernameField').waitFor({ state: 'detached' });
    await box.waitFor({ state: 'detached' });
  });

  test('the jump dialog of the search stays above the keyboard and jumps with Enter', async () => {
    host = await openApp('qbank-menu-host');
    const { page } = host;
    await button(page, '查找').first().click();
    await page.locator('.k-SearchBar input').click();
    await page.keyboard.type('in');
    await page.keyboard.press('Enter');
    await button(page, '1/2页').first().waitFor();
    await button(page, '跳转').first().click();
    await submitWithEnter(page, '快速翻页', ['取消', '跳转'], '2', 'keyboard-jump');
    await button(page, '2/2页').first().waitFor();
    await page.locator('#keyboard').waitFor({ state: 'hidden' });
  });

  test('the mock exam\'s counts: fast typing keeps what the field takes; Tab walks the fields', async () => {
    host = await openApp('qbank-menu-host');
    const { page } = host;
    await view(page, 'toExamSetting1').click();
    await view(page, 'btnNext').click();
    await view(page, 'count1').waitFor();
    await typeInto(page, 'count0', '');
    // Typed in one go: the refused characters at the start, in the middle, at the end; and
    // characters typed after a refused one and taken back again.
    for (const [keys, expected] of [['3a9', '39'], ['a39', '39'], ['39a', '39'], ['x7', '7'], ['7x2', '72'], ['123', '12']]) {
      await page.keyboard.press('Control+A');
      await page.keyboard.press('Backspace');
      await applied(page);
      await page.keyboard.type(keys);
      await applied(page);
      await page.waitForFunction(([e, want]) => document.querySelector(`[data-identifier="${e}"]`)?.dataset.text === want, ['count0', expected]);
      assert.equal(await view(page, 'count0').locator('input').inputValue(), expected, keys);
    }
    await page.keyboard.press('Control+A');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('x7');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('5');
    await applied(page);
    await page.waitForFunction(() => document.querySelector('[data-identifier="count0"]')?.dataset.text === '5');

    // Tab goes down to the next count, Shift+Tab back up; Enter closes the keyboard.
    await page.keyboard.press('Tab');
    await caretIn(page, '[data-identifier="count1"]');
    await page.keyboard.type('2');
    await applied(page);
    assert.equal(await textOf(page, 'count1'), '2');
    await page.keyboard.press('Shift+Tab');
    await caretIn(page, '[data-identifier="count0"]');
    await applied(page);
    await snapshot(page, 'keyboard-counts');
    await page.keyboard.press('Enter');
    await page.locator('#keyboard').waitFor({ state: 'hidden' });
    assert.equal(await textOf(page, 'count0'), '5');
  });

  test('the answering screen turns its questions with the arrow keys, also from inside a question', async () => {
    host = await openApp('qbank-answer-host');
    const { page } = host;
    await button(page, '章节练习').first().click();
    await questionFrame(page, 1);
    await closeNotice(page, true);
    await page.keyboard.press('ArrowRight');
    await questionFrame(page, 2);
    await closeNotice(page);
    await page.keyboard.press('ArrowRight');
    const f = await questionFrame(page, 3);
    await closeNotice(page);
    // The caret in the question's page: left still goes back.
    await f.click('#MainTitle_Area');
    await applied(page);
    await page.keyboard.press('ArrowLeft');
    await questionFrame(page, 2);
  });

  test('in a test, arrow keys close the notice, and turn from a ticked option or check box without changing it', async () => {
    host = await openApp('qbank-answer-host');
    const { page } = host;
    await button(page, '章节测试').first().click();
    let f = await questionFrame(page, 1);
    // The style notice: left closes it, turning nothing (a finger on 上一题 would meet the notice's
    // layer); right does the same on the next notice, below.
    f = await keyClosesNotice(page, 'ArrowLeft', 1);

    // B ticked keeps the focus on its radio: right turns the page instead of ticking C, and down
    // scrolls instead of ticking the next; back on question 1, B is the answer.
    await tickOption(page, f, 'radio_B');
    await page.keyboard.press('ArrowDown');
    await applied(page);
    assert.equal(await checkedOptions(f), 'radio_B', 'down keeps the answer');
    await page.keyboard.press('ArrowRight');
    f = await questionFrame(page, 2);
    await closeNotice(page);
    await page.keyboard.press('ArrowLeft');
    f = await questionFrame(page, 1);
    assert.equal(await checkedOptions(f), 'radio_B', 'the answer recorded is B');

    // A page of check boxes, of a style not seen yet: right closes its notice and stays; left from
    // a ticked box turns back; the box stays ticked.
    await cardJump(page, 19, 300);
    await snapshot(page, 'keyboard-notice');
    f = await keyClosesNotice(page, 'ArrowRight', 19);
    await tickOption(page, f, 'checkbox_A');
    await page.keyboard.press('ArrowLeft');
    await questionFrame(page, 18);
    await closeNotice(page);
    await page.keyboard.press('ArrowRight');
    f = await questionFrame(page, 19);
    assert.equal(await checkedOptions(f), 'checkbox_A');
    await snapshot(page, 'keyboard-check-box-kept');
  });

  test('feedback, the sign-in form, 昵称修改 and 修改邮箱 above the keyboard, their alerts closed by taps; an alert over the photo chooser', async () => {
    host = await openAppWithServer();
    const { page } = host;
    await firstStartAtHome(page);

    // 意见反馈 as a guest, from the side menu: the entry and 发送 ride on the keyboard, 发送 is
    // tapped with it up, and the reply's alert lies above it.
    await openSideMenu(page);
    await tapAtCentre(page, label(page, '意见反馈'), '意见反馈');
    await view(page, 'fendbackTextView').waitFor();
    await typeInto(page, 'fendbackTextView', '键盘上方的发送按钮');
    await aboveKeyboard(page, view(page, 'fendbackTextView'), view(page, 'submitMessage'));
    await snapshot(page, 'keyboard-feedback');
    await tapAtCentre(page, view(page, 'submitMessage'), '发送');
    await page.locator('.k-AlertView:has([data-text="感谢您的反馈！"])').waitFor();
    await snapshot(page, 'keyboard-feedback-sent');
    await closeAlert(page, '感谢您的反馈！', '关闭');
    // Back to the side menu it came from, whose 登录 opens the sign-in.
    await goBack(page);

    // The sign-in form rises for the keyboard: the field typed in and 登录 show, and 登录 signs
    // in with the keyboard still up.
    await view(page, 'menuLoginButton').click();
    await view(page, 'usernameField').waitFor();
    await settled(page);
    await typeInto(page, 'usernameField', 'student1');
    await keyboardSaysWhatItIs(page);
    await aboveKeyboard(page, view(page, 'usernameField'), view(page, 'loginButton'));
    // No password yet, then a wrong one: each alert lies above the keyboard and a tap closes it.
    await tapAtCentre(page, view(page, 'loginButton'), '登录');
    await closeAlert(page, '密码不能为空', 'OK');
    await page.keyboard.press('Tab');
    await caretIn(page, '[data-identifier="pwdField"]');
    await page.keyboard.type('Wrong999');
    await tapAtCentre(page, view(page, 'loginButton'), '登录');
    await page.locator('.k-AlertView:has([data-text="用户名或密码错误"])').waitFor();
    await snapshot(page, 'keyboard-wrong-password');
    await closeAlert(page, '用户名或密码错误', 'OK');
    await typeInto(page, 'pwdField', 'Pass1234');
    await aboveKeyboard(page, view(page, 'pwdField'), view(page, 'loginButton'));
    await snapshot(page, 'keyboard-sign-in');
    await tapAtCentre(page, view(page, 'loginButton'), '登录');
    await view(page, 'usernameField').waitFor({ state: 'detached' });
    await page.locator('.k-AlertView:has-text("首次登录") .k-Button[data-title="取消"]').click();

    // 昵称修改, from the personal data.
    await openSideMenu(page);
    await view(page, 'menuCenterButton').click();
    await label(page, '个人资料').click();
    await view(page, 'btn_lab_nicheng').waitFor();
    await settled(page);
    await view(page, 'btn_lab_nicheng').click();
    await submitWithEnter(page, '昵称修改', ['取消', '修改'], '键盘用户', 'keyboard-nickname');
    await page.waitForFunction(() => document.querySelector('[data-identifier="lab_nicheng"]')?.dataset.text === '键盘用户');
    await page.locator('.k-AlertView .k-Button[data-title="OK"]').click();

    // An alert raised while the photo chooser shows takes its own click.
    await view(page, 'btn_user_background').click();
    await button(page, '从相册选择').first().click();
    const chooser = page.locator('input[type="file"]');
    await chooser.waitFor({ state: 'attached' });
    await settled(page);
    const dir = tempDir('qbank-keyboard-');
    const bogus = path.join(dir, 'not-a-photo.png');
    writeFileSync(bogus, 'not a picture');
    await chooser.setInputFiles(bogus);
    const unreadable = page.locator('.k-AlertView:has([data-text="无法读取该图片"])');
    await unreadable.waitFor();
    await snapshot(page, 'keyboard-chooser-alert');
    const ok = unreadable.locator('.k-Button').first();
    const box = await ok.boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await unreadable.waitFor({ state: 'detached' });
    await button(page, '取消').first().click();
    await chooser.waitFor({ state: 'detached' });
    rmSync(dir, { recursive: true, force: true });

    // 修改邮箱, from the security settings: the same rise, and Enter sends the change.
    await goBack(page);
    await label(page, '安全设置').click();
    await view(page, 'modifyEmail').waitFor();
    await settled(page);
    await view(page, 'modifyEmail').click();
    await submitWithEnter(page, '修改邮箱', ['取消', '修改'], 'keys@example.com', 'keyboard-email');
    const reply = page.locator('.k-AlertView');
    await reply.waitFor();
    await reply.locator('.k-Button').first().click();
    await reply.waitFor({ state: 'detached' });
  });
});
