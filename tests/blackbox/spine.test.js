'use strict';
// The server spine: the URL line, the gate, the state file and /exit.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const h = require('./harness');

// The first slice of the build's Chinese font, beside the program.
const LACE = path.join(path.dirname(h.bin), 'fonts', 'lace-0.ttf');

// The page is written in parts and served as one document: its style sheet
// and scripts (the first one in the head, then the rest) inline, each part in
// it, no mark of the join left over.
function servedAsOneDocument(html) {
  assert.strictEqual(html.match(/<script\b[^>]*>/g).join(), '<script>,<script>');
  assert.ok(html.indexOf('<script>') < html.indexOf('<style>'), 'the first script comes before the style sheet');
  assert.strictEqual(html.match(/<style\b[^>]*>/g).join(), '<style>');
  assert.doesNotMatch(html, /<link\b[^>]*rel="?stylesheet|@import|\bsrc=["']?[^"'\s>]*\.(js|css)\b|@PAGE_/i);
  const parts = path.join(__dirname, '..', '..', 'assets', 'page');
  // The unpacking worker's parts are served apart, on their own path, only
  // when an archive needs them.
  const cmake = fs.readFileSync(path.join(__dirname, '..', '..', 'CMakeLists.txt'), 'utf8');
  const apart = new Set(/set\(UNPACK_SCRIPT\s([^)]*)\)/.exec(cmake)[1].trim().split(/\s+/));
  for (const name of fs.readdirSync(parts).filter((n) => /\.(js|css)$/.test(n) && !apart.has(n))) {
    const opening = fs.readFileSync(path.join(parts, name), 'utf8').split('\n')[0];
    assert.ok(html.includes(opening), name + ' is in the page');
  }
}

function stateDir(srv) {
  // The harness gives LOCALAPPDATA in program form; map it back for the disk checks.
  const local = h.underWine ? srv.localAppData.slice(2).replace(/\\/g, '/') : srv.localAppData;
  return path.join(local, 'WillowBurrow');
}

test('the URL line and the page key', async () => {
  const a = await h.start();
  const b = await h.start();
  try {
    for (const srv of [a, b]) {
      const out = srv.stdout().toString('latin1');
      assert.match(out, /^http:\/\/127\.0\.0\.1:\d+\/[A-Z2-7]{26}\n$/);
    }
    assert.notStrictEqual(a.key, b.key);
  } finally {
    await a.stop();
    await b.stop();
  }
});

