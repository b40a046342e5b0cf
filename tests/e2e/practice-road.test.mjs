// Chapter practice from the home screen in Chromium through the real page, against the reference
// server: 综合英语 chosen, its bank downloaded, "demo" signed in; 章节练习 down the chapter tree to
// a leaf, a question answered on the answering screen, back to the menu, and the resume offer
// "是否要回到退出前的题目" taken back to that question.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, rmSync, statSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  artifactPath, bin, closeNetworkAlerts, fillSignIn, label, openAppPage, passIntroduction, serverArgs, startApp,
  startRefServer, tapInGrid, tempDir, view,
} from './harness.mjs';

for (const program of ['qbank', 'qbank-refserver', 'sampledata']) {
  if (!existsSync(path.join(bin, program))) {
    console.log(`skipped: ${program} is missing`);
    process.exit(77);
  }
}
if (!existsSync('/usr/bin/chromium')) {
  console.log('skipped: /usr/bin/chromium is missing');
  process.exit(77);
}
// Signing in saves the login in the desktop's Secret Service.
if (!process.env.DBUS_SESSION_BUS_ADDRESS) {
  console.log('skipped: no D-Bus session (run through ./dev test)');
  process.exit(77);
}

const button = (page, title) => page.locator(`.k-Button[data-title="${title}"]`);
const shot = (page, name) => page.screenshot({ path: artifactPath(`road-${name}.png`) });
// The back button: the bar's leftmost button.
async function goBack(page) {
  const buttons = page.locator('.k-NavigationBar .k-Button');
  let left = null;
  for (let i = 0; i < await buttons.count(); i++) {
    const box = await buttons.nth(i).boundingBox();
    if (box && box.width > 0 && (!left || box.x < left.x)) left = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }
  await page.mouse.click(left.x, left.y);
}

// A finger drag down the home screen's grid, back to its first row.
async function gridToTop(page) {
  const grid = await view(page, 'theScroller').boundingBox();
  const x = grid.x + grid.width / 2, y = grid.y + 20;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let k = 1; k <= 10; k++) await page.mouse.move(x, y + (grid.height - 60) * k / 10);
  await page.waitForTimeout(200);
  await page.mouse.up();
  await page.waitForTimeout(800);
}

// The announcements lie over the window once per launch: read, then closed.
async function closeAnnouncements(page, shot) {
  await view(page, 'informOverlay').waitFor();
  await label(page, '题库更新通知').waitFor();
  if (shot) await page.screenshot({ path: artifactPath(shot) });
  await view(page, 'informClose').click();
  await view(page, 'informOverlay').waitFor({ state: 'detached' });
}

