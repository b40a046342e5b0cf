// The dictionary in Chromium through the real app and page, against the reference server: a first
// start that chooses 综合英语 and signs in as "demo" (no question bank: the dictionary needs none),
// then 英语词典 from the home screen: a search (the exact match once, first) and a star on a
// result (that star alone turns, the word book's count grows), the wheel over a toast scrolling the
// results under it, the word book's card and its read
// button (the page's audio element gets the bytes of a RIFF/WAVE sound), the letter picker and
// the list, the settings, and one step of the memory drill.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  applied, closeAppWithServer, firstStartSignedIn, openAppWithServer, rowStar, screenshot, settled, skipWithout, tapInGrid,
  typeInto, view, wordRows,
} from './harness.mjs';

// Signing in keeps the login in the desktop's Secret Service.
skipWithout({ programs: ['qbank', 'qbank-refserver'], keyring: true });

describe('the dictionary in the browser', () => {
  let h;
  let page;

  before(async () => {
    h = await openAppWithServer();
    ({ page } = h);
  });

  after(() => closeAppWithServer(h));

  test('signed in, from the home screen: search, word book, sound, picker, settings and drill', async () => {
    // No question bank: the dictionary needs none, only a login.
    await firstStartSignedIn(page, 'demo', 'demo1234');
    await tapInGrid(page, 'btn_dictionary');

    await view(page, 'btn_bbWord').waitFor();
    await view(page, 'lab_wordsBook').and(page.locator('[data-text="0个"]')).waitFor();
    await settled(page);
    await screenshot(page, 'dictionary-home');
    // A search: the exact match stands first and nowhere else; its star alone turns.
    await typeInto(page, 'findTextField', 'able');
    await view(page, 'btn_findWord').click();
    await view(page, 'wordListTableView').waitFor();
    await view(page, 'lab_rowWord').and(page.locator('[data-text="comfortable"]')).waitFor();
    const before = await wordRows(page, 'wordListTableView');
    assert.deepEqual(before.slice(0, 2).map((r) => r.word), ['able', 'comfortable']);
    assert.equal(before.filter((r) => r.word === 'able').length, 1);
    const off = before[0].star;
    assert.ok(off && before.every((r) => r.star === off), 'no star is set yet');
    await rowStar(page, 'wordListTableView', 'able').click();
    await page.locator('.k-HUD', { hasText: '成功添加到单词本' }).waitFor();
    await applied(page);
    const after = await wordRows(page, 'wordListTableView');
    assert.notEqual(after[0].star, off, 'the star of able is set');
    assert.ok(after.slice(1).every((r) => r.star === off), 'every other star as it was');
    await screenshot(page, 'dictionary-results');

    // The wheel over a toast scrolls the results under it, as a touch there would reach them.
    // 查找 with an empty field shows one and leaves the results; a toast gone before the wheel
    // turned proves nothing, so that try is made again.
    await typeInto(page, 'findTextField', '');
    await page.keyboard.press('Backspace');
    let scrolled = false;
    for (let tries = 0; tries < 5 && !scrolled; tries++) {
      await applied(page);
      await view(page, 'btn_findWord').click();
      const toast = page.locator('.k-HUD', { hasText: '请输入关键字' });
      await toast.waitFor();
      const box = await toast.locator('.hudbox').boundingBox();
      const tops = (await wordRows(page, 'wordListTableView')).map((r) => r.top);
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.wheel(0, 150);
      if (!(await toast.count())) continue;
      await screenshot(page, 'dictionary-wheel-over-toast');
      await page.waitForFunction((before) => {
        const now = [...document.querySelectorAll('[data-identifier="wordListTableView"] .k-TableViewCell')]
          .map((c) => c.getBoundingClientRect().top).sort((a, b) => a - b);
        return now.length && now[0] < Math.min(...before) - 50;
      }, tops, { timeout: 5000 });
      scrolled = true;
    }
    assert.ok(scrolled, 'the toast was gone each time before the wheel turned');
    await view(page, 'backButton').click();
    await view(page, 'lab_wordsBook').and(page.locator('[data-text="1个"]')).waitFor();

    // The word book: its card, and the read button's sound in the page's audio element.
    await view(page, 'btn_wordsBook').click();
    await view(page, 'lab_word').and(page.locator('[data-text="able"]')).waitFor();
    await view(page, 'btn_readWord').click();
    await page.waitForFunction(() => document.querySelector('audio[data-testid="audio"]')?.dataset.id);
    const head = await page.evaluate(async () => {
      const player = document.querySelector('audio[data-testid="audio"]');
      const bytes = new Uint8Array(await (await fetch(player.src)).arrayBuffer());
      return { riff: String.fromCharCode(...bytes.slice(0, 4)), wave: String.fromCharCode(...bytes.slice(8, 12)), size: bytes.length };
    });
    assert.equal(head.riff, 'RIFF');
    assert.equal(head.wave, 'WAVE');
    assert.ok(head.size > 10000, `a word's worth of sound, not ${head.size} bytes`);
    await page.waitForFunction(() => document.querySelector('audio[data-testid="audio"]').dataset.playing === '1');
    await screenshot(page, 'dictionary-wordbook');
    await view(page, 'backButton').click();

    // The syllabus list narrowed to "B" in the picker.
    await view(page, 'btn_dgLexicon').click();
    await view(page, 'btn_option').click();
    await view(page, 'optionView').waitFor();
    await screenshot(page, 'dictionary-picker');
    await view(page, 'optionTableView').locator('.k-Label[data-text="B"]').click();
    await view(page, 'optionView').waitFor({ state: 'detached' });
    await view(page, 'btn_option').and(page.locator('[data-title="  B"]')).waitFor();
    await view(page, 'lab_word').and(page.locator('[data-text="baby"]')).waitFor();
    await screenshot(page, 'dictionary-learn-b');
    await view(page, 'btn_ListMode').click();
    await view(page, 'wordTableView').locator('[data-identifier="lab_rowWord"][data-text="baby"]').waitFor();
    await screenshot(page, 'dictionary-learn-list');
    await view(page, 'backButton').click();

    // The settings.
    await view(page, 'btn_softwareSet').click();
    await view(page, 'lab_browseTime').and(page.locator('[data-text="自动浏览时间:3秒"]')).waitFor();
    await screenshot(page, 'dictionary-settings');
    await view(page, 'backButton').click();

    // One drill step and its reveal.
    await view(page, 'btn_memoryWord').click();
    await view(page, 'hintView').waitFor();
    await screenshot(page, 'dictionary-drill-hint');
    await view(page, 'btn_beginNext').click();
    await view(page, 'lab_shield').waitFor();
    await screenshot(page, 'dictionary-drill-covered');
    await view(page, 'btn_explain').click();
    await view(page, 'lab_shield').waitFor({ state: 'hidden' });
    await view(page, 'btn_beginNext').and(page.locator('[data-title="下一个"]')).waitFor();
    await screenshot(page, 'dictionary-drill-revealed');
  });
});
