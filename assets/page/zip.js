// The ZIP tab: archives checked, their verdicts and actions, and installs.

// The report lines of one archive: one per manifest text in the /zip answer,
// in its order, or one saying that it held none.
function zipLines(name, answer, all) {
  const texts = answer && typeof answer === 'object' ? Object.values(answer) : [];
  if (!texts.length) return [name + '　未读到清单'];
  return texts.map((t) => zipLine(name, t, all));
}

// The installed versions are those of every record with the manifest's key,
// switched off ones included.
function zipLine(name, text, all) {
  try {
    const x = parse(text);
    if (typeof x.UniqueID !== 'string') throw new Error('no UniqueID');
    const key = idKey(x.UniqueID);
    const have = all.filter((y) => idKey(y.key) === key).map((y) => y.Version).join(' / ');
    const version = x.Version == null || x.Version === '' ? '未知' : x.Version;
    return name + '　' + nameOf(x) + '　已装 ' + (have || '未匹配') + '　包内 ' + version;
  } catch {
    return name + '　清单无效';
  }
}

// What each line of an archive says about its manifest, in the order of
// zipLines: kind (newer, same, older, absent, unreadable, unknown when a
// version can't be compared), its label, and the manifest's name, UniqueID,
// version and the installed version it was compared with. A line drawn from
// the dry run may also be an overlay (files laid over an installed mod) or a
// part (a new part joining a pack folder installed already).
const verdictLabels = {
  part: '加入已装整合包', newer: '比已装新', same: '与已装相同', older: '比已装旧', absent: '未安装',
  unreadable: '无法读取', unknown: '版本无法比较',
};

function zipVerdicts(answer, all) {
  const texts = answer && typeof answer === 'object' ? Object.values(answer) : [];
  if (!texts.length) return [verdict('unreadable')];
  return texts.map((t) => {
    let x;
    try {
      x = parse(t);
    } catch {
      return verdict('unreadable');
    }
    if (!x || typeof x.UniqueID !== 'string') return verdict('unreadable');
    const key = idKey(x.UniqueID);
    const hits = all.filter((y) => idKey(y.key) === key);
    const about = { name: nameOf(x), id: x.UniqueID, version: x.Version == null ? '' : String(x.Version) };
    if (!hits.length) return verdict('absent', about);
    // Against the newest copy installed.
    let have = hits[0].Version;
    for (const y of hits) if (compareVersions(y.Version, have) > 0) have = y.Version;
    return verdict(versionKind(x.Version, have), { ...about, have: have == null ? '' : String(have) });
  });
}

// A version against the one installed: newer, older, same, or unknown when
// they can't be compared and differ.
function versionKind(version, have) {
  const c = compareVersions(version, have);
  return c > 0 ? 'newer' : c < 0 ? 'older' : c === 0 ? 'same'
    : String(version ?? '').trim() === String(have ?? '').trim() ? 'same' : 'unknown';
}

function verdict(kind, about = {}) {
  return { kind, label: verdictLabels[kind], ...about };
}

// The manifests of an archive (by their entry names) that are mod roots, as
// the installer finds them: no other manifest's folder is above its folder,
// letter case ignored, the first of twins, macOS's copies never.
function zipRoots(names) {
  const dirs = names.map((n) => n.replace(/\\/g, '/').replace(/(^|\/)[^/]*$/, '').toLowerCase());
  const junk = names.map((n) => /(^|[\\/])__macosx([\\/]|$)/i.test(n) || /(^|[\\/])\._[^\\/]*$/.test(n));
  return names.map((n, j) => !junk[j] && !dirs.some((d, k) => !junk[k] &&
    (k < j && d === dirs[j] || d.length < dirs[j].length && (d === '' || dirs[j].startsWith(d + '/')))));
}

