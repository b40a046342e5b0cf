// The account screens in Chromium through the real page (qbank-account-host over the reference
// server): a registration with the captcha and the SMS code the server printed, a sign-in with
// the new account, then a head photo chosen in the browser's file chooser, cropped and uploaded,
// which the server then serves.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { artifactPath, bin, openAppPage, startApp } from './harness.mjs';

for (const program of ['qbank-account-host', 'sampledata']) {
  if (!existsSync(path.join(bin, program))) {
    console.log(`skipped: ${program} is missing`);
    process.exit(77);
  }
}
if (!existsSync('/usr/bin/chromium')) {
  console.log('skipped: /usr/bin/chromium is missing');
  process.exit(77);
}

const view = (page, identifier) => page.locator(`[data-identifier="${identifier}"]`);
const button = (page, title) => page.locator(`.k-Button[data-title="${title}"]`);

async function typeInto(page, identifier, text) {
  await view(page, identifier).click();
  await page.waitForFunction((id) => document.activeElement?.closest(`[data-identifier="${id}"]`), identifier);
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text);
}

// Until the host has printed a line matching re (after the first skip matches); its groups.
async function printed(app, re, skip = 0, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const all = [...app.stdout().matchAll(new RegExp(re, 'gm'))];
    if (all.length > skip) return all[all.length - 1];
    if (Date.now() > end) throw new Error(`the host never printed ${re}:\n${app.stdout()}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

function get(url) {
  return new Promise((resolve, reject) => {
    http.get(url, (res) => {
      const chunks = [];
      res.on('data', (d) => chunks.push(d));
      res.on('end', () => resolve({ status: res.statusCode, type: res.headers['content-type'], body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

describe('the account screens in the browser', () => {
  let app;
  let browser;
  let page;
  const errors = [];

  before(async () => {
    app = await startApp('qbank-account-host');
    ({ browser, page } = await openAppPage(app));
    assert.ok(browser, 'playwright-core is not installed (npm ci in tests/e2e)');
    page.on('pageerror', (e) => errors.push(String(e)));
  });
  after(async () => {
    if (browser) await browser.close();
    if (app) await app.stop();
  });

  test('register with the server\'s captcha and code, then sign in', async () => {
    await view(page, 'open-register2').click();
    const captcha = await printed(app, /^captcha (\S+) (\d{4})$/);
    // The captcha picture sits in its frame, moved to the part with the characters.
    await page.waitForFunction(() => [...document.querySelectorAll('iframe')].some((f) => (f.src || '').includes('CreateVerificationCode')));
    await page.waitForTimeout(500);
    await page.screenshot({ path: artifactPath('account-register.png') });
    await typeInto(page, 'txtTel', '13655550001');
    await typeInto(page, 'txtPassword', 'browser2025');
    await typeInto(page, 'txtCodeIamge', captcha[2]);
    await view(page, 'registerNext').click();
    const sms = await printed(app, /^sms to 13655550001: (\d{6})$/);
    await view(page, 'txtCode').waitFor();
    await typeInto(page, 'txtCode', sms[1]);
    await view(page, 'registAction').click();
    await page.locator('.k-AlertView [data-text="注册成功"]').waitFor();
    await page.screenshot({ path: artifactPath('account-registered.png') });
    await button(page, '确定').click();
    await view(page, 'pwdField').waitFor();
    assert.equal(await view(page, 'usernameField').getAttribute('data-text'), '13655550001');
    await typeInto(page, 'pwdField', 'browser2025');
    await view(page, 'loginButton').click();
    await printed(app, /^signed in: 13655550001$/);
  });

  test('a head photo from the file chooser is cropped, shown and served', async () => {
    await page.goBack().catch(() => {});
    await page.reload();
    await page.waitForSelector('body[data-ready="1"]');
    // Back to the menu: the navigation bar's back button until it shows.
    for (let i = 0; i < 6 && !(await view(page, 'open-personalData').isVisible()); i++) {
      await page.locator('.k-NavigationBar .k-Button').first().click();
      await page.waitForTimeout(400);
    }
    await view(page, 'open-personalData').click();
    await view(page, 'btn_user_background').click();
    await button(page, '从相册选择').click();
    const chooser = page.locator('input[type="file"]');
    await chooser.waitFor({ state: 'attached' });
    assert.equal(await chooser.getAttribute('accept'), 'image/jpeg,image/png');
    await chooser.setInputFiles(path.join(bin, 'sampledata', 'Img_UID', '1003.jpg'));
    await button(page, '选取').waitFor();
    await page.screenshot({ path: artifactPath('account-crop.png') });
    await button(page, '选取').click();
    await view(page, 'userImageView').waitFor();
    const api = (await printed(app, /^api (\S+)$/))[1];
    let served;
    for (let i = 0; i < 50; i++) {
      served = await get(`${api}/Img_UID/5001.jpg`);
      if (served.status === 200 && served.type === 'image/jpeg') break;
      await new Promise((r) => setTimeout(r, 200));
    }
    assert.equal(served.status, 200);
    assert.equal(served.type, 'image/jpeg');
    assert.equal(served.body[0], 0xff);
    assert.equal(served.body[1], 0xd8);
    await page.waitForTimeout(500);
    await page.screenshot({ path: artifactPath('account-photo.png') });
    assert.deepEqual(errors, []);
  });
});
