// Shared set-up for the page tests: the page's own script run in Node,
// game folders built in temporary folders, and the real server with the page
// open in headless Chromium.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const harness = require('../blackbox/harness.js');

const root = path.resolve(__dirname, '..', '..');
const partsDir = path.join(root, 'assets', 'page');

// The page's script parts in the order the document holds them, as
// CMakeLists.txt lists them: the first script's, then the rest.
function scriptParts() {
  const cmake = fs.readFileSync(path.join(root, 'CMakeLists.txt'), 'utf8');
  return ['PAGE_FIRST', 'PAGE_SCRIPT'].flatMap((list) => {
    const m = new RegExp(`set\\(${list}\\s([^)]*)\\)`).exec(cmake);
    if (!m) throw new Error(`no ${list} list in CMakeLists.txt`);
    return m[1].trim().split(/\s+/);
  });
}

// The script as the served page holds it: its parts joined in order.
function pageScript() {
  return scriptParts().map((name) => fs.readFileSync(path.join(partsDir, name), 'utf8')).join('\n');
}

// Runs the script against inert stand-ins for the document and the network,
// so that its functions can be called directly. Returns an evaluator.
function scriptInNode() {
  const element = () => ({ value: '', innerHTML: '', textContent: '', hidden: false, setAttribute() {}, addEventListener() {}, querySelectorAll: () => [] });
  const elements = new Map();
  const ctx = {
    document: { getElementById: (id) => elements.get(id) || (elements.set(id, element()), elements.get(id)), querySelectorAll: () => [], addEventListener() {} },
    location: { pathname: '/KEY' },
    fetch: () => new Promise(() => {}),
    addEventListener() {},
    alert() {},
    FormData: class {},
    Intl,
  };
  vm.createContext(ctx);
  vm.runInContext(pageScript(), ctx);
  return (expr) => vm.runInContext(expr, ctx);
}

// Writes a game folder: files maps a path below the game folder to its
// content (text, Buffer, or an object written as JSON).
function makeGame(files = {}, base = harness.tempDir('burrow-game-')) {
  const game = path.join(base, 'Stardew Valley');
  fs.mkdirSync(path.join(game, 'Mods'), { recursive: true });
  fs.writeFileSync(path.join(game, 'StardewModdingAPI.exe'), '');
  for (const [rel, content] of Object.entries(files)) {
    const p = path.join(game, rel);
    fs.mkdirSync(path.dirname(p), { recursive: true });
    const bytes = typeof content === 'string' || Buffer.isBuffer(content) ? content : JSON.stringify(content, null, 2);
    fs.writeFileSync(p, bytes);
  }
  return { game, mods: path.join(game, 'Mods') };
}

// A game folder with one folder per mod (manifests given as objects) and
// any other files below Mods; answers the Mods folder.
function gameFolder(mods, files = {}) {
  const all = {};
  for (const [dir, m] of Object.entries(mods)) all['Mods/' + dir + '/manifest.json'] = m;
  for (const [p, bytes] of Object.entries(files)) all['Mods/' + p] = bytes;
  return makeGame(all).mods;
}

// Every folder below Mods that holds a manifest, relative, with "/" between
// parts, sorted.
function manifestFolders(modsDir) {
  const out = [];
  const walk = (rel) => {
    for (const e of fs.readdirSync(path.join(modsDir, rel), { withFileTypes: true })) {
      if (!e.isDirectory()) continue;
      const r = rel ? rel + '/' + e.name : e.name;
      if (fs.existsSync(path.join(modsDir, r, 'manifest.json'))) out.push(r);
      else walk(r);
    }
  };
  walk('');
  return out.sort();
}

// The list's row of the mod drawn with this title.
const rowTitled = (page, title) => page.locator('#list article').filter({ has: page.getByText(title, { exact: true }) });

// A manifest with the usual members; extra members are merged in.
function manifest(id, extra = {}) {
  return { Name: id.split('.').pop(), Author: 'Tester', Version: '1.0.0', UniqueID: id, ...extra };
}

