// Parts of a large mod that switch together.
const bundleCodes = ['3753', '5787', '7286', '8587', '39082', '35341'];

async function flip(i) {
  if (busy) return;
  const m = mods[i];
  if (!m) return;
  const on = m.off;
  const set = [m];
  // The set grows while it is walked, so members that join are walked too.
  for (let j = 0; j < set.length; j++) {
    const x = set[j];
    const cx = code(x);
    const bundled = bundleCodes.includes(cx);
    const xNeeds = needs(x);
    for (const y of mods) {
      if (y.off !== m.off || set.includes(y)) continue;
      if ((bundled && code(y) === cx) || (on ? xNeeds.includes(y.key) : needs(y).includes(x.key))) set.push(y);
    }
  }
  if (on) {
    const missing = [];
    for (const x of set) for (const k of needs(x)) if (!mods.some((y) => y.key === k)) missing.push(k);
    if (missing.length) {
      alert('缺少前置 ' + missing.join(', '));
      return;
    }
  }
  const cat = classify(m);
  if (set.length > 1 || cat === '地图扩展' || cat === '框架与素材') {
    const text = '将' + (on ? '启用' : '停用') + set.length + ' 项，含关联组件。更改扩展可能影响原存档，请先备份。\n' +
      set.map((x) => x.Name).join('\n');
    if (!confirm(text)) return;
  }
  busy = true;
  try {
    const d = await api('toggle', { path: db.path, dirs: set.map((x) => x.dir), on });
    if (d && d.error) {
      alert(d.error);
    } else {
      chosen = m.key;
      await scan();
    }
  } finally {
    busy = false;
  }
}

// The mod's number on the Nexus site: from its update keys, else from a
// folder name of the form "N123 title".
function nexusOf(m) {
  const keys = m.UpdateKeys == null ? '' : String(m.UpdateKeys);
  const k = /Nexus:\s*(\d+)/i.exec(keys);
  if (k) return k[1];
  const d = /^N(\d+) /.exec(m.dir);
  return d ? d[1] : '';
}

async function peekAt(i, manual = false) {
  const token = ++seq;
  const box = el('peek');
  const m = i == null ? undefined : mods[i];
  if (!m || tab !== 0) {
    box.innerHTML = '';
    return;
  }
  chosen = m.key;
  for (const row of document.querySelectorAll('article[data-i]')) {
    row.classList.toggle('focus', Number(row.dataset.i) === i);
  }
  const c = code(m);
  const p = info(m);
  const nexus = nexusOf(m);
  const deps = needs(m).map((k) => {
    const y = mods.find((x) => x.key === k);
    return y && y.Name ? y.Name : k;
  });
  const about = c === '38814' || c === '37220' ? '使用 Fashion Sense 手持镜换装，快捷键以本机设置为准。' : m.Description;
  box.innerHTML =
    '<small><span class="script">Preview</span>♡　' + esc(classify(m)) + '　♡</small>' +
    '<h2>' + esc(titleOf(m)) + '</h2>' +
    '<div id="shot">读取素材中…</div>' +
    '<p>' + esc(about) + '</p>' +
    '<small>' + esc(m.Name) + '　v' + esc(m.Version) + '<br>' + esc(m.Author) + '<br>前置　' +
    esc(deps.length ? deps.join('、') : '未声明') + '</small>' +
    '<p>' + esc(p.note) + '</p>' +
    '<button type="button">编辑档案</button> ' + link(p.url, '原帖') + ' ' +
    (nexus ? link('https://www.nexusmods.com/stardewvalley/mods/' + nexus, 'N 网') : '') +
    '<p><small>开关在下次启动游戏时生效。关闭会保留配置与文件。</small></p>';
  box.querySelector('button').addEventListener('click', () => show(i));
  // On a narrow window the panel stands above the list, out of sight.
  if (manual && window.innerWidth <= 760) box.scrollIntoView({ block: 'start' });

  const d = await api('preview', (m.off ? OFF : '') + m.dir);
  const imgs = d && Array.isArray(d.imgs) ? d.imgs : [];
  if (seq !== token) return;
  const shot = el('shot');
  if (!shot) return;
  if (!imgs.length) {
    shot.innerHTML = '<strong>' + (m.off ? '已关闭' : '已启用') + '</strong><small>' + esc(m.dir) + '</small>';
    return;
  }
  let n = 0;
  const paint = () => {
    shot.innerHTML = '<img alt="包内素材"><small>包内素材　' + (n + 1) + ' / ' + imgs.length + '</small>' +
      (imgs.length > 1 ? '<button type="button">下一张</button>' : '');
    const img = shot.querySelector('img');
    if (c === '38814') img.addEventListener('load', () => spriteCrop(img));
    // Set as a property, so an address can never break out of the markup.
    img.src = imgs[n];
    const next = shot.querySelector('button');
    if (next) next.addEventListener('click', () => { n = (n + 1) % imgs.length; paint(); });
  };
  paint();
}

