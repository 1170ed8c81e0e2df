'use strict';
// Requests an outsider would send: framing the gate can't be sure of, and
// bodies built to keep a parser busy.
const test = require('node:test');
const assert = require('node:assert');
const h = require('./harness');

test('a second Host header or an unknown transfer coding is refused with 400', async (t) => {
  const srv = await h.start();
  t.after(() => srv.stop());
  const gate = [['X-Key', srv.key], ['Origin', srv.origin]];
  const chunked = '2\r\n{}\r\n0\r\n\r\n';
  const cases = [
    // [headers, body, status, what]
    [[['Host', srv.host], ['Host', 'evil.example'], ...gate], '', 400, 'the right Host, then another'],
    [[['Host', 'evil.example'], ['Host', srv.host], ...gate], '', 400, 'another Host, then the right one'],
    [[['Host', srv.host], ['Host', srv.host], ...gate], '', 400, 'the right Host twice'],
    [[['Host', srv.host], ...gate, ['Transfer-Encoding', 'gzip']], '', 400, 'gzip'],
    [[['Host', srv.host], ...gate, ['Transfer-Encoding', 'gzip, chunked']], chunked, 400, 'gzip, then chunked'],
    [[['Host', srv.host], ...gate, ['Transfer-Encoding', 'chunked'], ['Transfer-Encoding', 'chunked']], chunked, 400,
      'chunked twice'],
    [[['Host', srv.host], ...gate, ['Transfer-Encoding', 'identity']], '', 400, 'identity'],
    [[['Host', srv.host], ...gate, ['Transfer-Encoding', 'Chunked']], chunked, 200, 'chunked alone, any case'],
    [[['Host', srv.host], ...gate], '', 200, 'one Host, no coding'],
  ];
  for (const [headers, body, status, what] of cases) {
    const framing = headers.some(([k]) => k === 'Transfer-Encoding') ? [['Content-Length', 'x']] : [];
    let bytes = h.request('POST', '/load', [...headers, ...framing], body);
    // The coded requests carry no Content-Length.
    if (framing.length) bytes = Buffer.from(bytes.toString('latin1').replace('Content-Length: x\r\n', ''), 'latin1');
    const res = await h.raw(srv.port, bytes);
    assert.strictEqual(res.status, status, what);
    if (status === 400) assert.strictEqual(res.headers.connection, 'close', what);
  }
});

// 4 MiB of brackets cost nlohmann's parser 1.7 s each, and four at once
// 46 s under Wine; the page's documents nest a few levels.
test('bodies nested deeper than 512 levels are refused before parsing', { timeout: 120000 }, async (t) => {
  const srv = await h.start();
  t.after(() => srv.stop());
  const nested = (n, inner = '1') => '['.repeat(n) + inner + ']'.repeat(n);
  const garbage = {};
  for (const ep of ['/toggle', '/preview', '/scan']) garbage[ep] = await h.post(srv, ep, 'x');
  for (const ep of ['/toggle', '/preview', '/scan']) {
    const body = ep === '/preview' ? nested(513, '"A"') : `{"path":${nested(513)}}`;
    assert.deepStrictEqual(await h.post(srv, ep, body), garbage[ep], ep);
  }
  assert.strictEqual(await h.post(srv, '/save', `{"a":${nested(511)}}`), true, '512 levels are saved');
  assert.strictEqual(await h.post(srv, '/save', `{"a":${nested(512)}}`), false, '513 are not');

  const four = '['.repeat(4 << 20);
  const t0 = Date.now();
  const answers = await Promise.all(['/toggle', '/preview', '/scan', '/save'].map((ep) => h.post(srv, ep, four)));
  assert.deepStrictEqual(answers, [garbage['/toggle'], garbage['/preview'], garbage['/scan'], false]);
  assert.ok(Date.now() - t0 < 20000, `four 4 MiB bodies took ${Date.now() - t0} ms`);
});
