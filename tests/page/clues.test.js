// The clue tab as the page's script builds it, in Node: SMAPI's skip reasons
// from real logs in the player's words with the fix each offers, one row per
// mod with a problem, the mods SMAPI does not load, and SMAPI's own update.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { scriptInNode } = require('./fixture.js');
const table = require('./smapi_skips.json');

const run = scriptInNode();
const analyze = run('analyze');
run('db = {}');

// A log as SMAPI writes it: the header, then the skipped list.
const skippedLog = (smapi, entries) => [
  '[10:00:00 INFO  SMAPI] SMAPI ' + smapi + ' with Stardew Valley 1.5.6 build 22018 on Microsoft Windows 10 Home',
  '[10:00:01 INFO  SMAPI] Found 3 mods with warnings:',
  '[10:00:01 ERROR SMAPI]    Skipped mods',
  '[10:00:01 ERROR SMAPI]    --------------------------------------------------',
  '[10:00:01 ERROR SMAPI]       These mods could not be added to your game.',
  '',
  ...entries.map((e) => '[10:00:01 ERROR SMAPI]       ' + e),
  '',
].join('\r\n');

const manifests = (folders = {}) => Object.fromEntries(Object.entries(folders).map(([d, m]) => [d, JSON.stringify(m)]));

// Each row as drawn: the texts of its items (the ones it shows) and their fixes.
const tab = () => JSON.parse(run(`JSON.stringify({ count: clueCount(), rows: clueRows().map((row) => row.filter((i) => !clueWithin(i))
  .map((i) => ({ text: clueText(i), acts: clueActs(i).map((a) => [a.kind === 'link' ? a.label + ' ↗' : a.kind === 'enable' ? '启用' : a.label, a.kind === 'link' ? a.url : null]) }))),
  unloaded: mods.filter((m) => notLoadedWhy(m)).map((m) => [m.dir, notLoadedWhy(m)]) })`));

test('SMAPI\'s skip reasons from real logs: the Chinese text and the fix of each, one row per mod', () => {
  assert.ok(table.lines.length >= 20);
  for (const c of table.lines) {
    analyze({ issues: [], mods: manifests(c.mods), log: skippedLog(c.smapi, [c.line]), path: '/g/Mods' });
    const { count, rows, unloaded } = tab();
    assert.equal(count, 1, c.line);
    const [first] = rows[0];
    const head = first.text.split('\n')[0];
    assert.equal(head.slice(head.indexOf('　') + 1), c.row, c.line);
    assert.deepEqual(rows[0].flatMap((item) => item.acts), c.acts, c.line);
    // A mod that is installed carries the same reason on its row.
    if (c.mods) assert.ok(unloaded.length && unloaded.every(([, why]) => why === c.row), c.line);
  }
});

