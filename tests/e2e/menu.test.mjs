// The exam menu and the screens it opens, in Chromium through the real page: qbank-menu-host
// shows the menu over the sample bank; in place of the answering screen a label says what it
// was handed.
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { button, closeApp, handedOver, label, openApp, screenshot, skipWithout, view } from './harness.mjs';

skipWithout({ programs: ['qbank-menu-host', 'sampledata'] });

describe('the exam menu in the browser', () => {
  let host;

  async function openHost() {
    host = await openApp('qbank-menu-host');
    await view(host.page, 'toChapterPratice').waitFor();
    return host.page;
  }

  afterEach(async () => {
    if (!host) return;
    const h = host;
    host = null;
    await closeApp(h);
    assert.deepEqual(h.errors, []);
  });

  test('chapter practice: two levels down, a leaf opens its test in practice mode', async () => {
    const page = await openHost();
    await screenshot(page, 'menu-home');
    await view(page, 'toChapterPratice').click();
    await label(page, '词汇与语法').first().click();
    await label(page, '名词与冠词').first().click();
    await label(page, '冠词用法').first().waitFor();
    await screenshot(page, 'menu-chapters');
    await label(page, '冠词用法').first().click();
    await handedOver(page, { modes: 'mode 0 redo 0 state 1', run: 'questions 7 at 1', name: 'name 冠词用法' });
    await screenshot(page, 'menu-chapter-run');
  });

  test('mock exam: a subject unchecked, two counts typed with the keyboard up, start in test mode', async () => {
    const page = await openHost();
    await view(page, 'toExamSetting1').click();
    await label(page, '(词汇与语法)名词与冠词').first().click();
    await button(page, '全选').first().waitFor();
    await screenshot(page, 'menu-exam-step1');
    await view(page, 'btnNext').click();
    await view(page, 'count0').waitFor();
    await view(page, 'count0').locator('input').click();
    await page.keyboard.type('3x');
    await view(page, 'count1').locator('input').click();
    await page.keyboard.type('2');
    await page.locator('#keyboard').waitFor();
    await screenshot(page, 'menu-exam-step2');
    await page.keyboard.press('Enter');
    await page.locator('#keyboard').waitFor({ state: 'hidden' });
    await view(page, 'btnStart').click();
    await handedOver(page, { modes: 'mode 1 redo 0 state 2', name: 'name 模拟考试' });
    await screenshot(page, 'menu-exam-run');
  });

  test('quick practice and the search open their pages in reading mode', async () => {
    const page = await openHost();
    await view(page, 'toFastLearning').click();
    await label(page, '词汇与语法').first().click();
    await label(page, '动词时态').first().click();
    await label(page, '一般现在时').first().click();
    await button(page, '1/1页').first().waitFor();
    await screenshot(page, 'menu-quick-list');
    await button(page, '浏览').first().click();
    await handedOver(page, { modes: 'mode 2 redo 1 state 0', run: 'questions 4 at 1', name: 'name 快速学习' });

    // Back to the menu, one screen at a time.
    for (const shown of ['浏览', '一般现在时', '动词时态', '词汇与语法']) {
      await view(page, 'backButton').click();
      await page.locator(`[data-title="${shown}"], .k-Label[data-text="${shown}"]`).first().waitFor();
    }
    await view(page, 'backButton').click();
    await view(page, 'toFastLearning').waitFor();
    await page.locator('[data-identifier="backButton"]').waitFor({ state: 'detached' });
    await button(page, '查找').first().click();
    await page.locator('.k-SearchBar input').click();
    await page.keyboard.type('in');
    await page.keyboard.press('Enter');
    await button(page, '1/2页').first().waitFor();
    await screenshot(page, 'menu-search');
    await button(page, '下一页').first().click();
    await button(page, '2/2页').first().waitFor();
    await button(page, '浏览').first().click();
    await handedOver(page, { modes: 'mode 2 redo 0 state 6', run: 'questions 9 at 1', name: 'name 试题查找' });
  });
});
