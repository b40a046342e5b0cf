// The notes screens in Chromium through the real page. From a practice question's notes button
// (qbank-notes-host): the seeded markup and script shown as text with nothing run, the user's own
// note deleted and a new one added, the list pulled up for the next page. In the app against the
// reference server, signed in as student1: my notes from the home screen's grid, a note edited
// and deleted.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import {
  closeApp, closeAppWithServer, closeNotice, confirmAlert, firstStartSignedIn, installBank, labelShown, openApp,
  openAppWithServer, pictureOnFailure, pullUpUntil, screenshot, settled, skipWithout, tap, tapInGrid, tapInRow, tapNotesButton,
  tapTitle, tempDir, typeInto, view,
} from './harness.mjs';

skipWithout({ programs: ['qbank', 'qbank-refserver', 'qbank-notes-host', 'sampledata', 'resources/jquery-3.6.1.min.js'] });

describe('a question\'s notes', () => {
  let h, page;
  before(async () => {
    h = await openApp('qbank-notes-host');
    ({ page } = h);
  });
  after(() => closeApp(h));

  test('markup as text, the own note deleted and one added, more pulled up', async () => pictureOnFailure(page, 'notes-question-failed', async () => {
    await tapTitle(page, '练习第11题');
    await view(page, 'styleLayer').waitFor();
    await closeNotice(page, true);
    await tapNotesButton(page);
    await labelShown(page, '<script>document.title=\'pwned\'</script>带脚本的笔记');
    await labelShown(page, '<img src="x" onerror="document.title=\'pwned\'">带标记的笔记');
    await settled(page);
    await screenshot(page, 'notes-question-notes');
    assert.notEqual(await page.title(), 'pwned');
    assert.equal(await page.evaluate(() => document.querySelectorAll('.k-Label img, .k-Label script, .k-Label b').length), 0);

    // The own note goes; the add form takes its place.
    await tapTitle(page, '选项');
    await tapTitle(page, '删除');
    await confirmAlert(page);
    await view(page, 'addNoteText').waitFor();
    await settled(page);
    await typeInto(page, 'addNoteText', '浏览器里写的笔记 <i>x</i>');
    await tapTitle(page, '添加笔记');
    await labelShown(page, '浏览器里写的笔记 <i>x</i>');
    await settled(page);
    await screenshot(page, 'notes-question-notes-added');

    // Pulled up past its end, the list gets the second page: the note of 20,000 characters, whole.
    const long = await pullUpUntil(page, 'allNoteTable', '很长的笔记内容反复。很长的笔记内容反复。');
    assert.equal(long.replace(/\s/g, ''), '很长的笔记内容反复。'.repeat(2000), 'wrapped, nothing cut');
    await screenshot(page, 'notes-question-notes-more');
    assert.notEqual(await page.title(), 'pwned');
    assert.deepEqual(h.errors, []);
  }));
});

// Signing in keeps the login in the desktop's Secret Service: only under ./dev test's D-Bus session.
describe('my notes from the home screen', { skip: !process.env.DBUS_SESSION_BUS_ADDRESS && 'no D-Bus session' }, () => {
  const home = tempDir('qbank-e2e-home-');
  let h, page;
  before(async () => {
    installBank(home);
    h = await openAppWithServer({ home });
    ({ page } = h);
  });
  after(async () => {
    try {
      await closeAppWithServer(h);
    } finally {
      rmSync(home, { recursive: true, force: true });
    }
  });

  test('signed in, 我的笔记 in the grid: a note edited and deleted', async () => pictureOnFailure(page, 'notes-home-failed', async () => {
    await firstStartSignedIn(page, 'student1', 'Pass1234');
    // student1's first sign-in: the offer to fill in the personal details, declined.
    await tap(page, page.locator('.k-AlertView:has-text("首次登录") .k-Button[data-title="取消"]'));

    await tapInGrid(page, 'btn_note');
    await labelShown(page, '定语从句：非限制性从句用 which，不用 that。');
    await page.locator('.k-NavigationBar .k-Label[data-text="我的笔记"]').waitFor();
    await settled(page);
    await screenshot(page, 'notes-my-notes');

    await tapInRow(page, '定语从句', '选项');
    await tapInRow(page, '定语从句', '编辑');
    await typeInto(page, 'updateNoteText', '在浏览器里改过');
    await settled(page);
    await screenshot(page, 'notes-my-notes-editing');
    await tapTitle(page, '保存');
    await labelShown(page, '在浏览器里改过');
    await settled(page);
    await screenshot(page, 'notes-my-notes-edited');

    await tapInRow(page, '在浏览器里改过', '选项');
    await tapInRow(page, '在浏览器里改过', '删除');
    await confirmAlert(page);
    await page.waitForFunction(() => ![...document.querySelectorAll('.k-Label')].some((e) => (e.dataset.text || '') === '在浏览器里改过'));
    await settled(page);
    await screenshot(page, 'notes-my-notes-deleted');
    assert.deepEqual(h.errors, []);
  }));
});