async function waitForFile(file, present, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  while (existsSync(file) !== present) {
    if (Date.now() > end) throw new Error(`${file} is ${present ? 'still missing' : 'still there'}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The frame showing question n (from 1) of the run, with its script ready.
async function questionFrame(page, n) {
  const prefix = `${n}/`;
  for (let tries = 0; tries < 150; tries++) {
    const box = await view(page, 'myScrollView').boundingBox();
    for (const f of page.frames()) {
      if (f === page.mainFrame()) continue;
      try {
        const ok = await f.evaluate(([p, left]) => {
          const t = document.getElementById('MainTitle_Area');
          const r = window.frameElement ? window.frameElement.getBoundingClientRect() : null;
          return !!(t && t.textContent.trim().startsWith(p) && window.jQuery && document.readyState === 'complete' &&
                    r && Math.abs(r.left - left) < 4);
        }, [prefix, box ? box.x : 0]);
        if (ok) return f;
      } catch { /* a frame between loads */ }
    }
    await page.waitForTimeout(100);
  }
  throw new Error(`question ${n} is not on screen`);
}

// Closes the style notice (a tap on its dark layer) when it shows.
async function closeNotice(page) {
  // The notice's box lies over the layer's middle; a tap near its corner reaches the layer.
  const layer = view(page, 'styleLayer');
  if (!(await layer.count())) return;
  const box = await layer.boundingBox();
  if (box) await page.mouse.click(box.x + 20, box.y + 40);
  await layer.waitFor({ state: 'detached' });
}


describe('chapter practice from the home screen', () => {
  const home = tempDir('qbank-e2e-home-');
  const resumeFile = path.join(home, 'Documents/la', createHash('md5').update('demo').digest('hex'));
  let server;
  let app;
  let browser;
  let page;
  const errors = [];

  before(async () => {
    server = await startRefServer();
    app = await startApp('qbank', serverArgs(server), { home });
    ({ browser, page } = await openAppPage(app));
    assert.ok(browser, 'playwright-core is not installed (npm ci in tests/e2e)');
    page.on('pageerror', (e) => errors.push(String(e)));
  });

  after(async () => {
    if (browser) await browser.close();
    const status = app ? await app.stop() : null;
    if (server) await server.stop();
    rmSync(home, { recursive: true, force: true });
    if (status) assert.ok(status.code === 0 || status.signal === 'SIGTERM', JSON.stringify(status));
    assert.deepEqual(errors, []);
  });

  test('sign in, a leaf of the tree, an answer, back, and the offer taken', async () => {
    await passIntroduction(page);
    await label(page, '综合英语').waitFor();
    await closeNetworkAlerts(page);
    await label(page, '综合英语').click();
    await view(page, 'btn_chapter_practice').waitFor();
    await closeNetworkAlerts(page);
    await closeAnnouncements(page);

    // The bank first: the grid offers its download.
    await view(page, 'btn_chapter_practice').click();
    await button(page, '下载').click();
    await waitForFile(path.join(home, 'Library/Caches/db/quenlowcore.db'), true, 60000);
    await button(page, '停止下载').waitFor({ state: 'detached', timeout: 60000 });
    await closeNetworkAlerts(page);

    await tapInGrid(page, 'home_登录');
    await view(page, 'usernameField').waitFor();
    await fillSignIn(page, 'demo', 'demo1234');
    await page.keyboard.press('Enter');
    await view(page, 'loginButton').click();
    await view(page, 'usernameField').waitFor({ state: 'detached' });

    await shot(page, 'signed-in');
    // 章节练习: the exam menu, its chapter practice, two levels down to a leaf.
    await gridToTop(page);
    await view(page, 'btn_chapter_practice').click();
    await view(page, 'toChapterPratice').waitFor();
    await shot(page, 'menu');
    await view(page, 'toChapterPratice').click();
    await label(page, '词汇与语法').first().click();
    await label(page, '名词与冠词').first().click();
    await label(page, '冠词用法').first().waitFor();
    await shot(page, 'chapters');
    await label(page, '冠词用法').first().click();

    let f = await questionFrame(page, 1);
    await closeNotice(page);
    await view(page, 'nextButton').click();
    f = await questionFrame(page, 2);
    await closeNotice(page);
    await f.click('#radio_A');
    await page.waitForTimeout(300);
    await shot(page, 'answered');

    // Back: the answering screen keeps its resume point, the chapter list shows again.
    await goBack(page);
    await waitForFile(resumeFile, true);
    await page.waitForTimeout(800);
    await shot(page, 'back');
    const saved = statSync(resumeFile).mtimeMs;
    for (let i = 0; i < 4 && !(await view(page, 'toChapterPratice').isVisible()); i++) {
      await goBack(page);
      await page.waitForTimeout(800);
    }
    await view(page, 'toChapterPratice').click();
    await label(page, '是否要回到退出前的题目').waitFor();
    await shot(page, 'offer');
    await button(page, '是').click();

    f = await questionFrame(page, 2);
    await closeNotice(page);
    await f.waitForFunction(() => document.body.textContent.includes('您的选择 :A'));
    await shot(page, 'resumed');
    assert.ok(statSync(resumeFile).mtimeMs >= saved);
  });
});
