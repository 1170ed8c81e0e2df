'use strict';
// "/zip": manifest texts out of uploaded archives that the tests build here.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const h = require('./harness');
const z = require('./zipfile');

const GiB = 1073741824;

// The program's temporary folder made a fresh one the test can watch. Wine
// keeps its own files in TMPDIR, so there only TEMP and TMP are set.
async function startWithTemp(t) {
  const tmp = h.tempDir('burrow-zip-tmp-');
  const p = h.toProgramPath(tmp);
  const srv = await h.start(h.underWine ? { TEMP: p, TMP: p } : { TMPDIR: tmp });
  t.after(() => srv.stop());
  return { srv, tmp };
}

const upload = async (srv, body, type = z.contentType) => {
  const res = await h.call(srv, '/zip', body, [['Content-Type', type]]);
  assert.strictEqual(res.status, 200);
  assert.strictEqual(res.headers['content-type'], 'application/json');
  return JSON.parse(res.body.toString('utf8'));
};
const uploadZip = (srv, members, opts) => upload(srv, z.formParts([z.filePart(z.zipArchive(members, opts))]));

const fourNames = [
  { name: 'ModA/manifest.json', data: '{"Name":"A"}' },
  { name: 'ModB/Manifest.JSON', data: '{"Name":"B"}', method: 0 },
  { name: 'ModC/manifest.json.bak', data: '{"Name":"C"}' },
  { name: 'manifest.json', data: '{"Name":"top"}' },
];
const threeOfFour = { 'ModA/manifest.json': '{"Name":"A"}', 'ModB/Manifest.JSON': '{"Name":"B"}', 'manifest.json': '{"Name":"top"}' };

test('archives give their manifest entries by name', async (t) => {
  const { srv } = await startWithTemp(t);
  const many = Array.from({ length: 150 }, (_, i) => ({ name: `m${149 - i}/manifest.json`, data: `{"n":${149 - i}}` }));
  const all = Object.fromEntries(many.map((m) => [m.name, m.data]));
  const long = Buffer.alloc(262144 + 1000, 'abcdefghij');
  const cases = [
    { what: 'three of four names', members: fourNames, want: threeOfFour },
    { what: 'the same in ZIP64 form', members: fourNames, opts: { zip64: true }, want: threeOfFour },
    { what: '150 manifests, every one', members: many, want: all },
    { what: 'an entry over 256 KiB', members: [{ name: 'Big/manifest.json', data: long }],
      want: { 'Big/manifest.json': long.subarray(0, 262144).toString() } },
    { what: 'a damaged entry beside good ones',
      members: [
        { name: 'A/manifest.json', data: '{"Name":"A"}' },
        { name: 'Bad/manifest.json', data: '{"Name":"bad, deflated"}'.repeat(20), damage: (b) => b.fill(0xff) },
        { name: 'Bad2/manifest.json', data: '{"Name":"bad, stored"}', method: 0, damage: (b) => { b[3] ^= 1; } },
        { name: 'C/manifest.json', data: '{"Name":"C"}', method: 0 },
      ],
      want: { 'A/manifest.json': '{"Name":"A"}', 'C/manifest.json': '{"Name":"C"}' } },
    { what: 'a folder entry named manifest.json/',
      members: [{ name: 'Odd/manifest.json/', data: '', method: 0 }, { name: 'Odd/x.txt', data: 'x' }],
      want: { 'Odd/manifest.json/': '' } },
    { what: 'a name in code page 437 (not valid GBK)',
      members: [{ name: Buffer.from('Mod\xe9/manifest.json', 'latin1'), data: '{}' }],
      want: { 'ModΘ/manifest.json': '{}' } },
    { what: 'no manifest at all', members: [{ name: 'readme.txt', data: 'hi' }], want: {} },
  ];
  for (const c of cases) assert.deepStrictEqual(await uploadZip(srv, c.members, c.opts), c.want, c.what);
});

test('manifest names are read as their writer meant them; RAR and 7z uploads and cut-off downloads say what they are', async (t) => {
  const { srv } = await startWithTemp(t);
  const gbk = Buffer.from('\xC4\xA3\xD7\xE9/manifest.json', 'latin1');  // 模组/manifest.json in code page 936
  assert.deepStrictEqual(await uploadZip(srv, [{ name: gbk, data: '{"Name":"G"}' }]), { '模组/manifest.json': '{"Name":"G"}' });
  const rar = z.formParts([z.filePart(Buffer.from('Rar!\x1a\x07\x00 the rest', 'latin1'), 'mod.rar')]);
  assert.deepStrictEqual(await upload(srv, rar), { error: '这是 RAR 压缩包，请先用解压软件解压，再把模组文件夹拖进来' });
  const sevenZip = z.formParts([z.filePart(Buffer.from('7z\xbc\xaf\x27\x1c\x00\x04', 'latin1'), 'mod.7z')]);
  assert.deepStrictEqual(await upload(srv, sevenZip), { error: '这是 7z 压缩包，请先用解压软件解压，再把模组文件夹拖进来' });
  const zip = z.zipArchive(fourNames);
  for (const cut of [60, zip.length - 5]) {
    assert.deepStrictEqual(await upload(srv, z.formParts([z.filePart(zip.subarray(0, cut))])),
      { error: '压缩包不完整，可能没有下载完，请重新下载' }, `cut at ${cut}`);
  }
});

