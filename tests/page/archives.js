// RAR and 7z archives for the page's tests and the benchmark: 7z made by
// the same 7-Zip build the page runs (the npm package 7z-wasm, in Node), RAR
// written by hand, stored (RAR has no free packer; its stored blocks are
// plain: a header per file, then the file's bytes as they are).
'use strict';
const zlib = require('node:zlib');

const u16 = (v) => { const b = Buffer.alloc(2); b.writeUInt16LE(v); return b; };
const u32 = (v) => { const b = Buffer.alloc(4); b.writeUInt32LE(v >>> 0); return b; };

// RAR 5's variable-length numbers: seven bits a byte, low bits first.
function vint(n) {
  const out = [];
  do {
    let b = n % 128;
    n = Math.floor(n / 128);
    if (n > 0) b |= 0x80;
    out.push(b);
  } while (n > 0);
  return Buffer.from(out);
}

// members: [{ name (with "/"), data (Buffer|string) }]. volume: the
// archive is the first part of a multi-volume set, its last file going on
// in the next part.
function rar4(members, { volume = false } = {}) {
  const block = (type, flags, body) => {
    const rest = Buffer.concat([Buffer.from([type]), u16(flags), u16(7 + body.length), body]);
    return Buffer.concat([u16(zlib.crc32(rest) & 0xffff), rest]);
  };
  // The main header: a volume, the first one, numbered the new way.
  const out = [Buffer.from('Rar!\x1a\x07\x00', 'latin1'), block(0x73, volume ? 0x0111 : 0, Buffer.alloc(6))];
  members.forEach((m, j) => {
    const data = Buffer.from(m.data);
    // A name outside ASCII goes as UTF-8 after the Unicode flag, with no
    // zero byte and so no packed form.
    const name = Buffer.from(m.name.replace(/\//g, '\\'));
    const unicode = /[^\x00-\x7f]/.test(m.name) ? 0x0200 : 0;
    const split = volume && j === members.length - 1 ? 0x0002 : 0;
    const body = Buffer.concat([u32(data.length), u32(data.length), Buffer.from([2]), u32(zlib.crc32(data)),
      u32(0x5a210000), Buffer.from([20, 0x30]), u16(name.length), u32(0x20), name]);
    out.push(block(0x74, 0x8000 | unicode | split, body), data);
  });
  if (!volume) out.push(block(0x7b, 0x4000, Buffer.alloc(0)));
  return Buffer.concat(out);
}

function rar5(members, { volume = false } = {}) {
  const header = (fields) => {
    const body = Buffer.concat(fields);
    const sized = Buffer.concat([vint(body.length), body]);
    return Buffer.concat([u32(zlib.crc32(sized)), sized]);
  };
  // Type 1, the main header; archive flag 1: a volume (the first has no number).
  const out = [Buffer.from('Rar!\x1a\x07\x01\x00', 'latin1'), header([vint(1), vint(0), vint(volume ? 1 : 0)])];
  members.forEach((m, j) => {
    const data = Buffer.from(m.data);
    const name = Buffer.from(m.name);
    // Header flag 2: a data area follows; 0x10: it goes on in the next volume.
    const split = volume && j === members.length - 1 ? 0x10 : 0;
    // File flag 4: the CRC32 of the data is given. Method 0: stored.
    out.push(header([vint(2), vint(2 | split), vint(data.length), vint(4), vint(data.length), vint(0x20),
      u32(zlib.crc32(data)), vint(0), vint(0), vint(name.length), name]), data);
  });
  // Type 5, the end; end flag 1: more volumes follow.
  out.push(header([vint(5), vint(0), vint(volume ? 1 : 0)]));
  return Buffer.concat(out);
}

let sevenZip = null;
// A 7z archive (LZMA2) of the members, made by 7-Zip; password: with its
// data encrypted. A member { name, link } is a symbolic link to link.
async function sevenZ(members, { password } = {}) {
  if (!sevenZip) sevenZip = await require('../../node_modules/7z-wasm')({ stdout() {}, stderr() {} });
  const fs = sevenZip.FS;
  const top = '/made' + Math.random().toString(36).slice(2);
  fs.mkdir(top);
  for (const m of members) {
    let at = top;
    for (const part of m.name.split('/').slice(0, -1)) {
      at += '/' + part;
      if (!fs.analyzePath(at).exists) fs.mkdir(at);
    }
    if (m.link) fs.symlink(m.link, top + '/' + m.name);
    else fs.writeFile(top + '/' + m.name, Buffer.from(m.data));
  }
  fs.chdir(top);
  const out = top + '.7z';
  const tops = [...new Set(members.map((m) => m.name.split('/')[0]))];
  const code = sevenZip.callMain(['a', '-t7z', '-m0=lzma2', '-mx=5', '-snl', ...(password ? ['-p' + password] : []), out, '--', ...tops]);
  fs.chdir('/');
  if (code) throw new Error('7-Zip could not make the archive: ' + code);
  const bytes = Buffer.from(fs.readFile(out));
  const clear = (p) => {
    if (fs.isDir(fs.lstat(p).mode)) {
      for (const n of fs.readdir(p)) if (n !== '.' && n !== '..') clear(p + '/' + n);
      fs.rmdir(p);
    } else fs.unlink(p);
  };
  clear(top);
  fs.unlink(out);
  return bytes;
}

module.exports = { rar4, rar5, sevenZ };
