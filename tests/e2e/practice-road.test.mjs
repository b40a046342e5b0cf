// Chapter practice from the home screen in Chromium through the real page, against the reference
// server: 综合英语 chosen, its bank downloaded, "demo" signed in; 章节练习 down the chapter tree to
// a leaf, a question answered on the answering screen, back to the menu, and the resume offer
// "是否要回到退出前的题目" taken back to that question.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { rmSync, statSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  applied, button, closeAnnouncements, closeAppWithServer, closeNetworkAlerts, closeNotice, goBack, label,
  openAppWithServer, passIntroduction, questionFrame, signInFromHome, skipWithout, snapshot, tapInGrid, tempDir, view,
  waitForFile,
} from './harness.mjs';

// Signing in saves the login in the desktop's Secret Service.
skipWithout({ programs: ['qbank', 'qbank-refserver', 'sampledata'], keyring: true });

const shot = (page, name) => snapshot(page, `road-${name}`);

describe('chapter practice from the home screen', () => {
  const home = tempDir('qbank-e2e-home-');
  const resumeFile = path.join(home, 'Documents/la', createHash('md5').update('demo').digest('hex'));
  let h;
  let page;

  before(async () => {
    h = await openAppWithServer({ home });
    ({ page } = h);
  });

  after(async () => {
    try {
      await closeAppWithServer(h);
    } finally {
      rmSync(home, { recursive: true, force: true });
    }
    assert.deepEqual(h.errors, []);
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

    await signInFromHome(page, 'demo', 'demo1234');

    await shot(page, 'signed-in');
    // 章节练习: the exam menu, its chapter practice, two levels down to a leaf.
    await tapInGrid(page, 'btn_chapter_practice');
    await view(page, 'toChapterPratice').waitFor();
    await shot(page, 'menu');
    await view(page, 'toChapterPratice').click();
    await label(page, '词汇与语法').first().click();
    await label(page, '名词与冠词').first().click();
    await label(page, '冠词用法').first().waitFor();
    await shot(page, 'chapters');
    await label(page, '冠词用法').first().click();

    await questionFrame(page, 1);
    await closeNotice(page, true);
    await view(page, 'nextButton').click();
    let f = await questionFrame(page, 2);
    await closeNotice(page);
    await f.click('#radio_A');
    await applied(page);
    await f.waitForFunction(() => document.body.textContent.includes('您的选择 :A'));
    await shot(page, 'answered');

    // Back: the answering screen keeps its resume point; back through the chapter list to the menu.
    await goBack(page);
    await waitForFile(resumeFile, true);
    await shot(page, 'back');
    const saved = statSync(resumeFile).mtimeMs;
    for (let i = 0; i < 4 && !(await view(page, 'toChapterPratice').isVisible()); i++) await goBack(page);
    await shot(page, 'menu-again');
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
