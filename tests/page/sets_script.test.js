// Mod sets worked out by the page's own functions, run in Node: what a set
// holds, what switching to it does, and the file it is shared as.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { scriptInNode } = require('./fixture.js');

const run = scriptInNode();
const OFF = '.burrow-off-';

// A record as analyze makes it from a folder name below Mods.
const folderOf = run('folderOf');
function record(folder, id, extra = {}) {
  return { UniqueID: id, Name: id.split('.').pop(), Version: '1.0', ...extra, ...folderOf(folder), key: id.toLowerCase() };
}
const requires = (...ids) => ({ Dependencies: ids.map((UniqueID) => ({ UniqueID })) });
const entry = (id, folder, extra = {}) => ({ UniqueID: id, Name: id.split('.').pop(), Version: '1.0', folder, ...extra });
const plain = (v) => JSON.parse(JSON.stringify(v));

// The plan with records named by their folders.
function plan(set, all) {
  const p = run('setPlan')(set, all);
  const dirs = (list) => list.map((m) => m.dir);
  return plain({
    off: dirs(p.off), on: dirs(p.on), missing: p.missing.map((e) => e.UniqueID), packed: dirs(p.packed),
    needs: p.needs.map((n) => [n.mod.dir, n.key, n.record ? n.record.dir : null]),
  });
}
const none = { off: [], on: [], missing: [], packed: [], needs: [] };

test('set switch: what goes off, what goes on, what is missing and what it leaves off', () => {
  const A = record('A', 't.a');
  const B = record('B', 't.b');
  const C = record(OFF + 'C', 't.c');
  const cases = [
    ['the set\'s mods on, the others off', [A, B, C], [entry('t.a', 'A'), entry('t.c', 'C')], { off: ['B'], on: ['C'] }],
    ['nothing to do', [A, B, C], [entry('t.a', 'A'), entry('t.b', 'B')], {}],
    ['an empty set switches everything off', [A, B, C], [], { off: ['A', 'B'] }],
    ['IDs match in any case and wherever the folder went', [A, C], [entry('T.C', 'Elsewhere'), entry('t.a', 'A')], { on: ['C'] }],
    ['a mod not installed is missing, nothing else changes for it', [A], [entry('t.a', 'A'), entry('t.gone', 'Gone', { nexus: '77' })], { missing: ['t.gone'] }],
    ['a required mod left off is named with the record to include',
      [record('Top', 't.top', requires('T.Core')), record('Core', 't.core')], [entry('t.top', 'Top')],
      { off: ['Core'], needs: [['Top', 't.core', 'Core']] }],
    ['a required mod installed nowhere has no record',
      [record(OFF + 'Top', 't.top', requires('t.core', 't.core'))], [entry('t.top', 'Top')],
      { on: ['Top'], needs: [['Top', 't.core', null]] }],
    ['an optional dependency and a content pack\'s framework in the set ask nothing',
      [record('P', 't.p', { ContentPackFor: { UniqueID: 't.cp' }, Dependencies: [{ UniqueID: 't.opt', IsRequired: false }] }),
        record('CP', 't.cp'), record('Opt', 't.opt')],
      [entry('t.p', 'P'), entry('t.cp', 'CP')], { off: ['Opt'] }],
    ['mods in a pack folder switch by their own folders',
      [record('Pack/' + OFF + 'Inner', 't.inner'), record('Pack/Other', 't.other'), record('Pack/Deep/' + OFF + 'Deeper', 't.deeper')],
      [entry('t.inner', 'Pack/Inner'), entry('t.deeper', 'Pack/Deep/Deeper')], { off: ['Pack/Other'], on: ['Pack/Inner', 'Pack/Deep/Deeper'] }],
    ['a pack folder switched off by hand: its mods stay off and are not switched off again',
      [record(OFF + 'Pack/Inner', 't.inner'), record(OFF + 'Pack/Other', 't.other'), A],
      [entry('t.inner', OFF + 'Pack/Inner'), entry('t.a', 'A')], { packed: [OFF + 'Pack/Inner'] }],
    ['of two copies the one in the set\'s folder is on, the other goes off',
      [record('Lantern', 't.lantern'), record(OFF + 'Lantern (copy)', 't.lantern', { Version: '0.9' })],
      [entry('t.lantern', 'Lantern (copy)')], { off: ['Lantern'], on: ['Lantern (copy)'] }],
    ['of two copies in the same folder, one off, the one that is on stays',
      [record(OFF + 'Lantern', 't.lantern', { Version: '0.9' }), record('Lantern', 't.lantern')],
      [entry('t.lantern', 'Lantern')], {}],
    ['of two copies, with the set\'s folder gone, the one that is on stays',
      [record(OFF + 'Lantern', 't.lantern'), record('Lantern (copy)', 't.lantern')],
      [entry('t.lantern', 'Lantern (old)')], {}],
  ];
  for (const [name, all, mods, want] of cases) {
    assert.deepEqual(plan({ name: 's', mods }, all), { ...none, ...want }, name);
  }
});

