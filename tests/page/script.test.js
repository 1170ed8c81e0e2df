// The page's manifest reading, scan analysis and catalogue, run in Node
// against the page's script parts (assets/page/*.js).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { scriptInNode } = require('./fixture.js');

const run = scriptInNode();
const parse = run('parse');
const analyze = run('analyze');
// Copied out as JSON: values of the script's own realm fail strict comparison.
const state = () => JSON.parse(run('JSON.stringify({ mods, errors, updates, packs })'));
// A mod record as analyze makes it, for the catalogue functions.
const record = (dir, m = {}) => ({ UniqueID: 'x.y', ...m, dir, off: false, key: String(m.UniqueID || 'x.y').toLowerCase() });

test('parse reads lenient manifests and leaves strings alone', () => {
  const cases = [
    ['{"a": 1, // last\n}', { a: 1 }],
    ['{"a": [1, /* gone */ ]}', { a: [1] }],
    ['{"a": [1, // c\n ],}', { a: [1] }],
    ['{"d": "a // b /* c */ , } http://x.y/z"}', { d: 'a // b /* c */ , } http://x.y/z' }],
    ['{"d": "q\\" // still string", }', { d: 'q" // still string' }],
    ['\uFEFF\uFEFF{"a": 1}', { a: 1 }],
    ['{"UniqueId": "A"}', { UniqueId: 'A', UniqueID: 'A' }],
    ['{"UniqueID": "", "UniqueId": "B"}', { UniqueID: 'B', UniqueId: 'B' }],
    ['{"UniqueID": "C", "UniqueId": "B"}', { UniqueID: 'C', UniqueId: 'B' }],
    ['{"ContentPackFor": {"UniqueId": "p"}, "Dependencies": [{"UniqueId": "q", "UniqueID": null}]}',
      { ContentPackFor: { UniqueId: 'p', UniqueID: 'p' }, Dependencies: [{ UniqueId: 'q', UniqueID: 'q' }] }],
    ['{"uniqueid": "lower"}', { uniqueid: 'lower' }],
    ['{"Unique\\u0049d": "E"}', { UniqueId: 'E', UniqueID: 'E' }],
  ];
  for (const [text, want] of cases) assert.deepEqual(JSON.parse(JSON.stringify(parse(text))), want, text);
  for (const bad of ['\uFEFF\uFEFF\uFEFF{}', '{"a": 1 /* open', "{'a': 1}", '{"a": 1}{}', '']) {
    assert.throws(() => parse(bad), bad);
  }
});

test('analyze: records, then clues in their order', () => {
  analyze({
    issues: ['C:\\Mods\\Loop 链接已跳过'],
    log: '',
    mods: {
      'B': JSON.stringify({ UniqueID: 'Dup.One', Name: 'B', Dependencies: [{ UniqueID: 'Need.Off' }, { UniqueID: 'Opt', IsRequired: false },
        { UniqueID: 'Str', IsRequired: 'false' }], ContentPackFor: { UniqueID: 'Gone.Pack' } }),
      'A': JSON.stringify({ UniqueID: 'DUP.one' }),
      '.burrow-off-C': JSON.stringify({ UniqueID: 'dup.ONE', Dependencies: [{ UniqueID: 'nowhere' }] }),
      '.burrow-off-N': JSON.stringify({ UniqueID: 'Need.Off' }),
      'Blank': '{"UniqueID": "  "}',
      '.burrow-off-Num': '{"UniqueID": 5}',
      'Broken': '{',
      'Empty': '',
      '7': JSON.stringify({ UniqueID: 'Seven', off: 'kept?', dir: 'no', key: 'no' }),
    },
  });
  const { mods, errors } = state();
  assert.deepEqual(mods.map((m) => [m.dir, m.off, m.key]), [
    ['7', false, 'seven'], ['B', false, 'dup.one'], ['A', false, 'dup.one'], ['C', true, 'dup.one'], ['N', true, 'need.off']]);
  assert.deepEqual(errors, [
    'C:\\Mods\\Loop 链接已跳过',
    'Blank　清单无法解析或缺少 UniqueID，请检查 manifest.json',
    '.burrow-off-Num　清单无法解析或缺少 UniqueID，请检查 manifest.json',
    'Broken　清单无法解析或缺少 UniqueID，请检查 manifest.json',
    'Empty　清单无法解析或缺少 UniqueID，请检查 manifest.json',
    'B　重复 ID Dup.One，请核对安装目录',
    'N　前置 Need.Off 已安装但已关闭，被 1 个模组需要',
    'B　未扫描到前置 Str，请检查是否已安装或被禁用',
    'B　未扫描到前置 Gone.Pack，请检查是否已安装或被禁用',
    'A　重复 ID DUP.one，请核对安装目录',
  ]);
});

test('log scan: update hints and error lines, each message once', () => {
  const long = 'x'.repeat(1300);
  const lines = [
    '[10:00:00 ALERT SMAPI]    Lantern Path 1.3.0: https://example.org/lantern (you have 1.2)',
    '[10:00:01 ALERT SMAPI]    Lantern Path 1.3.0: https://example.org/lantern (you have 1.2)',
    '[10:00:02 ERROR SMAPI] Fern v2.0-beta+1: http://example.org/fern',
    '[10:00:03 ALERT SMAPI] ' + 'n'.repeat(181) + ' 1.0: https://example.org/too-far',
    '[10:00:04 ERROR SMAPI] Something is missing here',
    '[10:00:05 ERROR Fern] Something is missing here',
    '[10:00:06 ERRORS SMAPI] not an error line',
    '[10:00:07 TRACE_ERROR SMAPI] nor this',
    '[10:00:08 INFO  SMAPI] ERROR after the bracket does not count',
    '[10:00:09 WARN  SMAPI] Frog is no longer compatible',
    '[10:00:10 INFO  SMAPI] These mods Couldn\'t be added to your game.',
    'Cellar 1.0 because it requires mods which aren\'t installed (A.B).',
    '[10:00:11 ERROR Cellar] ' + long,
    '[ERROR] bare',
    '   ',
  ];
  analyze({ issues: [], mods: {}, log: lines.join('\r\n') + '\r\n' });
  const { updates, errors } = state();
  assert.deepEqual(updates, [
    ['Lantern Path 1.3.0: https://example.org/lantern (you have 1.2)', 'https://example.org/lantern'],
    ['Fern v2.0-beta+1: http://example.org/fern', 'http://example.org/fern'],
  ]);
  assert.deepEqual(errors.map((e) => e.split('\n')), [
    ['检查缺失的前置或文件', lines[4]],
    ['日志异常，请查看报错来源', lines[10]],
    ['检查缺失的前置或文件', lines[11]],
    ['日志异常，请查看报错来源', lines[12].slice(0, 1200)],
    ['日志异常，请查看报错来源', '[ERROR] bare'],
  ]);
  assert.ok(errors.every((e) => !e.includes('\r')));

  analyze({ issues: [], mods: {}, log: '[1 ERROR x] Mod is incompatible with this version' });
  assert.deepEqual(state().errors, ['检查版本兼容性\n[1 ERROR x] Mod is incompatible with this version']);
  analyze({ issues: [], mods: {}, log: '' });
  assert.deepEqual([state().errors, state().updates], [[], []]);
});

