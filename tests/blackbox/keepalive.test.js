'use strict';
// Calls on a reused connection, as the browser sends every call after the
// first: each waited about 40 ms (the answer's head and body went out as two
// small writes, the second held back by Nagle's algorithm until the client's
// delayed acknowledgement).
const test = require('node:test');
const assert = require('node:assert');
const http = require('node:http');
const h = require('./harness');

const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];

test('calls on a kept-alive connection are answered as fast as on fresh ones', async (t) => {
  const srv = await h.start();
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  t.after(() => { agent.destroy(); return srv.stop(); });
  const timed = async (a) => {
    const t0 = process.hrtime.bigint();
    const res = await h.sendPost(srv, '/load', '', { agent: a });
    assert.strictEqual(res.status, 200);
    return Number(process.hrtime.bigint() - t0) / 1e6;
  };
  await timed(false);
  await timed(agent);
  const fresh = [];
  const reused = [];
  for (let i = 0; i < 30; i++) fresh.push(await timed(false));
  for (let i = 0; i < 30; i++) reused.push(await timed(agent));
  const limit = 2 * median(fresh) + 2;
  assert.ok(median(reused) <= limit,
    `reused median ${median(reused).toFixed(2)} ms over ${limit.toFixed(2)} ms (fresh ${median(fresh).toFixed(2)} ms)`);
});
