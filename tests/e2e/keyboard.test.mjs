// Typing in Chromium as a desktop user does: alerts with a text field keep their field and buttons
// above the keyboard and take Enter as their default button; a form keeps its field and button in
// sight; keys typed faster than the app answers keep every character the field accepts; Tab walks
// the fields; an alert raised over the photo chooser takes its own clicks.
import assert from 'node:assert/strict';
import { rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, test } from 'node:test';

import {
  applied, artifactPath, closeApp, closeAppWithServer, closeNotice, firstStartAtHome, label, openApp,
  goBack, openAppWithServer, openSideMenu, questionFrame, settled, skipWithout, tapInGrid, tempDir, typeInto, view,
} from './harness.mjs';

skipWithout({
  programs: ['qbank-menu-host', 'qbank-answer-host', 'qbank', 'qbank-refserver', 'sampledata', 'resources/jquery-3.6.1.min.js'],
  keyring: true,
});

const button = (page, title) => page.locator(`.k-Button[data-title="${title}"]`).first();
const alertTitled = (page, title) => page.locator(`.k-AlertView:has([data-identifier="alertTitle"][data-text="${title}"])`);
const shot = async (page, name) => {
  await settled(page);
  await page.screenshot({ path: artifactPath(`keyboard-${name}.png`) });
};

// Each element is whole above the page's keyboard and on top where a finger would touch it.
async function aboveKeyboard(page, ...locators) {
  await page.locator('#keyboard').waitFor();
  await settled(page);
  await applied(page);
  const keyboard = await page.locator('#keyboard').boundingBox();
  for (const l of locators) {
    const box = await l.boundingBox();
    assert.ok(box, 'shown');
    assert.ok(box.y + box.height <= keyboard.y + 0.5, `${box.y}+${box.height} reaches below the keyboard's top ${keyboard.y}`);
    const onTop = await l.evaluate((el) => {
      const r = el.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return !!hit && (el.contains(hit) || hit.contains(el));
    });
    assert.ok(onTop, 'nothing lies over it');
  }
}

// Until the caret is in the field of the element matching selector.
const caretIn = (page, selector) => page.waitForFunction((s) => document.activeElement?.closest(s), selector);

// The keyboard's area says nothing.
async function keyboardIsBlank(page) {
  assert.equal((await page.locator('#keyboard').innerText()).trim(), '');
}

// An alert's field, its buttons above the keyboard; then text typed and Enter: the alert goes.
async function submitWithEnter(page, title, buttons, text, name) {
  const alert = alertTitled(page, title);
  await alert.waitFor();
  await caretIn(page, '.k-AlertView');
  await aboveKeyboard(page, alert.locator('input'), ...buttons.map((b) => alert.locator(`.k-Button[data-title="${b}"]`)));
  await keyboardIsBlank(page);
  await shot(page, name);
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
  await alert.waitFor({ state: 'detached' });
}