// The log read a stretch at a time, as scan reads it: a hit's line reaching
// past a stretch's end, or a search started again, would find other clues.
test('the log read a stretch at a time finds what one pass finds', () => {
  const log = [
    '[10:00:00 INFO  SMAPI] Starting',
    '[10:00:01 ALERT SMAPI] You can update 1 mod:',
    '[10:00:01 ALERT SMAPI]    Lantern Path 1.3.0: https://example.org/lantern (you have 1.2)',
    '[10:00:02 ERROR Fern] Something broke',
    'System.Exception: boom',
    '   at Fern.ModEntry.Entry()',
    '[10:00:03 ERROR Fern] Something broke',
    '[10:00:04 WARN  SMAPI] Frog is no longer compatible',
    '[10:00:05 ERROR SMAPI] Cellar 1.0 because it requires mods which aren\'t installed (A.B).',
    '',
  ].join('\r\n');
  const read = (steps) => run(`(() => { errors = []; updates = []; clueFacts = []; ${steps};
    return JSON.stringify([errors, updates, clueFacts]); })()`);
  const whole = read(`scanLog(${JSON.stringify(log)})`);
  assert.equal(JSON.parse(whole)[0].length, 2, whole);
  for (const stretch of [1, 5, 40, 97]) {
    assert.equal(read(`for (const s of scanSteps(${JSON.stringify(log)}, new Set(), true, ${stretch})) s()`), whole, `stretch ${stretch}`);
  }
});

test('catalogue: codes, categories and titles', () => {
  const cases = [
    // [folder, manifest, profile, code, category, title]
    ['N38814 Pretty Outfits', { UniqueID: 'peacefulend.fashionsense', UpdateKeys: ['Nexus:1'] }, null, '38814', '角色与穿搭', '无限暖暖 · 动态穿搭'],
    ['n38814 lower', { Name: 'Lower' }, null, 'n38814 lower', '其他', 'Lower'],
    ['N123x', { Name: 'Letter' }, null, 'N123x', '其他', 'Letter'],
    ['Sve', { UniqueID: 'flashshifter.sve-ftm', UpdateKeys: ['Nexus:999'] }, null, '3753', '地图扩展', '星露谷扩展'],
    ['Sve2', { UniqueID: 'FlashShifter.SVECode' }, null, '3753', '地图扩展', '星露谷扩展'],
    ['Sve3', { UniqueID: 'flashshifter.stardewvalleyexpandedcp' }, null, '3753', '地图扩展', '星露谷扩展'],
    ['K', { UpdateKeys: ['GitHub:a/b', 'nExUs:  20943'] }, null, '20943', '背包与物品', '移动一切'],
    ['K2', { UpdateKeys: 'Nexus: 239' }, null, '239', '界面与查询', 'NPC 地图定位'],
    ['K3', { Name: 'Id', UpdateKeys: ['Nexus:abc12'] }, null, 'K3', '其他', 'Id'],
    ['CJBItemSpawner', { Name: 'Spawner' }, null, 'CJBItemSpawner', '背包与物品', 'CJB 物品生成'],
    ['MyAutomateThing', { UpdateKeys: ['Nexus:20236'] }, null, '20236', '角色与穿搭', '八爪肖像'],
    ['MyAutomateThing', { UpdateKeys: ['Nexus:4242'] }, null, '4242', '农场与自动化', 'x.y'],
    ['myautomate', { Name: 'Small' }, null, 'myautomate', '其他', 'Small'],
    ['Long', { UpdateKeys: ['Nexus:37534'] }, null, '37534', '其他', 'x.y'],
    ['Mirror', { UpdateKeys: ['Nexus:9969'] }, null, '9969', '角色与穿搭', '换装镜'],
    ['Nikki', { UpdateKeys: ['Nexus:37220'] }, null, '37220', '角色与穿搭', '无限暖暖 · 高清服装'],
    ['Mine', { UniqueID: 'bouhm.npcmaplocations' }, { alias: '我的', category: '自定' }, '239', '自定', '我的'],
    ['Empty', { UniqueID: 'Only.Id' }, { alias: '', category: '' }, 'Empty', '其他', 'Only.Id'],
    ['constructor', { UniqueID: 'constructor' }, null, 'constructor', '其他', 'constructor'],
  ];
  for (const [dir, m, profile, code, category, title] of cases) {
    const r = record(dir, m);
    run('db = {}');
    if (profile) run(`db[${JSON.stringify('@' + r.key)}] = ${JSON.stringify(profile)}`);
    assert.deepEqual([run('code')(r), run('classify')(r), run('titleOf')(r)], [code, category, title], dir);
  }
  run('db = {}');
});

test('needs: required keys in order, duplicates kept', () => {
  const needs = run('needs');
  const r = record('A', {
    Dependencies: [{ UniqueID: 'A.B' }, { UniqueID: 42 }, { UniqueID: 'opt', IsRequired: false }, { UniqueID: '' }, null, 'text', { UniqueID: 'a.b', IsRequired: 0 }],
    ContentPackFor: { UniqueID: 'Pack.For' },
  });
  assert.deepEqual([...needs(r)], ['a.b', '42', 'a.b', 'pack.for']);
  assert.deepEqual([...needs(record('B', { Dependencies: { UniqueID: 'not.a.list' } }))], []);
});

test('catalogue tables are whole', () => {
  const t = JSON.parse(run('JSON.stringify({ classes, groups, known, names })'));
  assert.deepEqual(Object.keys(t.classes), ['地图扩展', '建筑与家具', '角色与穿搭', '景色与光影', '动物与生态', '农场与自动化',
    '背包与物品', '社交与生活', '界面与查询', '矿洞与战斗', '辅助与存档', '框架与素材', '其他']);
  assert.equal(t.classes['其他'], '');
  assert.deepEqual(Object.keys(t.groups).sort(), ['36089', '3753', '39082', '5787', '7286', '8587']);
  assert.equal(Object.keys(t.known).length, 101);
  assert.equal(new Set(Object.values(t.known)).size, 83);
  assert.ok(Object.keys(t.known).every((k) => k === k.toLowerCase()));
  assert.equal(Object.keys(t.names).length, 63);
  const options = run("document.getElementById('category').innerHTML");
  assert.equal((options.match(/<option/g) || []).length, 14);
  assert.ok(options.startsWith('<option value="">自动分类</option><option value="地图扩展">地图扩展</option>'));
});

test('esc and link', () => {
  const esc = run('esc');
  const link = run('link');
  assert.deepEqual([esc(null), esc(undefined), esc(0), esc(false), esc([1, 'a']), esc(`<a href="x">&'</a>`)],
    ['', '', '0', 'false', '1,a', '&lt;a href=&quot;x&quot;&gt;&amp;\'&lt;/a&gt;']);
  assert.equal(link('HTTPS://e.org/?a=1&b="2"', '原帖'), '<a target="_blank" rel="noopener noreferrer" href="HTTPS://e.org/?a=1&amp;b=&quot;2&quot;">原帖 ↗</a>');
  for (const bad of ['javascript:alert(1)', ' https://e.org', 'ftp://e.org', undefined, ['https://e.org']]) assert.equal(link(bad, 'x'), '');
});

test('the catalogue special cases name categories and codes the tables hold', () => {
  const t = JSON.parse(run('JSON.stringify({ classes, names, ownTitles, special })'));
  const s = t.special;
  for (const k of [s.leadCategory, ...s.askCategories, s.otherCategory]) assert.ok(k in t.classes, k);
  for (const c of s.bundleCodes) assert.ok(c in t.names, c);
  for (const c of [s.spriteCode, s.leadCode, ...s.mirrorCodes]) assert.ok(c in t.ownTitles, c);
});

