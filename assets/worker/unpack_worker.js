// The worker that unpacks a RAR or 7z archive with 7-Zip (WebAssembly), off
// the page's thread, and packs what it holds as a ZIP for the installer
// (zipWriter, joined in before this part). 7-Zip reads the dropped file in
// place (WORKERFS) and unpacks into memory; each file is copied into the ZIP
// and let go at once, so the files are held about once.
//
// Asked { file, upload, most }: upload the largest ZIP the installer takes,
// most the most bytes unpacked. Tells { share } (0 to 1) while 7-Zip
// unpacks, then { zip } (a Blob), or { refused } with one of: password,
// broken (damaged or cut off), volume (one part of several), large (over
// most), many (more files than a ZIP without ZIP64 holds), upload (too large
// for the installer even deflated).
importScripts('7zz.js');

onmessage = async (e) => {
  let answer;
  try {
    answer = await unpack(e.data);
  } catch (err) {
    // 7-Zip aborts (throws) on what it can't read at all; the browser throws
    // when the memory for what it unpacks runs out.
    answer = { refused: /memory|allocation/i.test(String(err)) ? 'large' : 'broken' };
  }
  postMessage(answer);
};

async function unpack({ file, upload, most }) {
  let said = [];
  let share = -1;
  // 7-Zip's console, a byte at a time; the percentages it prints while it
  // unpacks (-bsp1) are passed on.
  const heard = (c) => {
    said.push(c);
    if (c !== 37) return;
    const m = /(\d+)$/.exec(String.fromCharCode(...said.slice(-5, -1)));
    const now = m ? Number(m[1]) / 100 : -1;
    if (now > share && now <= 1) postMessage({ share: (share = now) });
  };
  const seven = await SevenZip({ stdout: heard, stderr: heard });
  const text = () => new TextDecoder().decode(new Uint8Array(said));
  const run = (args) => {
    said = [];
    // -p with no password: an encrypted archive fails at once, never asks.
    return seven.callMain([...args, '-p', '-sccUTF-8', '--', '/in/' + arch]);
  };
  const fs = seven.FS;
  // 7-Zip takes wildcards in an archive's name; this one has none.
  const arch = 'archive' + (/\.rar$/i.test(file.name) ? '.rar' : '.7z');
  fs.mkdir('/in');
  readInSpans(seven.WORKERFS);
  fs.mount(seven.WORKERFS, { blobs: [{ name: arch, data: file }] }, '/in');

  const listed = run(['l', '-slt']);
  const listing = text();
  if (/^Multivolume = \+$/m.test(listing)) return { refused: 'volume' };
  if (listed !== 0) return { refused: /wrong password/i.test(listing) ? 'password' : 'broken' };
  if (/^Encrypted = \+$/m.test(listing)) return { refused: 'password' };
  let total = 0;
  for (const m of listing.matchAll(/^Size = (\d+)$/gm)) total += Number(m[1]);
  if (total > most) return { refused: 'large' };

  // One block per entry: 7-Zip has checked each file against the CRC-32 it
  // lists (blank for an empty file or a folder), so that one is taken rather
  // than worked out again; and the symbolic links.
  const crcs = new Map();
  const links = [];
  for (const block of listing.slice(listing.indexOf('\n----------\n')).split('\n\n')) {
    const [name, crc] = [/^Path = (.*)$/m.exec(block), /^CRC = ([0-9A-F]{8})$/m.exec(block)];
    if (name && crc) crcs.set(name[1], parseInt(crc[1], 16));
    if (name && /^Attributes = .*\bl[r-][w-][x-]|^Symbolic Link = ./m.test(block)) links.push(name[1]);
  }

  fs.mkdir('/out');
  if (run(['x', '-y', '-bsp1', '-o/out']) !== 0) {
    // 7-Zip leaves out a link that points outside; the rest is whole. (Its
    // errors may follow the progress line's backspaces.)
    const errors = text().match(/ERROR: [^\n]*/g) || [];
    if (!errors.length || errors.some((e) => !/Dangerous link path was ignored/.test(e))) {
      return { refused: /wrong password/i.test(text()) ? 'password' : 'broken' };
    }
  }
  const files = unpacked(fs, '/out');
  if (files.length > 65535) return { refused: 'many' };
  // Stored when it fits the installer's upload, else each file deflated.
  const cost = files.reduce((n, f) => n + zipEntryCost(new TextEncoder().encode(f.name).length) + f.size, 22);
  const deflate = cost > upload;
  const zip = zipWriter();
  // 7-Zip unpacks a name that climbs out of its folder or starts at a root
  // below the folder instead; the installer is given the name as the
  // archive has it, and refuses it as it would in a ZIP.
  // So is a link 7-Zip left out: it goes in as a link, which the installer refuses.
  const names = listing.slice(listing.indexOf('\n----------\n')).matchAll(/^Path = (.*)$/gm);
  for (const [, name] of names) if (/(^|[\\/])\.\.([\\/]|$)|^([\\/]|[a-z]:)/i.test(name)) zip.add(name, new Uint8Array(0));
  for (const name of links) if (!files.some((f) => f.name === name)) zip.add(name, new Uint8Array(0), { link: true });
  let size = 22;
  for (const f of files) {
    const node = fs.lookupPath(f.at, { follow: false }).node;
    const bytes = f.link ? new TextEncoder().encode(fs.readlink(f.at)) : node.contents ? node.contents.subarray(0, node.usedBytes) : new Uint8Array(0);
    const packed = deflate && !f.link ? await deflated(bytes) : null;
    zip.add(f.name, bytes, { link: f.link, packed, crc: crcs.get(f.name) ?? crc32(bytes) });
    size += zipEntryCost(new TextEncoder().encode(f.name).length) + (packed || bytes).length;
    fs.unlink(f.at);
    if (size > upload) return { refused: 'upload' };
  }
  return { zip: zip.finish() };
}

// WORKERFS reads the file once per read 7-Zip makes, each a trip to the
// browser's file store: thousands of small ones for a RAR's headers. Reads
// are served from a span of 4 MiB read at once instead.
function readInSpans(workerfs) {
  const SPAN = 4 << 20;
  const reader = new FileReaderSync();
  let held = { blob: null, at: -1, bytes: null };
  workerfs.stream_ops.read = (stream, buffer, offset, length, position) => {
    const blob = stream.node.contents;
    let done = 0;
    while (done < length && position + done < blob.size) {
      const p = position + done;
      const at = p - (p % SPAN);
      if (held.blob !== blob || held.at !== at) {
        held = { blob, at, bytes: new Uint8Array(reader.readAsArrayBuffer(blob.slice(at, at + SPAN))) };
      }
      const n = Math.min(length - done, held.bytes.length - (p - at));
      buffer.set(held.bytes.subarray(p - at, p - at + n), offset + done);
      done += n;
    }
    return done;
  };
}

// The files and links below a folder, in the order 7-Zip wrote them, named
// from below it.
function unpacked(fs, top) {
  const out = [];
  const walk = (at, prefix) => {
    for (const name of fs.readdir(at)) {
      if (name === '.' || name === '..') continue;
      const p = at + '/' + name;
      const st = fs.lstat(p);
      if (fs.isDir(st.mode)) walk(p, prefix + name + '/');
      else out.push({ at: p, name: prefix + name, size: st.size, link: fs.isLink(st.mode) });
    }
  };
  walk(top, '');
  return out;
}

async function deflated(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}