// The lines of an archive the dry run installs: one per change, as the
// server will make it, each with its verdict. all: the installed records,
// for the pack folders a new part joins.
function changeLines(name, changes, all) {
  // Folders are split as the scan names them: "\\" too in the Windows build.
  const sep = windowsNames ? /[\\/]/ : '/';
  const packed = new Set();
  for (const m of all) {
    const parts = m.dir.toLowerCase().split(sep);
    for (let k = 1; k < parts.length; k++) packed.add(parts.slice(0, k).join('/'));
  }
  return changes.map((c) => {
    const title = c.name || c.id;
    const about = { name: title, id: c.id, version: c.to == null ? '' : String(c.to), have: c.from == null ? '' : String(c.from) };
    if (c.overlay || c.kind === 'overlay') {
      return { text: name + '　汉化/补丁：覆盖到已装的 ' + title, verdict: { kind: 'overlay', label: '覆盖 ' + c.overlay + ' 个文件', ...about } };
    }
    const folder = String(c.dir || '').toLowerCase().split(sep).slice(0, -1).join('/');
    const kind = c.from != null ? versionKind(c.to, c.from) : packed.has(folder) ? 'part' : 'absent';
    const text = name + '　' + title + '　已装 ' + (c.from == null ? '未匹配' : c.from) + '　包内 ' + (about.version || '未知');
    return { text, verdict: verdict(kind, about) };
  });
}

// What installing an archive does, from the verdicts of the dry run's
// changes: its button label and, for a downgrade or a version that can't be
// compared, the question asked first; null when it can't be installed.
function zipAction(verdicts, dry) {
  // Never a button for what the server's dry run refuses, or hasn't said yet.
  if (!dry || dry.error || !verdicts.length) return null;
  const risky = verdicts.filter((v) => v.kind === 'older' || v.kind === 'unknown');
  const ask = risky.length ? risky.map((v) => v.kind === 'older'
    ? '将把 ' + v.name + ' 从 ' + v.have + ' 降级到 ' + v.version + '。'
    : v.name + ' 的版本无法比较（已装 ' + v.have + '，包内 ' + v.version + '），将用包内版本替换。').join('\n') +
    '\n旧设置会保留，原目录会备份，可以撤销。' : '';
  const one = (v) => ({ absent: '安装', part: '安装', overlay: '覆盖安装', newer: '更新到 ' + v.version, same: '重新安装',
    older: '降级到 ' + v.version, unknown: '用包内版本替换' })[v.kind];
  if (verdicts.length === 1) return { label: one(verdicts[0]), ask };
  const kinds = new Set(verdicts.map((v) => (v.kind === 'part' ? 'absent' : v.kind)));
  const word = kinds.size > 1 ? '安装'
    : { absent: '安装', overlay: '覆盖安装', newer: '更新', same: '重新安装', older: '降级', unknown: '替换' }[[...kinds][0]];
  return { label: word + ' ' + verdicts.length + ' 项', ask };
}

// The archives of the last check, in order: each file, its name, the /zip
// answer, and what its action is doing. Kept so that their lines can be
// drawn again against the new list after an install.
let archives = [];
// The name of the file on its way to /zip, drawn with its progress.
let uploading = null;

// An archive's rows of the ZIP tab: what the server's dry run says it will
// do, one line per change, with the pack's parts it leaves and the files it
// writes nowhere told on its first line. An archive the dry run refuses
// gets a line per mod root of its manifests, for what it holds, and no
// action.
function zipRows(pack) {
  const dry = pack.dry;
  if (!dry || dry.error || !Array.isArray(dry.changes) || !dry.changes.length) {
    const answer = pack.answer && typeof pack.answer === 'object' ? pack.answer : {};
    const names = Object.keys(answer);
    const roots = zipRoots(names);
    const mine = Object.fromEntries(names.filter((n, j) => roots[j]).map((n) => [n, answer[n]]));
    const verdicts = zipVerdicts(mine, mods);
    pack.action = null;
    pack.notes = [];
    return zipLines(pack.name, mine, mods).map((text, j) => ({ text, verdict: verdicts[j], pack }));
  }
  const lines = changeLines(pack.name, dry.changes, mods);
  pack.action = zipAction(lines.map((l) => l.verdict), dry);
  pack.notes = [];
  if (Array.isArray(dry.left) && dry.left.length) pack.notes.push('新版本不再包含：' + leftNames(dry.left).join('、') + '（保持原样）');
  if (dry.loose > 0 && Array.isArray(dry.ignored) && dry.ignored.length) pack.notes.push('不会安装 ' + looseFiles(dry));
  return lines.map((l) => ({ ...l, pack }));
}

// The installed parts a pack's update leaves, by their titles.
function leftNames(left) {
  return left.map((dir) => {
    const m = mods.find((x) => x.dir.replace(/\\/g, '/') === dir.replace(/\\/g, '/'));
    return m ? titleOf(m) : dir;
  });
}