test('place of a record: fold key, group heading, and the Nexus number of its link', () => {
  const placeOf = run('placeOf');
  const nexusOf = run('nexusOf');
  const cases = [
    // [folder, manifest, profile, fold key, group heading, Nexus number]
    ['A SVE', { UniqueID: 'flashshifter.svecode' }, null, '地图扩展', '星露谷扩展 SVE', ''],
    ['Bus', { UniqueID: 'hootless.bldesert' }, null, '框架与素材', '巴士路线', ''],
    ['N8587 Zuzu', { UpdateKeys: ['Nexus:1'] }, null, '地图扩展', '祖祖市', '1'],
    ['N8587 Zuzu', {}, null, '地图扩展', '祖祖市', '8587'],
    ['Mine', { UniqueID: 'flashshifter.svecode' }, { category: '自定' }, '自定', '星露谷扩展 SVE', ''],
    ['Plain', { UpdateKeys: 'Nexus: 77' }, { category: '' }, '其他', undefined, '77'],
    ['N12x', {}, null, '其他', undefined, ''],
  ];
  for (const [dir, m, profile, fold, group, nexus] of cases) {
    const r = record(dir, m);
    run('db = {}');
    if (profile) run(`db[${JSON.stringify('@' + r.key)}] = ${JSON.stringify(profile)}`);
    const p = placeOf(r);
    assert.deepEqual([p.fold, p.group, nexusOf(r)], [fold, group, nexus], dir);
  }
  run('db = {}');
});

test('linked set of a switch, the missing dependencies and the question asked', () => {
  const linkedSet = run('linkedSet');
  const missingNeeds = run('missingNeeds');
  const switchQuestion = run('switchQuestion');
  const needing = (...ids) => ({ Dependencies: ids.map((UniqueID) => ({ UniqueID })) });
  const rec = (dir, id, off, m = {}) => ({ ...record(dir, { UniqueID: id, Name: dir, ...m }), off });
  const all = [
    rec('Core', 't.core', false),
    rec('Mid', 't.mid', false, needing('T.Core')),
    rec('Top', 't.top', false, needing('t.mid', 't.gone')),
    rec('OffTop', 't.offtop', true, needing('t.mid')),
    rec('Needy', 't.needy', true, needing('t.base', 't.core')),
    rec('Base', 't.base', true, needing('t.deep')),
    rec('Deep', 't.deep', true),
    rec('SveCode', 'flashshifter.svecode', false),
    rec('SveCp', 'flashshifter.stardewvalleyexpandedcp', true),
    rec('SveFtm', 'flashshifter.sve-ftm', false),
    rec('Optional', 't.opt', false, { Dependencies: [{ UniqueID: 't.core', IsRequired: false }] }),
  ];
  const byDir = (d) => all.find((m) => m.dir === d);
  const cases = [
    // [clicked, the set in joining order, missing keys when switching on]
    ['Core', ['Core', 'Mid', 'Top'], []],
    ['Top', ['Top'], []],
    ['Needy', ['Needy', 'Base', 'Deep'], []],
    ['OffTop', ['OffTop'], []],
    ['SveCode', ['SveCode', 'SveFtm'], []],
    ['SveCp', ['SveCp'], []],
  ];
  for (const [dir, want, missing] of cases) {
    const set = linkedSet(byDir(dir), all);
    assert.deepEqual([...set.map((m) => m.dir)], want, dir);
    if (byDir(dir).off) assert.deepEqual([...missingNeeds(set, all)], missing, dir);
  }
  const gone = rec('Lost', 't.lost', true, needing('t.core', 'T.Gone', 't.gone'));
  assert.deepEqual([...missingNeeds([gone], [...all, gone])], ['t.gone', 't.gone']);

  const questions = [
    [[byDir('Core')], false, '其他', ''],
    [[byDir('Core')], true, '地图扩展', '将启用 Core。更改扩展可能影响原存档，请先备份。'],
    [[byDir('Core')], false, '框架与素材', '将停用 Core。更改扩展可能影响原存档，请先备份。'],
    [[byDir('Core'), { dir: 'NoName' }], false, 7, '将停用 2 项，含关联组件。更改扩展可能影响原存档，请先备份。\nCore\n'],
  ];
  for (const [set, on, category, want] of questions) assert.equal(switchQuestion(set, on, category), want, String(category));

  // What the page knows a switch would be refused for, before it asks.
  const switchRefusal = run('switchRefusal');
  const twin = rec('Mid', 't.mid2', true);
  const refusals = [
    [[byDir('Core')], false, all, ''],
    [[byDir('Needy'), byDir('Base'), byDir('Deep')], true, all, ''],
    [[gone], true, [...all, gone], '缺少前置 t.gone, t.gone'],
    [[byDir('Core'), byDir('Mid')], false, [...all, twin], '已有同名文件夹 .burrow-off-Mid，未覆盖'],
    [[twin], true, [...all, twin], '已有同名文件夹 Mid，未覆盖'],
  ];
  for (const [set, on, list, want] of refusals) assert.equal(switchRefusal(set, on, list), want, want);
});

test('ZIP report lines', () => {
  const zipLines = run('zipLines');
  const installed = [
    { key: 't.a', Version: '1.0' }, { key: 't.a', Version: '0.9', off: true }, { key: 't.nover' },
  ];
  const cases = [
    // [answer, lines]
    [{}, ['p.zip　未读到清单']],
    [null, ['p.zip　未读到清单']],
    [{ 'A/manifest.json': '{"UniqueID": "T.A", "Name": "Mod A", "Version": "2.0", }' }, ['p.zip　Mod A　已装 1.0 / 0.9　包内 2.0']],
    [{ 'x': '{"UniqueID": "t.new", "Name": ""}' }, ['p.zip　t.new　已装 未匹配　包内 未知']],
    [{ 'x': '{"UniqueID": "t.nover", "Version": ""}' }, ['p.zip　t.nover　已装 未匹配　包内 未知']],
    [{ 'x': '{"UniqueID": " ", "Version": "1"}' }, ['p.zip　 　已装 未匹配　包内 1']],
    [{ 'a': '{', 'b': '{"UniqueID": 5}', 'c': 'null', 'd': '{"UniqueId": "T.A"}' }, ['p.zip　清单无效', 'p.zip　清单无效', 'p.zip　清单无效', 'p.zip　T.A　已装 1.0 / 0.9　包内 未知']],
  ];
  for (const [answer, want] of cases) assert.deepEqual([...zipLines('p.zip', answer, installed)], want, JSON.stringify(answer));
});