let browserPromise = null;
function browser() {
  if (!browserPromise) {
    const { chromium } = require(path.join(root, 'node_modules', 'playwright-core'));
    browserPromise = chromium.launch({
      executablePath: '/usr/bin/chromium',
      args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
    });
  }
  return browserPromise;
}

async function closeBrowser() {
  if (browserPromise) (await browserPromise).close();
  browserPromise = null;
}

// Starts the server and opens the page. opts: env (extra environment),
// state (a state document written before start, text or object), width,
// wrap (a command line that runs the program, e.g. in a namespace), stateFiles
// (more files for the state folder, name to text),
// wait (false to return before the first scan has been drawn), answerAsk
// (false: the page's own question dialog is left to the test).
async function open(opts = {}) {
  const local = harness.tempDir('burrow-local-');
  const appData = harness.tempDir('burrow-appdata-');
  for (const [name, text] of Object.entries(opts.stateFiles || {})) {
    fs.mkdirSync(path.join(local, 'WillowBurrow'), { recursive: true });
    fs.writeFileSync(path.join(local, 'WillowBurrow', name), text);
  }
  if (opts.state !== undefined) {
    fs.mkdirSync(path.join(local, 'WillowBurrow'), { recursive: true });
    const text = typeof opts.state === 'string' ? opts.state : JSON.stringify(opts.state);
    fs.writeFileSync(path.join(local, 'WillowBurrow', 'burrow.json'), text);
  }
  const srv = await harness.start({ LOCALAPPDATA: harness.toProgramPath(local), APPDATA: harness.toProgramPath(appData), ...(opts.env || {}) },
    opts.wrap ? { wrap: opts.wrap } : {});
  const b = await browser();
  const context = await b.newContext({ viewport: { width: opts.width || 1200, height: opts.height || 800 } });
  const page = await context.newPage();
  const dialogs = [];
  page.on('dialog', (d) => {
    dialogs.push(d.message());
    d.accept();
  });
  // The page's own question dialog is answered yes as the browser's are, its
  // question and every name it lists kept in dialogs, unless the test
  // answers it itself (answerAsk: false).
  if (opts.answerAsk !== false) {
    await page.exposeBinding('burrowAsked', (_, text) => dialogs.push(text));
    await page.addInitScript(() => {
      const show = HTMLDialogElement.prototype.showModal;
      HTMLDialogElement.prototype.showModal = function showModal() {
        show.call(this);
        if (this.id !== 'ask') return;
        const names = Array.isArray(this.names) ? this.names : [];
        window.burrowAsked(document.getElementById('askText').textContent + names.map((n) => '\n' + n).join(''));
        setTimeout(() => this.close('yes'), 0);
      };
    });
  }
  await page.goto(srv.url);
  if (opts.wait !== false) await settled(page);
  const stateFile = path.join(local, 'WillowBurrow', 'burrow.json');
  return {
    srv, page, dialogs, local, appData, stateFile,
    state: () => fs.readFileSync(stateFile, 'utf8'),
    async close() {
      await context.close();
      await srv.stop();
    },
  };
}

// Waits until the status line has left its reading text and no server call
// is open.
async function settled(page) {
  await page.waitForFunction(() => {
    const s = document.getElementById('statusText').textContent;
    return s !== '' && s !== '正在读取本地文件…';
  });
  await page.waitForLoadState('networkidle');
}

// Polls fn until it answers something true; fails after ms.
// A mod's installed version, null while a change has its folder away
// between two renames.
function versionNow(modsDir, dir) {
  try {
    return JSON.parse(fs.readFileSync(path.join(modsDir, dir, 'manifest.json'), 'utf8')).Version;
  } catch {
    return null;
  }
}

async function until(what, fn, ms = 10000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) assert.fail('timed out waiting for ' + what);
    await new Promise((r) => setTimeout(r, 50));
  }
}

module.exports = { pageScript, scriptParts, partsDir, scriptInNode, makeGame, gameFolder, manifestFolders, rowTitled, manifest, browser, closeBrowser, open, settled, until, versionNow, harness, root };