// The files an install writes nowhere, counted, with the first for an example.
function looseFiles(d) {
  return d.loose + ' 个不属于任何模组的文件（如 ' + d.ignored[0].replace(/^.*[\\/]/, '') + '）';
}

// An /install call for an archive of the ZIP tab: by the digest the server
// kept it under, once it has one, else (and when the server no longer has
// it) with the file itself. fields: the form's text fields.
async function sendArchive(pack, fields, progress) {
  for (;;) {
    const form = new FormData();
    for (const [k, v] of Object.entries(fields)) form.append(k, v);
    if (pack.digest) {
      form.append('digest', pack.digest);
      form.append('filename', pack.file.name);
    } else form.append('file', pack.file, pack.file.name);
    // Named by its digest, nothing goes up: the install is under way at once.
    if (pack.digest && progress) progress(1);
    const d = await api('install', form, pack.digest ? undefined : progress);
    if (d && d.gone === true && pack.digest) {
      pack.digest = '';
      continue;
    }
    if (d && typeof d.digest === 'string') pack.digest = d.digest;
    return d;
  }
}

// The server's dry run of installing the archive: what it would do, or the
// refusal it would give, with nothing written. The refusal stands on the
// archive's line.
async function dryRun(pack) {
  const d = await sendArchive(pack, { path: db.path, check: '1' });
  pack.dry = d && typeof d === 'object' ? d : { error: '安装失败' };
  pack.error = pack.dry.error || '';
}

// Every scan asks the archives' dry runs again before it draws their lines:
// what they would do changes with the folder, by this program or by hand.
async function recheck() {
  for (const pack of archives) if (pack.state !== 'running') await dryRun(pack);
}

async function check(files) {
  packs = [];
  archives = [];
  for (const f of Array.from(files)) {
    const name = f.name.replace(/^.*[\\/]/, '');
    const form = new FormData();
    form.append('file', f, f.name);
    uploading = name;
    render();
    // The manifests, then the server's dry run of installing it.
    const pack = { file: f, name, answer: null, state: '', share: undefined, error: '' };
    try {
      const d = await api('zip', form, (share) => showProgress('upload', share));
      // A RAR or 7z upload comes back with the server's word on it instead.
      const refused = d && typeof d.error === 'string' ? d.error : '';
      pack.answer = refused ? {} : d;
      if (refused) {
        pack.dry = { error: refused };
        pack.error = refused;
      } else await dryRun(pack);
    } catch (e) {
      // The check stops here; the file's progress row mustn't stay.
      uploading = null;
      render();
      throw e;
    }
    uploading = null;
    archives.push(pack);
    packs.push(...zipRows(pack));
    render();
  }
}

// The ZIP tab's rows: a line's text, its verdict, and on the first line of
// an archive its action, or its progress while it runs; the file on its way
// last. Searched as their texts alone.
function drawZip(rows, drawing, needle) {
  let last;
  rows.forEach((r, i) => {
    if (!rowMatches(r.text, needle)) return;
    add(drawing, zipRow(r, r.pack !== last), tab + '\n' + i);
    last = r.pack;
  });
  if (uploading !== null) {
    add(drawing, '<article class="upload"><div>' + esc(uploading) + '　正在上传…</div>' + progressBar('upload') + '</article>', 'upload');
  }
  drawUnpacking(drawing);
}

function zipRow(r, first) {
  const p = r.pack;
  let tail = '';
  if (first && p.state === 'running') {
    tail = '<small>' + (p.share === 1 ? '正在安装…' : '正在上传…') + '</small>' + progressBar(archives.indexOf(p), p.share);
  } else if (first && p.action) {
    tail = '<button type="button" class="zipact" data-install="' + archives.indexOf(p) + '">' + esc(p.action.label) + '</button>';
  }
  if (first && p.error) tail += '<small class="failed">' + esc(p.error) + '</small>';
  if (first && p.notes) for (const note of p.notes) tail += '<small class="also">' + esc(note) + '</small>';
  return '<article class="zip"><aside>' + breakable(r.text) + '</aside><span class="verdict ' + r.verdict.kind + '">' +
    r.verdict.label + '</span>' + tail + '</article>';
}

