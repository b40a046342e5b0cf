// The study records in Chromium through the real page, against the reference server: signed in as
// "demo" from the home screen, the records hub's wrong answers by subject, a category, page 2 of
// "更久的" and a question of it in reading mode; a favourite swiped away; statistics; rankings.
// Then the record server turns hostile (a small proxy in front of the reference server answers
// the record paths with markup, malformed replies or a dropped connection): the app says so and
// keeps what it shows.
import assert from 'node:assert/strict';
import { mkdirSync, rmSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import {
  alertSays, applied, button, cell, closeAnnouncements, closeApp, closeNetworkAlerts, closeNotice, goBack, label, labelShown,
  menuShowsUser, openApp, passIntroduction, pressAlertButton, questionFrame, rowTexts, rowTextsIn, serverArgs, settled,
  signInFromHome, skipWithout, snapshot, startHostileProxy, startRefServer, swipeLeft, tapAtCentre, tapInGrid, tapLabel, tempDir,
  view,
} from './harness.mjs';

skipWithout({ programs: ['qbank', 'qbank-refserver', 'sampledata', 'resources/jquery-3.6.1.min.js'], keyring: true });

// Longer than a long press lasts, where a view recognises one.
const kSlowFingerMs = 800;

describe('study records in the browser', () => {
  const home = tempDir('qbank-e2e-records-');
  let server;
  let proxy;
  let h;
  let page;
  let prepared = false;  // the home holds the bank, the subject kept and demo's saved login
  let atHome = false;    // the last step ended at the home screen, as each step does

  // The app at its home screen, signed in as demo. The first start chooses 综合英语 (kept for the
  // next starts), downloads its bank from the grid and signs in; after a step that failed, the app
  // starts again on that home and signs in by itself, so that one failure does not fail the steps
  // after it.
  async function startAtHome() {
    const running = h;
    h = null;
    await closeApp(running);
    if (!prepared) {
      rmSync(home, { recursive: true, force: true });
      mkdirSync(home, { recursive: true });
    }
    h = await openApp('qbank', serverArgs({ ...server, api: proxy.api }), { home });
    ({ page } = h);
    if (!prepared) {
      await passIntroduction(page);
      await label(page, '综合英语').waitFor();
      await closeNetworkAlerts(page);
      await view(page, 'saveSwitch').click();
      await settled(page);
      await label(page, '综合英语').click();
    }
    await page.locator('.k-NavigationBar .k-Label[data-text^="综合英语"]').waitFor();
    await view(page, 'btn_chapter_practice').waitFor();
    await closeNetworkAlerts(page);
    await closeAnnouncements(page);
    if (!prepared) {
      await view(page, 'btn_chapter_practice').click();
      await button(page, '下载').first().click();
      await button(page, '停止下载').first().waitFor({ state: 'detached', timeout: 60000 });
      await signInFromHome(page, 'demo', 'demo1234', { autoLogin: true });
      prepared = true;
      return;
    }
    await menuShowsUser(page, '演示用户');
  }

  // A step of the walk, from the home screen back to it.
  const walk = (name, fn) => test(name, async () => {
    if (!atHome) await startAtHome();
    atHome = false;
    await fn();
    await view(page, 'theScroller').waitFor();
    atHome = true;
  });

  before(async () => {
    server = await startRefServer();
    proxy = await startHostileProxy(server.api);
  });

  after(async () => {
    try {
      await closeApp(h);
    } finally {
      if (proxy) await proxy.stop();
      if (server) await server.stop();
      rmSync(home, { recursive: true, force: true });
    }
  });

  walk('signed in as demo with the bank of 综合英语', () => menuShowsUser(page, '演示用户'));

  walk('wrong answers: by subject, a category, page 2 of 更久的, a question in reading mode', async () => {
    await tapInGrid(page, 'btn_learningRecord');
    await view(page, 'recordTableView').waitFor();
    await label(page, '按科目显示').waitFor();
    assert.deepEqual((await rowTexts(page, 'recordTableView')).map((r) => r[0]), ['按科目显示', '遗忘曲线', '出错频率']);
    await snapshot(page, 'records-hub');

    // By subject: one row per second-level chapter with its count; the first opens its questions.
    await label(page, '按科目显示').click();
    await view(page, 'redoTableView').waitFor();
    await view(page, 'redoTableView').locator('.k-TableViewCell').first().waitFor();
    const categories = await rowTexts(page, 'redoTableView');
    assert.ok(categories.length > 1, JSON.stringify(categories));
    await snapshot(page, 'records-by-subject');
    await cell(page, categories[0][0], 'redoTableView').click();
    await view(page, 'bottomToolBar').waitFor();
    await view(page, 'myTableView').locator('.k-TableViewCell').first().waitFor();
    const questions = await rowTexts(page, 'myTableView');
    assert.ok(questions.length > 0 && questions.every((r) => r.some((t) => t.startsWith('答案：'))), JSON.stringify(questions));
    await snapshot(page, 'records-category');
    await goBack(page);
    await goBack(page);

    // 遗忘曲线: four bands; "更久的" holds 23 questions, so page 2 has 3.
    await label(page, '遗忘曲线').click();
    await view(page, 'redoTableView').waitFor();
    await cell(page, '更久的', 'redoTableView').waitFor();
    await snapshot(page, 'records-by-time');
    await cell(page, '更久的', 'redoTableView').click();
    await view(page, 'bottomToolBar').waitFor();
    await button(page, '1/2页').first().waitFor();
    assert.ok((await rowTexts(page, 'myTableView')).length > 3);  // the rows in view
    await button(page, '下一页').first().click();
    await button(page, '2/2页').first().waitFor();
    await page.waitForFunction(() => document.querySelectorAll('[data-identifier="myTableView"] .k-TableViewCell').length === 3);
    const page2 = await rowTexts(page, 'myTableView');
    await snapshot(page, 'records-older-page-2');
    await button(page, '下一页').first().click();
    await alertSays(page, '已经是最后一页了');
    await pressAlertButton(page);

    // A row opens its question in reading mode: the answer shows and the run is the page's.
    await cell(page, page2[1][0], 'myTableView').click();
    const frame = await questionFrame(page, 2);
    // A style not seen yet comes with its notice, whose layer would take the next tap.
    await closeNotice(page);
    assert.match(await frame.locator('#MainTitle_Area').textContent(), /^\s*2\/3/);
    await frame.waitForSelector('#chongzuo');
    await snapshot(page, 'records-reading');
    // Back on the list, which starts again at page 1 whenever it appears.
    await goBack(page);
    await button(page, '1/2页').first().waitFor();
    await goBack(page);
    await goBack(page);
    await goBack(page);
  });

  walk('favourites: a row swiped away', async () => {
    await tapInGrid(page, 'btn_learningRecord');
    await label(page, '按科目显示').waitFor();
    await button(page, '我的收藏').first().click();
    await applied(page);
    await page.waitForFunction(() => [...document.querySelectorAll('[data-identifier="recordTableView"] .k-TableViewCell .k-Label')]
      .some((l) => /^共\d+题$/.test(l.dataset.text || '')));
    const subjects = await rowTexts(page, 'recordTableView');
    assert.ok(subjects.length > 0 && subjects.every((r) => /^共\d+题$/.test(r[1])), JSON.stringify(subjects));
    await snapshot(page, 'records-favourites');
    const [name, count] = subjects[0];
    await cell(page, name, 'recordTableView').click();
    await view(page, 'bottomToolBar').waitFor();
    await view(page, 'myTableView').locator('.k-TableViewCell').first().waitFor();
    const before = await rowTexts(page, 'myTableView');
    const kept = Number(count.match(/\d+/)[0]);
    assert.ok(before.length > 1 && before.length <= kept, JSON.stringify(before));

    await settled(page);
    await applied(page);
    // A slow finger: it rests on the row before it swipes, and on the delete button before it
    // lifts. Nothing here takes a long press, so neither turns into one.
    await swipeLeft(page, cell(page, before[0][0], 'myTableView'), undefined, { restMs: kSlowFingerMs });
    await view(page, 'deleteConfirmation').waitFor();
    await snapshot(page, 'records-swiped');
    await tapAtCentre(page, view(page, 'deleteConfirmation'), 'the delete button', { holdMs: kSlowFingerMs });
    await alertSays(page, '操作成功');
    await pressAlertButton(page, '确定');
    // The list comes again from the server without the row.
    await page.waitForFunction((gone) => {
      const first = [...document.querySelectorAll('[data-identifier="myTableView"] .k-TableViewCell')]
        .sort((a, b) => a.getBoundingClientRect().top - b.getBoundingClientRect().top)[0];
      return first && [...first.querySelectorAll('.k-Label')].map((l) => l.dataset.text).join('|') !== gone;
    }, before[0].join('|'));
    const after = await rowTexts(page, 'myTableView');
    assert.deepEqual(after[0], before[1]);
    assert.ok(!after.some((r) => r.join('|') === before[0].join('|')), 'the swiped row is gone');
    await snapshot(page, 'records-swiped-away');

    // The hub counts one fewer.
    await goBack(page);
    await cell(page, name, 'recordTableView').waitFor();
    await page.waitForFunction(([n, c]) => [...document.querySelectorAll('[data-identifier="recordTableView"] .k-TableViewCell')]
      .some((cell) => [...cell.querySelectorAll('.k-Label')].map((l) => l.dataset.text).join('|') === `${n}|${c}`),
    [name, `共${kept - 1}题`]);
    await goBack(page);
  });

  walk('statistics and rankings', async () => {
    await tapInGrid(page, 'btn_statistics');
    await label(page, '总进度').waitFor();
    const rows = await page.evaluate(() => [...document.querySelectorAll('[data-identifier="labChapter"]')]
      .sort((a, b) => a.getBoundingClientRect().top - b.getBoundingClientRect().top).map((l) => l.dataset.text));
    assert.equal(rows[1], '总进度', JSON.stringify(rows));
    await snapshot(page, 'records-statistics');
    await goBack(page);

    await tapInGrid(page, 'btn_testsRank');
    await view(page, 'rankTableView').waitFor({ state: 'attached' });
    await view(page, 'rankTableView').locator('.k-TableViewCell').first().waitFor();
    await snapshot(page, 'records-rank-missed');
    const missed = await rowTexts(page, 'rankTableView');
    await page.locator('.k-SegmentedControl .segment:text-is("收藏排行")').click();
    await applied(page);
    await page.locator('.k-SegmentedControl .segment.on:text-is("收藏排行")').waitFor();
    // Until the other ranking has come.
    const favoured = await (await page.waitForFunction(rowTextsIn, { id: 'rankTableView', unlike: JSON.stringify(missed) })).jsonValue();
    assert.ok(favoured.length > 0);
    assert.notDeepEqual(favoured, missed);
    await snapshot(page, 'records-rank-favourites');
    await goBack(page);
  });

  walk('a hostile record server: markup, malformed replies, a dropped connection', async () => {
    await tapInGrid(page, 'btn_learningRecord');
    await view(page, 'recordTableView').waitFor();
    await label(page, '按科目显示').waitFor();

    // Markup in a category's name shows as text.
    const markup = '<img src=x onerror="document.title=1"><b>粗</b>';
    proxy.hostile('errortest/subjectinfolist', JSON.stringify({ Body: [{ Sbjid: '9/../1', Subject1: markup, TestNum: '7' }, { Subject1: 3 }, 'x'] }));
    await label(page, '按科目显示').click();
    await view(page, 'redoTableView').waitFor();
    await labelShown(page, markup);
    assert.equal(await page.locator('.k-Label img, .k-Label b').count(), 0);
    await snapshot(page, 'records-hostile-markup');
    // That category's page: a reply of another shape is a failure; the list stays.
    proxy.hostile('errortest/TestToSbjIds', JSON.stringify({ Body: { Name: 'not a page' } }));
    await tapLabel(page, markup);
    await alertSays(page);
    await snapshot(page, 'records-hostile-page');
    await pressAlertButton(page);
    await goBack(page);
    await goBack(page);
    await label(page, '遗忘曲线').waitFor();

    // Not JSON for the bands, then a dropped connection: the toast, nothing opens.
    proxy.hostile('GetListToTime', 'not json {');
    await label(page, '遗忘曲线').click();
    await page.locator('.k-HUD').first().waitFor();
    await snapshot(page, 'records-hostile-bands');
    // (A connection that drops may be one kept from before: the app may try once more on a new one.)
    const dropped = proxy.hostile('GetListToErrorCount', null, 3);
    await page.locator('.k-HUD').first().waitFor({ state: 'detached' });
    await label(page, '出错频率').click();
    await page.locator('.k-HUD').first().waitFor();
    assert.ok(dropped.hits >= 1);
    assert.equal(await view(page, 'redoTableView').count(), 0, 'no category list opened');
    await page.locator('.k-HUD').first().waitFor({ state: 'detached' });

    // Favourite counts: a dropped connection is "requestFaile", not an empty list.
    proxy.hostile('favour/FavourInfo', null, 3);
    await button(page, '我的收藏').first().click();
    await alertSays(page);
    await snapshot(page, 'records-hostile-favourites');
    await pressAlertButton(page);
    assert.equal(await view(page, 'nilLabel').isVisible(), false, 'no empty state for a failed transfer');
    await goBack(page);

    // Statistics with counts as text and items that are no objects; then rankings that fail.
    proxy.hostile('sys/Statistics', JSON.stringify({ Body: [{ Name: '<i>章</i>', TestNum: '4', PastNum: 'x', RightNum: null }, 7] }));
    await tapInGrid(page, 'btn_statistics');
    await label(page, '总进度').waitFor();
    await labelShown(page, '<i>章</i>');
    await snapshot(page, 'records-hostile-statistics');
    await goBack(page);
    proxy.hostile('exam/GetErrorTestRank', JSON.stringify({ Body: 'x', Message: '<b>坏</b>' }));
    await tapInGrid(page, 'btn_testsRank');
    await alertSays(page);
    await snapshot(page, 'records-hostile-rank');
    await pressAlertButton(page);
    await goBack(page);
    await view(page, 'theScroller').waitFor();
    assert.deepEqual(h.errors, []);
  });
});
