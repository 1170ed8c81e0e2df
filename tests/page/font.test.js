// The fonts are built in cut into slices by character, each its own
// @font-face: every slice must hold exactly the characters its
// unicode-range names (one more would never be drawn from it, one fewer
// would fall back to another font), the Chinese slices together what the
// one subset held, and the page drawn from the slices must look exactly as
// it does in the whole fonts.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { open, closeBrowser, browser, harness, root } = require('./fixture.js');
const { decodePng } = require('../png.js');

test.after(closeBrowser);

const built = path.join(path.dirname(harness.bin), 'fonts');
const whole = {
  WBLace: '/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Regular.ttf',
  WBScript: path.join(root, 'node_modules/@expo-google-fonts/great-vibes/400Regular/GreatVibes_400Regular.ttf'),
  WBType: path.join(root, 'node_modules/@expo-google-fonts/special-elite/400Regular/SpecialElite_400Regular.ttf'),
};

// The code points each font maps, read with fontTools (Debian's python3-fonttools).
function cmaps(files) {
  const out = execFileSync('/usr/bin/python3', ['-c', `
import json, sys
from fontTools.ttLib import TTFont
print(json.dumps({f: sorted(TTFont(f).getBestCmap()) for f in sys.argv[1:]}))`, ...files],
  { encoding: 'latin1', maxBuffer: 1 << 26 });
  return Object.fromEntries(Object.entries(JSON.parse(out)).map(([f, codes]) => [f, new Set(codes)]));
}

function rangeSet(text) {
  const out = new Set();
  for (const part of text.split(',')) {
    const [a, b = a] = part.replace(/^U\+/, '').split('-').map((x) => parseInt(x, 16));
    for (let c = a; c <= b; c++) out.add(c);
  }
  return out;
}

