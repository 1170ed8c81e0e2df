// RAR and 7z archives: unpacked by 7-Zip (WebAssembly) in a worker that the
// page starts only when such an archive comes, and handed on as the ZIP the
// worker packs of their files, so they take the path of every archive: the
// manifests, the dry run, the install.

// The most an archive may hold unpacked (2 GiB): the worker holds it all in
// memory while it packs the ZIP. Variables, as the next, for the tests.
let unpackMost = 2 * 1024 ** 3;
// The largest ZIP the installer takes (1 GiB), less room for the form
// around it; a larger one goes with its files deflated.
let uploadMost = 1024 ** 3 - 65536;

const unpackRefusals = {
  password: '压缩包有密码，请先用解压软件解压',
  broken: '压缩包不完整，可能没有下载完，请重新下载',
  volume: '这是分卷压缩包的一部分，请先解压全部分卷',
  large: '压缩包解压后超过 2 GiB，超出页面能解压的大小，请先用解压软件解压',
  many: '压缩包里的文件超过 65,535 个，超出页面能打包的数量，请先用解压软件解压',
  upload: '压缩包解压后重新打包仍超过 1 GB，无法安装，请先用解压软件解压',
  failed: '无法运行解压程序，请刷新页面后再试',
};

// The archive being unpacked and drawn: its name, its share done, and its
// cancel. A drop while one is unpacked draws the newer one.
let unpacking = null;

// What a dropped file is, by its first bytes where they say it (a RAR
// renamed .zip is a RAR), else by its name: zip, rar, 7z, volume (one part
// of a split archive, named so) or null.
async function archiveKind(file) {
  const name = file.name.toLowerCase();
  if (/\.(7z|zip|rar)\.\d{3}$|\.r\d\d$|\.part\d+\.rar$/.test(name)) return 'volume';
  const ext = /\.(zip|rar|7z)$/.exec(name);
  if (!ext) return null;
  const head = new Uint8Array(await file.slice(0, 6).arrayBuffer());
  const starts = (text) => Array.from(text, (c) => c.charCodeAt(0)).every((c, j) => head[j] === c);
  if (starts('Rar!\x1a\x07')) return 'rar';
  if (starts('7z\xbc\xaf\x27\x1c')) return '7z';
  if (starts('PK')) return 'zip';
  return ext[1];
}

// The RAR and 7z archives as the ZIPs of what they hold, one after another;
// each one refused is said so.
async function unpackedArchives(files) {
  const out = [];
  for (const f of files) {
    const zip = await unpackArchive(f);
    if (zip) out.push(zip);
  }
  return out;
}

// One archive unpacked in a worker of its own, ended when done (its memory
// goes with it) or when the player cancels; null when it gave no ZIP.
function unpackArchive(file) {
  const name = file.name.replace(/^.*[\\/]/, '');
  return new Promise((done) => {
    const worker = new Worker(location.pathname + '/unpack.js');
    const job = { name, share: 0 };
    const end = (zip, refused) => {
      worker.terminate();
      if (unpacking === job) unpacking = null;
      if (refused) notice(name + '：' + unpackRefusals[refused], { error: true });
      render();
      done(zip ? new File([zip], file.name, { type: 'application/zip' }) : null);
    };
    job.cancel = () => end(null, '');
    unpacking = job;
    worker.onmessage = (e) => {
      const d = e.data;
      if (typeof d.share === 'number') showUnpacked(job, d.share);
      else end(d.zip || null, d.zip ? '' : d.refused || 'broken');
    };
    worker.onerror = () => end(null, 'failed');
    worker.postMessage({ file, upload: uploadMost, most: unpackMost });
    render();
  });
}

function cancelUnpack() {
  if (unpacking) unpacking.cancel();
}

function unpackText() {
  return '正在解压 ' + unpacking.name + '：' + Math.floor(unpacking.share * 100) + '%';
}

// The archive's progress line on the ZIP tab, with its cancel.
function drawUnpacking(drawing) {
  if (!unpacking) return;
  add(drawing, '<article class="upload unpack"><div>' + esc(unpackText()) + '</div>' + progressBar('unpack', unpacking.share) +
    '<button type="button" onclick="cancelUnpack()">取消</button></article>', 'unpack');
}

// Progress is set in place, as for an upload.
function showUnpacked(job, share) {
  job.share = share;
  if (job !== unpacking) return;
  const line = document.querySelector('#list .unpack div');
  if (line) line.textContent = unpackText();
  showProgress('unpack', share);
}