describe('typing in the browser', () => {
  let host;

  afterEach(async () => {
    if (!host) return;
    const h = host;
    host = null;
    await h.page.screenshot({ path: artifactPath('keyboard-last.png') }).catch(() => {});
    await (h.server ? closeAppWithServer(h) : closeApp(h));
    assert.deepEqual(h.errors, []);
  });

  test('the jump dialog of the search stays above the keyboard and jumps with Enter', async () => {
    host = await openApp('qbank-menu-host');
    const { page } = host;
    await button(page, '查找').click();
    await page.locator('.k-SearchBar input').click();
    await page.keyboard.type('in');
    await page.keyboard.press('Enter');
    await button(page, '1/2页').waitFor();
    await button(page, '跳转').click();
    await submitWithEnter(page, '快速翻页', ['取消', '跳转'], '2', 'jump');
    await button(page, '2/2页').waitFor();
    await page.locator('#keyboard').waitFor({ state: 'hidden' });
  });

  test('the mock exam\'s counts: fast typing keeps what the field takes; Tab walks the fields', async () => {
    host = await openApp('qbank-menu-host');
    const { page } = host;
    await view(page, 'toExamSetting1').click();
    await view(page, 'btnNext').click();
    await view(page, 'count1').waitFor();
    await typeInto(page, 'count0', '');
    const count = (id) => view(page, id).getAttribute('data-text');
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
    assert.equal(await count('count1'), '2');
    await page.keyboard.press('Shift+Tab');
    await caretIn(page, '[data-identifier="count0"]');
    await applied(page);
    await shot(page, 'counts');
    await page.keyboard.press('Enter');
    await page.locator('#keyboard').waitFor({ state: 'hidden' });
    assert.equal(await count('count0'), '5');
  });

  test('the answering screen turns its questions with the arrow keys, also from inside a question', async () => {
    host = await openApp('qbank-answer-host');
    const { page } = host;
    await button(page, '章节练习').click();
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

  test('signed in: the sign-in form, 昵称修改 and 修改邮箱 above the keyboard, an alert over the photo chooser', async () => {
    host = await openAppWithServer();
    const { page } = host;
    await firstStartAtHome(page);

    // The sign-in form rises for the keyboard: the field typed in and 登录 show, and 登录 signs
    // in with the keyboard still up.
    await tapInGrid(page, 'home_登录');
    await view(page, 'usernameField').waitFor();
    await settled(page);
    await keyboardIsBlank(page);
    await typeInto(page, 'usernameField', 'student1');
    await aboveKeyboard(page, view(page, 'usernameField'), view(page, 'loginButton'));
    await page.keyboard.press('Tab');
    await caretIn(page, '[data-identifier="pwdField"]');
    await page.keyboard.type('Pass1234');
    await aboveKeyboard(page, view(page, 'pwdField'), view(page, 'loginButton'));
    await shot(page, 'sign-in');
    await view(page, 'loginButton').click();
    await view(page, 'usernameField').waitFor({ state: 'detached' });
    await page.locator('.k-AlertView:has-text("首次登录") .k-Button[data-title="取消"]').click();

    // 昵称修改, from the personal data.
    await openSideMenu(page);
    await view(page, 'menuCenterButton').click();
    await label(page, '个人资料').click();
    await view(page, 'btn_lab_nicheng').waitFor();
    await settled(page);
    await view(page, 'btn_lab_nicheng').click();
    await submitWithEnter(page, '昵称修改', ['取消', '修改'], '键盘用户', 'nickname');
    await page.waitForFunction(() => document.querySelector('[data-identifier="lab_nicheng"]')?.dataset.text === '键盘用户');
    await page.locator('.k-AlertView .k-Button[data-title="OK"]').click();

    // An alert raised while the photo chooser shows takes its own click.
    await view(page, 'btn_user_background').click();
    await button(page, '从相册选择').click();
    const chooser = page.locator('input[type="file"]');
    await chooser.waitFor({ state: 'attached' });
    await settled(page);
    const dir = tempDir('qbank-keyboard-');
    const bogus = path.join(dir, 'not-a-photo.png');
    writeFileSync(bogus, 'not a picture');
    await chooser.setInputFiles(bogus);
    const unreadable = page.locator('.k-AlertView:has([data-text="无法读取该图片"])');
    await unreadable.waitFor();
    await shot(page, 'chooser-alert');
    const ok = unreadable.locator('.k-Button').first();
    const box = await ok.boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await unreadable.waitFor({ state: 'detached' });
    await button(page, '取消').click();
    await chooser.waitFor({ state: 'detached' });
    rmSync(dir, { recursive: true, force: true });

    // 修改邮箱, from the security settings: the same rise, and Enter sends the change.
    await goBack(page);
    await label(page, '安全设置').click();
    await view(page, 'modifyEmail').waitFor();
    await settled(page);
    await view(page, 'modifyEmail').click();
    await submitWithEnter(page, '修改邮箱', ['取消', '修改'], 'keys@example.com', 'email');
    const reply = page.locator('.k-AlertView');
    await reply.waitFor();
    await reply.locator('.k-Button').first().click();
    await reply.waitFor({ state: 'detached' });
  });
});