test('ZIP verdicts, the lines and action of a dry run, and the notice of a change', () => {
  // The verdicts of a refused archive's manifests, against what is installed.
  const zipVerdicts = run('zipVerdicts');
  const installed = [
    { key: 't.a', Version: '1.0' }, { key: 't.a', Version: '1.2', off: true }, { key: 't.nover' }, { key: ' t.pad' , Version: '2.0.0' },
  ];
  const m = (id, version) => JSON.stringify({ UniqueID: id, Name: 'N ' + id, Version: version });
  const cases = [
    // [answer, verdict kinds]
    [{}, ['unreadable']],
    [{ 'A/manifest.json': m('T.A', '1.3') }, ['newer']],
    // Against the newest copy installed, switched off or not.
    [{ 'A/manifest.json': m('t.a', '1.1') }, ['older']],
    [{ 'A/manifest.json': m('t.a', '1.2.0') }, ['same']],
    [{ 'manifest.json': m('t.pad ', '2.0') }, ['same']],
    [{ 'A/manifest.json': m('t.nover', '1.0') }, ['unknown']],
    [{ 'A/manifest.json': m('t.new', '1.0') }, ['absent']],
    [{ 'P/A/manifest.json': m('t.new', '1'), 'P/B/manifest.json': m('t.a', '2'), 'P/B/x/manifest.json': '{' }, ['absent', 'newer', 'unreadable']],
    [{ 'A\\manifest.json': m('t.a', '2'), 'B/manifest.json': m('t.a', '3') }, ['newer', 'newer']],
    [{ 'A/manifest.json': '{', 'B/manifest.json': m('t.new', '1') }, ['unreadable', 'absent']],
    [{ 'manifest.json': m('t.new', '1'), 'sub/manifest.json': '{' }, ['absent', 'unreadable']],
  ];
  for (const [answer, kinds] of cases) assert.deepEqual([...zipVerdicts(answer, installed).map((x) => x.kind)], kinds, JSON.stringify(answer));

  // An archive the dry run installs: a line per change, its kind, and the one action.
  const [changeLines, zipAction] = ['changeLines', 'zipAction'].map(run);
  const inPack = [{ dir: 'Pack/Old', key: 't.old' }];
  const ch = (dir, id, from, to, extra = {}) => ({ dir, id, name: 'N ' + id, from, to, kept: [], ...extra });
  const dry = (changes) => ({ ok: true, dry: true, changes, left: [], ignored: [], loose: 0 });
  const dryCases = [
    // [changes, verdict kinds, action label, asks]
    [[ch('A', 't.a', '1.0', '1.3')], ['newer'], '更新到 1.3', false],
    [[ch('A', 't.a', '1.2', '1.1')], ['older'], '降级到 1.1', true],
    [[ch('A', 't.a', '1.2.0', '1.2')], ['same'], '重新安装', false],
    [[ch('A', 't.a', 'beta', 'latest')], ['unknown'], '用包内版本替换', true],
    [[ch('A', 't.new', null, '1.0')], ['absent'], '安装', false],
    // A new part beside the installed parts of a pack folder.
    [[ch('pack/New', 't.new', null, '1'), ch('Other/X', 't.x', null, '1')], ['part', 'absent'], '安装 2 项', false],
    [[ch('A', 't.a', '1', '2'), ch('B', 't.b', '1', '3')], ['newer', 'newer'], '更新 2 项', false],
    [[ch('A', 't.a', '1.4', '1.4', { overlay: 3 })], ['overlay'], '覆盖安装', false],
    [[ch('A', 't.a', '1', '2'), ch('B', 't.b', '1', '1', { overlay: 2 })], ['newer', 'overlay'], '安装 2 项', false],
  ];
  for (const [changes, kinds, label, asks] of dryCases) {
    const v = changeLines('p.zip', changes, inPack).map((l) => l.verdict);
    assert.deepEqual([...v.map((x) => x.kind)], kinds, JSON.stringify(changes));
    const a = zipAction(v, dry(changes));
    assert.deepEqual([a.label, Boolean(a.ask)], [label, asks], JSON.stringify(changes));
  }
  assert.deepEqual([...changeLines('p.zip', [ch('A', 't.a', null, null), ch('B', 't.b', '1.4', '1.4', { overlay: 3 })], []).map((l) => [l.text, l.verdict.label])], [
    ['p.zip　N t.a　已装 未匹配　包内 未知', '未安装'], ['p.zip　汉化/补丁：覆盖到已装的 N t.b', '覆盖 3 个文件']]);
  // No button before the server's dry run has answered, nor for what it refuses.
  const one = changeLines('p.zip', [ch('A', 't.new', null, '1.0')], []).map((l) => l.verdict);
  assert.equal(zipAction(one, undefined), null);
  assert.equal(zipAction(one, { error: '已有同名目录，未安装：A' }), null);

  const changeText = run('changeText');
  const c = (from, to, kept = []) => ({ dir: 'L', id: 'l.p', name: 'Lantern Path', from, to, kept });
  assert.equal(changeText([c('1.1.0', '1.2.0', ['config.json'])], false), '已更新 Lantern Path 1.1.0 → 1.2.0，保留 config.json');
  assert.equal(changeText([c(null, '1.0', []), c('2.0', '1.0', ['config.json', 'data'])], false),
    '已安装 Lantern Path 1.0\n已降级 Lantern Path 2.0 → 1.0，保留 config.json、data');
  assert.equal(changeText([c('1.0', '1.0')], false), '已重新安装 Lantern Path 1.0');
  assert.equal(changeText([c('1.2', '1.1')], true), '已恢复 Lantern Path 1.2 → 1.1');
  assert.equal(changeText([{ ...c('1.4', '1.4'), overlay: 3 }], false), '已覆盖 3 个文件到 Lantern Path');
  assert.equal(changeText([{ ...c('1.0', '2.0'), spare: ['.burrow-off-L'] }], false),
    '已更新 Lantern Path 1.0 → 2.0；已关闭的副本 .burrow-off-L 保持原样');
  // An update into a folder that is switched off leaves it off, and says so.
  const offRecord = [{ key: 'l.p', off: true }];
  assert.equal(changeText([c('1.1.0', '1.2.0')], false, offRecord), '已更新 Lantern Path 1.1.0 → 1.2.0（仍为关闭状态）');
  assert.equal(changeText([c('1.1.0', '1.2.0')], false, [...offRecord, { key: 'l.p', off: false }]), '已更新 Lantern Path 1.1.0 → 1.2.0');

  // The undo button's words, what its notice says, and whether it asks first.
  const [changeWhat, undoneText, undoAsks] = ['changeWhat', 'undoneText', 'undoAsks'].map(run);
  const undos = [
    [{ kind: 'switch', dirs: ['A', 'B', 'C'], on: false }, '停用 3 项', '停用 3 项', true],
    [{ kind: 'switch', dirs: ['Lone'], on: true }, '启用 Lone', '启用 Lone', false],
    [{ kind: 'install', changes: [c('1.1.0', '1.2.0')] }, '更新 Lantern Path', '更新 Lantern Path 1.2.0 → 1.1.0', true],
    [{ kind: 'install', changes: [c(null, '1.0')] }, '安装 Lantern Path', '安装 Lantern Path', true],
    [{ kind: 'install', changes: [c(null, '1.0'), c('2.0', '1.0')] }, '更改 2 项', '更改 2 项', true],
    [{ kind: 'restore', changes: [c('1.2', '1.1')] }, '恢复 Lantern Path', '恢复 Lantern Path 1.1 → 1.2', false],
    [{ kind: 'apply', off: ['A'], on: ['B'] }, '切换模组组合', '切换模组组合', true],
    [{ kind: 'apply', off: ['A'], on: ['B'], name: '日常全开' }, '切换到方案「日常全开」', '切换到方案「日常全开」', true],
  ];
  for (const [change, what, undone, asks] of undos) {
    assert.deepEqual([changeWhat(change), undoneText(change), undoAsks(change)], [what, undone, asks], what);
  }

  const clueMod = run('clueMod');
  const mods = [{ dir: 'Pack/Mod', off: false }, { dir: 'Gone', off: true }];
  assert.equal(clueMod('Pack/Mod　重复 ID x，请核对安装目录', mods), mods[0]);
  assert.equal(clueMod('.burrow-off-Gone　清单无法解析', mods), mods[1]);
  assert.equal(clueMod('检查缺失的前置或文件\nPack/Mod　x', mods), undefined);
  assert.equal(clueMod('Other　x', mods), undefined);
});

