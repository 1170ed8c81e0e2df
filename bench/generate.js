// Builds the benchmark's data: a large game folder, SMAPI-style logs and ZIP
// uploads. Everything is made from a fixed seed, so two runs measure the same
// bytes. The data is kept between runs under one folder; a stamp file names
// the generator's version, and a changed version builds it again.
//
//   node bench/generate.js [folder, default build/bench-data]
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const z = require('../tests/blackbox/zipfile');
const { png } = require('../tests/png');

const VERSION = 'bench-data 4';
const MOD_COUNT = 2000;
const PACKS = 25;            // pack folders holding 8 mods each
const OFF_EVERY = 10;        // every tenth top-level mod is switched off
const BROKEN = [137, 911, 1444, 1777, 1999];  // mods whose manifest can't be read
const BIG_MOD_FILES = 5000;  // the one mod "/preview" is measured on
const LOG_SIZES = { 'SMAPI-20MB.txt': 20 * 1000 * 1000, 'SMAPI-64MiB.txt': 64 * 1024 * 1024 };
const GiB = 1073741824;
const ZIP_SIZES = { 'upload-1MiB.zip': 1 << 20, 'upload-64MiB.zip': 64 << 20, 'upload-1GiB.zip': GiB };

// A small deterministic generator (mulberry32).
function rng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Noise does not compress, so a picture's size follows its pixel count.
const noise = (w, h, rand) => png(w, h, () => [rand() * 256, rand() * 256, rand() * 256, rand() * 256]);

const words = ['Automate', 'Farm', 'Map', 'Cat', 'Chest', 'Seasonal', 'Cozy', 'Lighting', 'Fish', 'Tree',
  'Barn', 'Portrait', 'Spouse', 'Valley', 'Museum', 'Greenhouse', 'Mine', 'Forage', 'Coop', 'Festival'];
const codes = ['3753', '20236', '9969', '2341', '1536', '28033', '7098', '16856', '52625', '10384'];

function manifest(i, rand, count = MOD_COUNT) {
  const id = `Bench.Author${i % 97}.Mod${i}`;
  const content = i % 3 !== 0;
  const m = {
    Name: `${words[i % words.length]} ${words[(i * 7) % words.length]} ${i}`,
    Author: `Author ${i % 97}`,
    Version: `${1 + (i % 3)}.${i % 10}.${i % 7}`,
    Description: `A made-up mod number ${i}, one of the many in a large Mods folder. 这是第 ${i} 个模组。`,
    UniqueID: id,
    UpdateKeys: [`Nexus:${codes[i % codes.length]}${i}`],
    Dependencies: [{ UniqueID: `Bench.Author${(i + 1) % 97}.Mod${(i * 7 + 1) % count}` },
      { UniqueID: `Bench.Missing${i % 13}`, IsRequired: rand() < 0.3 }],
  };
  if (content) m.ContentPackFor = { UniqueID: 'Pathoschild.ContentPatcher', MinimumVersion: '2.0.0' };
  else { m.EntryDll = `Mod${i}.dll`; m.MinimumApiVersion = '4.0.0'; }
  return JSON.stringify(m, null, 2);
}

// Content Patcher packs as real ones are written: most with a few entries,
// some (new NPCs, expansions) with dozens; data entries carry their records,
// so most of a file's bytes are Entries; some have a ConfigSchema, When
// conditions and tokens, and a quarter keep part of their changes in include
// files. Portraits and maps come from small pools, so packs meet on assets as
// a player's packs do.
const npcs = ['Abigail', 'Alex', 'Caroline', 'Clint', 'Demetrius', 'Elliott', 'Emily', 'Evelyn', 'George', 'Gus',
  'Haley', 'Harvey', 'Jas', 'Jodi', 'Kent', 'Krobus', 'Leah', 'Lewis', 'Linus', 'Marnie', 'Maru', 'Pam', 'Penny',
  'Pierre', 'Robin', 'Sam', 'Sebastian', 'Shane', 'Vincent', 'Willy', 'Wizard'];
const places = ['Town', 'Farm', 'Forest', 'Mountain', 'Beach', 'BusStop', 'Backwoods', 'Railroad', 'Desert', 'Woods'];
const images = ['LooseSprites/Cursors', 'TileSheets/furniture', 'Buildings/Barn', 'Buildings/Coop', 'TerrainFeatures/tree1_spring',
  'Maps/spring_outdoorsTileSheet', 'Maps/summer_town', 'Animals/White Chicken', 'Maps/springobjects', 'TileSheets/Craftables',
  'TileSheets/crops', 'Characters/Farmer/hairstyles', 'TerrainFeatures/Flooring'];