test('gate', async (t) => {
  const srv = await h.start();
  t.after(() => srv.stop());
  const { host, key, origin } = srv;
  const page = '/' + key;
  const guarded = (r) => r.headers['cache-control'] === 'no-store' && r.headers['x-frame-options'] === 'DENY' &&
    r.headers['referrer-policy'] === 'no-referrer';
  const cases = [
    // [method, target, headers, status, guard headers expected, what]
    ['GET', page, [['Host', 'localhost:' + srv.port]], 403, false, 'host by name'],
    ['GET', page, [['Host', '127.0.0.1']], 403, false, 'host without port'],
    ['POST', '/load', [['Host', 'localhost:' + srv.port], ['X-Key', key], ['Origin', origin]], 403, false, 'endpoint, wrong host'],
    ['GET', '/', [['Host', host]], 403, true, 'root'],
    ['GET', page, [['Host', host]], 200, true, 'page'],
    ['POST', page + '?x=1', [['Host', host]], 200, true, 'page by POST with a query'],
    ['PUT', page, [['Host', host]], 200, true, 'page by PUT'],
    ['GET', page + '/', [['Host', host]], 403, true, 'page with a trailing slash'],
    ['GET', page + '/LACE-0.TTF', [['Host', host]], 403, true, 'font name in capitals'],
    ['GET', page + '/x/lace-0.ttf', [['Host', host]], 403, true, 'font in a sub-folder'],
    ['HEAD', page + '/type-0.ttf', [['Host', host]], 403, true, 'font by HEAD'],
    ['POST', '/load', [['Host', host], ['X-Key', key.toLowerCase()], ['Origin', origin]], 403, true, 'key in small letters'],
    ['POST', '/load', [['Host', host], ['X-Key', key]], 403, true, 'no Origin'],
    ['POST', '/load', [['Host', host], ['X-Key', key], ['Origin', 'http://localhost:' + srv.port]], 403, true, 'Origin by name'],
    ['GET', '/load', [['Host', host], ['X-Key', key], ['Origin', origin]], 403, true, 'endpoint by GET'],
    ['POST', '/load', [['hOsT', host], ['x-KEY', key], ['ORIGIN', origin]], 200, true, 'header names in any case'],
    ['GET', page + '/lace.ttf', [['Host', host]], 403, true, 'a font by its whole name, served in slices'],
    ['POST', page + '/lace-0.ttf', [['Host', host], ['X-Key', key], ['Origin', origin]], 200, true, 'font path through the gate'],
    ['POST', '/nowhere', [['Host', host], ['X-Key', key], ['Origin', origin]], 200, true, 'unknown endpoint'],
  ];
  for (const [method, target, headers, status, guard, what] of cases) {
    const r = await h.raw(srv.port, h.request(method, target, headers));
    assert.strictEqual(r.status, status, what);
    assert.strictEqual(guarded(r), guard, what + ': guard headers');
    if (status === 403) {
      if (method !== 'HEAD') assert.strictEqual(r.body.toString(), '\n', what);
      assert.strictEqual(r.headers['content-type'], 'text/plain; charset=utf-8', what);
      assert.strictEqual(r.headers['x-content-type-options'], 'nosniff', what);
    }
  }
  const unknown = await h.call(srv, '/nowhere');
  assert.strictEqual(unknown.body.length, 0);
  assert.strictEqual(unknown.headers['content-type'], 'application/json');

  const p = await h.raw(srv.port, h.request('GET', page, [['Host', host]]));
  const html = p.body.toString('utf8');
  assert.strictEqual(p.headers['content-type'], 'text/html; charset=utf-8');
  assert.ok(!html.includes('__FONTPATH__'));
  // Each font's first slice twice: asked for at once, and named by the style sheet.
  for (const font of ['type-0.ttf', 'script-0.ttf', 'lace-0.ttf']) assert.strictEqual(html.split(`/${key}/${font}`).length - 1, 2, font);
  const slices = fs.readdirSync(path.dirname(LACE)).filter((f) => f.endsWith('.ttf'));
  assert.strictEqual(html.split(`/${key}/`).length - 1, slices.length + 3);
  servedAsOneDocument(html);

  const f = await h.raw(srv.port, h.request('GET', page + '/lace-0.ttf', [['Host', host]]));
  assert.strictEqual(f.status, 200);
  assert.strictEqual(f.headers['content-type'], 'font/ttf');
  assert.ok(f.body.equals(fs.readFileSync(LACE)), 'lace-0.ttf whole');

  // 7-Zip as the npm package has it, and the worker that runs it, its parts
  // joined; all three kept by the browser, unlike the page.
  const root = path.join(__dirname, '..', '..');
  const worker = ['assets/page/stored_zip.js', 'assets/worker/unpack_worker.js'].map((p) => fs.readFileSync(path.join(root, p)));
  for (const [name, type, body] of [['7zz.wasm', 'application/wasm', fs.readFileSync(path.join(root, 'node_modules/7z-wasm/7zz.wasm'))],
    ['7zz.js', 'text/javascript; charset=utf-8', fs.readFileSync(path.join(root, 'node_modules/7z-wasm/7zz.umd.js'))],
    ['unpack.js', 'text/javascript; charset=utf-8', Buffer.concat(worker.flatMap((b) => [b, Buffer.from('\n')]))]]) {
    const a = await h.raw(srv.port, h.request('GET', page + '/' + name, [['Host', host]]));
    assert.strictEqual(a.status, 200, name);
    assert.strictEqual(a.headers['content-type'], type, name);
    assert.strictEqual(a.headers['cache-control'], 'max-age=31536000, immutable', name);
    assert.ok(a.body.equals(body), name + ' whole');
  }
  assert.strictEqual(p.headers['cache-control'], 'no-store');
});

