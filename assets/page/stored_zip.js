// ZIP archives the page writes for the installer: of a dropped folder here,
// and in the unpacking worker of what a RAR or 7z archive holds (the worker
// is served with this part joined in).
const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// The bytes one entry adds to an archive beside its data.
const zipEntryCost = (nameBytes) => 30 + 46 + 2 * nameBytes;

// An archive written an entry at a time, its bytes copied into a Blob a run
// of 16 MiB at a time (a Blob per entry costs a trip to the browser's store
// each), so the caller may let go of an entry's bytes soon. Names in UTF-8
// with the UTF-8 flag; no ZIP64, so at most 65,535 entries and 4 GiB.
// add(name, bytes, { link, packed, crc }): link for a symbolic link (bytes
// its target), packed the bytes already deflated (method 8), crc the bytes'
// CRC-32 when it is known already.
function zipWriter() {
  const parts = [];
  let run = [];
  let runBytes = 0;
  const dir = [];
  let offset = 0;
  let count = 0;
  const flush = () => {
    parts.push(new Blob(run));
    run = [];
    runBytes = 0;
  };
  return {
    add(fileName, bytes, { link = false, packed = null, crc = crc32(bytes) } = {}) {
      const name = new TextEncoder().encode(fileName);
      const stored = packed || bytes;
      const head = (local) => {
        const b = new DataView(new ArrayBuffer(local ? 30 : 46));
        let at = 0;
        const u16 = (v) => { b.setUint16(at, v, true); at += 2; };
        const u32 = (v) => { b.setUint32(at, v, true); at += 4; };
        u32(local ? 0x04034b50 : 0x02014b50);
        // A link is told by its Unix mode, which only an archive made on Unix carries.
        if (!local) u16(link ? 0x0314 : 20);
        u16(20); u16(0x0800); u16(packed ? 8 : 0); u16(0); u16(0x21); u32(crc); u32(stored.length); u32(bytes.length);
        u16(name.length); u16(0);
        if (!local) { u16(0); u16(0); u16(0); u32(link ? 0o120777 * 65536 : 0); u32(offset); }
        return new Uint8Array(b.buffer);
      };
      run.push(head(true), name, stored);
      runBytes += 30 + name.length + stored.length;
      if (runBytes >= 16 << 20) flush();
      dir.push(head(false), name);
      offset += 30 + name.length + stored.length;
      count++;
    },
    finish() {
      flush();
      const size = dir.reduce((n, p) => n + p.length, 0);
      const end = new DataView(new ArrayBuffer(22));
      end.setUint32(0, 0x06054b50, true);
      end.setUint16(8, count, true);
      end.setUint16(10, count, true);
      end.setUint32(12, size, true);
      end.setUint32(16, offset, true);
      return new Blob([...parts, ...dir, new Uint8Array(end.buffer)], { type: 'application/zip' });
    },
  };
}

// files: [{ name (with "/"), bytes (Uint8Array) }], stored.
function storedZip(files) {
  const zip = zipWriter();
  for (const f of files) zip.add(f.name, f.bytes);
  return zip.finish();
}