test('folder names inside pack folders: state, dir, name on disk, and the pack switched off by hand', () => {
  const analyze = run('analyze');
  const cases = [
    // [server's path, folder name, off, dir, name on disk, pack switched off]
    ['/g/Mods', 'A', false, 'A', 'A', false],
    ['/g/Mods', '.burrow-off-A', true, 'A', '.burrow-off-A', false],
    ['/g/Mods', 'Pack/Mod', false, 'Pack/Mod', 'Pack/Mod', false],
    ['/g/Mods', 'Pack/.burrow-off-Mod', true, 'Pack/Mod', 'Pack/.burrow-off-Mod', false],
    ['/g/Mods', 'Pack/Inner/.burrow-off-Mod', true, 'Pack/Inner/Mod', 'Pack/Inner/.burrow-off-Mod', false],
    ['/g/Mods', 'Pack/x.burrow-off-Mod', false, 'Pack/x.burrow-off-Mod', 'Pack/x.burrow-off-Mod', false],
    ['/g/Mods', '.burrow-off-Pack/Mod', true, '.burrow-off-Pack/Mod', '.burrow-off-Pack/Mod', true],
    ['/g/Mods', 'Pack/.burrow-off-Inner/.burrow-off-Mod', true, 'Pack/.burrow-off-Inner/.burrow-off-Mod', 'Pack/.burrow-off-Inner/.burrow-off-Mod', true],
    // A backslash is part of a name on Linux, a separator in the Windows build.
    ['/g/Mods', 'Pack\\.burrow-off-Mod', false, 'Pack\\.burrow-off-Mod', 'Pack\\.burrow-off-Mod', false],
    ['C:\\g\\Mods', 'Pack\\.burrow-off-Mod', true, 'Pack\\Mod', 'Pack\\.burrow-off-Mod', false],
    ['C:\\g\\Mods', '.burrow-off-Pack\\Mod', true, '.burrow-off-Pack\\Mod', '.burrow-off-Pack\\Mod', true],
    ['C:\\g\\Mods', 'Pack/.burrow-off-Mod', true, 'Pack/Mod', 'Pack/.burrow-off-Mod', false],
  ];
  const diskName = run('diskName');
  for (const [path, n, off, dir, disk, packOff] of cases) {
    analyze({ path, issues: [], log: '', mods: { [n]: '{"UniqueID": "t.m"}' } });
    const m = run('mods[0]');
    assert.deepEqual([m.off, m.dir, diskName(m), m.packOff === true], [off, dir, disk, packOff], path + ' ' + n);
  }
});

test('switching in pack folders: the set sends each dir, a mod of a pack switched off by hand is refused by name', () => {
  const analyze = run('analyze');
  analyze({
    path: '/g/Mods', issues: [], log: '',
    mods: {
      'Trio/Code': JSON.stringify({ UniqueID: 't.code', Name: 'Code', Dependencies: [{ UniqueID: 't.core' }] }),
      'Trio/Deep/Art': JSON.stringify({ UniqueID: 't.art', Name: 'Art', Dependencies: [{ UniqueID: 't.code' }] }),
      'Core': JSON.stringify({ UniqueID: 't.core', Name: 'Core' }),
      '.burrow-off-Hand/Old': JSON.stringify({ UniqueID: 't.old', Name: 'Old' }),
      'Pack/.burrow-off-Needy': JSON.stringify({ UniqueID: 't.needy', Name: 'Needy', Dependencies: [{ UniqueID: 't.old' }] }),
    },
  });
  const byDir = (d) => run(`mods.find((m) => m.dir === ${JSON.stringify(d)})`);
  const all = run('mods');
  const linkedSet = run('linkedSet');
  const switchRefusal = run('switchRefusal');
  const core = linkedSet(byDir('Core'), all);
  assert.deepEqual([...core.map((m) => m.dir)], ['Core', 'Trio/Code', 'Trio/Deep/Art']);
  assert.equal(switchRefusal(core, false, all), '');
  const hand = byDir('.burrow-off-Hand/Old');
  assert.equal(switchRefusal([hand], true, all), '.burrow-off-Hand/Old 所在的文件夹 .burrow-off-Hand 已整体关闭，请先把它改回原名');
  // A mod that needs it pulls it into the set, and is refused for it.
  const needy = linkedSet(byDir('Pack/Needy'), all);
  assert.deepEqual([...needy.map((m) => m.dir)], ['Pack/Needy', '.burrow-off-Hand/Old']);
  assert.match(switchRefusal(needy, true, all), /^\.burrow-off-Hand\/Old 所在的文件夹/);
});

test('the ID key and the mod-root rule, from the table the server\'s tests read too', () => {
  const table = JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'shared_rules.json'), 'utf8'));
  const idKey = run('idKey');
  const zipRoots = run('zipRoots');
  assert.ok(table.idKey.length && table.modRoots.length);
  for (const [id, key] of table.idKey) assert.equal(idKey(id), key, JSON.stringify(id));
  // The same key matches a mod to what requires it: a padded UniqueID is no
  // missing requirement, its duplicate in another letter case is a duplicate.
  for (const [id, key] of table.idKey.filter(([, k]) => k)) {
    analyze({ issues: [], log: '', path: '/g/Mods', mods: {
      Core: JSON.stringify({ UniqueID: id, Name: 'Core' }),
      User: JSON.stringify({ UniqueID: 'T.User', Name: 'User', Dependencies: [{ UniqueID: key.toUpperCase() + ' ' }] }),
      Twin: JSON.stringify({ UniqueID: key, Name: 'Twin' }),
    } });
    const clues = JSON.parse(run('JSON.stringify(errors)'));
    assert.ok(!clues.some((c) => c.includes('未扫描到前置')), JSON.stringify(id) + ': ' + clues.join(' | '));
    assert.equal(clues.filter((c) => c.includes('重复 ID')).length, 2, JSON.stringify(id) + ': ' + clues.join(' | '));
  }
  for (const c of table.modRoots) {
    const roots = zipRoots(c.manifests);
    assert.deepEqual(c.manifests.filter((n, j) => roots[j]), c.roots, c.why);
  }
});

// The entries of a stored ZIP, read by its central directory and checked
// against their local headers and CRC-32s.
function storedEntries(buf) {
  const end = buf.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  const count = buf.readUInt16LE(end + 10);
  let at = buf.readUInt32LE(end + 16);
  const out = [];
  for (let i = 0; i < count; i++) {
    assert.equal(buf.readUInt32LE(at), 0x02014b50);
    const [flags, method, crc, size] = [buf.readUInt16LE(at + 8), buf.readUInt16LE(at + 10), buf.readUInt32LE(at + 16), buf.readUInt32LE(at + 24)];
    const nameLength = buf.readUInt16LE(at + 28);
    const local = buf.readUInt32LE(at + 42);
    const name = buf.subarray(at + 46, at + 46 + nameLength);
    assert.equal(buf.readUInt32LE(local), 0x04034b50);
    assert.ok(buf.subarray(local + 30, local + 30 + nameLength).equals(name));
    const data = buf.subarray(local + 30 + nameLength, local + 30 + nameLength + size);
    assert.equal(zlib.crc32(data), crc);
    out.push({ name: name.toString('utf8'), utf8: Boolean(flags & 0x800), method, data });
    at += 46 + nameLength;
  }
  return out;
}

