// Builds ZIP archives and multipart/form-data bodies for the "/zip" tests and
// the benchmark, by hand over node:zlib, and streams large uploads.
'use strict';
const zlib = require('node:zlib');
const net = require('node:net');

const u16 = (v) => { const b = Buffer.alloc(2); b.writeUInt16LE(v); return b; };
const u32 = (v) => { const b = Buffer.alloc(4); b.writeUInt32LE(v >>> 0); return b; };
const u64 = (v) => { const b = Buffer.alloc(8); b.writeBigUInt64LE(BigInt(v)); return b; };

// members: { name (string, or a Buffer of the bytes as stored), data (Buffer|string),
//   method (0 stored, 8 deflated; default 8), flags, extra (Buffer, the directory
//   record's extra fields), damage (Buffer => void, changes the stored bytes), crc,
//   mode (a Unix mode: the record then says it was made on Unix) }
//   or { name, filler: n }
//   for n zero bytes that the caller streams itself (at most one, and last).
// Gives { head, tail }: the archive is head, the filler's zeros, then tail.
// count replaces the true entry count in the end records.
function zipParts(members, { zip64 = false, count = members.length } = {}) {
  const locals = [];
  const dir = [];
  let offset = 0;
  for (const m of members) {
    const fill = m.filler !== undefined;
    const raw = fill ? null : Buffer.from(m.data);
    const method = m.method ?? (fill ? 0 : 8);
    const stored = fill ? null : (method === 8 ? zlib.deflateRawSync(raw) : Buffer.from(raw));
    if (stored && m.damage) m.damage(stored);
    const size = fill ? m.filler : raw.length;
    const csize = fill ? m.filler : stored.length;
    // A filler's zeros are never read back, so its check value stays 0.
    const crc = m.crc ?? (fill ? 0 : zlib.crc32(raw));
    const name = Buffer.from(m.name);
    const flags = m.flags ?? 0;
    const local = Buffer.concat([u32(0x04034b50), u16(20), u16(flags), u16(method), u32(0), u32(crc),
      u32(csize), u32(size), u16(name.length), u16(0), name]);
    locals.push(local);
    if (stored) locals.push(stored);
    const extra = Buffer.concat([m.extra ?? Buffer.alloc(0),
      zip64 ? Buffer.concat([u16(1), u16(24), u64(size), u64(csize), u64(offset)]) : Buffer.alloc(0)]);
    const big = 0xffffffff;
    dir.push(Buffer.concat([u32(0x02014b50), u16(m.mode ? 0x0300 | 45 : 45), u16(45), u16(flags), u16(method), u32(0), u32(crc),
      u32(zip64 ? big : csize), u32(zip64 ? big : size), u16(name.length), u16(extra.length), u16(0), u16(0),
      u16(0), u32(m.mode ? m.mode * 65536 : 0), u32(zip64 ? big : offset), name, extra]));
    offset += local.length + csize;
  }
  const cd = Buffer.concat(dir);
  const ends = [];
  if (zip64) {
    ends.push(u32(0x06064b50), u64(44), u16(45), u16(45), u32(0), u32(0), u64(count),
      u64(count), u64(cd.length), u64(offset));
    ends.push(u32(0x07064b50), u32(0), u64(offset + cd.length), u32(1));
  }
  const n = zip64 ? 0xffff : count & 0xffff;
  ends.push(u32(0x06054b50), u16(0), u16(0), u16(n), u16(n), u32(zip64 ? 0xffffffff : cd.length),
    u32(zip64 ? 0xffffffff : offset), u16(0));
  return { head: Buffer.concat(locals), tail: Buffer.concat([cd, ...ends]) };
}

// An archive of `count` directory records that all point at the one
// deflated entry of `data`: a few MB of directory asking for the same large
// manifest over and over. name(i) names record i (default manifest.json for
// all); crc replaces the right check value; with zip64 the records carry
// their sizes and offset in ZIP64 extra fields.
function repeatedRecords(count, data, { name = () => 'manifest.json', crc, zip64 = false } = {}) {
  const raw = Buffer.from(data);
  const stored = zlib.deflateRawSync(raw);
  const check = crc ?? zlib.crc32(raw);
  const first = Buffer.from(name(0));
  const local = Buffer.concat([u32(0x04034b50), u16(20), u16(0), u16(8), u32(0), u32(check),
    u32(stored.length), u32(raw.length), u16(first.length), u16(0), first, stored]);
  const big = 0xffffffff;
  const extra = zip64 ? Buffer.concat([u16(1), u16(24), u64(raw.length), u64(stored.length), u64(0)]) : Buffer.alloc(0);
  const records = [];
  for (let i = 0; i < count; i++) {
    const n = Buffer.from(name(i));
    records.push(u32(0x02014b50), u16(45), u16(45), u16(0), u16(8), u32(0), u32(check),
      u32(zip64 ? big : stored.length), u32(zip64 ? big : raw.length), u16(n.length), u16(extra.length),
      u16(0), u16(0), u16(0), u32(0), u32(zip64 ? big : 0), n, extra);
  }
  const cd = Buffer.concat(records);
  const ends = [];
  if (zip64) {
    ends.push(u32(0x06064b50), u64(44), u16(45), u16(45), u32(0), u32(0), u64(count), u64(count),
      u64(cd.length), u64(local.length));
    ends.push(u32(0x07064b50), u32(0), u64(local.length + cd.length), u32(1));
  }
  const n = zip64 ? 0xffff : count;
  ends.push(u32(0x06054b50), u16(0), u16(0), u16(n), u16(n), u32(zip64 ? big : cd.length),
    u32(zip64 ? big : local.length), u16(0));
  return Buffer.concat([local, cd, ...ends]);
}