test('save and load', async (t) => {
  const srv = await h.start();
  t.after(() => srv.stop());
  const dir = stateDir(srv);
  const load = async () => (await h.call(srv, '/load')).body.toString('latin1');
  const save = async (b) => (await h.call(srv, '/save', b)).body.toString('latin1');

  assert.strictEqual(await load(), '{}');
  assert.strictEqual(await save('{}'), 'true\n');
  assert.strictEqual(await load(), '{}');
  for (const good of ['[1,2]', '42', '"text"', ' \n{"a":1,"a":2}\r\n', Buffer.from('{"x":"\xff"}', 'latin1')]) {
    assert.strictEqual(await save(good), 'true\n', String(good));
    assert.strictEqual(await load(), Buffer.from(good).toString('latin1'));
  }
  const kept = '{"kept":true}';
  await save(kept);
  for (const bad of ['{"a":1,}', '{}{}', '', 'nope']) {
    fs.rmSync(path.join(dir, 'burrow.json.tmp'), { force: true });
    assert.strictEqual(await save(bad), 'false\n', JSON.stringify(bad));
    assert.ok(!fs.existsSync(path.join(dir, 'burrow.json.tmp')), 'no temporary file for ' + JSON.stringify(bad));
    assert.strictEqual(await load(), kept);
  }
  assert.strictEqual(fs.readFileSync(path.join(dir, 'burrow.json'), 'latin1'), kept);
});

test('body cap at 4 MiB', async (t) => {
  const srv = await h.start();
  t.after(() => srv.stop());
  const doc = (n) => '"' + 'a'.repeat(n - 2) + '"';
  const exact = await h.call(srv, '/save', doc(4194304));
  assert.strictEqual(exact.body.toString(), 'true\n');
  // One byte more is cut: the string loses its closing quote and fails.
  const over = await h.call(srv, '/save', doc(4194305));
  assert.strictEqual(over.body.toString(), 'false\n');
  assert.strictEqual(over.headers.connection, 'close');
  assert.strictEqual((await h.call(srv, '/load')).body.length, 4194304);
});

test('overlapping saves never mix', async (t) => {
  const srv = await h.start();
  t.after(() => srv.stop());
  const docs = [];
  for (let i = 0; i < 16; i++) docs.push(JSON.stringify({ writer: i, fill: String(i % 10).repeat(20000 + i * 997) }));
  await h.call(srv, '/save', docs[0]);
  const seen = new Set(docs);
  const jobs = [];
  for (let round = 0; round < 4; round++) {
    for (const d of docs) jobs.push(h.call(srv, '/save', d).then((r) => assert.strictEqual(r.body.toString(), 'true\n')));
    for (let i = 0; i < 8; i++) {
      jobs.push(h.call(srv, '/load').then((r) => assert.ok(seen.has(r.body.toString()), 'a whole document')));
    }
  }
  await Promise.all(jobs);
});

test('save without a state folder', async (t) => {
  const local = h.tempDir();
  fs.writeFileSync(path.join(local, 'WillowBurrow'), 'a file where the folder should be');
  const srv = await h.start({ LOCALAPPDATA: h.toProgramPath(local) });
  t.after(() => srv.stop());
  assert.strictEqual((await h.call(srv, '/save', '{}')).body.toString(), 'false\n');
  assert.strictEqual((await h.call(srv, '/load')).body.toString(), '{}');
});

test('empty LOCALAPPDATA keeps the state beside the working folder', async (t) => {
  const cwd = h.tempDir();
  const env = { LOCALAPPDATA: '' };
  if (!h.underWine) env.XDG_DATA_HOME = cwd + '/xdg';
  const srv = await h.start(env, { cwd });
  t.after(() => srv.stop());
  assert.strictEqual((await h.call(srv, '/save', '{"here":1}')).body.toString(), 'true\n');
  const where = h.underWine ? path.join(cwd, 'WillowBurrow', 'burrow.json') : path.join(cwd, 'xdg', 'WillowBurrow', 'burrow.json');
  assert.strictEqual(fs.readFileSync(where, 'utf8'), '{"here":1}');
});