test('a dropped folder becomes a stored ZIP with UTF-8 names', async () => {
  Object.assign(run('globalThis'), { Blob, TextEncoder });
  const files = [
    { name: 'Lantern 灯笼/manifest.json', bytes: new TextEncoder().encode('{"UniqueID": "L"}') },
    { name: 'Lantern 灯笼/assets/empty.txt', bytes: new Uint8Array(0) },
    { name: 'Lantern 灯笼/assets/bytes.bin', bytes: Uint8Array.from({ length: 70000 }, (_, i) => (i * 7) & 255) },
  ];
  const entries = storedEntries(Buffer.from(await run('storedZip')(files).arrayBuffer()));
  assert.deepEqual(entries.map((e) => [e.name, e.utf8, e.method]), files.map((f) => [f.name, true, 0]));
  entries.forEach((e, i) => assert.ok(e.data.equals(Buffer.from(files[i].bytes)), e.name));
});

// A SMAPI log as SMAPI 4 writes it: blank lines without a bracket block,
// Windows line ends.
const logOf = (lines) => lines.join('\r\n') + '\r\n';
const logState = () => JSON.parse(run('JSON.stringify({ errors, clueFacts, rows: clueRows(), count: clueCount(), ' +
  'notes: mods.filter((m) => notes.has(m)).map((m) => [m.dir, notes.get(m)]) })'));

test('SMAPI\'s skipped list: all three groups, past blank and TRACE lines, to the next heading', () => {
  const lines = [
    '[12:00:02 INFO  SMAPI] Found 7 mods with warnings:',
    '[12:00:02 ERROR SMAPI]    Skipped mods',
    '[12:00:02 ERROR SMAPI]    --------------------------------------------------',
    '[12:00:02 ERROR SMAPI]       These mods could not be added to your game.',
    '',
    '[12:00:02 ERROR SMAPI]       - Meadow Core 1.4.0 because it\'s no longer compatible. Please check for a new version at https://smapi.io/mods',
    '[12:00:02 TRACE SMAPI]         (Error: System.MissingMethodException: Method not found: \'Void StardewValley.Farmer.Foo()\'.)',
    '',
    '[12:00:02 ERROR SMAPI]       - Meadow Paths 2.0.0 because it needs the \'Meadow Core\' mod, which couldn\'t be loaded.',
    '[12:00:02 ERROR SMAPI]       - Meadow Signs 1.1 because it needs the \'Meadow Core\' mod, which couldn\'t be loaded.',
    '',
    '[12:00:02 ERROR SMAPI]       - Old Clock 1.0.0 because it\'s obsolete: the game shows the time itself now.',
    '[12:00:02 ERROR SMAPI]       - Twin Barn because it was found more than once in the Mods folder.',
    '[12:00:02 ERROR SMAPI]       - Loose Pond 1.2.0 because its DLL \'Pond.dll\' couldn\'t be loaded:',
    'System.BadImageFormatException: Bad IL format.',
    '',
    '[12:00:02 ERROR SMAPI]    Broken mods',
    '[12:00:02 ERROR SMAPI]    --------------------------------------------------',
    '[12:00:02 ERROR SMAPI]       - Meadow Gate 3.0.0 because this group is another list.',
  ];
  const folders = {
    'Core': { UniqueID: 'M.Core', Name: 'Meadow Core', Version: '1.4.0' },
    'Paths': { UniqueID: 'M.Paths', Name: 'Meadow Paths', Version: '2.0.0' },
    'Signs': { UniqueID: 'M.Signs', Name: 'Meadow Signs', Version: '1.1.0' },
    'Clock': { UniqueID: 'O.Clock', Name: 'Old Clock', Version: '1.0.0' },
    'Barn A': { UniqueID: 'T.Barn', Name: 'Twin Barn', Version: '1.0.0' },
    'Pond': { UniqueID: 'L.Pond', Name: 'Loose Pond', Version: '1.2.0' },
    'Gate': { UniqueID: 'M.Gate', Name: 'Meadow Gate', Version: '3.0.0' },
  };
  const mods = Object.fromEntries(Object.entries(folders).map(([d, m]) => [d, JSON.stringify(m)]));
  analyze({ issues: [], mods, log: logOf(lines) });
  const { errors, notes } = logState();
  const logClues = errors.filter((e) => e.includes('\n')).map((e) => e.split('\n'));
  assert.deepEqual(logClues, [
    ['检查版本兼容性', lines[5]],
    ['检查缺失的前置或文件', lines[8]],
    ['检查缺失的前置或文件', lines[9]],
    ['可以删除', lines[11]],
    ['日志异常，请查看报错来源', lines[12]],
    ['日志异常，请查看报错来源', lines[13]],
    ['日志异常，请查看报错来源', lines[16]],
    ['日志异常，请查看报错来源', lines[18]],
  ], 'the heading and the intro are no clues');
  const marked = notes.map(([dir, texts]) => [dir, texts.filter((t) => t.startsWith('SMAPI 未加载'))]).filter(([, t]) => t.length);
  assert.deepEqual(marked, [
    ['Core', ['SMAPI 未加载：it\'s no longer compatible. Please check for a new version at https://smapi.io/mods']],
    ['Paths', ['SMAPI 未加载：it needs the \'Meadow Core\' mod, which couldn\'t be loaded.']],
    ['Signs', ['SMAPI 未加载：it needs the \'Meadow Core\' mod, which couldn\'t be loaded.']],
    ['Clock', ['SMAPI 未加载：it\'s obsolete: the game shows the time itself now.']],
    ['Barn A', ['SMAPI 未加载：it was found more than once in the Mods folder.']],
    ['Pond', ['SMAPI 未加载：its DLL \'Pond.dll\' couldn\'t be loaded:']],
  ], 'every group is read; the next heading ends the list');

  // A line of another level or source ends it too.
  for (const [end, last] of [
    ['[12:00:03 INFO  SMAPI]       - Meadow Gate 3.0.0 because it is no entry of the list.', 'Signs'],
    ['[12:00:03 ERROR Meadow Core]       - Meadow Gate 3.0.0 because it is no entry of the list.', 'Signs'],
  ]) {
    analyze({ issues: [], mods, log: logOf([...lines.slice(1, 10), end, ...lines.slice(10, 12)]) });
    const dirs = logState().notes.filter(([, t]) => t.some((x) => x.startsWith('SMAPI 未加载'))).map(([d]) => d);
    assert.deepEqual(dirs, ['Core', 'Paths', last], end);
  }
});

test('harmless lines: drawn last, hinted as such, not counted', () => {
  const lines = [
    '[12:21:30 ERROR game] Galaxy auth failure: FAILURE_REASON_GALAXY_SERVICE_NOT_SIGNED_IN',
    '[12:21:30 ERROR game] Oops! Steam achievements won\'t work because Steam isn\'t loaded. You can launch the game through Steam to fix that.',
    '[12:21:31 ERROR Content Patcher] Two content packs want to load the \'Animals/Horse\' asset.',
    '[12:21:31 ERROR game] Game.Initialize() caught exception initializing XACT.',
    'System.IO.FileNotFoundException: Could not find file \'Content/XACT/Wave Bank.xwb\'.',
    '[12:21:32 ERROR game] An error occurred in the base update loop: NullReferenceException',
  ];
  analyze({ issues: [], mods: {}, log: logOf(lines) });
  const { errors, rows, count, clueFacts } = logState();
  assert.deepEqual(rows.map((row) => errors[row[0]].split('\n')), [
    ['日志异常，请查看报错来源', lines[2]],
    ['日志异常，请查看报错来源', lines[5]],
    ['可以忽略：与模组无关', lines[0]],
    ['可以忽略：与模组无关', lines[1]],
    ['可以忽略：与模组无关', lines[3]],
  ]);
  assert.equal(count, 2);
  assert.equal(clueFacts[3].after, lines[4], 'a harmless clue keeps its trace');
  assert.equal(run('tabTable[TAB_CLUES].label()'), '排查线索 2');
});

