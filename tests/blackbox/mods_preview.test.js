'use strict';
// "/preview": which PNG files of a mod's folder come back, in which order.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');
const { makeGame, startServer } = require('./mods_fixture');

const OFF = '.burrow-off-';
// A stand-in picture: its bytes name it, so that answers can be read back.
const png = (tag, size = 400) => Buffer.concat([Buffer.from(tag + ':'), Buffer.alloc(size - tag.length - 1, 0x89)]);
const tagOf = (uri) => {
  assert.ok(uri.startsWith('data:image/png;base64,'), uri.slice(0, 40));
  const bytes = Buffer.from(uri.slice(22), 'base64');
  assert.strictEqual(Buffer.from(bytes).toString('base64'), uri.slice(22), 'standard Base64 with padding');
  return bytes.subarray(0, bytes.indexOf(':')).toString();
};

async function previews(t, files, links = {}) {
  const g = makeGame({ 'A/manifest.json': '{}', ...files });
  for (const [link, target] of Object.entries(links)) fs.symlinkSync(path.join(g.mods, target), path.join(g.mods, link));
  const srv = await startServer(t);
  assert.ok((await h.post(srv, '/scan', { path: g.arg })).mods);
  return async (name) => {
    const r = await h.post(srv, '/preview', JSON.stringify(name));
    return r.imgs ? r.imgs.map(tagOf) : r;
  };
}

test('the size window, the count of five and the front name', async (t) => {
  const ask = await previews(t, {
    'Sizes/a.png': png('a', 300), 'Sizes/b.png': png('b', 301), 'Sizes/c.png': png('c', 1499999),
    'Sizes/d.png': png('d', 1500000), 'Sizes/e.PNG': png('e'), 'Sizes/f.png.txt': png('f'),
    'Seven/1.png': png('1'), 'Seven/2.png': png('2'), 'Seven/3.png': png('3'), 'Seven/4.png': png('4'),
    'Seven/5.png': png('5'), 'Seven/6.png': png('6'), 'Seven/x/Furniture.png': png('late'),
    'Front/a.png': png('a'), 'Front/b.png': png('b'), 'Front/furniture.png': png('lower'),
    'Front/sub/Furniture.png': png('F'),
    'Hidden/.cache/x.png': png('x'),
    'Empty/readme.txt': 'no pictures',
  });
  assert.deepStrictEqual(await ask('Sizes'), ['b', 'c', 'e']);
  assert.deepStrictEqual(await ask('Seven'), ['1', '2', '3', '4', '5']);
  assert.deepStrictEqual(await ask('Front'), ['F', 'a', 'b', 'lower']);
  assert.deepStrictEqual(await ask('Hidden'), ['x']);
  assert.deepStrictEqual(await ask('Empty'), []);
});

test('the shirts rule', async (t) => {
  const ask = await previews(t, {
    'N38814 Shirts/top.png': png('top'), 'N38814 Shirts/shirts/s.png': png('s'),
    'N38814 Bare/top.png': png('top'), 'N38814/shirts/s.png': png('nospace'), 'N38814/top.png': png('top'),
  });
  assert.deepStrictEqual(await ask('N38814 Shirts'), ['s']);
  assert.deepStrictEqual(await ask('N38814 Bare'), []);
  assert.deepStrictEqual(await ask('N38814'), ['nospace', 'top']);
});

test('names: the off-prefix and the refusals', async (t) => {
  const ask = await previews(t, { [`${OFF}B/b.png`]: png('b'), 'A/a.png': png('a'), 'file.png': png('f') });
  assert.deepStrictEqual(await ask(OFF + 'B'), ['b']);
  for (const name of [OFF + 'A', OFF, '.x', 'A/..', h.underWine ? 'A\\sub' : 'A/sub', 'file.png', 'Missing', 7])
    assert.deepStrictEqual(await ask(name), {}, String(name));
  assert.deepStrictEqual(await ask('A'), ['a']);
});

test('links are not followed', async (t) => {
  const ask = await previews(t, { 'Pics/a.png': png('a'), 'Other/o.png': png('o'), 'Other/p.png': png('p') },
    { 'Pics/link': 'Other', 'Pics/b.png': 'Other/p.png', Linked: 'Pics' });
  assert.deepStrictEqual(await ask('Pics'), ['a']);
  assert.deepStrictEqual(await ask('Linked'), {});
});

test('no Mods folder known answers {}', async (t) => {
  const srv = await startServer(t);
  assert.deepStrictEqual(await h.post(srv, '/preview', '"A"'), {});
});

// The system ended the path at the NUL, so the walk listed the Mods folder
// (or A) again below itself for ever, until the process died.
test('a NUL byte or an empty part in the name answers {} and the server lives', async (t) => {
  const ask = await previews(t, { 'A/sub/a.png': png('a'), 'top.png': png('top') });
  const sep = h.underWine ? '\\' : '/';
  for (const name of ['\u0000', '\u0000..', 'A\u0000', `A${sep}\u0000`, '/', sep, `${sep}A`, `A${sep}`, `A${sep}${sep}sub`])
    assert.deepStrictEqual(await ask(name), {}, JSON.stringify(name));
  assert.deepStrictEqual(await ask('A'), ['a']);
});

test('a mod folder inside a pack folder, and inside a pack inside a pack', async (t) => {
  const ask = await previews(t, {
    'Pack/Mod/m.png': png('m'), [`Pack/${OFF}Off/o.png`]: png('o'), 'Pack/Outer/Inner/i.png': png('i'),
    [`${OFF}Pack/Mod/x.png`]: png('x'), 'Pack/p.png': png('p'),
  });
  assert.deepStrictEqual(await ask('Pack/Mod'), ['m']);
  assert.deepStrictEqual(await ask(`Pack/${OFF}Off`), ['o']);
  assert.deepStrictEqual(await ask('Pack/Outer/Inner'), ['i']);
  if (h.underWine) assert.deepStrictEqual(await ask('Pack\\Outer/Inner'), ['i']);
  for (const name of [`${OFF}Pack/Mod`, `Pack/${OFF}Mod`, 'Pack/Off', 'Pack/Missing', 'Pack/p.png', 'Pack/./Mod'])
    assert.deepStrictEqual(await ask(name), {}, name);
});
