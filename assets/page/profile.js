// The profile editor: a mod's alias, category, source, link and note.

const profileFields = ['alias', 'category', 'source', 'url', 'note'];

// Opened on the field named by field, the note's for "写笔记".
function show(i, field) {
  current = mods[i];
  const p = info(current);
  el('titleText').textContent = nameOf(current);
  for (const f of profileFields) el(f).value = p[f] == null ? '' : p[f];
  el('edit').showModal();
  if (field) el(field).focus();
}

// A link as typed: without a scheme it gets "https://"; any scheme but
// http(s) is refused (null). A host with a port ("x.com:8080") has none.
function typedLink(text) {
  if (!text || /^https?:\/\//i.test(text)) return text;
  if (/^[a-z][a-z0-9+.-]*:(?!\d)/i.test(text)) return null;
  return 'https://' + text.replace(/^\/+/, '');
}

async function save() {
  const p = {};
  for (const f of profileFields) p[f] = el(f).value.trim();
  p.url = typedLink(p.url);
  if (p.url === null) {
    alert('链接只能是 http:// 或 https:// 开头的网址');
    el('url').focus();
    return;
  }
  db[profileKey(current)] = p;
  const ok = await api('save', db);
  if (ok !== true) {
    alert('保存失败');
    return;
  }
  el('edit').close();
  render();
  notice('已保存档案');
}
