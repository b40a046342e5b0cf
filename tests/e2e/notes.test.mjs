// The notes screens in Chromium through the real page (qbank-notes-host): from a practice
// question's notes button, a note added, the list pulled up for more with the wheel, and the
// seeded markup and script shown as text with nothing run, the user's own note deleted and a new
// one added; from my notes, a note edited and deleted.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { artifactPath, bin, openAppPage, settled, startApp } from './harness.mjs';

for (const program of ['qbank-notes-host', 'sampledata', 'resources/jquery-3.6.1.min.js']) {
  if (!existsSync(path.join(bin, program))) {
    console.log(`skipped: ${program} is missing`);
    process.exit(77);
  }
}
if (!existsSync('/usr/bin/chromium')) {
  console.log('skipped: /usr/bin/chromium is missing');
  process.exit(77);
}

const shot = (page, name) => page.screenshot({ path: artifactPath(`notes-${name}.png`) });
const byId = (page, id) => page.locator(`[data-identifier="${id}"]`);
const tapTitle = (page, title) => page.locator(`.k-Button[data-title="${title}"]`).first().click();
// A button in the list row whose texts hold text.
const tapInRow = (page, text, title) => page.locator('.k-TableViewCell')
  .filter({ has: page.locator('.k-Label', { hasText: text }) }).locator(`.k-Button[data-title="${title}"]`).first().click();
const confirm = (page) => page.locator('.k-AlertView .k-Button[data-title="确定"]').click();
// A label showing exactly text, whatever lines it is broken into (texts with quotes compared by
// the page, not by a selector).
const waitForLabel = (page, text) => page.waitForFunction(
  (t) => [...document.querySelectorAll('.k-Label')].some((e) => (e.dataset.text || '').replace(/\s/g, '') === t.replace(/\s/g, '')), text, { timeout: 20000 });

// Closes the answering screen's style notice (a tap on its dark layer) when it shows.
async function closeNotice(page) {
  const layer = byId(page, 'styleLayer');
  if (!(await layer.count())) return;
  const box = await layer.boundingBox();
  if (box) await page.mouse.click(box.x + 20, box.y + 40);
  await layer.waitFor({ state: 'detached' });
}

// The question page's notes button, clicked inside its frame.
async function tapNotesButton(page) {
  for (let tries = 0; tries < 150; tries++) {
    for (const f of page.frames()) {
      if (f === page.mainFrame()) continue;
      try {
        const button = await f.$('[onclick="noteClick(this)"]');
        if (button && await f.evaluate(() => document.readyState === 'complete' && !!window.jQuery)) {
          await button.click();
          return;
        }
      } catch { /* a frame between loads */ }
    }
    await page.waitForTimeout(100);
  }
  throw new Error('no notes button');
}

describe('notes', () => {
  let app, browser, page;
  const errors = [];
  before(async () => {
    app = await startApp('qbank-notes-host');
    ({ browser, page } = await openAppPage(app));
    assert.ok(browser, 'playwright-core is not installed (npm ci in tests/e2e)');
    page.on('pageerror', (e) => errors.push(String(e)));
  });
  after(async () => {
    if (browser) await browser.close();
    if (app) await app.stop();
  });

  test('a question\'s notes: markup as text, a note deleted and one added, more pulled up', async () => {
    await tapTitle(page, '练习第11题');
    await byId(page, 'styleLayer').waitFor();
    await closeNotice(page);
    await tapNotesButton(page);
    await waitForLabel(page, '<script>document.title=\'pwned\'</script>带脚本的笔记');
    await waitForLabel(page, '<img src="x" onerror="document.title=\'pwned\'">带标记的笔记');
    await settled(page);
    await shot(page, 'question-notes');
    assert.notEqual(await page.title(), 'pwned');
    assert.equal(await page.evaluate(() => document.querySelectorAll('.k-Label img, .k-Label script, .k-Label b').length), 0);

    // The own note goes; the add form takes its place.
    await tapTitle(page, '选项');
    await settled(page);
    await tapTitle(page, '删除');
    await settled(page);
    await confirm(page);
    await byId(page, 'addNoteText').waitFor();
    await settled(page);
    await byId(page, 'addNoteText').click();
    await page.keyboard.type('浏览器里写的笔记 <i>x</i>');
    await tapTitle(page, '添加笔记');
    await waitForLabel(page, '浏览器里写的笔记 <i>x</i>');
    await settled(page);
    await shot(page, 'question-notes-added');

    // The wheel pulls the list up past its end: the second page comes.
    const table = await byId(page, 'allNoteTable').boundingBox();
    await page.mouse.move(table.x + table.width / 2, table.y + table.height / 2);
    for (let i = 0; i < 40; i++) await page.mouse.wheel(0, 200);
    await waitForLabel(page, '名字里带标记的笔记。');
    await settled(page);
    await shot(page, 'question-notes-more');
    assert.notEqual(await page.title(), 'pwned');
    assert.deepEqual(errors, []);
  });

  test('my notes: a note edited and deleted', async () => {
    await page.locator('.k-NavigationBar .k-Button[data-title="返回"]').first().click();
    await settled(page);
    await page.locator('.k-NavigationBar .k-Button').first().click();
    await settled(page);
    await tapTitle(page, '我的笔记');
    await waitForLabel(page, '定语从句：非限制性从句用 which，不用 that。');
    await settled(page);
    await shot(page, 'my-notes');

    await tapInRow(page, '定语从句', '选项');
    await settled(page);
    await tapInRow(page, '定语从句', '编辑');
    await settled(page);
    await byId(page, 'updateNoteText').click();
    await page.keyboard.press('Control+A');
    await page.keyboard.type('在浏览器里改过');
    await tapTitle(page, '保存');
    await waitForLabel(page, '在浏览器里改过');
    await settled(page);
    await shot(page, 'my-notes-edited');

    await tapInRow(page, '在浏览器里改过', '选项');
    await settled(page);
    await tapInRow(page, '在浏览器里改过', '删除');
    await settled(page);
    await confirm(page);
    await page.waitForFunction(() => ![...document.querySelectorAll('.k-Label')].some((e) => (e.dataset.text || '') === '在浏览器里改过'));
    await settled(page);
    await shot(page, 'my-notes-deleted');
    assert.deepEqual(errors, []);
  });
});
