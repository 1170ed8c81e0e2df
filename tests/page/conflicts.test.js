// Content packs that change the same asset, as the clue tab tells them: two
// Loads of one target a conflict, a Load with a condition, a token or a
// priority a possible one, edits of one image or map information only.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { scriptInNode, makeGame, open, closeBrowser, until, harness } = require('./fixture.js');

const run = scriptInNode();
const cp = { UniqueID: 'Pathoschild.ContentPatcher' };
// Targets written "Action Target", as the scan groups them: per action.
const byAction = (list) => list.reduce((o, s) => {
  const cut = s.indexOf(' ');
  (o[s.slice(0, cut)] ||= []).push(s.slice(cut + 1));
  return o;
}, {});

// The clue rows of a scan of packs [folder, Name, targets], each row its
// text, whether it is counted, and the folders its names open.
function clues(packs) {
  const mods = Object.fromEntries(packs.map(([dir, name]) => [dir, JSON.stringify({ Name: name, UniqueID: 'u.' + name, ContentPackFor: cp })]));
  mods.ContentPatcher = JSON.stringify({ Name: 'Content Patcher', ...cp });
  const targets = Object.fromEntries(packs.map(([dir, , t]) => [dir, byAction(t)]));
  run('db = {}');
  run('analyze')({ issues: [], log: '', mods, targets });
  return JSON.parse(run(`JSON.stringify(clueRows().map(([i]) => [errors[i], !quietClue(i),
    ((clueFacts[i] && clueFacts[i].parts) || []).filter((p) => typeof p !== 'string').map((p) => p.open)]))`));
}

test('two packs that Load one target: a conflict, a possible one, or none', () => {
  const cases = [
    // [the second pack's targets, the row]
    [['Load Portraits/Abigail'], ['冲突：Alpha 和 Beta 都替换了 Portraits/Abigail，只有一个会生效', true, ['[CP] A', '[CP] B']]],
    // The same asset however it is spelt.
    [['Load portraits\\ABIGAIL'], ['冲突：Alpha 和 Beta 都替换了 Portraits/Abigail，只有一个会生效', true, ['[CP] A', '[CP] B']]],
    [['Load/When Portraits/Abigail'], ['可能冲突：Alpha 和 Beta 都替换了 Portraits/Abigail（带 When 条件），可能只有一个会生效', true, ['[CP] A', '[CP] B']]],
    [['Load/Priority Portraits/Abigail'], ['可能冲突：Alpha 和 Beta 都替换了 Portraits/Abigail（设了 Priority），可能只有一个会生效', true, ['[CP] A', '[CP] B']]],
    // One unconditional Load among a pack's entries makes the pack's Load unconditional.
    [['Load/When Portraits/Abigail', 'Load Portraits/Abigail'], ['冲突：Alpha 和 Beta 都替换了 Portraits/Abigail，只有一个会生效', true, ['[CP] A', '[CP] B']]],
    // An edit of what another pack loads is no conflict.
    [['EditImage Portraits/Abigail', 'EditData Portraits/Abigail'], undefined],
  ];
  for (const [second, want] of cases) {
    const rows = clues([['[CP] A', 'Alpha', ['Load Portraits/Abigail', 'EditData Data/Objects']], ['[CP] B', 'Beta', second]]);
    assert.deepEqual(rows[0], want, JSON.stringify(second));
    assert.equal(rows.length, want ? 1 : 0, JSON.stringify(rows));
  }

  // Tokens as written: the same text may still name different assets.
  assert.deepEqual(clues([['A', 'Alpha', ['Load Characters/Dialogue/{{spouse}}']], ['B', 'Beta', ['Load Characters/Dialogue/{{spouse}}']],
    ['C', 'Gamma', ['Load Characters/Dialogue/{{spouse}}']]])[0],
  ['可能冲突：Alpha、Beta 和 Gamma 都替换了 Characters/Dialogue/{{spouse}}（目标含令牌），可能只有一个会生效', true, ['A', 'B', 'C']]);
});

test('a switched-off pack, and two copies of one mod, change nothing', () => {
  const load = ['Load Maps/Farm'];
  assert.deepEqual(clues([['A', 'Alpha', load], ['.burrow-off-B', 'Beta', load]]), []);
  const twice = { Name: 'Alpha', UniqueID: 'u.alpha', ContentPackFor: cp };
  run('analyze')({ issues: [], log: '', mods: { A: JSON.stringify(twice), A2: JSON.stringify(twice), ContentPatcher: JSON.stringify(cp) }, targets: { A: byAction(load), A2: byAction(load) } });
  assert.equal(run('errors.filter((e) => e.includes("替换了")).length'), 0);
});

test('edits of one image or map by several packs: information, not counted', () => {
  const rows = clues([['A', 'Alpha', ['EditImage LooseSprites/Cursors', 'EditMap Maps/Town']], ['B', 'Beta', ['EditImage LooseSprites/Cursors']],
    ['C', 'Gamma', ['EditMap Maps/Town', 'EditData Data/Objects']], ['D', 'Delta', ['EditData Data/Objects']]]);
  assert.deepEqual(rows, [['多个模组修改了 LooseSprites/Cursors：通常可以共存', false, []], ['多个模组修改了 Maps/Town：通常可以共存', false, []]]);
  assert.equal(run('clueCount()'), 0);
  assert.equal(run('clueFacts[clueRows()[0][0]].after'), 'Alpha\nBeta');
});

// On the page, from packs on disk: one row naming both packs, each name
// opening its own mod.
test('the conflict row on the page: each name opens its mod', async (t) => {
  t.after(() => closeBrowser());
  const pack = (name) => ({ Name: name, UniqueID: 'u.' + name, Version: '1.0.0', ContentPackFor: cp });
  const load = { Format: '2.0.0', Changes: [{ Action: 'Load', Target: 'Portraits/Abigail', FromFile: 'assets/a.png' }] };
  const modsDir = makeGame({
    'Mods/ContentPatcher/manifest.json': { Name: 'Content Patcher', Version: '2.0.0', ...cp },
    'Mods/[CP] Alpha/manifest.json': pack('Alpha'),
    'Mods/[CP] Alpha/content.json': load,
    'Mods/[CP] Beta/manifest.json': pack('Beta'),
    'Mods/[CP] Beta/content.json': load,
  }).mods;
  const o = await open({ state: { path: modsDir }, width: 1280, height: 900, env: { HOME: harness.tempDir() } });
  t.after(() => o.close());
  const { page } = o;
  await page.getByRole('button', { name: '排查线索 1' }).click();
  const row = page.locator('#list article');
  assert.deepEqual(await row.locator('aside').allTextContents(), ['冲突：Alpha 和 Beta 都替换了 Portraits/Abigail，只有一个会生效']);
  await row.getByRole('button', { name: 'Beta' }).click();
  await until('the panel', async () => (await page.locator('#peek h2').count()) === 1 && (await page.locator('#peek h2').innerText()) === 'Beta');
  assert.match(await page.locator('#tabs button.on').innerText(), /^全部模组/);
});
