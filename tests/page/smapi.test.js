// How the page reads players' folders and SMAPI's logs the way SMAPI does:
// version order, mod families, log clues and SMAPI's own diagnostics, run in
// Node against the page's script parts (assets/page/*.js).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { scriptInNode } = require('./fixture.js');

const run = scriptInNode();
const compareVersions = run('compareVersions');

test('compareVersions orders versions as SMAPI does', () => {
  const sign = (a, b) => Math.sign(compareVersions(a, b)) || 0;
  const cases = [
    ['1.0.0', '1.0.0', 0],
    ['1.0', '1.0.0', 0],
    ['2', '2.0.0', 0],
    [' 1.2.3 ', '1.2.3', 0],
    ['1.2.3+build.5', '1.2.3', 0],
    ['1.2.3', '1.2.4', -1],
    ['1.10.0', '1.9.9', 1],
    ['4.1.10', '4.1.9', 1],
    ['1.02', '1.2', 0],
    ['99999999999999999999.0', '99999999999999999998.0', 1],
    ['1.2.3.4', '1.2.3', 1],
    ['1.2.3.0', '1.2.3', 0],
    ['1.0.0-beta', '1.0.0', -1],
    ['1.0-beta', '0.9.9', 1],
    ['1.0.0-alpha', '1.0.0-beta', -1],
    ['1.0.0-beta.2', '1.0.0-beta.10', -1],
    ['1.0.0-beta', '1.0.0-beta.1', -1],
    ['1.0.0-BETA', '1.0.0-beta', 0],
    ['1.0.0-beta-2', '1.0.0-beta.2', 0],
    ['1.0.0-unofficial.1', '1.0.0-alpha', -1],
    ['3.0', 3, 0],
  ];
  for (const [a, b, want] of cases) {
    assert.equal(sign(a, b), want, a + ' vs ' + b);
    assert.equal(sign(b, a), 0 - want || 0, b + ' vs ' + a);
  }
  for (const bad of ['', 'v1.0', '1.0.x', 'latest', '1..2', '1.0-', '1.0.0-beta_1', null, undefined, {}, ['1.0']]) {
    assert.ok(Number.isNaN(compareVersions(bad, '1.0')), String(bad));
    assert.ok(Number.isNaN(compareVersions('1.0', bad)), String(bad));
  }
});

const analyze = run('analyze');
const manifests = (list) => Object.fromEntries(list.map(([dir, m]) => [dir, JSON.stringify(m)]));
// Copied out as JSON: values of the script's own realm fail strict comparison.
const state = () => JSON.parse(run('JSON.stringify({ errors, updates, clueFacts, header, rows: clueRows(), ' +
  'notes: mods.filter((m) => notes.has(m)).map((m) => [m.dir, notes.get(m)]) })'));
// Where the list draws each record: its section, its group heading, its title.
const placed = () => JSON.parse(run('JSON.stringify(mods.map((m) => [m.dir, placeOf(m).fold, placeOf(m).group || null, titleOf(m)]))'));

