// Real PNG files for the tests and the benchmark: 8-bit RGBA, no filter.
'use strict';
const zlib = require('node:zlib');

// paint(x, y) gives [r, g, b, a]; extra chunks ([type, data] pairs) go
// before the image data.
function png(w, h, paint, extra = []) {
  const raw = Buffer.alloc((w * 4 + 1) * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) raw.set(paint(x, y), y * (w * 4 + 1) + 1 + x * 4);
  }
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(body));
    return Buffer.concat([len, body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    ...extra.map(([type, data]) => chunk(type, data)),
    chunk('IDAT', zlib.deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// A PNG of 8-bit RGB or RGBA (as a browser's screenshot is), decoded to
// RGBA pixels: { width, height, data }.
function decodePng(buf) {
  let width, height, type;
  const idat = [];
  for (let i = 8; i < buf.length; ) {
    const n = buf.readUInt32BE(i);
    const kind = buf.toString('latin1', i + 4, i + 8);
    const body = buf.subarray(i + 8, i + 8 + n);
    if (kind === 'IHDR') {
      [width, height, type] = [body.readUInt32BE(0), body.readUInt32BE(4), body[9]];
      if (body[8] !== 8 || (type !== 2 && type !== 6) || body[12] !== 0) throw new Error('not an 8-bit RGB(A) PNG without interlace');
    }
    if (kind === 'IDAT') idat.push(body);
    i += 12 + n;
  }
  const px = type === 6 ? 4 : 3;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * px;
  const data = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const cur = Buffer.alloc(stride);
    for (let x = 0; x < stride; x++) {
      const a = x >= px ? cur[x - px] : 0, b = prev[x], c = x >= px ? prev[x - px] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      cur[x] = v & 255;
    }
    for (let x = 0; x < width; x++) {
      cur.copy(data, (y * width + x) * 4, x * px, x * px + 3);
      data[(y * width + x) * 4 + 3] = px === 4 ? cur[x * px + 3] : 255;
    }
    prev = cur;
  }
  return { width, height, data };
}

module.exports = { png, decodePng };
