// The question bank's download in Chromium, against the reference server: a subject the update
// centre has no bank for says so, and a download that stalls says so and goes on when the user
// tries again.
import { rmSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, test } from 'node:test';

import {
  alertWith, button, closeApp, firstStartAtHome, firstStartWithSubject, openApp, screenshot, serverArgs, skipWithout,
  startRefServer, tapInGrid, tempDir, view, waitForFile,
} from './harness.mjs';

skipWithout({ programs: ['qbank', 'qbank-refserver', 'sampledata'], keyring: true });

describe('bank downloads in the browser', () => {
  let server;
  let h;
  let home;

  async function start(serverOptions) {
    home = tempDir('qbank-e2e-bank-');
    server = await startRefServer(serverOptions);
    h = await openApp('qbank', serverArgs(server), { home });
    return h.page;
  }

  afterEach(async () => {
    await closeApp(h);
    h = null;
    if (server) await server.stop();
    server = null;
    rmSync(home, { recursive: true, force: true });
  });

  test('a subject without a bank on offer says so', async () => {
    const page = await start();
    await firstStartWithSubject(page, '英语口语');

    await tapInGrid(page, 'btn_chapter_practice');
    await alertWith(page, '该科目暂无题库，请稍后再试').waitFor();
    await screenshot(page, 'bank-none-on-offer');
    await button(page, '确定').click();
    await alertWith(page, '该科目暂无题库，请稍后再试').waitFor({ state: 'detached' });
  });

  test('a stalled download says so and goes on when tried again', async () => {
    const page = await start({ args: ['--download-fault', 'stall'] });
    await firstStartAtHome(page);
    await tapInGrid(page, 'btn_chapter_practice');
    await button(page, '下载').click();
    // The first half comes, then nothing: ten seconds later the screen says so.
    const stalled = alertWith(page, '下载停滞：10秒内没有收到数据');
    await stalled.waitFor({ timeout: 30000 });
    await view(page, 'updateSoftware').waitFor();
    await screenshot(page, 'bank-stalled');
    await stalled.locator('.k-Button[data-title="重试"]').click();
    await waitForFile(path.join(home, 'Library/Caches/db/quenlowcore.db'), true, 60000);
    await view(page, 'updateSoftware').waitFor({ state: 'detached', timeout: 60000 });
    await screenshot(page, 'bank-after-retry');
  });
});