test('folders tagged as Chinese mod packs tag them take the tag\'s category when nothing else places them', () => {
  const placeOf = run('placeOf');
  const cases = [
    ['【前置】 某框架', '框架与素材'],
    ['【大型扩展】 新村庄', '地图扩展'],
    ['[大型拓展-地图] 新村庄', '地图扩展'],
    ['【扩展】 小镇', '地图扩展'],
    ['[拓展] 小镇', '地图扩展'],
    ['【扩展-剧情】 小镇', '地图扩展'],
    ['【界面】 时钟', '界面与查询'],
    ['[家具] 书架', '建筑与家具'],
    ['【动物】 小猫', '动物与生态'],
    ['合集/【界面】 时钟', '界面与查询'],
    // No tag the table knows, a tag not at the start, a tag on the pack
    // folder only, an empty tag: no category.
    ['【作弊】 某功能', '其他'],
    ['[CP] 某功能', '其他'],
    ['时钟 【界面】', '其他'],
    ['【界面】合集/时钟', '其他'],
    ['【】 时钟', '其他'],
    ['【与】 时钟', '其他'],
    // A keyword still wins over the tag.
    ['【界面】 Automate', '农场与自动化'],
  ];
  for (const [dir, fold] of cases) assert.equal(placeOf(record(dir, { UniqueID: 'tag.' + dir.length })).fold, fold, dir);

  // A profile category wins over the tag; a pack folder's family doesn't.
  run('db = { "@tag.ui": { category: "角色与穿搭" } }');
  assert.equal(placeOf(record('【界面】 时钟', { UniqueID: 'Tag.UI' })).fold, '角色与穿搭');
  run('db = {}');
  analyze({ issues: [], log: '', mods: {
    'SVE/Code': JSON.stringify({ UniqueID: 'FlashShifter.SVECode' }),
    'SVE/【界面】 地图': JSON.stringify({ UniqueID: 'x.map' }),
    'SVE/Other': JSON.stringify({ UniqueID: 'x.other' }),
  } });
  assert.deepEqual(JSON.parse(run('JSON.stringify(mods.map((m) => [m.dir, placeOf(m).fold]))')),
    [['SVE/Code', '地图扩展'], ['SVE/【界面】 地图', '界面与查询'], ['SVE/Other', '地图扩展']]);
});

test('an optional file of a large mod: the parent\'s heading, its own title, outside the bundle', () => {
  analyze({ issues: [], log: '', path: '/g/Mods', mods: {
    'SVE/[CP] Stardew Valley Expanded': JSON.stringify({ UniqueID: 'FlashShifter.StardewValleyExpandedCP', Name: 'Stardew Valley Expanded', UpdateKeys: ['Nexus:3753'] }),
    'SVE/Frontier Farm': JSON.stringify({ UniqueID: 'FlashShifter.FrontierFarm', Name: 'Frontier Farm', UpdateKeys: ['Nexus:3753@FF'] }),
    'Grandpa Farm': JSON.stringify({ UniqueID: 'FlashShifter.GrandpaFarm', Name: 'Grandpa\'s Farm', UpdateKeys: 'Nexus: 3753@GF',
      Dependencies: [{ UniqueID: 'FlashShifter.StardewValleyExpandedCP' }] }),
    'SVE/[CP] SVE Code': JSON.stringify({ UniqueID: 'FlashShifter.SVECode', Name: 'SVE Code', UpdateKeys: ['Nexus:3753'] }),
    'RSV Music': JSON.stringify({ UniqueID: 'Rafseazz.RSVMusic', Name: 'RSV Music', UpdateKeys: ['Nexus:7286@Music', 'Nexus:7286'] }),
  } });
  assert.deepEqual(JSON.parse(run('JSON.stringify(mods.map((m) => [m.dir, placeOf(m).fold, placeOf(m).group, titleOf(m)]))')), [
    ['SVE/[CP] Stardew Valley Expanded', '地图扩展', '星露谷扩展 SVE', '星露谷扩展 · 内容包'],
    ['SVE/Frontier Farm', '地图扩展', '星露谷扩展 SVE', 'Frontier Farm'],
    ['Grandpa Farm', '地图扩展', '星露谷扩展 SVE', 'Grandpa\'s Farm'],
    ['SVE/[CP] SVE Code', '地图扩展', '星露谷扩展 SVE', '星露谷扩展 · 内容包'],
    ['RSV Music', '地图扩展', '里奇赛德村', 'RSV Music'],
  ]);
  const linked = (dir, off) => {
    run(`for (const m of mods) m.off = ${off}`);
    return [...run(`linkedSet(mods.find((m) => m.dir === ${JSON.stringify(dir)}), mods).map((m) => m.dir)`)];
  };
  // A farm map switches alone, off or on; the parent switched off takes the
  // maps along, switched on it leaves them; what needs the parent joins either way.
  assert.deepEqual(linked('SVE/Frontier Farm', false), ['SVE/Frontier Farm']);
  assert.deepEqual(linked('SVE/Frontier Farm', true), ['SVE/Frontier Farm']);
  assert.deepEqual(linked('Grandpa Farm', true), ['Grandpa Farm', 'SVE/[CP] Stardew Valley Expanded', 'SVE/[CP] SVE Code']);
  assert.deepEqual(linked('SVE/[CP] SVE Code', false).sort(),
    ['Grandpa Farm', 'SVE/Frontier Farm', 'SVE/[CP] SVE Code', 'SVE/[CP] Stardew Valley Expanded']);
  assert.deepEqual(linked('SVE/[CP] SVE Code', true).sort(), ['SVE/[CP] SVE Code', 'SVE/[CP] Stardew Valley Expanded']);
  run('for (const m of mods) m.off = false');
});