test('set switch: including the required mods, theirs in turn, once each', () => {
  const all = [
    record('Top', 't.top', requires('t.mid', 't.core')),
    record(OFF + 'Mid', 't.mid', requires('t.core', 't.gone')),
    record(OFF + 'Core', 't.core'),
    record('Else', 't.else'),
  ];
  const more = run('withNeeds')({ name: 's', mods: [entry('t.top', 'Top')] }, all);
  assert.deepEqual(plain(more.mods).map((e) => e.folder), ['Top', 'Mid', 'Core']);
  assert.deepEqual(plan(more, all), { ...none, off: ['Else'], on: ['Mid', 'Core'], needs: [['Mid', 't.gone', null]] });
});

test('a set is made of the mods switched on, with what the page knows of each', () => {
  const all = [
    record('Lantern', 'T.Lantern', { Name: 'Lantern Path', Version: '1.2.0', UpdateKeys: ['Nexus:1234'] }),
    record('N99 Scarves', 't.scarves', { Name: 7, Version: undefined }),
    record(OFF + 'Off', 't.off'),
    record('Pack/Inner', 't.inner'),
    record(OFF + 'Gone/Inner', 't.gone'),
  ];
  assert.deepEqual(plain(run('makeSet')('农场', all)), {
    name: '农场',
    mods: [
      { UniqueID: 'T.Lantern', Name: 'Lantern Path', Version: '1.2.0', folder: 'Lantern', nexus: '1234' },
      { UniqueID: 't.scarves', Name: '7', Version: '', folder: 'N99 Scarves', nexus: '99' },
      { UniqueID: 't.inner', Name: 'inner', Version: '1.0', folder: 'Pack/Inner' },
    ],
  });
});

test('set files: written indented, read back, anything else refused', () => {
  const set = { name: '联机 / 朋友', mods: [entry('t.a', 'A', { nexus: '12' }), entry('t.b', 'Pack/B')] };
  const text = run('setFile')(set);
  assert.ok(text.startsWith('{\n  "burrowSet": 1,\n  "name": "联机 / 朋友",\n  "mods": [\n    {\n      "UniqueID": "t.a",'), text);
  assert.deepEqual(plain(run('readSet')(text)), set);
  assert.equal(run('setFileName')(set), '联机 _ 朋友.json');
  assert.equal(run('setFileName')({ name: 'a:b*c?. ' }), 'a_b_c_.json');

  // Unknown members go, numbers become texts, a bad Nexus number is dropped.
  const read = run('readSet')('\uFEFF' + JSON.stringify({ burrowSet: 1, name: ' 测试 ', extra: 1,
    mods: [{ UniqueID: 'x', Name: 3, nexus: 55, more: true }, { UniqueID: 'y', nexus: 'abc', folder: 'Y' }] }));
  assert.deepEqual(plain(read), { name: '测试', mods: [
    { UniqueID: 'x', Name: '', Version: '', folder: '', nexus: '55' }, { UniqueID: 'y', Name: '', Version: '', folder: 'Y' }] });

  // Version 2 carries the settings the set keeps, each copy's text as it is.
  const copies = [{ UniqueID: 't.a', Name: 'A', folder: 'A', file: 'Config.json', text: '{\n  "Chest": "left"\n}' }];
  const two = run('setFile')(set, copies);
  assert.ok(two.startsWith('{\n  "burrowSet": 2,'), two);
  assert.deepEqual(plain(run('readSet')(two)), { ...set, copies });
  // A version 1 file and a version 2 one without settings carry none.
  assert.equal(run('readSet')(text).copies, undefined);
  assert.equal(run('readSet')('{"burrowSet": 2, "name": "a", "mods": []}').copies, undefined);

  const refused = { error: '这不是小树洞的模组方案文件，没有做任何更改。' };
  const bad = [
    '', 'not json', '[]', 'null', '{"burrowSet": 3, "name": "a", "mods": []}', '{"burrowSet": "1", "name": "a", "mods": []}',
    '{"burrowSet": 1, "mods": []}', '{"burrowSet": 1, "name": "  ", "mods": []}', '{"burrowSet": 1, "name": "a", "mods": {}}',
    '{"burrowSet": 1, "name": "a", "mods": [{"Name": "no id"}]}', '{"burrowSet": 1, "name": "a", "mods": [null]}',
    '{"UniqueID": "a.manifest", "Name": "A"}',
    '{"burrowSet": 2, "name": "a", "mods": [], "settings": {}}', '{"burrowSet": 2, "name": "a", "mods": [], "settings": [{"UniqueID": "x"}]}',
    '{"burrowSet": 2, "name": "a", "mods": [], "settings": [{"text": "{}"}]}',
  ];
  for (const b of bad) assert.deepEqual(plain(run('readSet')(b)), refused, b);
});

test('set preview: each required mod left off once, by its manifest Name, "（未安装）" only when not installed', () => {
  const core = record('Core', 'Pathos.Core', { Name: 'Core Framework' });
  const a = record('A', 't.a', requires('pathos.core', 'Some.Missing'));
  const b = record('B', 't.b', requires('PATHOS.CORE'));
  const p = run('setPlan')({ name: 'x', mods: [entry('t.a', 'A'), entry('t.b', 'B')] }, [core, a, b]);
  const items = run('needGroups')(p.needs).map(run('needItem'));
  assert.deepEqual(plain(items), ['a、b 需要 Core Framework', 'a 需要 Some.Missing（未安装）']);
});
