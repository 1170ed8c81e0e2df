// The panel's way to a mod's backups and its note: "备份 N" in the version
// line brings the list into sight and focus, a restore to an older version
// asks first naming both, and "写笔记" opens the note's lines.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { gameFolder, open, closeBrowser, until, versionNow, harness } = require('./fixture.js');

test.after(closeBrowser);

const lookup = (version) => ({ UniqueID: 'Pathoschild.LookupAnything', Name: 'Lookup Anything', Author: 'Pathoschild', Version: version,
  Description: '很长的说明。'.repeat(300) });

test('panel: "备份 N" shows and focuses the list; an older version asks before it is restored; "写笔记" edits the note', async (t) => {
  const modsDir = gameFolder({ Lookup: lookup('1.53.0') }, {
    '.burrow-backup/20261201-101010/Lookup/manifest.json': JSON.stringify(lookup('1.49.0')),
    '.burrow-backup/20261202-101010/Lookup/manifest.json': JSON.stringify(lookup('1.55.0')),
  });
  for (const [width, height] of [[1280, 700], [800, 600], [700, 600]]) {
    const o = await open({ state: { path: modsDir }, env: { HOME: harness.tempDir() }, width, height, answerAsk: false });
    t.after(() => o.close());
    const { page } = o;
    const link = page.locator('#backupLink');
    await until('the backup link', () => link.isVisible());
    assert.equal(await link.innerText(), '备份 2');
    await link.click();
    const where = await page.evaluate(() => {
      const list = document.getElementById('backups').getBoundingClientRect();
      const peek = document.getElementById('peek').getBoundingClientRect();
      return { focused: document.activeElement.id, top: list.top, bottom: Math.min(list.bottom, innerHeight), inPanel: list.top >= Math.max(0, peek.top) - 1 };
    });
    assert.equal(where.focused, 'backups', width + ': the list has the focus');
    assert.ok(where.top >= 0 && where.top < height - 60 && where.inPanel, `${width}: the list at ${where.top}`);
  }
  // Older: asked, naming both versions; no: nothing changes.
  const o = await open({ state: { path: modsDir }, env: { HOME: harness.tempDir() }, answerAsk: false });
  t.after(() => o.close());
  const { page } = o;
  const older = page.locator('#backups li').filter({ hasText: 'v1.49.0' }).getByRole('button', { name: '恢复此版本' });
  await older.click();
  await until('the question', () => page.locator('#ask').evaluate((d) => d.open));
  assert.equal(await page.locator('#askText').innerText(), '将把 Lookup Anything 从 1.53.0 换回 1.49.0（当前版本会先备份）');
  await page.keyboard.press('Escape');
  await page.waitForTimeout(300);
  assert.equal(versionNow(modsDir, 'Lookup'), '1.53.0');
  await older.click();
  await until('the question', () => page.locator('#ask').evaluate((d) => d.open));
  await page.keyboard.press('Enter');
  await until('the restore', () => versionNow(modsDir, 'Lookup') === '1.49.0');
  // A newer one is restored without a question.
  await until('the list again', () => page.locator('#backups li').filter({ hasText: 'v1.55.0' }).count());
  await page.locator('#backups li').filter({ hasText: 'v1.55.0' }).getByRole('button', { name: '恢复此版本' }).click();
  await until('the restore', () => versionNow(modsDir, 'Lookup') === '1.55.0');

  // "写笔记": the note's own lines, Ctrl+Enter saves them.
  await page.locator('#peek').getByRole('button', { name: '写笔记' }).click();
  assert.equal(await page.evaluate(() => document.activeElement.id), 'note');
  await page.keyboard.type('第一行');
  await page.keyboard.press('Enter');
  await page.keyboard.type('第二行');
  await page.keyboard.press('Control+Enter');
  await until('the close', async () => !(await page.locator('#edit').evaluate((d) => d.open)));
  assert.equal(JSON.parse(o.state())['@pathoschild.lookupanything'].note, '第一行\n第二行');
  assert.ok(fs.existsSync(path.join(modsDir, '.burrow-backup')));
});