test('a switched-off requirement: one clue with its switch, listing the mods that need it; off copies are no duplicates', () => {
  const needs = (id) => JSON.stringify({ UniqueID: 'N.' + id, Name: id, Dependencies: [{ UniqueID: 'Frame.Work' }] });
  analyze({ issues: [], log: '', mods: {
    'First': needs('First'),
    'Gone': JSON.stringify({ UniqueID: 'N.Gone', ContentPackFor: { UniqueID: 'Not.There' } }),
    'Second': needs('Second'),
    '.burrow-off-Frame': JSON.stringify({ UniqueID: 'Frame.Work', Name: 'Frame' }),
    '.burrow-off-Frame Old': JSON.stringify({ UniqueID: 'frame.work', Name: 'Frame' }),
    'Pack/Third': needs('Third'),
    // A fallback kept switched off beside the copy in use: no duplicate.
    'Barn': JSON.stringify({ UniqueID: 'T.Barn', Name: 'Barn', Version: '2.0.0' }),
    '.burrow-off-Barn Old': JSON.stringify({ UniqueID: 't.barn', Name: 'Barn', Version: '1.0.0' }),
    // Two copies switched on still are.
    'Twin A': JSON.stringify({ UniqueID: 'T.Twin' }),
    'Twin B': JSON.stringify({ UniqueID: 'T.Twin' }),
  } });
  const { errors, clueFacts } = logState();
  assert.deepEqual(errors, [
    'Frame　前置 Frame（Frame.Work）已安装但已关闭，被 3 个模组需要',
    'Gone　未扫描到前置 Not.There，请检查是否已安装或被禁用',
    'Twin A　重复 ID T.Twin，请核对安装目录',
    'Twin B　重复 ID T.Twin，请核对安装目录',
  ]);
  assert.deepEqual(clueFacts[0], { after: 'First\nSecond\nPack/Third', source: '', enable: 'Frame' });
  assert.equal(run('clueMod')(errors[0], run('mods')).dir, 'Frame', 'the clue opens the requirement');
  // The clue's row offers the switch.
  assert.match(run('clueItem(0)'), /<button type="button" data-enable="Frame">启用<\/button>$/);

  // Switching a copy on beside one that is on asks to swap them.
  const all = run('mods');
  const byDir = (d) => all.find((m) => m.dir === d);
  const twins = run('switchedOnTwins');
  assert.deepEqual([...twins([byDir('Barn Old')], all)].map((m) => m.dir), ['Barn']);
  assert.deepEqual([...twins([byDir('Frame')], all)], []);
  assert.equal(run('swapQuestion')(twins([byDir('Barn Old')], all)), '已有启用的同 ID 模组：Barn。停用它并启用这一份？');
});

test('update hints: the installed version SMAPI wrote, the mod they are about, done ones last and uncounted', () => {
  const lines = [
    '[10:00:00 ALERT SMAPI] You can update 4 mods:',
    '[10:00:00 ALERT SMAPI]    Content Patcher 2.0.5: https://www.nexusmods.com/stardewvalley/mods/1915 (you have 2.0.2)',
    '[10:00:00 ALERT SMAPI]    Lookup Anything 1.40.0: https://www.nexusmods.com/stardewvalley/mods/518 (you have 1.39.1)',
    '[10:00:00 ALERT SMAPI]    Farm Map 1.2.0: https://github.com/Someone/FarmMap/releases (you have 1.1.0)',
    '[10:00:00 ALERT SMAPI]    Lost Mod 3.0.0: https://www.nexusmods.com/stardewvalley/mods/99999',
  ];
  analyze({ issues: [], log: logOf(lines), mods: {
    // Updated since the log was written: done.
    'CP': JSON.stringify({ UniqueID: 'Pathoschild.ContentPatcher', Name: 'Content Patcher', Version: '2.0.5', UpdateKeys: ['Nexus:1915'] }),
    // Renamed by a player: found by its update key's page.
    '查询': JSON.stringify({ UniqueID: 'Pathoschild.LookupAnything', Name: '查询万物', Version: '1.39.1', UpdateKeys: ['Nexus:518'] }),
    // Matched by Name; the switched-on copy wins, and its version is newer.
    '.burrow-off-Farm Old': JSON.stringify({ UniqueID: 'S.Farm', Name: 'Farm Map', Version: '1.0.0' }),
    'Farm': JSON.stringify({ UniqueID: 'S.Farm', Name: 'Farm Map', Version: '1.3.0', UpdateKeys: ['GitHub:Someone/FarmMap'] }),
    // An optional file carries the page of its parent, but is not the mod.
    'Extra': JSON.stringify({ UniqueID: 'L.Extra', Name: 'Extra', Version: '1.0.0', UpdateKeys: ['Nexus:99999@Extra'] }),
  } });
  const rows = JSON.parse(run('JSON.stringify(hintRows(updates, mods).map((h) => [hintText(h), h.mod ? h.mod.dir : null, h.done]))'));
  assert.deepEqual(rows, [
    ['Lookup Anything 1.40.0 (已装 1.39.1)', '查询', false],
    ['Lost Mod 3.0.0', null, false],
    ['Content Patcher 2.0.5　已是 2.0.5', 'CP', true],
    ['Farm Map 1.2.0　已是 1.3.0', 'Farm', true],
  ]);
  assert.equal(run('tabTable[TAB_UPDATES].label()'), '更新提示 2');
  const row = run('hintRow(hintRows(updates, mods)[0])');
  assert.match(row, /^<article data-hint="\d+"><div><button type="button" class="hintmod" tabindex="-1">查询万物<\/button>　Lookup Anything <span class="ver">1\.40\.0<\/span> \(已装 <span class="ver">1\.39\.1<\/span>\)<\/div><a /);
  assert.doesNotMatch(row, /data-install/, 'no archive checked, no install');
});

// The scan answer parsed a span at a time: spans cut at quotes, commas and
// braces inside names and texts would read members wrong.
test('the scan answer read a span at a time gives what one parse gives', () => {
  const answers = [
    { issues: ['"mods":{"x":"y"}'], log: 'a","b":"c"}', mods: { a: '{"Name": "A"}', '},"': '",', ',': '"}', 'q\\': '\\\\"', '': '' }, path: '/M', stamp: '' },
    { mods: {}, path: 'C:\\Mods\\' },
    { mods: { only: '{}' }, log: '\\', crash: '"}' },
  ];
  for (const a of answers) {
    for (const span of [1, 7, 1 << 18]) {
      const got = run(`(() => { const out = {}; const s = answerSteps(${JSON.stringify(JSON.stringify(a))}, 'mods', out, ${span});
        while (s.next()); return JSON.stringify(out); })()`);
      assert.deepEqual(JSON.parse(got), a, `span ${span}: ${JSON.stringify(a)}`);
    }
  }
  // Not of the form looked for: read whole instead.
  assert.equal(run(`answerSteps('{"error":"x"}', 'mods', {})`), null);
  assert.throws(() => run(`(() => { const s = answerSteps('{"mods":{"a":1}}', 'mods', {}); while (s.next()); })()`));
});

// The log's text parsed a piece at a time: a piece cut inside an escape, or
// a quote taken for the string's end, would change the text.
test('a long string member read a piece at a time gives what one parse gives', () => {
  const logs = ['', 'plain', '[12:00 ERROR SMAPI] x\r\n\r\ny\r\n', '\\\\\\', 'q"uote\\"', 'é😀x\u0001\t', '\\u0041 no escape', 'x'.repeat(20),
    '\r\n' + 'x'.repeat(30) + '\u0001' + 'y'.repeat(30) + '\\\\' + 'z'.repeat(30)];
  for (const log of logs) {
    const a = { log, stamp: '"log":"', crash: 'C:\\Logs\\' };
    for (const span of [1, 2, 3, 7, 1 << 18]) {
      const got = run(`(() => { const out = {}; const s = stringSteps(${JSON.stringify(JSON.stringify(a))}, 'log', out, ${span});
        while (s.next()); return JSON.stringify(out); })()`);
      assert.deepEqual(JSON.parse(got), a, `span ${span}: ${JSON.stringify(a)}`);
    }
  }
  assert.equal(run(`stringSteps('{"error":"x"}', 'log', {})`), null);
  // A long line after a line break still goes in pieces of about a span.
  const steps = run(`(() => { const s = stringSteps(${JSON.stringify(JSON.stringify({ log: '\r\n' + 'x'.repeat(100) }))}, 'log', {}, 10);
    let n = 0; while (s.next()) n++; return n; })()`);
  assert.ok(steps >= 10, String(steps));
});