test('a pack folder keeps its family together; other folders and Names as SMAPI players rename them', () => {
  run('db = {}');
  const folders = manifests([
    ['Digits', { UniqueID: 'Digits.Only', Name: '37 53' }],
    // A map expansion: two parts the catalogue knows, three it doesn't.
    ['Ridgeside/[CP] Ridgeside Village', { UniqueID: 'Rafseazz.RSVCP', Name: 'Ridgeside Village' }],
    ['Ridgeside/[FTM] Ridgeside', { UniqueID: 'Rafseazz.RSVFTM', Name: 'RSV FTM' }],
    ['Ridgeside/[SAAT] Ridgeside Music', { UniqueID: 'Rafseazz.RSVSAAT', Name: 'RSV Music' }],
    ['Ridgeside\\.burrow-off-[NPC] Extra', { UniqueID: 'Someone.RSVNpc', Name: 'RSV NPC' }],
    // A keyword places it, so it is not in 其他 and keeps its own category.
    ['Ridgeside/Automate Bridge', { UniqueID: 'Someone.Bridge', Name: 'Bridge' }],
    // A folder per author: parts of two families, so nobody joins.
    ['Author/SVE Code', { UniqueID: 'FlashShifter.SVECode' }],
    ['Author/Zuzu', { UniqueID: 'DTZ.DowntownZuzuCP' }],
    ['Author/Unknown', { UniqueID: 'Author.Unknown', Name: 'Unknown' }],
    // A theme folder without a labelled part joins nobody; its words and
    // those of a name place a part the catalogue leaves in 其他.
    ['Cheats/【作弊】 CJB物品生成器 CJB Item Spawner', { UniqueID: 'CJBok.ItemSpawner', Name: 'CJB Item Spawner', UpdateKeys: ['Nexus:93'] }],
    ['Cheats/Unknown', { UniqueID: 'Cheat.Unknown', Name: 'Cheat' }],
    ['Paths', { UniqueID: 'X.Paths', Name: 'Unofficial New Paths for ContentPatcher' }],
    ['中文 Content Patcher', { UniqueID: 'Pathoschild.ContentPatcher', Name: 'Content Patcher', UpdateKeys: ['Nexus:1915'] }],
    ['CJB 作弊', { UniqueID: 'CJBok.CheatsMenu', Name: 'CJB\u3000Cheats Menu', UpdateKeys: ['Nexus:4'] }],
  ]);
  analyze({ issues: [], log: '', mods: folders });
  assert.deepEqual(placed(), [
    ['Digits', '其他', null, '37 53'],
    ['Ridgeside/[CP] Ridgeside Village', '地图扩展', '里奇赛德村', '里奇赛德村 · 内容包'],
    ['Ridgeside/[FTM] Ridgeside', '地图扩展', '里奇赛德村', '里奇赛德村 · 农场地图'],
    ['Ridgeside/[SAAT] Ridgeside Music', '地图扩展', '里奇赛德村', 'RSV Music'],
    ['Ridgeside\\[NPC] Extra', '地图扩展', '里奇赛德村', 'RSV NPC'],
    ['Ridgeside/Automate Bridge', '农场与自动化', null, 'Bridge'],
    ['Author/SVE Code', '地图扩展', '星露谷扩展 SVE', '星露谷扩展'],
    ['Author/Zuzu', '地图扩展', '祖祖市', '祖祖市'],
    ['Author/Unknown', '其他', null, 'Unknown'],
    ['Cheats/【作弊】 CJB物品生成器 CJB Item Spawner', '背包与物品', null, 'CJB 物品生成'],
    ['Cheats/Unknown', '辅助与存档', null, 'Cheat'],
    ['Paths', '其他', null, 'Unofficial New Paths for ContentPatcher'],
    ['中文 Content Patcher', '框架与素材', null, 'Content Patcher'],
    ['CJB 作弊', '辅助与存档', null, 'CJB 作弊菜单'],
  ]);

  // A profile category wins: that part leaves the family; the family follows
  // the category its known part is shown in.
  run('db = { "@someone.rsvnpc": { category: "自定" }, "@rafseazz.rsvcp": { category: "角色与穿搭" } }');
  assert.deepEqual(placed().filter(([dir]) => dir.startsWith('Ridgeside')).map(([dir, k, g]) => [dir, k, g]), [
    ['Ridgeside/[CP] Ridgeside Village', '角色与穿搭', '里奇赛德村'],
    ['Ridgeside/[FTM] Ridgeside', '地图扩展', '里奇赛德村'],
    ['Ridgeside/[SAAT] Ridgeside Music', '角色与穿搭', '里奇赛德村'],
    ['Ridgeside\\[NPC] Extra', '自定', null],
    ['Ridgeside/Automate Bridge', '农场与自动化', null],
  ]);
  run('db = {}');
});

// A SMAPI log as it stands on a player's disk, Windows line ends included.
const smapiLog = (lines) => lines.join('\r\n') + '\r\n';
const trace = (n) => Array.from({ length: n }, (_, k) => '   at JsonAssets.Mod.Load' + k + '() in C:\\src\\Mod.cs:line ' + k);