const data = ['Data/Objects', 'Data/Shops', 'Data/Characters', 'Data/NPCGiftTastes', 'Data/Events/Town', 'Data/Mail', 'Data/Crops',
  'Data/Machines', 'Data/Furniture', 'Data/Buildings', 'Data/Locations', 'Strings/StringsFromCSFiles', 'Data/CraftingRecipes',
  'Data/Weapons', 'Data/Hats', 'Data/FarmAnimals'];

function change(i, k, rand) {
  const pick = (list) => list[Math.floor(rand() * list.length)];
  const r = rand();
  let c;
  if (r < 0.15) c = { Action: 'Load', Target: `Portraits/${pick(npcs)}`, FromFile: `assets/portrait${k}.png` };
  else if (r < 0.22) c = { Action: 'Load', Target: `Characters/Bench${i}_${k}, Portraits/Bench${i}_${k}`, FromFile: 'assets/{{TargetWithoutPath}}.png' };
  else if (r < 0.27) c = { Action: 'Load', Target: `Maps/Bench${i}_${k}`, FromFile: `assets/maps/room${k}.tmx` };
  else if (r < 0.45) c = { Action: 'EditImage', Target: pick(images), FromFile: `assets/{{season}}_${k}.png`, ToArea: { X: 16 * k, Y: 0, Width: 16, Height: 32 } };
  else if (r < 0.52) c = { Action: 'EditMap', Target: `Maps/${pick(places)}`, FromFile: `assets/maps/patch${k}.tmx`, ToArea: { X: k, Y: 10, Width: 8, Height: 6 } };
  else {
    const entries = {};
    for (let e = 0, n = 1 + Math.floor(rand() * 6); e < n; e++) {
      entries[`{{ModId}}_Thing${k}_${e}`] = { Name: `Thing ${k} ${e}`, DisplayName: `{{i18n:thing.${k}.${e}.name}}`,
        Description: `{{i18n:thing.${k}.${e}.description}}`, Type: 'Basic', Category: -26, Price: 100 + e * 25,
        Texture: `Mods/{{ModId}}/Things`, SpriteIndex: e, ContextTags: ['color_green', 'bench_made'] };
    }
    c = { Action: 'EditData', Target: pick(data), Entries: entries };
  }
  if (rand() < 0.2) c.When = { Season: pick(['spring', 'summer', 'fall', 'winter']), 'HasMod |contains=Bench.Other': true };
  if (rand() < 0.1) c.LogName = `Bench change ${k}`;
  return c;
}

// The files of content pack i: content.json, and its include files.
function contentFiles(i, rand) {
  const count = 1 + Math.floor(rand() ** 2.5 * 80);
  const changes = Array.from({ length: count }, (_, k) => change(i, k, rand));
  const content = { Format: '2.0.0' };
  if (rand() < 0.4) content.ConfigSchema = { EnableSeasonal: { AllowValues: 'true, false', Default: 'true', Description: 'Seasonal looks.' } };
  const files = [];
  if (count > 4 && rand() < 0.25) {
    const cut = count >> 1;
    files.push(['assets/data.json', JSON.stringify({ Changes: changes.splice(cut) }, null, 2)]);
    changes.push({ Action: 'Include', FromFile: 'assets/data.json' });
  }
  content.Changes = changes;
  files.push(['content.json', JSON.stringify(content, null, 2)]);
  return files;
}

// The folder of mod i, relative to Mods.
function modFolder(i, packs = PACKS) {
  const name = `${words[i % words.length]}${String(i).padStart(4, '0')}`;
  if (i < packs * 8) return path.join(`[Pack] ${words[(i >> 3) % words.length]} Collection ${i >> 3}`, name);
  return (i % OFF_EVERY === 0 ? '.burrow-off-' : '') + name;
}

// shape: how many mods, pack folders, broken manifests and asset files per
// mod (at least, and how many more at most), and whether the large
// furniture pack goes in.
const MAIN_SHAPE = { count: MOD_COUNT, packs: PACKS, broken: BROKEN, assets: [40, 61], bigMod: true };

