// Draws the demo mods' preview pictures: small pixel-art PNGs written with
// node's zlib. Run from the repository root: node demo/make_images.js
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}

// pixel(x, y) gives [r, g, b, a]; a text chunk keeps every file above the
// 300 bytes below which the program ignores pictures.
function png(w, h, pixel, note) {
  const head = Buffer.alloc(13);
  head.writeUInt32BE(w, 0);
  head.writeUInt32BE(h, 4);
  head[8] = 8; // bit depth
  head[9] = 6; // RGBA
  const rows = [];
  for (let y = 0; y < h; y++) {
    rows.push(Buffer.from([0]));
    const row = Buffer.alloc(w * 4);
    for (let x = 0; x < w; x++) Buffer.from(pixel(x, y)).copy(row, x * 4);
    rows.push(row);
  }
  const text = Buffer.from('Comment\0' + note.padEnd(300, ' '), 'latin1');
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', head), chunk('tEXt', text), chunk('IDAT', zlib.deflateSync(Buffer.concat(rows))), chunk('IEND', Buffer.alloc(0)),
  ]);
}

const clear = [0, 0, 0, 0];
const pictures = {
  // A lantern on a post.
  'LanternPath/assets/lantern.png': [32, 32, (x, y) =>
    (x >= 12 && x < 20 && y >= 6 && y < 16) ? [255, 200, 80, 255]
      : (x >= 15 && x < 17 && y >= 16 && y < 30) ? [90, 60, 40, 255]
      : (x >= 10 && x < 22 && y >= 4 && y < 6) ? [60, 40, 30, 255] : clear],
  // A stone path in the grass.
  'LanternPath/assets/path.png': [48, 24, (x, y) =>
    ((x + 2 * y) % 12 < 5 && y > 6) ? [170, 160, 150, 255] : [90, 150, 70, 255]],
  // A striped scarf.
  'ElegantScarves/scarf.png': [32, 32, (x, y) =>
    (y >= 8 && y < 14) || (x >= 20 && x < 26 && y >= 8 && y < 28) ? ((x + y) % 6 < 3 ? [170, 60, 80, 255] : [240, 220, 200, 255]) : clear],
  // A shelf, shown first as the furniture picture.
  'CozyCellarStorage/Furniture.png': [32, 24, (x, y) =>
    (y >= 8 && y < 12 && x >= 4 && x < 28) || ((x === 6 || x === 25) && y >= 12 && y < 22) ? [140, 90, 50, 255] : clear],
  // A barrel.
  'CozyCellarStorage/assets/barrel.png': [24, 32, (x, y) =>
    (x >= 5 && x < 19 && y >= 6 && y < 28) ? (y % 7 === 0 ? [70, 50, 40, 255] : [150, 100, 60, 255]) : clear],
  // A sleeping frog.
  '.burrow-off-SleepyFrogs/frog.png': [32, 24, (x, y) =>
    ((x - 16) ** 2 / 2 + (y - 14) ** 2 < 60) ? ((x === 11 || x === 21) && y === 10 ? [20, 30, 20, 255] : [90, 170, 80, 255]) : clear],
};

const mods = path.join(__dirname, 'Stardew Valley', 'Mods');
for (const [rel, [w, h, pixel]] of Object.entries(pictures)) {
  const file = path.join(mods, rel);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, png(w, h, pixel, 'Willow Burrow demo picture ' + rel));
}

module.exports = { png };