test('log clues: the lines after them, one row per failing source, the list heading and dividers skipped, "needs" hint', () => {
  const lines = [
    '[09:00:00 INFO  SMAPI] SMAPI 3.7.6 with Stardew Valley 1.4.5 on Microsoft Windows 10 Home',
    '[09:00:01 ERROR SMAPI] Skipped mods',
    '[09:00:01 ERROR SMAPI] --------------------------------------------------',
    '[09:00:01 ERROR SMAPI]    - Lantern Path 1.0 because it needs the \'Willow.Core\' mod, which couldn\'t be loaded.',
    '[09:00:01 ERROR SMAPI] ',
    '[09:00:02 ERROR Json Assets] Failed loading crop "Blue Rose": invalid seed.',
    'System.ArgumentException: bad seed',
    ...trace(45),
    '[09:00:02 ERROR Json Assets] Failed loading crop "Red Rose": invalid seed.',
    '',
    '[09:00:03 ERROR game] An error occurred in the base update loop: NullReferenceException',
    'at StardewValley.Game1.Update()',
    '[09:00:04 ERROR game] Another game error',
    '[09:00:05 ERROR Json Assets] Failed loading crop "White Rose": invalid seed.',
    '[09:00:06 ERROR SMAPI] ~~~~~~ ~~~~~~',
    '[09:00:07 ERROR Cozy Cellar] Failed loading texture.',
  ];
  analyze({ issues: ['C:\\Mods\\L 链接已跳过'], mods: {}, log: smapiLog(lines) });
  const { errors, clueFacts, rows } = state();
  assert.deepEqual(errors.map((e) => e.split('\n')), [
    ['C:\\Mods\\L 链接已跳过'],
    ['检查缺失的前置或文件', lines[3]],
    ['日志异常，请查看报错来源', lines[5]],
    ['日志异常，请查看报错来源', lines[52]],
    ['日志异常，请查看报错来源', lines[54]],
    ['日志异常，请查看报错来源', lines[56]],
    ['日志异常，请查看报错来源', lines[57]],
    ['日志异常，请查看报错来源', lines[59]],
  ]);
  const after = clueFacts.map((f) => f && f.after);
  assert.deepEqual(after[2].split('\n'), lines.slice(6, 46), 'forty lines at most');
  assert.equal(after[1], '');
  assert.equal(after[3], '', 'a blank line alone is no trace');
  assert.equal(after[4], 'at StardewValley.Game1.Update()');
  assert.deepEqual(clueFacts.map((f) => f && f.source), [null, 'SMAPI', 'Json Assets', 'Json Assets', 'game', 'game', 'Json Assets', 'Cozy Cellar']);
  assert.deepEqual(rows, [[0], [1], [2, 3, 6], [4], [5], [7]]);

  // A long trace ends at 4,000 characters.
  const wide = ['[1 ERROR A] Boom', ...Array.from({ length: 30 }, () => 'x'.repeat(199))];
  analyze({ issues: [], mods: {}, log: smapiLog(wide) });
  assert.equal(state().clueFacts[0].after, wide.slice(1, 21).join('\n').slice(0, 4000));
  analyze({ issues: [], mods: {}, log: '[1 ERROR A] Last line, no line end' });
  assert.deepEqual(state().clueFacts, [{ after: '', source: 'A' }]);
});

