'use strict';
// Benchmark of "/zip" with a 1 GiB upload: the server's peak memory and the
// time from the last byte sent to the whole answer, for an archive of about
// 1 GiB that holds 100 manifests (deflated) and one large stored filler.
//
//   node tests/bench/zip_bench.js [runs, default 3]
//
// BURROW_BIN as for the black-box tests. Peak memory is read from
// /proc/<pid>/status (VmHWM), so it is reported on Linux only.
const fs = require('node:fs');
const h = require('../blackbox/harness');
const z = require('../blackbox/zipfile');

const GiB = 1073741824;
const runs = Number(process.argv[2] || 3);

function memory(pid) {
  try {
    const s = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
    const kb = (k) => Number((new RegExp(`^${k}:\\s+(\\d+) kB`, 'm').exec(s) || [])[1]);
    return { hwm: kb('VmHWM'), rss: kb('VmRSS') };
  } catch { return null; }
}

function upload() {
  const manifest = (i) => JSON.stringify({ Name: `Mod ${i}`, Author: 'bench', Version: `1.${i}.0`,
    UniqueID: `bench.mod${i}`, Description: 'x'.repeat(600), UpdateKeys: [`Nexus:${1000 + i}`] }, null, 2);
  const members = Array.from({ length: 100 }, (_, i) => ({ name: `Mod${i}/manifest.json`, data: manifest(i) }));
  members.push({ name: 'Assets/filler.bin', filler: 0 });
  const form = z.formAround('bench.zip');
  const empty = z.zipParts(members);
  members[100].filler = GiB - form.head.length - form.tail.length - empty.head.length - empty.tail.length;
  const zip = z.zipParts(members);
  return [form.head, zip.head, { zeros: members[100].filler }, zip.tail, form.tail];
}

(async () => {
  const tmp = h.tempDir('burrow-bench-tmp-');
  const srv = await h.start({ TMPDIR: tmp, TEMP: h.toProgramPath(tmp), TMP: h.toProgramPath(tmp) });
  try {
    const before = memory(srv.child.pid);
    const pieces = upload();
    const size = pieces.reduce((s, p) => s + (Buffer.isBuffer(p) ? p.length : p.zeros), 0);
    console.log(`body ${size} bytes; server at start: ${before ? `${before.rss} kB resident` : 'memory not readable here'}`);
    for (let i = 0; i < runs; ++i) {
      const t0 = Date.now();
      const res = await z.stream(srv, pieces);
      const got = Object.keys(JSON.parse(res.body)).length;
      const m = memory(srv.child.pid);
      console.log(`run ${i + 1}: ${got} manifests; upload ${((res.sentAt - t0) / 1000).toFixed(2)} s; ` +
        `last byte sent to answer ${res.answeredAt - res.sentAt} ms` +
        (m ? `; peak resident ${(m.hwm / 1024).toFixed(1)} MiB (now ${(m.rss / 1024).toFixed(1)} MiB)` : ''));
      if (got !== 100) process.exitCode = 1;
    }
    const left = fs.readdirSync(tmp);
    console.log(`temporary files left: ${left.length}`);
  } finally {
    await srv.stop();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
})();