// Re-frames a sprite sheet: the figure in the top-left 144 × 144 cell,
// enlarged so its larger side is 115 px and centred on the canvas.
function spriteCrop(img) {
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = 144;
  canvas.style.cssText = 'width:195px;max-width:100%;image-rendering:pixelated';
  const g = canvas.getContext('2d', { willReadFrequently: true });
  g.drawImage(img, 0, 0);
  const px = g.getImageData(0, 0, 144, 144).data;
  let left = 144, top = 144, right = 0, bottom = 0;
  for (let y = 0; y < 144; y++) {
    for (let x = 0; x < 144; x++) {
      if (px[(y * 144 + x) * 4 + 3] > 16) {
        if (x < left) left = x;
        if (y < top) top = y;
        if (x > right) right = x;
        if (y > bottom) bottom = y;
      }
    }
  }
  if (right > left) {
    const w = right - left + 1, h = bottom - top + 1, k = 115 / Math.max(w, h);
    g.clearRect(0, 0, 144, 144);
    g.imageSmoothingEnabled = false;
    g.drawImage(img, left, top, w, h, 72 - w * k / 2, 72 - h * k / 2, w * k, h * k);
  }
  img.replaceWith(canvas);
}

async function check(files) {
  packs = [];
  for (const f of Array.from(files)) {
    const name = f.name.replace(/^.*[\\/]/, '');
    const form = new FormData();
    form.append('file', f, f.name);
    const d = await api('zip', form);
    const texts = d && typeof d === 'object' ? Object.values(d) : [];
    if (!texts.length) packs.push(name + '　未读到清单');
    for (const t of texts) {
      let line;
      try {
        const x = parse(t);
        if (typeof x.UniqueID !== 'string') throw new Error('no UniqueID');
        const key = x.UniqueID.toLowerCase();
        const have = mods.filter((y) => y.key === key).map((y) => y.Version).join(' / ');
        const title = x.Name == null || x.Name === '' ? x.UniqueID : x.Name;
        const version = x.Version == null || x.Version === '' ? '未知' : x.Version;
        line = name + '　' + title + '　已装 ' + (have || '未匹配') + '　包内 ' + version;
      } catch {
        line = name + '　清单无效';
      }
      packs.push(line);
    }
    render();
  }
}

async function quit() {
  await api('exit');
  document.body.textContent = '小树洞已退出，可以关闭此页。';
}

const profileFields = ['alias', 'category', 'source', 'url', 'note'];

function show(i) {
  current = mods[i];
  const p = info(current);
  const name = current.Name == null || current.Name === '' ? current.UniqueID : current.Name;
  el('titleText').textContent = name;
  for (const f of profileFields) el(f).value = p[f] == null ? '' : p[f];
  el('edit').showModal();
}

async function save() {
  const p = {};
  for (const f of profileFields) p[f] = el(f).value.trim();
  db['@' + current.key] = p;
  const ok = await api('save', db);
  if (ok !== true) {
    alert('保存失败');
    return;
  }
  el('edit').close();
  render();
}
