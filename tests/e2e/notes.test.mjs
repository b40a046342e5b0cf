// The notes screens in Chromium through the real page. From a practice question's notes button
// (qbank-notes-host): the seeded markup and script shown as text with nothing run, the user's own
// note deleted and a new one added, the list pulled up for the next page. In the app against the
// reference server, signed in as student1: my notes from the home screen's grid, a note edited
// and deleted.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import {
  applied, artifactPath, closeApp, closeAppWithServer, firstStartSignedIn, frameInPlace, installBank, openApp,
  openAppWithServer, settled, skipWithout, tapAtCentre, tapInGrid, tempDir, typeInto,
} from './harness.mjs';

skipWithout({ programs: ['qbank', 'qbank-refserver', 'qbank-notes-host', 'sampledata', 'resources/jquery-3.6.1.min.js'] });

const shot = (page, name) => page.screenshot({ path: artifactPath(`notes-${name}.png`) });
const byId = (page, id) => page.locator(`[data-identifier="${id}"]`);
// A tap, then until the app has taken it and the screen stands still again (a strip slid open, an
// alert risen): the next tap finds what this one brought where it stays.
async function tap(page, locator) {
  await locator.click();
  await applied(page);
  await settled(page);
}
const tapTitle = (page, title) => tap(page, page.locator(`.k-Button[data-title="${title}"]`).first());
// A button in the list row whose texts hold text.
const tapInRow = (page, text, title) => tap(page, page.locator('.k-TableViewCell')
  .filter({ has: page.locator('.k-Label', { hasText: text }) }).locator(`.k-Button[data-title="${title}"]`).first());
const confirm = (page) => tap(page, page.locator('.k-AlertView .k-Button[data-title="确定"]'));
// A label showing exactly text, whatever lines it is broken into (texts with quotes compared by
// the page, not by a selector).
const hasLabel = (t) => [...document.querySelectorAll('.k-Label')].some((e) => (e.dataset.text || '').replace(/\s/g, '') === t.replace(/\s/g, ''));
const waitForLabel = (page, text) => page.waitForFunction(hasLabel, text, { timeout: 20000 });

// A label whose text begins with start, whatever lines it is broken into.
const labelStarting = (start) => [...document.querySelectorAll('.k-Label')].find((e) => (e.dataset.text || '').replace(/\s/g, '').startsWith(start.replace(/\s/g, '')))?.dataset.text;

// Finger drags up the list, each as long as most of its height and held still before it lifts (no
// flick), until a label begins with start; gives that label's text. The first drag past the end by
// more than the footer's 60 points asks for the next page, the later ones bring its rows into view.
// After each, until the app has taken it and any page it asked for has come (the footer no longer
// says "加载中...").
async function pullUpUntil(page, identifier, start) {
  const box = await byId(page, identifier).boundingBox();
  const x = box.x + box.width / 2, y = box.y + box.height - 20;
  for (let i = 0; i < 10; i++) {
    const text = await page.evaluate(labelStarting, start);
    if (text) return text;
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let k = 1; k <= 10; k++) await page.mouse.move(x, y - ((box.height - 60) * k) / 10);
    await page.waitForTimeout(200);
    await page.mouse.up();
    await applied(page);
    await page.waitForFunction(() => !document.querySelector('.k-Label[data-text="加载中..."]'), null, { timeout: 20000 });
    await settled(page);
  }
  throw new Error(`no label beginning with ${start} came into the list`);
}

// Closes the answering screen's style notice (a tap on its dark layer) when it shows.
async function closeNotice(page) {
  const layer = byId(page, 'styleLayer');
  if (!(await layer.count())) return;
  const box = await layer.boundingBox();
  if (box) await page.mouse.click(box.x + 20, box.y + 40);
  await layer.waitFor({ state: 'detached' });
}

// The notes button of the question page on screen, tapped by position (scrolled to first, as a
// user scrolls the page to reach it).
async function tapNotesButton(page) {
  const frame = await frameInPlace(page);
  const button = frame.locator('[onclick="noteClick(this)"]').first();
  await button.scrollIntoViewIfNeeded();
  await tapAtCentre(page, button, 'the page\'s 笔记');
}

// A walk, with a picture of the page where it stopped should it fail.
async function failureShot(page, name, walk) {
  try {
    await walk();
  } catch (e) {
    await shot(page, name).catch(() => {});
    throw e;
  }
}

describe('a question\'s notes', () => {
  let h, page;
  before(async () => {
    h = await openApp('qbank-notes-host');
    ({ page } = h);
  });
  after(() => closeApp(h));

  test('markup as text, the own note deleted and one added, more pulled up', async () => failureShot(page, 'question-failed', async () => {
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
    await tapTitle(page, '删除');
    await confirm(page);
    await byId(page, 'addNoteText').waitFor();
    await settled(page);
    await typeInto(page, 'addNoteText', '浏览器里写的笔记 <i>x</i>');
    await tapTitle(page, '添加笔记');
    await waitForLabel(page, '浏览器里写的笔记 <i>x</i>');
    await settled(page);
    await shot(page, 'question-notes-added');

    // Pulled up past its end, the list gets the second page: the note of 20,000 characters, whole.
    const long = await pullUpUntil(page, 'allNoteTable', '很长的笔记内容反复。很长的笔记内容反复。');
    assert.equal(long.replace(/\s/g, ''), '很长的笔记内容反复。'.repeat(2000), 'wrapped, nothing cut');
    await shot(page, 'question-notes-more');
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

  test('signed in, 我的笔记 in the grid: a note edited and deleted', async () => failureShot(page, 'home-failed', async () => {
    await firstStartSignedIn(page, 'student1', 'Pass1234');
    // student1's first sign-in: the offer to fill in the personal details, declined.
    await tap(page, page.locator('.k-AlertView:has-text("首次登录") .k-Button[data-title="取消"]'));

    await tapInGrid(page, 'btn_note');
    await waitForLabel(page, '定语从句：非限制性从句用 which，不用 that。');
    await page.locator('.k-NavigationBar .k-Label[data-text="我的笔记"]').waitFor();
    await settled(page);
    await shot(page, 'my-notes');

    await tapInRow(page, '定语从句', '选项');
    await tapInRow(page, '定语从句', '编辑');
    await typeInto(page, 'updateNoteText', '在浏览器里改过');
    await settled(page);
    await shot(page, 'my-notes-editing');
    await tapTitle(page, '保存');
    await waitForLabel(page, '在浏览器里改过');
    await settled(page);
    await shot(page, 'my-notes-edited');

    await tapInRow(page, '在浏览器里改过', '选项');
    await tapInRow(page, '在浏览器里改过', '删除');
    await confirm(page);
    await page.waitForFunction(() => ![...document.querySelectorAll('.k-Label')].some((e) => (e.dataset.text || '') === '在浏览器里改过'));
    await settled(page);
    await shot(page, 'my-notes-deleted');
    assert.deepEqual(h.errors, []);
  }));
});