test('SMAPI diagnostics: header, API and dependency versions, skipped mods, the crash file', () => {
  const log = smapiLog([
    '[08:00:00 INFO  SMAPI] SMAPI 4.0.8 with Stardew Valley 1.6.8 build 24119 on Microsoft Windows 11 Home',
    '[08:00:01 ERROR SMAPI] Skipped mods',
    '[08:00:01 ERROR SMAPI] --------------------------------------------------',
    '[08:00:01 ERROR SMAPI]       These mods could not be added to your game.',
    '[08:00:01 ERROR SMAPI] ',
    '[08:00:01 ERROR SMAPI]    - Broken Bridge 2.0 because it needs the \'Old.Lib\' mod, which couldn\'t be loaded.',
    '[08:00:01 ERROR SMAPI]    - Lantern Path 1.2.0 because its DLL couldn\'t be loaded.',
    '[08:00:01 ERROR SMAPI] ',
    '[08:00:02 INFO  SMAPI]    - Not Listed 1.0 because this line stands after the list.',
    '[08:00:03 ERROR Fern] Same error in both files',
  ]);
  const crash = smapiLog([
    '[08:00:03 ERROR Fern] Same error in both files',
    '[08:01:00 ALERT SMAPI]    Fern 2.0.0: https://example.org/fern',
    '[08:01:10 ERROR game] An error occurred in the base update loop: OutOfMemoryException',
    'System.OutOfMemoryException: Insufficient memory',
  ]);
  const folders = manifests([
    ['Bridge', { UniqueID: 'A.Bridge', Name: 'Broken Bridge', Version: '2.0.0', minimumapiversion: '4.1.0-beta' }],
    ['Lantern', { UniqueID: 'A.Lantern', Name: 'Lantern Path', Version: '1.2',
      Dependencies: [{ uniqueid: 'A.Core', MinimumVersion: '3.0' }, { UniqueID: 'A.Lib', minimumversion: '1.0.0' },
        { UniqueID: 'A.Opt', MinimumVersion: '9.0', IsRequired: false }, { UniqueID: 'Not.Here', MinimumVersion: '1.0' },
        { UniqueID: 'A.Off', MinimumVersion: '9.0' }, { UniqueID: 'A.Odd', MinimumVersion: 'latest' }] }],
    ['Pack', { UniqueID: 'A.Pack', MinimumApiVersion: '4.0.8', CONTENTPACKFOR: { UniqueID: 'A.Core', MinimumVersion: '2.5.0-beta' } }],
    ['Core', { UniqueID: 'A.Core', Version: '2.5.0-alpha' }],
    ['Lib', { UniqueID: 'A.Lib', Version: '1.0.0-rc.1', MinimumApiVersion: '3.0' }],
    ['Opt', { UniqueID: 'A.Opt', Version: '1.0' }],
    ['Odd', { UniqueID: 'A.Odd', Version: '1.0' }],
    ['.burrow-off-Off', { UniqueID: 'A.Off', Version: '1.0', MinimumApiVersion: '9.0' }],
  ]);
  analyze({ issues: [], mods: folders, log, stamp: '2026-12-22 08:01', crash, crashstamp: '2026-12-22 08:01' });
  const got = state();
  assert.deepEqual(got.header, { smapi: '4.0.8', game: '1.6.8 build 24119' });
  assert.deepEqual(got.errors.filter((e) => !e.includes('\n')), [
    'Lantern　未扫描到前置 Not.Here，请检查是否已安装或被禁用',
    'Off　前置 A.Off 已安装但已关闭，被 1 个模组需要',
    'Bridge　需要 SMAPI 4.1.0-beta 或更高',
    'Lantern　前置 A.Core 版本过低：需要 3.0，已装 2.5.0-alpha',
    'Lantern　前置 A.Lib 版本过低：需要 1.0.0，已装 1.0.0-rc.1',
    'Pack　前置 A.Core 版本过低：需要 2.5.0-beta，已装 2.5.0-alpha',
    'Bridge　SMAPI 未加载：it needs the \'Old.Lib\' mod, which couldn\'t be loaded.',
    'Lantern　SMAPI 未加载：its DLL couldn\'t be loaded.',
    '游戏上次崩溃（2026-12-22 08:01）',
  ]);
  // Diagnostics come after the log's clues, the crash file's after them.
  const last = got.errors.slice(-9).map((e) => e.split('\n')[1] || e);
  assert.deepEqual(last.slice(0, 2), ['[08:00:03 ERROR Fern] Same error in both files', 'Bridge　需要 SMAPI 4.1.0-beta 或更高']);
  assert.deepEqual(last.slice(-1), ['[08:01:10 ERROR game] An error occurred in the base update loop: OutOfMemoryException']);
  assert.equal(got.clueFacts[got.errors.length - 1].after, 'System.OutOfMemoryException: Insufficient memory');
  assert.deepEqual(got.updates, [], 'the crash file gives no update hints');
  assert.deepEqual(got.notes, [
    ['Bridge', ['Bridge　需要 SMAPI 4.1.0-beta 或更高', 'SMAPI 未加载：it needs the \'Old.Lib\' mod, which couldn\'t be loaded.']],
    ['Lantern', ['Lantern　前置 A.Core 版本过低：需要 3.0，已装 2.5.0-alpha', 'Lantern　前置 A.Lib 版本过低：需要 1.0.0，已装 1.0.0-rc.1',
      'SMAPI 未加载：its DLL couldn\'t be loaded.']],
    ['Pack', ['Pack　前置 A.Core 版本过低：需要 2.5.0-beta，已装 2.5.0-alpha']],
  ]);

  // No header: no API check. A crash file older than the log, or beside a
  // log that was not read, gives nothing.
  for (const [stamp, crashstamp] of [['2026-12-22 08:02', '2026-12-22 08:01'], ['未找到日志', '2026-12-22 08:01']]) {
    analyze({ issues: [], mods: folders, log: log.split('\n').slice(1).join('\n'), stamp, crash, crashstamp });
    const again = state();
    assert.equal(again.header, null);
    assert.ok(!again.errors.some((e) => e.includes('需要 SMAPI') || e.includes('崩溃') || e.includes('OutOfMemory')), stamp);
  }
});