// The @font-face rules of the served page: family, slice name, its characters.
function faces(html) {
  return [...html.matchAll(/@font-face\{font-family:"(\w+)";src:url\("[^"]*\/([\w.-]+\.ttf)"\)[^}]*unicode-range:([^;}]+)\}/g)]
    .map(([, family, name, range]) => ({ family, name, codes: rangeSet(range) }));
}

// The share of pixels that differ between two screenshots of the same size.
function differingPixels(a, b) {
  const [x, y] = [decodePng(a), decodePng(b)];
  assert.deepEqual([x.width, x.height], [y.width, y.height]);
  let n = 0;
  for (let i = 0; i < x.data.length; i += 4) if (x.data.readUInt32BE(i) !== y.data.readUInt32BE(i)) n++;
  return n / (x.width * x.height);
}

// The characters whose glyph in a slice is not the whole font's: another
// outline or another advance. pairs: [[slice, whole font]].
function otherGlyphs(pairs) {
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', `
import json, sys
from fontTools.ttLib import TTFont
def glyph(font, code):
    name = font.getBestCmap()[code]
    coords, ends, flags = font['glyf'][name].getCoordinates(font['glyf'])
    return [list(coords), list(ends), [f & 1 for f in flags], font['hmtx'][name][0]]
wholes = {}
out = []
pairs = json.loads(sys.argv[1])
for part, whole in pairs:
    w = wholes.setdefault(whole, TTFont(whole))
    p = TTFont(part)
    out += [f"{part.rsplit('/', 1)[-1]} U+{c:X}" for c in p.getBestCmap() if glyph(p, c) != glyph(w, c)]
print(json.dumps(out))`, JSON.stringify(pairs)], { encoding: 'utf8', maxBuffer: 1 << 24 }));
}

function gb2312() {
  return execFileSync('/usr/bin/python3', ['-c', `
out = []
for a in range(0xA1, 0xF8):
    for b in range(0xA1, 0xFF):
        try: out.append(ord(bytes([a, b]).decode("gb2312")))
        except UnicodeDecodeError: pass
print(" ".join(map(str, out)))`], { encoding: 'latin1' }).trim().split(' ').map(Number);
}

test('font: each slice maps exactly its unicode-range, the Chinese slices hold the page and GB2312, and the program serves the built slices', async (t) => {
  const srv = await harness.start();
  t.after(() => srv.stop());
  const html = (await harness.send(srv, 'GET', `/${srv.key}`)).body.toString('utf8');
  const all = faces(html);
  assert.ok(all.filter((f) => f.family === 'WBLace').length >= 60, 'the Chinese font in many slices');
  assert.deepEqual([...new Set(all.map((f) => f.family))].sort(), ['WBLace', 'WBScript', 'WBType']);
  const maps = cmaps([...all.map((f) => path.join(built, f.name)), ...Object.values(whole)]);

  const union = {};
  for (const f of all) {
    const mapped = maps[path.join(built, f.name)];
    assert.deepEqual([...f.codes].filter((c) => !mapped.has(c)), [], `${f.name}: named, not in it`);
    assert.deepEqual([...mapped].filter((c) => !f.codes.has(c)), [], `${f.name}: in it, not named`);
    const u = (union[f.family] ||= new Set());
    for (const c of f.codes) {
      assert.ok(!u.has(c), `U+${c.toString(16)} in two slices of ${f.family}`);
      u.add(c);
    }
    const served = await harness.send(srv, 'GET', `/${srv.key}/${f.name}`);
    assert.ok(served.body.equals(fs.readFileSync(path.join(built, f.name))), `${f.name} served as built`);
    // The Windows build makes its own, from the same rule: the same bytes.
    const windows = path.join(root, 'build-win', 'fonts', f.name);
    if (fs.existsSync(windows)) assert.ok(fs.readFileSync(windows).equals(served.body), `${f.name}: build-win's the same`);
  }
  // The Latin fonts whole (the typewriter one in its old range), the Chinese one as its subset was.
  assert.deepEqual([...maps[whole.WBScript]].filter((c) => !union.WBScript.has(c)), []);
  const typeRange = rangeSet('U+20-7E,U+C0-24F');
  assert.deepEqual([...maps[whole.WBType]].filter((c) => typeRange.has(c) !== union.WBType.has(c)), []);
  const dir = path.join(root, 'assets', 'page');
  const chars = new Set();
  for (const f of fs.readdirSync(dir)) for (const c of fs.readFileSync(path.join(dir, f), 'utf8')) chars.add(c.codePointAt(0));
  assert.ok(chars.has(0x67F3), 'the page\'s own texts were read');
  const missing = [...chars].filter((c) => c >= 0x20 && !union.WBLace.has(c)).map((c) => String.fromCodePoint(c));
  assert.deepEqual(missing, [], 'characters of the page in no slice');
  const lost = gb2312().filter((c) => maps[whole.WBLace].has(c) && !union.WBLace.has(c)).map((c) => String.fromCodePoint(c));
  assert.deepEqual(lost.slice(0, 20), [], `${lost.length} GB2312 characters of the full font in no slice`);
  assert.deepEqual(otherGlyphs(all.map((f) => [path.join(built, f.name), whole[f.family]])), [], 'glyphs not as in the whole font');
  // The page's characters come in the first slice, asked for at once.
  const first = all.find((f) => f.name === 'lace-0.ttf');
  assert.deepEqual([...chars].filter((c) => c >= 0x80 && union.WBLace.has(c) && !first.codes.has(c)), []);
  for (const name of ['type-0.ttf', 'lace-0.ttf', 'script-0.ttf']) assert.ok(html.includes(`<link rel="preload" href="/${srv.key}/${name}"`), name);
});

// The demo folder with one mod more whose name has a rare character, drawn
// twice: from the program's slices, and with every @font-face rule swapped
// for the three whole fonts. Every text must be drawn in the same fonts
// (Chromium's own account of the fonts each element's text used, glyph by
// glyph), every character box must stand in the same place, and the
// pictures may differ only where Linux's hinting moves a stem: FreeType's
// auto-hinter (Chromium's there) fits stems by measurements over every glyph
// the font file holds, so any subset, the one file built in before too,
// draws a stem a pixel off here and there; a character drawn in another font
// changes far more. The outlines themselves are compared in the test above.
test('font: the demo folder drawn from the slices is drawn in the same fonts, glyphs and places as from the whole fonts, fetching only the slices it shows', async (t) => {
  const base = harness.tempDir('burrow-font-demo-');
  fs.cpSync(path.join(root, 'demo', 'Stardew Valley'), path.join(base, 'Stardew Valley'), { recursive: true });
  const mods = path.join(base, 'Stardew Valley', 'Mods');
  // 鬯 is of GB2312's second level, far from the page's own characters.
  fs.mkdirSync(path.join(mods, 'Rare'));
  fs.writeFileSync(path.join(mods, 'Rare', 'manifest.json'), JSON.stringify({
    Name: 'Aaa 鬯酒小铺', Author: '柳', Version: '1.0.0', UniqueID: 'Test.Rare', Description: '鬯酒：祭祀用的香酒。' }));
  const o = await open({ state: { path: mods, log: harness.toProgramPath(path.join(root, 'demo', 'SMAPI-latest.txt')) } });
  t.after(() => o.close());
  const b = await browser();

  const draw = async (swap) => {
    const context = await b.newContext({ viewport: { width: 1200, height: 800 } });
    try {
      const page = await context.newPage();
      const fetched = new Map();
      page.on('response', (r) => {
        const m = /\/([\w.-]+\.ttf)$/.exec(r.url());
        if (m) fetched.set(m[1], Number(r.headers()['content-length']));
      });
      if (swap) {
        await page.route(o.srv.url, async (route) => {
          const res = await route.fetch();
          let html = await res.text();
          html = html.replace(/<link rel="preload"[^>]*>\n/g, '').replace(/@font-face\{[^}]*\}\n/g, '');
          const rules = Object.keys(whole).map((family) => `@font-face{font-family:"${family}";src:url("/whole/${family}.ttf") format("truetype");font-display:block${family === 'WBType' ? ';unicode-range:U+0020-007E,U+00C0-024F' : ''}}`);
          html = html.replace('<style>\n', '<style>\n' + rules.join('\n') + '\n');
          await route.fulfill({ response: res, body: html });
        });
        await page.route(/\/whole\/\w+\.ttf$/, (route) => route.fulfill({
          contentType: 'font/ttf', body: fs.readFileSync(whole[/(\w+)\.ttf$/.exec(route.request().url())[1]]) }));
      }
      await page.goto(o.srv.url);
      await page.waitForFunction(() => /^已启用/.test(document.getElementById('statusText').textContent));
      await page.waitForLoadState('networkidle');
      await page.click('text=Aaa 鬯酒小铺');
      await page.waitForLoadState('networkidle');
      await page.evaluate(() => document.fonts.ready);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      // Where each drawn text's characters stand.
      const boxes = await page.evaluate(() => {
        const out = [];
        const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
        for (let n; (n = walk.nextNode()); ) {
          if (!n.data.trim()) continue;
          const r = document.createRange();
          r.selectNodeContents(n);
          for (const b of r.getClientRects()) out.push(`${n.data.slice(0, 20)} ${b.x.toFixed(2)},${b.y.toFixed(2)},${b.width.toFixed(2)},${b.height.toFixed(2)}`);
        }
        return out;
      });
      // The fonts each element's text was drawn in, as Chromium counts them.
      const cdp = await context.newCDPSession(page);
      await cdp.send('DOM.enable');
      await cdp.send('CSS.enable');
      const { root: doc } = await cdp.send('DOM.getDocument', { depth: -1 });
      const fonts = [];
      const visit = async (node) => {
        if (['HEAD', 'SCRIPT', 'STYLE'].includes(node.nodeName)) return;
        if ((node.children || []).some((c) => c.nodeType === 3 && c.nodeValue.trim())) {
          const { fonts: used } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId: node.nodeId });
          fonts.push(`${node.nodeName} ${node.children.filter((c) => c.nodeType === 3).map((c) => c.nodeValue).join('').trim().slice(0, 20)}: ` +
            used.map((f) => `${f.familyName} ${f.glyphCount}`).sort().join(', '));
        }
        for (const c of node.children || []) await visit(c);
      };
      await visit(doc);
      const shot = await page.screenshot({ animations: 'disabled', caret: 'hide' });
      return { shot, fetched, boxes, fonts };
    } finally {
      await context.close();
    }
  };

  const sliced = await draw(false);
  const reference = await draw(true);
  assert.deepEqual(sliced.fonts, reference.fonts, 'the same fonts for every text');
  assert.ok(sliced.fonts.some((f) => /^B Aaa 鬯酒小铺: LXGW WenKai 4, Special Elite 4$/.test(f)), 'the rare name drawn in the Chinese font: ' + sliced.fonts.filter((f) => f.includes('鬯')).join(' / '));
  assert.deepEqual(sliced.boxes, reference.boxes, 'every text in the same place');
  const changed = differingPixels(sliced.shot, reference.shot);
  assert.ok(changed < 0.01, `${(changed * 100).toFixed(2)} % of the pixels differ`);

  const html = (await harness.send(o.srv, 'GET', `/${o.srv.key}`)).body.toString('utf8');
  const rare = faces(html).find((f) => f.family === 'WBLace' && f.codes.has(0x9B2F));
  assert.ok(sliced.fetched.has(rare.name), `the rare character's slice ${rare.name} fetched when drawn`);
  const lace = [...sliced.fetched.keys()].filter((n) => n.startsWith('lace-'));
  const slices = faces(html).filter((f) => f.family === 'WBLace').length;
  assert.ok(lace.length < slices / 4, `${lace.length} of ${slices} Chinese slices fetched`);
  const bytes = [...sliced.fetched.values()].reduce((a, n) => a + n, 0);
  t.diagnostic(`fetched ${bytes} font bytes in ${sliced.fetched.size} slices: ${[...sliced.fetched.keys()].join(' ')}`);
});