function writeMods(mods, shape = MAIN_SHAPE) {
  const rand = rng(42);
  const pool = [];  // a few dozen distinct images, shared by all the mods
  for (let k = 0; k < 48; k++) pool.push(noise(8 + (k % 6) * 8, 8 + ((k * 5) % 6) * 8, rand));
  let files = 0;
  const put = (rel, bytes) => {
    const p = path.join(mods, rel);
    fs.mkdirSync(path.dirname(p), { recursive: true });
    fs.writeFileSync(p, bytes);
    files++;
  };
  for (let i = 0; i < shape.count; i++) {
    const dir = modFolder(i, shape.packs);
    const text = manifest(i, rand, shape.count);
    put(path.join(dir, 'manifest.json'), shape.broken.includes(i) ? text.slice(0, text.length >> 1) : text);
    if (i % 3 === 0) {
      put(path.join(dir, `Mod${i}.dll`), Buffer.alloc(20000 + (i % 50) * 1000, i & 0xff));
      put(path.join(dir, 'config.json'), JSON.stringify({ Enabled: true, Key: 'F5' }));
    } else {
      for (const [rel, text] of contentFiles(i, rand)) put(path.join(dir, rel), text);
    }
    put(path.join(dir, 'i18n', 'default.json'), JSON.stringify({ name: `Mod ${i}` }));
    put(path.join(dir, 'i18n', 'zh.json'), JSON.stringify({ name: `模组 ${i}` }));
    // 70 more files on average, in two levels of asset folders.
    const assets = shape.assets[0] + Math.floor(rand() * shape.assets[1]);
    for (let a = 0; a < assets; a++) {
      const sub = a % 4 === 0 ? path.join('assets', `set${a % 3}`) : 'assets';
      put(path.join(dir, sub, `sprite${a}.png`), pool[(i + a) % pool.length]);
    }
  }
  if (!shape.bigMod) return { files };
  // The large furniture pack: thousands of tiny sprites, under the size
  // window, and five pictures inside it that sort last, so the walk goes
  // through the whole mod before it has its five.
  const big = '[CP] Big Furniture Pack';
  put(path.join(big, 'manifest.json'), JSON.stringify({ Name: 'Big Furniture Pack', Author: 'Bench', Version: '1.0.0',
    UniqueID: 'Bench.BigFurniture', ContentPackFor: { UniqueID: 'Pathoschild.ContentPatcher' } }, null, 2));
  const tiny = noise(2, 2, rand);
  for (let k = 0; k < BIG_MOD_FILES - 6; k++) {
    put(path.join(big, 'assets', `room${String(k % 40).padStart(2, '0')}`, `piece${k}.png`), tiny);
  }
  for (let k = 0; k < 5; k++) put(path.join(big, 'zz', `picture${k}.png`), noise(96 + k * 40, 96 + k * 40, rand));
  return { files, bigMod: big };
}

function writeLog(file, size, rand) {
  const fd = fs.openSync(file, 'w');
  const lines = [];
  let written = 0;
  let pending = 0;
  for (let i = 0; written + pending < size; i++) {
    const t = `${String(8 + ((i >> 16) % 12)).padStart(2, '0')}:${String((i >> 6) % 60).padStart(2, '0')}:${String(i % 60).padStart(2, '0')}`;
    const mod = `${words[i % words.length]} ${words[(i * 7) % words.length]} ${i % MOD_COUNT}`;
    let line;
    if (i % 5000 === 0) line = `[${t} ALERT SMAPI]    ${mod} 9.${i % 9}.0: https://www.nexusmods.com/stardewvalley/mods/${i % 30000}`;
    else if (i % 700 === 0) line = `[${t} ERROR ${mod}] Failed loading asset number ${Math.floor(rand() * 300)}: missing file.`;
    else line = `[${t} TRACE ${mod}] Loaded content for location ${i % 1000} with ${i % 37} tiles and ${i % 11} layers, patch ${i}.`;
    lines.push(line + '\r\n');
    pending += line.length + 2;
    if (lines.length === 4096) {
      written += fs.writeSync(fd, lines.join(''));
      lines.length = 0;
      pending = 0;
    }
  }
  const tail = lines.join('');
  fs.writeSync(fd, tail.slice(0, size - written));
  fs.closeSync(fd);
}

// A ZIP upload of `size` bytes with the multipart form around it: 100
// deflated manifests and one stored filler.
function uploadPieces(size) {
  const text = (i) => JSON.stringify({ Name: `Mod ${i}`, Author: 'bench', Version: `1.${i}.0`,
    UniqueID: `bench.mod${i}`, Description: 'x'.repeat(600), UpdateKeys: [`Nexus:${1000 + i}`] }, null, 2);
  const members = Array.from({ length: 100 }, (_, i) => ({ name: `Mod${i}/manifest.json`, data: text(i) }));
  const form = z.formAround('bench.zip');
  return z.fillerUpload(members, size - form.head.length - form.tail.length, 'bench.zip');
}