// A line may break after a separator in a file or folder name, so that a
// long name breaks there rather than anywhere in a word.
function breakable(text) {
  // Never inside a version number: "1.49.0" stays whole on its line.
  return esc(text).replace(/([/\\_.\-])(?=[^\s　])/g, (c, _, at, all) => (c === '.' && /\d/.test(all[at - 1] || '') && /\d/.test(all[at + 1] || '') ? c : c + '<wbr>'));
}

function progressBar(name, share) {
  return '<progress data-for="' + name + '" max="1"' + (share === undefined ? '' : ' value="' + share + '"') + '></progress>';
}

// Progress is set in place: a redraw for every step of an upload is waste.
function showProgress(name, share) {
  const bar = document.querySelector('#list progress[data-for="' + name + '"]');
  if (!bar) return;
  if (share === undefined) bar.removeAttribute('value');
  else bar.value = share;
}

// Installs archive j of the last check, as one change like any other.
async function install(j) {
  const pack = archives[j];
  if (busy || !pack || !pack.action) return;
  if (pack.action.ask && !(await ask(pack.action.ask, [], pack.action.label))) return;
  pack.state = 'running';
  pack.share = 0;
  pack.error = '';
  render();
  try {
    const d = await runChange(() => sendArchive(pack, { path: db.path }, (share) => {
      pack.share = share;
      if (share === 1) render();
      else showProgress(j, share);
    }), {
      failure: '安装失败',
      refused: (why) => {
        pack.error = why;
        notice(pack.name + '：' + why, { error: true });
      },
      went: () => { pack.state = ''; },
      said: (answer) => changeText(answer.changes, false),
    });
    if (d) installNotices(d);
    // The keyboard stays on the archive's line, which was drawn anew.
    const again = d && document.querySelector('#list [data-install="' + j + '"]');
    if (again) again.focus({ preventScroll: true });
  } finally {
    // A refusal or a failed call leaves the line without its progress.
    const stuck = pack.state === 'running';
    pack.state = '';
    if (stuck) render();
  }
}

// What an install left as it was, told beside its result: the pack's parts
// the new version no longer has (switched off in one undoable batch), and
// files that belong to no mod.
function installNotices(d) {
  const left = Array.isArray(d.left) ? d.left : [];
  if (left.length) {
    notice('新版本不再包含：' + leftNames(left).join('、'), { action: { label: '全部停用', run: () => switchOff(left) } });
  }
  if (d.loose > 0 && Array.isArray(d.ignored) && d.ignored.length) notice('未安装 ' + looseFiles(d));
}

// One /toggle batch switching off the folders, itself undoable.
function switchOff(dirs) {
  return runChange(() => api('toggle', { path: db.path, dirs, on: false }), {
    said: () => '已停用 ' + dirs.length + ' 项',
  });
}

// A dropped folder goes to the installer as the archive it came in: a
// stored ZIP the page builds (storedZip), holding the folder by its name, so
// that it gets every check an archive gets.
// The files below a dropped folder entry, named from the folder on.
async function folderFiles(entry) {
  const out = [];
  const walk = async (e, prefix) => {
    if (e.isFile) {
      const file = await new Promise((ok, fail) => e.file(ok, fail));
      out.push({ name: prefix + e.name, bytes: new Uint8Array(await file.arrayBuffer()) });
      return;
    }
    const reader = e.createReader();
    for (;;) {
      const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
      if (!batch.length) return;
      for (const child of batch) await walk(child, prefix + e.name + '/');
    }
  };
  await walk(entry, '');
  return out;
}

// The dropped folders as archives for check.
async function folderArchives(entries) {
  const out = [];
  for (const entry of entries) {
    const zip = folderArchive(entry.name, await folderFiles(entry));
    if (zip) out.push(zip);
  }
  return out;
}

// One folder's files as an archive; a folder without a manifest, or too
// large for the page's archive, is said so instead (null).
function folderArchive(name, files) {
  if (!files.some((f) => /(^|\/)manifest\.json$/i.test(f.name))) {
    notice('文件夹 ' + name + ' 里没有模组清单（manifest.json），未安装', { error: true });
  } else if (files.length > 65535 || files.reduce((n, f) => n + f.bytes.length, 0) >= 2 ** 32) {
    notice('文件夹 ' + name + ' 太大，请先用压缩软件压成 ZIP 再拖进来', { error: true });
  } else {
    return new File([storedZip(files)], name, { type: 'application/zip' });
  }
  return null;
}