test('uploads that hold no readable archive answer {}', async (t) => {
  const { srv } = await startWithTemp(t);
  const zip = z.zipArchive(fourNames);
  const cases = [
    { what: 'a plain text file', body: z.formParts([z.filePart('{"Name":"not a zip"}', 'manifest.json')]) },
    { what: 'no part named "file"',
      body: z.formParts([{ name: 'file', data: 'a text field' }, { name: 'upload', filename: 'mod.zip', data: zip }]) },
    { what: 'a file part without a filename', body: z.formParts([{ name: 'file', data: zip }]) },
    { what: 'the archive as the bare body', body: zip, type: 'application/zip' },
    { what: 'a form cut before its end', body: z.formParts([z.filePart(zip)]).subarray(0, zip.length + 150) },
  ];
  for (const c of cases) assert.deepStrictEqual(await upload(srv, c.body, c.type), {}, c.what);
  // The first "file" part counts, even when a later one is an archive.
  const form = z.formParts([z.filePart('plain text', 'a.txt'), z.filePart(zip)]);
  assert.deepStrictEqual(await upload(srv, form), {});
  assert.deepStrictEqual(await upload(srv, z.formParts([{ name: 'note', data: 'x' }, z.filePart(zip)])), threeOfFour);
});

// A limit that counted distinct names let records repeating one name, or
// entries that never read, inflate the same large manifest again and again:
// 40 s of processor time for this 3.9 MB archive, minutes for the ZIP64
// one, and all of it went on after the client had gone. Every record named
// manifest.json counts, and so does every byte read.
test('an archive that names one large manifest 65,534 times costs little work', { timeout: 300000 }, async (t) => {
  const { srv } = await startWithTemp(t);
  const manifest = '{"Name":"big","pad":"' + 'x'.repeat(300000) + '"}';
  // Under 256 KiB, so read to its end, where its check value fails.
  const damaged = '{"Name":"damaged","pad":"' + 'x'.repeat(250000) + '"}';
  const many = { error: '压缩包里的模组超过 10000 个，请分批安装' };
  const archives = [
    ['65,534 records', z.repeatedRecords(65534, manifest), many],
    ['200,000 ZIP64 records', z.repeatedRecords(200000, manifest, { zip64: true }), many],
    ['65,534 distinct names that never read',
      z.repeatedRecords(65534, damaged, { name: (i) => `M${i}/manifest.json`, crc: 1 }), many],
    ['9,000 distinct names of 256 KiB each',
      z.repeatedRecords(9000, manifest, { name: (i) => `M${i}/manifest.json` }), { error: '压缩包里的清单合计超过 64 MiB，请分批安装' }],
  ];
  for (const [what, zip, want] of archives) {
    const body = z.formParts([z.filePart(zip)]);
    const before = h.cpuSeconds(srv);
    const res = await h.sendPost(srv, '/zip', body, { headers: { 'Content-Type': z.contentType }, timeout: 120000 });
    const spent = h.cpuSeconds(srv) - before;
    assert.deepStrictEqual(JSON.parse(res.body), want, what);
    if (before !== null) assert.ok(spent < 5, `${what}: ${spent.toFixed(2)} s of processor time`);
  }
});

// A streamed upload of an archive of `size` bytes: two manifests and a stored
// filler of zeros (not kept in memory here), then the form's end and
// `epilogue`.
function bigUpload(size, epilogue = '') {
  const members = [{ name: 'First/manifest.json', data: '{"Name":"first"}' },
    { name: 'Second/manifest.json', data: '{"Name":"second"}', method: 0 }];
  return [...z.fillerUpload(members, size), Buffer.from(epilogue)];
}
const both = { 'First/manifest.json': '{"Name":"first"}', 'Second/manifest.json': '{"Name":"second"}' };

test('a large upload is read where it lies and leaves no temporary file', async (t) => {
  const { srv, tmp } = await startWithTemp(t);
  const pieces = bigUpload(40 << 20);
  const res = await z.stream(srv, pieces);
  assert.deepStrictEqual(JSON.parse(res.body), both);
  assert.deepStrictEqual(fs.readdirSync(tmp), []);

  // A client that goes away in the middle of its upload, once the server has
  // begun its temporary file: before that, an empty folder proves nothing.
  const spooling = async () => {
    const until = Date.now() + 30000;
    while (fs.readdirSync(tmp).length === 0 && Date.now() < until) await new Promise((r) => setTimeout(r, 20));
  };
  assert.deepStrictEqual(await z.stream(srv, pieces, { abortAfter: 36 << 20, beforeAbort: spooling }), { aborted: true });
  const deadline = Date.now() + 30000;
  while (fs.readdirSync(tmp).length > 0 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  assert.deepStrictEqual(fs.readdirSync(tmp), []);
  assert.deepStrictEqual(await uploadZip(srv, fourNames), threeOfFour, 'the server goes on serving');
});

test('a body of 1 GiB is read; one byte more answers {}', { timeout: 1200000 }, async (t) => {
  const { srv, tmp } = await startWithTemp(t);
  const pad = GiB - z.piecesLength(bigUpload(GiB - 2000));
  const exact = bigUpload(GiB - 2000, 'e'.repeat(pad));
  assert.strictEqual(z.piecesLength(exact), GiB);
  assert.deepStrictEqual(JSON.parse((await z.stream(srv, exact)).body), both);
  const over = bigUpload(GiB - 2000, 'e'.repeat(pad + 1));
  assert.deepStrictEqual(JSON.parse((await z.stream(srv, over)).body), {});
  assert.deepStrictEqual(fs.readdirSync(tmp), []);
});