function writePieces(file, pieces) {
  const fd = fs.openSync(file, 'w');
  const zeros = Buffer.alloc(1 << 20);
  for (const p of pieces) {
    if (Buffer.isBuffer(p)) { fs.writeSync(fd, p); continue; }
    for (let left = p.zeros; left > 0; left -= zeros.length) fs.writeSync(fd, zeros, 0, Math.min(left, zeros.length));
  }
  fs.closeSync(fd);
}

// Builds the data in `folder` unless it is there already; gives where
// everything lies.
function ensure(folder) {
  const game = path.join(folder, 'Stardew Valley');
  const where = {
    folder, game, mods: path.join(game, 'Mods'),
    logs: Object.fromEntries(Object.keys(LOG_SIZES).map((n) => [n, path.join(folder, n)])),
    uploads: Object.fromEntries(Object.keys(ZIP_SIZES).map((n) => [n, path.join(folder, n)])),
  };
  const stampFile = path.join(folder, 'stamp.json');
  try {
    const stamp = JSON.parse(fs.readFileSync(stampFile, 'utf8'));
    if (stamp.version === VERSION) return { ...where, ...stamp };
  } catch { /* not built yet */ }
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(where.mods, { recursive: true });
  fs.writeFileSync(path.join(game, 'StardewModdingAPI.exe'), 'MZ');
  const { files, bigMod } = writeMods(where.mods);
  const rand = rng(7);
  for (const [n, size] of Object.entries(LOG_SIZES)) writeLog(where.logs[n], size, rand);
  for (const [n, size] of Object.entries(ZIP_SIZES)) writePieces(where.uploads[n], uploadPieces(size));
  const stamp = { version: VERSION, files, bigMod, modCount: MOD_COUNT, broken: BROKEN.length };
  fs.writeFileSync(stampFile, JSON.stringify(stamp));
  return { ...where, ...stamp };
}

// The page step's own data, kept apart so that the main data stands as it
// is: a game folder of 10,000 mods (1,000 in 125 pack folders, 25 broken,
// a few asset files each) and a SMAPI-style log of 17 MB.
const PAGE_VERSION = 'page-data 2';
const PAGE_SHAPE = { count: 10000, packs: 125, broken: Array.from({ length: 25 }, (_, k) => 137 + k * 397), assets: [2, 3], bigMod: false };

function ensurePage(folder) {
  const game = path.join(folder, 'Stardew Valley 10000');
  const where = { game, mods: path.join(game, 'Mods'), log: path.join(folder, 'SMAPI-17MB.txt'),
    modCount: PAGE_SHAPE.count, broken: PAGE_SHAPE.broken.length };
  const stampFile = path.join(folder, 'page-stamp.json');
  try {
    if (JSON.parse(fs.readFileSync(stampFile, 'utf8')).version === PAGE_VERSION) return where;
  } catch { /* not built yet */ }
  fs.rmSync(game, { recursive: true, force: true });
  fs.mkdirSync(where.mods, { recursive: true });
  fs.writeFileSync(path.join(game, 'StardewModdingAPI.exe'), 'MZ');
  writeMods(where.mods, PAGE_SHAPE);
  writeLog(where.log, 17 * 1000 * 1000, rng(17));
  fs.writeFileSync(stampFile, JSON.stringify({ version: PAGE_VERSION }));
  return where;
}

// The scan's large case, kept apart too: a game folder of 50,000 mods,
// top-level and on, a few asset files each.
const SCAN_VERSION = 'scan-data 1';
const SCAN_SHAPE = { count: 50000, packs: 0, broken: [], assets: [2, 3], bigMod: false };

function ensureScan(folder) {
  const game = path.join(folder, 'Stardew Valley 50000');
  const where = { mods: path.join(game, 'Mods'), modCount: SCAN_SHAPE.count };
  const stampFile = path.join(folder, 'scan-stamp.json');
  try {
    const stamp = JSON.parse(fs.readFileSync(stampFile, 'utf8'));
    if (stamp.version === SCAN_VERSION) return { ...where, files: stamp.files };
  } catch { /* not built yet */ }
  fs.rmSync(game, { recursive: true, force: true });
  fs.mkdirSync(where.mods, { recursive: true });
  fs.writeFileSync(path.join(game, 'StardewModdingAPI.exe'), 'MZ');
  const { files } = writeMods(where.mods, SCAN_SHAPE);
  fs.writeFileSync(stampFile, JSON.stringify({ version: SCAN_VERSION, files }));
  return { ...where, files };
}

module.exports = { ensure, ensurePage, ensureScan };

if (require.main === module) {
  const folder = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build', 'bench-data'));
  const t0 = Date.now();
  const d = ensure(folder);
  console.log(`${d.folder}: ${d.files} files in the Mods folder, built or found in ${((Date.now() - t0) / 1000).toFixed(1)} s`);
}
