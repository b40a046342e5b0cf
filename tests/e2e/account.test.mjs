// The account screens in Chromium through the real app against the reference server, from the
// home screen's side menu: a registration with the captcha and the SMS code the server printed,
// the sign-in with the new account, the personal centre's head photo chosen in the browser's file
// chooser, cropped, shown and served, the security settings (a long address shown whole), the
// logout and the sign-in form's switches, then a password recovery by SMS code and the sign-in
// with the new password.
import assert from 'node:assert/strict';

import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  alertWith, applied, barButton, bin, button, captchaShown, changeSecurityEmail, closeAlert, closeAnnouncements,
  closeAppWithServer, closeNetworkAlerts, deviceFrame, fillSignIn, label, labelLines, openAppWithServer, openSideMenu,
  passIntroduction, request, screenshot, settled, skipWithout, switchTicked, tapAtCentre, tickAutoLogin, typeInto, until, view,
} from './harness.mjs';

// A sign-in saves the login in the desktop's Secret Service.
skipWithout({ programs: ['qbank', 'qbank-refserver', 'sampledata'], keyring: true });

const kNumber = '13655550001';

describe('the account screens in the browser', () => {
  let h;
  let page;
  let captchas = 0;
  let codes = 0;

  // The next captcha the server made, and the next SMS code it sent to the number.
  const nextCaptcha = async () => (await h.server.printed(/^captcha (\S+) (\d{4})$/, captchas++))[2];
  const nextCode = async () => (await h.server.printed(new RegExp(`^sms to ${kNumber}: (\\d{6})$`), codes++))[1];

  before(async () => {
    h = await openAppWithServer();
    ({ page } = h);
  });

  after(async () => {
    if (page) await screenshot(page, 'account-end').catch(() => {});
    await closeAppWithServer(h);
  });

  test('from the side menu: registration with the server\'s captcha and code, then sign-in', async () => {
    await passIntroduction(page);
    await label(page, '综合英语').waitFor();
    await closeNetworkAlerts(page);
    await label(page, '综合英语').click();
    await view(page, 'theScroller').waitFor();
    await closeNetworkAlerts(page);
    await closeAnnouncements(page);

    await openSideMenu(page);
    await view(page, 'menuLoginButton').click();
    await view(page, 'usernameField').waitFor();
    await button(page, '注册').click();
    await view(page, 'txtTel').waitFor();
    const captcha = await nextCaptcha();
    await captchaShown(page);
    await screenshot(page, 'account-register');
    await typeInto(page, 'txtTel', kNumber);
    await typeInto(page, 'txtPassword', 'browser2025');
    await typeInto(page, 'txtCodeIamge', captcha);
    // Each send button is tapped with the keyboard still up, as typed.
    await tapAtCentre(page, view(page, 'registerNext'), '下一步');

    const code = await nextCode();
    await view(page, 'txtCode').waitFor();
    await settled(page);
    await typeInto(page, 'txtCode', code);
    await tapAtCentre(page, view(page, 'registAction'), '注册');
    await alertWith(page, '注册成功').waitFor();
    await screenshot(page, 'account-registered');
    await closeAlert(page, '注册成功', '确定');

    // The sign-in screen holds the new number and no password: 登录 tapped so says so, in an
    // alert above the keyboard that a tap closes.
    await page.waitForFunction((n) => [...document.querySelectorAll('[data-identifier="usernameField"]')]
      .some((f) => f.dataset.text === n), kNumber);
    await settled(page);
    await typeInto(page, 'usernameField', kNumber);
    await tapAtCentre(page, view(page, 'loginButton'), '登录');
    await screenshot(page, 'account-no-password');
    await closeAlert(page, '密码不能为空', 'OK');
    await typeInto(page, 'pwdField', 'browser2025');
    await tapAtCentre(page, view(page, 'loginButton'), '登录');
    await view(page, 'usernameField').waitFor({ state: 'detached' });
    // A first sign-in builds the main screen again, which offers the personal data.
    // (The label's text breaks where it wraps.)
    const first = page.locator('.k-AlertView [data-identifier="alertMessage"][data-text^="欢迎您首次登录"]');
    await first.waitFor();
    await settled(page);
    await screenshot(page, 'account-first-login');
    await page.locator('.k-AlertView .k-Button[data-title="取消"]').click();
    await first.waitFor({ state: 'detached' });
    await openSideMenu(page);
    await view(page, 'menuCenterButton').waitFor();
    await settled(page);
    await screenshot(page, 'account-signed-in');
  });

  test('the personal centre: a head photo from the file chooser is cropped, shown and served; logout', async () => {
    await view(page, 'menuCenterButton').click();
    await view(page, 'myCenterTable').waitFor();
    await settled(page);
    await screenshot(page, 'account-center');
    await label(page, '个人资料').click();
    await view(page, 'btn_user_background').waitFor();
    await settled(page);
    await view(page, 'btn_user_background').click();
    await button(page, '从相册选择').click();
    const chooser = page.locator('input[type="file"]');
    await chooser.waitFor({ state: 'attached' });
    assert.equal(await chooser.getAttribute('accept'), 'image/jpeg,image/png');
    await settled(page);
    await screenshot(page, 'account-picker');
    await chooser.setInputFiles(path.join(bin, 'sampledata', 'Img_UID', '1003.jpg'));
    await button(page, '选取').waitFor();
    await settled(page);
    await screenshot(page, 'account-crop');
    await button(page, '选取').click();
    await button(page, '选取').waitFor({ state: 'detached' });

    // The new account is the server's first: its photo goes under the next free ID.
    const photo = new URL('/Img_UID/5001.jpg', h.server.api).href;
    const served = await until('the photo served', async () => {
      const r = await request(photo);
      return r.status === 200 && r.headers['content-type'] === 'image/jpeg' && r;
    }, 10000).catch(() => request(photo));
    assert.equal(served.status, 200);
    assert.equal(served.headers['content-type'], 'image/jpeg');
    assert.deepEqual([...served.body.subarray(0, 2)], [0xff, 0xd8]);
    await page.locator('.k-HUD').waitFor({ state: 'detached' });
    await settled(page);
    await screenshot(page, 'account-photo');

    // Back in the centre the new photo shows. The security settings: the address row (none bound)
    // and the number's row, each under its own caption; the change of address starts empty.
    await barButton(page, '个人中心').click();
    await label(page, '安全设置').click();
    await view(page, 'lab_phone').waitFor();
    await label(page, '手机号码:').waitFor();
    await label(page, '邮      箱:').waitFor();
    assert.equal(await view(page, 'lab_phone').getAttribute('data-text'), '安全邮箱未绑定');
    assert.equal(await view(page, 'labemail').getAttribute('data-text'), kNumber);
    await settled(page);
    await screenshot(page, 'account-security');
    await button(page, '修改安全邮箱').click();
    const field = page.locator('.k-AlertView .k-TextField');
    await field.waitFor();
    assert.ok(!(await field.getAttribute('data-text')), 'an empty field, not the words 安全邮箱未绑定');
    await page.locator('.k-AlertView .k-Button[data-title="取消"]').click();
    await page.locator('.k-AlertView').waitFor({ state: 'detached' });
    // An address longer than the row's first 150 points: shown whole beside the row's picture,
    // clear of the row below.
    const address = 'browser.student@example.com';
    await changeSecurityEmail(page, address);
    await settled(page);
    const shown = await labelLines(page, 'lab_phone');
    assert.equal(shown.lines.join(''), address);
    assert.ok(shown.whole, JSON.stringify(shown));
    const row = await deviceFrame(page, view(page, 'lab_phone'));
    assert.ok(row.x + row.width <= (await deviceFrame(page, view(page, 'imageV1'))).x, 'clear of the picture');
    assert.ok(row.y + row.height <= (await deviceFrame(page, view(page, 'btnEmail'))).y, 'above the second row');
    await screenshot(page, 'account-security-address');

    // The centre's logout ends the session; the sign-in screen takes the centre's place, its
    // switches show what they are, and 返回 there leads out to the menu, signed out.
    await barButton(page, '个人中心').click();
    await view(page, 'cancelAction').waitFor();
    await settled(page);
    await view(page, 'cancelAction').click();
    await page.locator('.k-ActionSheet .k-Button[data-title="确定"]').click();
    await view(page, 'usernameField').waitFor();
    await settled(page);
    assert.ok(!(await switchTicked(page, 'btnSavePwd')) && !(await switchTicked(page, 'btnAutoLogin')));
    await tickAutoLogin(page);
    assert.ok(await switchTicked(page, 'btnSavePwd'), '自动登录 ticks 记住密码 too');
    await screenshot(page, 'account-logged-out');
    await view(page, 'btnSavePwd').click();
    await applied(page);
    assert.ok(!(await switchTicked(page, 'btnSavePwd')) && !(await switchTicked(page, 'btnAutoLogin')),
      '记住密码 off takes 自动登录 off');
    await barButton(page, '返回').click();
    await view(page, 'usernameField').waitFor({ state: 'detached' });
    await view(page, 'menuLoginButton').waitFor();
    assert.equal(await view(page, 'myCenterTable').count(), 0, 'no screen of the account is left');
    assert.ok(await view(page, 'notLoggedinView').isVisible());
    await settled(page);
    await screenshot(page, 'account-logged-out-menu');
  });

  test('password recovery by SMS code, then sign-in with the new password', async () => {
    await view(page, 'menuLoginButton').click();
    await view(page, 'usernameField').waitFor();
    await settled(page);
    await button(page, '找回密码').click();
    await view(page, 'txtAccountName').waitFor();
    const captcha = await nextCaptcha();
    await captchaShown(page);
    await typeInto(page, 'txtAccountName', kNumber);
    await typeInto(page, 'txtSMS', captcha);
    await screenshot(page, 'account-recover');
    await tapAtCentre(page, view(page, 'btnFindpwd'), '找回密码');

    const code = await nextCode();
    await view(page, 'motifyPassword').waitFor();
    await settled(page);
    await typeInto(page, 'txtSMS', code);
    await typeInto(page, 'txtPassword', 'renewed2026');
    await tapAtCentre(page, view(page, 'motifyPassword'), '重置密码');
    await alertWith(page, '密码重置成功，请重新登录').waitFor();
    await screenshot(page, 'account-recovered');
    await closeAlert(page, '密码重置成功，请重新登录', '确定');

    await view(page, 'loginButton').waitFor();
    await settled(page);
    await fillSignIn(page, kNumber, 'renewed2026');
    await tapAtCentre(page, view(page, 'loginButton'), '登录');
    await view(page, 'usernameField').waitFor({ state: 'detached' });
    // Signed in, the user is back where the recovery began, the menu showing the account: no
    // recovery screen is left over.
    await view(page, 'motifyPassword').waitFor({ state: 'detached' });
    await view(page, 'txtAccountName').waitFor({ state: 'detached' });
    await view(page, 'menuCenterButton').waitFor();
    assert.ok(await view(page, 'hasLoggedonView').isVisible());
    await settled(page);
    await screenshot(page, 'account-signed-in-again');
    assert.deepEqual(h.errors, []);
  });
});