test('one problem, one row: a log of seven skipped mods counts seven, the lines that tell each inside its row', () => {
  const lines = [
    '- Meadow Core 1.4.0 because it\'s no longer compatible. Please check for a new version at https://smapi.io/mods',
    '- Meadow Paths 2.0.0 because it needs the \'Meadow Core\' mod, which couldn\'t be loaded.',
    '- Meadow Signs 1.1 because it needs the \'Meadow Core\' mod, which couldn\'t be loaded.',
    '- Old Clock 1.0.0 because it\'s obsolete: the game shows the time itself now.',
    '- Twin Barn because it was found more than once in the Mods folder.',
    '- Loose Pond 1.2.0 because its DLL \'Pond.dll\' doesn\'t exist.',
    '- Lantern 1.0.0 because it requires mods which aren\'t installed (Willow.Lib).',
  ];
  const folders = {
    'Core': { UniqueID: 'M.Core', Name: 'Meadow Core', Version: '1.4.0' },
    'Paths': { UniqueID: 'M.Paths', Name: 'Meadow Paths', Version: '2.0.0', Dependencies: [{ UniqueID: 'M.Core' }] },
    'Signs': { UniqueID: 'M.Signs', Name: 'Meadow Signs', Version: '1.1.0' },
    'Clock': { UniqueID: 'O.Clock', Name: 'Old Clock', Version: '1.0.0' },
    'Barn A': { UniqueID: 'T.Barn', Name: 'Twin Barn', Version: '1.0.0' },
    'Barn B': { UniqueID: 'T.Barn', Name: 'Twin Barn', Version: '1.2.0' },
    'Pond': { UniqueID: 'L.Pond', Name: 'Loose Pond', Version: '1.2.0' },
    // Missing in its manifest and in SMAPI's line: one problem; its log
    // errors join the row too.
    'Lantern': { UniqueID: 'W.Lantern', Name: 'Lantern', Version: '1.0.0', Dependencies: [{ UniqueID: 'Willow.Lib' }] },
  };
  const log = skippedLog('4.0.8', lines) + '[10:05:00 ERROR Lantern] Failed loading lanterns.\r\n';
  analyze({ issues: [], mods: manifests(folders), log, path: '/g/Mods' });
  const { count, rows, unloaded } = tab();
  assert.equal(count, 7);
  assert.equal(run('tabTable[TAB_CLUES].label()'), '排查线索 7');
  // Each row where its mod's first clue stands: the folder's checks, then the log's.
  assert.deepEqual(rows.map((row) => row.map((x) => x.text.split('\n')[0])), [
    ['Barn A　装了不止一份：只留最新的一份', 'Barn B　装了不止一份：只留最新的一份'],
    ['Lantern　缺少前置 Willow.Lib', '日志异常，请查看报错来源'],
    ['Core　已不兼容当前版本：请找新版本，否则可以删除'],
    ['Paths　前置 Meadow Core 没有加载：先解决它的问题'],
    ['Signs　前置 Meadow Core 没有加载：先解决它的问题'],
    ['Clock　已过时，可以删除'],
    ['Pond　模组文件不完整（缺少 Pond.dll）：请重新下载或重新解压'],
  ]);
  // Only the older copy of the twins offers to switch off; the requirement
  // that failed points to its own row.
  assert.deepEqual(rows[0].map((x) => x.acts), [[['关闭这一份', null]], []]);
  assert.deepEqual(rows[3][0].acts, [['查看 Meadow Core', null]]);
  assert.deepEqual(rows[1][0].acts, [['搜索', null]]);
  // SMAPI's line opens inside the record's row.
  assert.equal(run("clueLines(clueRows()[2].find((i) => !clueWithin(i)))"), '[10:00:01 ERROR SMAPI]       ' + lines[0]);
  assert.deepEqual(unloaded.map(([dir]) => dir), ['Core', 'Paths', 'Signs', 'Clock', 'Barn A', 'Barn B', 'Pond', 'Lantern']);
  // The badge beside the switch, and the filter.
  assert.match(run('modRow(mods.find((m) => m.dir === "Clock"), 3, "Old Clock")'),
    /<\/div><span class="unloaded" title="已过时，可以删除">未加载<\/span><button role="switch"/);
});

test('the game\'s version from the header; a reason the table does not know keeps SMAPI\'s line and the general hint', () => {
  const folders = { Crops: { UniqueID: 'N.Crops', Name: 'New Crops', Version: '2.0.0' }, Odd: { UniqueID: 'O.Odd', Name: 'Odd Mod', Version: '1.0.0' } };
  analyze({ issues: [], mods: manifests(folders), path: '/g/Mods', log: skippedLog('4.0.8', [
    '- New Crops 2.0.0 because it needs Stardew Valley 1.7.0 or later. Please update your game to the latest version to use this mod.',
    '- Odd Mod 1.0.0 because of a reason no SMAPI has written yet.']) });
  const { rows } = tab();
  assert.deepEqual(rows.map((row) => row.map((x) => x.text.split('\n')[0])), [
    ['Crops　需要星露谷 1.7.0 或更高版本（当前 1.5.6 build 22018）：请更新游戏'],
    ['Odd　SMAPI 未加载：of a reason no SMAPI has written yet.'],
  ]);
  assert.equal(run('clueText(clueRows()[1].find((i) => clueWithin(i)))').split('\n')[0], '日志异常，请查看报错来源', 'the general hint on its line');
});