test('exit answers, serves one more second, then ends with status 0', async () => {
  const srv = await h.start();
  const r = await h.call(srv, '/exit');
  const answered = Date.now();
  assert.strictEqual(r.body.toString(), 'true\n');
  await new Promise((res) => setTimeout(res, 300));
  assert.strictEqual((await h.call(srv, '/load')).status, 200, 'still serving');
  const end = await srv.exited;
  assert.strictEqual(end.code, 0);
  const took = end.time - answered;
  assert.ok(took >= 900 && took < 3000, `ended ${took} ms after the answer`);
});

test('bad clients never bring the server down', async (t) => {
  const srv = await h.start();
  t.after(() => srv.stop());
  const junk = [
    Buffer.from('garbage\r\n\r\n'),
    Buffer.from('GET / HTTP/1.1\r\nHost: ' + srv.host + '\r\nX-Big: ' + 'x'.repeat(70000) + '\r\n\r\n'),
    Buffer.from('POST /save HTTP/1.1\r\nHost: ' + srv.host + '\r\nContent-Length: nope\r\n\r\n'),
    Buffer.from('GET /%zz HTTP/1.1\r\nHost: ' + srv.host + '\r\n\r\n'),
  ];
  for (const j of junk) await h.raw(srv.port, j).catch(() => {});
  // A client that announces a body and vanishes halfway.
  await new Promise((res) => {
    const s = net.connect(srv.port, '127.0.0.1', () => {
      s.write(`POST /save HTTP/1.1\r\nHost: ${srv.host}\r\nX-Key: ${srv.key}\r\nOrigin: ${srv.origin}\r\nContent-Length: 100000\r\n\r\n{"a":`);
      setTimeout(() => { s.destroy(); res(); }, 100);
    });
    s.on('error', res);
  });
  assert.strictEqual((await h.call(srv, '/load')).status, 200);
});

// Sends bytes on one connection and gives all that comes back until the
// server closes it.
function untilClosed(srv, bytes) {
  return new Promise((resolve, reject) => {
    const s = net.connect(srv.port, '127.0.0.1', () => s.write(bytes));
    let buf = '';
    s.on('data', (d) => { buf += d.toString('latin1'); });
    s.on('end', () => resolve(buf));
    s.on('error', reject);
  });
}

test('a HEAD of the page leaves the body out and keeps the connection usable', async (t) => {
  const srv = await h.start();
  t.after(() => srv.stop());
  const both = Buffer.concat([
    h.request('HEAD', '/' + srv.key, [['Host', srv.host]]),
    h.request('POST', '/load', [['Host', srv.host], ['X-Key', srv.key], ['Origin', srv.origin], ['Connection', 'close']]),
  ]);
  const text = await untilClosed(srv, both);
  const answers = text.split(/(?=HTTP\/1\.1 )/);
  assert.strictEqual(answers.length, 2);
  assert.match(answers[0], /^HTTP\/1\.1 200 /);
  assert.ok(answers[0].endsWith('\r\n\r\n'), 'no body after the HEAD answer');
  assert.ok(answers[1].endsWith('\r\n\r\n{}'));
});

test('requests sent back to back on one connection each read only their own body', { timeout: 30000 }, async (t) => {
  const srv = await h.start();
  t.after(() => srv.stop());
  const gate = [['Host', srv.host], ['X-Key', srv.key], ['Origin', srv.origin]];
  const first = JSON.stringify({ first: 'x'.repeat(200000) });
  const all = Buffer.concat([
    h.request('POST', '/save', gate, first),
    h.request('POST', '/save', gate, '{"second":2}'),
    h.request('POST', '/load', [...gate, ['Connection', 'close']]),
  ]);
  const text = await untilClosed(srv, all);
  const bodies = text.split(/(?=HTTP\/1\.1 )/).map((a) => a.slice(a.indexOf('\r\n\r\n') + 4));
  assert.deepStrictEqual(bodies, ['true\n', 'true\n', '{"second":2}']);
});

test('an answer to a cut body is not lost to a connection reset', async (t) => {
  const srv = await h.start();
  t.after(() => srv.stop());
  // Far more than the cap, sent whole: the server stops reading at 4 MiB.
  const body = Buffer.alloc(4194304 + 8 * 1048576, 0x20);
  for (let i = 0; i < 3; i++) {
    const r = await h.call(srv, '/save', body);
    assert.strictEqual(r.status, 200);
    assert.strictEqual(r.body.toString(), 'false\n');
  }
});