// The Info-ZIP Unicode Path extra field that gives `name` (UTF-8) to an
// entry whose stored name is the Buffer `stored`.
function unicodePath(stored, name) {
  const utf8 = Buffer.from(name);
  return Buffer.concat([u16(0x7075), u16(5 + utf8.length), Buffer.from([1]), u32(zlib.crc32(stored)), utf8]);
}

function zipArchive(members, opts) {
  const { head, tail } = zipParts(members, opts);
  return Buffer.concat([head, tail]);
}

const BOUNDARY = '----burrowFormBoundary7MA4YWxkTrZu0gW';
const contentType = 'multipart/form-data; boundary=' + BOUNDARY;

// parts: { name, filename, type, data }.
function formParts(parts) {
  const out = [];
  for (const p of parts) {
    let h = `--${BOUNDARY}\r\nContent-Disposition: form-data; name="${p.name}"`;
    if (p.filename !== undefined) h += `; filename="${p.filename}"`;
    h += `\r\nContent-Type: ${p.type || 'application/octet-stream'}\r\n\r\n`;
    out.push(Buffer.from(h), Buffer.from(p.data ?? ''), Buffer.from('\r\n'));
  }
  out.push(Buffer.from(`--${BOUNDARY}--\r\n`));
  return Buffer.concat(out);
}

// The form around one streamed "file" part: what goes before its content and
// what after.
function formAround(filename = 'big.zip') {
  return {
    head: Buffer.from(`--${BOUNDARY}\r\nContent-Disposition: form-data; name="file"; filename="${filename}"\r\n` +
      'Content-Type: application/zip\r\n\r\n'),
    tail: Buffer.from(`\r\n--${BOUNDARY}--\r\n`),
  };
}

// An upload to stream whose archive is `size` bytes: the members, then a
// stored filler of zeros (counted, never held) that makes up the size, in
// the form's "file" part.
function fillerUpload(members, size, filename) {
  const all = [...members, { name: 'filler.bin', filler: 0 }];
  const empty = zipParts(all);
  all[all.length - 1].filler = size - empty.head.length - empty.tail.length;
  const zip = zipParts(all);
  const form = formAround(filename);
  return [form.head, zip.head, { zeros: all[all.length - 1].filler }, zip.tail, form.tail];
}
const piecesLength = (pieces) => pieces.reduce((s, p) => s + (Buffer.isBuffer(p) ? p.length : p.zeros), 0);

const filePart = (data, filename = 'mod.zip') => ({ name: 'file', filename, type: 'application/zip', data });

// The head of a POST to "/zip" through the gate, with the body's length.
function zipRequestHead(srv, length, type = contentType) {
  return Buffer.from(`POST /zip HTTP/1.1\r\nHost: ${srv.host}\r\nX-Key: ${srv.key}\r\nOrigin: ${srv.origin}\r\n` +
    `Content-Type: ${type}\r\nContent-Length: ${length}\r\n\r\n`, 'latin1');
}

// Streams a body given as Buffers and { zeros: n } runs. Resolves with
// { status, body, sentAt, answeredAt } once the answer is complete; with
// abortAfter, the socket is destroyed after that many body bytes instead,
// once beforeAbort (an async function, if given) has resolved.
function stream(srv, pieces, { type = contentType, abortAfter, beforeAbort } = {}) {
  const length = pieces.reduce((s, p) => s + (Buffer.isBuffer(p) ? p.length : p.zeros), 0);
  const zeros = Buffer.alloc(1 << 20);
  return new Promise((resolve, reject) => {
    const sock = net.connect(srv.port, '127.0.0.1');
    let buf = Buffer.alloc(0);
    let sentAt = 0;
    let done = false;
    const finish = (err) => {
      if (done) return;
      const h = buf.indexOf('\r\n\r\n');
      if (h >= 0) {
        const head = buf.subarray(0, h).toString('latin1');
        const m = /content-length:\s*(\d+)/i.exec(head);
        const body = buf.subarray(h + 4);
        if (m && body.length >= Number(m[1])) {
          done = true;
          sock.destroy();
          return resolve({ status: Number(head.split(' ')[1]), body: body.subarray(0, Number(m[1])), sentAt, answeredAt: Date.now() });
        }
      }
      if (err) { done = true; reject(err); }
    };
    sock.on('data', (d) => { buf = Buffer.concat([buf, d]); finish(); });
    sock.on('end', () => finish(new Error('closed without a whole answer')));
    sock.on('error', (e) => finish(e));
    const write = (b) => new Promise((ok) => { if (sock.write(b)) ok(); else sock.once('drain', ok); });
    (async () => {
      await write(zipRequestHead(srv, length, type));
      let sent = 0;
      for (const p of pieces) {
        let left = Buffer.isBuffer(p) ? p.length : p.zeros;
        while (left > 0) {
          if (done || sock.destroyed) return;
          let chunk = Buffer.isBuffer(p) ? p.subarray(p.length - left, p.length - left + (1 << 20)) : zeros.subarray(0, Math.min(left, zeros.length));
          if (abortAfter !== undefined && sent + chunk.length >= abortAfter) {
            await write(chunk.subarray(0, abortAfter - sent));
            if (beforeAbort) await beforeAbort();
            sock.destroy();
            done = true;
            return resolve({ aborted: true });
          }
          await write(chunk);
          sent += chunk.length;
          left -= chunk.length;
        }
      }
      sentAt = Date.now();
    })().catch((e) => finish(e));
  });
}

module.exports = { zipParts, zipArchive, unicodePath, repeatedRecords, formParts, formAround, fillerUpload, piecesLength, filePart, contentType, BOUNDARY, stream, zipRequestHead };