test('folders SMAPI could not read: its line and the folder\'s own check are one row, named by the folder', () => {
  // Vortex left these manifests empty (Nexus-Mods/Vortex#12548).
  const lines = table.lines.filter((c) => c.source.includes('Vortex')).map((c) => c.line);
  const folders = ['[BL] Desert', '[CP] DaisyNiko\'s Tilesheets', 'Date Night\\[CP] Date Night', '[CP] Elle\'s Old Coop Animals', '[CP] If It Fits, I Sits',
    '[CP] More Buildings for Cute Valley Pink 1.2-Slime Hutch Interior Extended', '[PFM] Bonster PPJA intergration'];
  analyze({ issues: [], mods: Object.fromEntries(folders.map((d) => [d, ''])), log: skippedLog('3.15.1', lines), path: 'C:\\Mods' });
  const { count, rows } = tab();
  assert.equal(lines.length, 8);
  assert.equal(count, 8);
  assert.deepEqual(rows.map((row) => row.length), [1, 1, 1, 1, 1, 1, 1, 1]);
  assert.equal(rows[2][0].text.split('\n')[0], '[CP] Date Night　manifest.json 无效：请重新下载或重新解压');
});

test('a requirement only switched off: the mods that need it are not loaded, the clue stands under the requirement', () => {
  analyze({ issues: [], log: '', path: '/g/Mods', mods: manifests({
    '.burrow-off-Frame': { UniqueID: 'Frame.Work', Name: 'Frame' },
    'First': { UniqueID: 'N.First', Name: 'First', Dependencies: [{ UniqueID: 'Frame.Work' }] },
    'Off Too': { UniqueID: 'N.Second', Name: 'Second', Dependencies: [{ UniqueID: 'Frame.Work' }] },
  }) });
  const { count, rows, unloaded } = tab();
  assert.equal(count, 1);
  assert.deepEqual(rows[0][0].acts, [['启用', null]]);
  assert.deepEqual(unloaded, [['First', '前置 Frame 已关闭'], ['Off Too', '前置 Frame 已关闭']]);
});

test('SMAPI\'s update line against the header, and SMAPI 3 hints with the installed version', () => {
  const hints = (smapi, lines, folders = {}) => {
    const log = ['[10:00:00 INFO  SMAPI] SMAPI ' + smapi + ' with Stardew Valley 1.6.8 build 24119 on Microsoft Windows 11 Home',
      ...lines.map((l) => '[10:00:05 ALERT SMAPI] ' + l)].join('\r\n');
    analyze({ issues: [], mods: manifests(folders), log, path: '/g/Mods' });
    return [JSON.parse(run('JSON.stringify(hintRows(updates, mods).map((h) => [hintText(h), h.address, h.done]))')), run('tabTable[TAB_UPDATES].label()')];
  };
  assert.deepEqual(hints('4.0.4', ['You can update SMAPI to 4.0.5: https://smapi.io']),
    [[['SMAPI 4.0.5（已装 4.0.4）', 'https://smapi.io', false]], '更新提示 1']);
  assert.deepEqual(hints('4.0.5', ['You can update SMAPI to 4.0.5: https://smapi.io']),
    [[['SMAPI 4.0.5　已是 4.0.5', 'https://smapi.io', true]], '更新提示 0']);
  // SMAPI 3 wrote no "(you have …)": the record's own version, done when not older.
  const farm = { Farm: { UniqueID: 'S.Farm', Name: 'Farm Map', Version: '1.2.7' }, Tree: { UniqueID: 'S.Tree', Name: 'Tree', Version: '2.0.0' } };
  assert.deepEqual(hints('3.18.6', ['   Farm Map 1.3.0: https://github.com/Someone/FarmMap/releases', '   Tree 2.0.0: https://example.org/tree'], farm),
    [[['Farm Map 1.3.0（已装 1.2.7）', 'https://github.com/Someone/FarmMap/releases', false], ['Tree 2.0.0　已是 2.0.0', 'https://example.org/tree', true]], '更新提示 1']);
});
