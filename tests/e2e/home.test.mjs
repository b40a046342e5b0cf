// The main road in Chromium through the real page, against the reference server: a first start
// that chooses 综合英语, downloads its bank from the home screen and signs in as "demo"; then a
// restart on the same app home with an offline import archive in Documents, which signs in by
// itself, takes the archive in, and logs out with "注销".
import assert from 'node:assert/strict';
import { copyFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  bin, button, closeAnnouncements, closeApp, closeNetworkAlerts, fillSignIn, label, openApp, openSideMenu, passIntroduction,
  screenshot, serverArgs, skipWithout, startRefServer, tapAtCentre, tapInGrid, tempDir, tickAutoLogin, view, waitForFile,
} from './harness.mjs';

// The automatic sign-in reads the saved login from the desktop's Secret Service.
skipWithout({ programs: ['qbank', 'qbank-refserver', 'sampledata'], keyring: true });

describe('the main road in the browser', () => {
  const home = tempDir('qbank-e2e-home-');
  let server;
  let h;
  let page;

  async function start() {
    h = await openApp('qbank', serverArgs(server), { home });
    ({ page } = h);
  }
  async function stop() {
    const running = h;
    h = null;
    await closeApp(running);
  }

  before(async () => {
    server = await startRefServer();
  });

  after(async () => {
    await stop();
    if (server) await server.stop();
    rmSync(home, { recursive: true, force: true });
  });

  test('first start: subject, bank download, sign-in', async () => {
    await start();
    await passIntroduction(page);
    await label(page, '综合英语').waitFor();
    await closeNetworkAlerts(page);
    await view(page, 'saveSwitch').click();
    await label(page, '综合英语').click();
    await view(page, 'btn_chapter_practice').waitFor();
    await closeNetworkAlerts(page);
    await closeAnnouncements(page, 'home-announcements.png');
    await screenshot(page, 'home-first');

    // No bank yet: the grid offers the download, which the update screen runs.
    await view(page, 'btn_chapter_practice').click();
    await button(page, '下载').click();
    await waitForFile(path.join(home, 'Library/Caches/db/quenlowcore.db'), true, 60000);
    await screenshot(page, 'home-downloaded');
    await button(page, '停止下载').waitFor({ state: 'detached', timeout: 60000 });

    // Sign in from the home screen's button; the pushed sign-in screen pops itself.
    await tapInGrid(page, 'home_登录');
    await view(page, 'usernameField').waitFor();
    await screenshot(page, 'home-login');
    await fillSignIn(page, 'demo', 'demo1234');
    const dots = await view(page, 'pwdField').getAttribute('data-text');
    assert.ok(!dots || !dots.includes('demo1234'), 'the page gets dots, never the password');
    await tickAutoLogin(page);  // the restart below signs in by itself
    await tapAtCentre(page, view(page, 'loginButton'), '登录');
    await view(page, 'usernameField').waitFor({ state: 'detached' });
    await openSideMenu(page);
    await label(page, '演示用户').waitFor();
    await screenshot(page, 'home-signed-in');
    await stop();
  });

  test('restart: signed in by itself, the archive taken in, 注销 logs out', async () => {
    const archive = path.join(home, 'Documents/quenlowcore.zip');
    copyFileSync(path.join(bin, 'sampledata/packages/quenlowcore/quenlowcore_1_full.zip'), archive);
    await start();
    await view(page, 'btn_chapter_practice').waitFor();
    await closeNetworkAlerts(page);
    await closeAnnouncements(page);
    await waitForFile(archive, false);
    await waitForFile(path.join(home, 'Library/Caches/downloadCache/quenlowcore'), false);

    await openSideMenu(page);
    await label(page, '演示用户').waitFor();
    assert.ok(await view(page, 'hasLoggedonView').isVisible());
    await screenshot(page, 'home-restart-menu');
    // The menu button again, as a finger finds it: the strip beside the menu takes the tap and
    // closes the menu.
    const menuButton = await page.locator('.k-NavigationBar .k-Button').first().boundingBox();
    await page.mouse.click(menuButton.x + menuButton.width / 2, menuButton.y + menuButton.height / 2);
    await view(page, 'evenMoreTable').waitFor({ state: 'hidden' });

    await tapInGrid(page, 'home_注销');
    await button(page, '确定').click();
    await openSideMenu(page);
    await view(page, 'menuLoginButton').waitFor();
    assert.ok(await view(page, 'notLoggedinView').isVisible());
    assert.ok(!(await view(page, 'hasLoggedonView').isVisible()));
    await screenshot(page, 'home-logged-out');
  });
});
