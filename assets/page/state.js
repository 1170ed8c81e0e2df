// The page's state: the tabs, the variables every part reads, and versions compared as SMAPI compares them.
"use strict";

// The four tabs, in the order of the tab bar; tabTable (list view) holds what
// each one shows.
const TAB_MODS = 0;
const TAB_UPDATES = 1;
const TAB_CLUES = 2;
const TAB_ZIP = 3;

let db = {};
let mods = [];
let updates = [];
let errors = [];
let packs = [];
let tab = TAB_MODS;
let current = null;
let selected = '';
let searchFold = {};
let searchKey = '';
let saving = Promise.resolve();
let chosen = '';
let busy = false;
let seq = 0;
// The number of the latest scan answer taken: an older one stops there.
let scanSeq = 0;
// Whether the last scan, asked to find the game by itself, found none.
let noGame = false;
// The last scan found no folder at the path given, so that the next one that
// does folds the settings away.
let lostFolder = false;
// Whether the last scan found the Mods folder holding no mod at all.
let emptyMods = false;
// Beside errors, per clue index: the log lines that follow a log clue and the
// source named in its bracket block.
let clueFacts = [];
// What SMAPI's diagnostics say about single records: record → texts.
let notes = new Map();
// The log's header: SMAPI's and the game's versions, or null.
let header = null;
// Records that joined the family of their pack folder: record → the records
// of that folder carrying the family's group label.
let families = new Map();
// Categories of the records the catalogue leaves in 其他, from their
// dependents, their framework or their words: record → category.
let guesses = new Map();
// What the last drawing put on the page, for the listeners of the category
// bar and the list: the category of each category button, and the fold
// sections (names in the order of the fold buttons, counts, fold map).
let catChoices = [];
let lastDrawing = { pieces: [], ids: [], shown: [], sections: new Map(), foldKeys: [], closed: {}, lo: 0, hi: 0, nodes: [] };
// The number of the latest list filling: slices of an older one stop.
let listSeq = 0;
// The mod in the detail panel (its index in mods) and its picture pager.
let panel = { i: undefined, imgs: [], n: 0, crop: false };

const OFF = '.burrow-off-';
// Whether folder names are the Windows build's, whose parts "\\" also separates.
let windowsNames = true;
const el = (id) => document.getElementById(id);
// Table lookups by own member only: codes and keys come from the user's disk
// and may be names such as "constructor".
const own = (table, k) => (Object.prototype.hasOwnProperty.call(table, k) ? table[k] : undefined);
const collator = new Intl.Collator();

// Versions ordered as SMAPI orders them: number by number, a missing minor or
// patch part counting as 0 (a fourth part is allowed), a prerelease tag below
// its release, build metadata ignored. Below 0, 0 or above 0; NaN when either
// side is not a version, so that no comparison with it holds.
const versionForm = /^(\d+)(?:\.(\d+))?(?:\.(\d+))?(?:\.(\d+))?(?:-([0-9a-z]+(?:[.-][0-9a-z]+)*))?(?:\+[0-9a-z]+(?:[.-][0-9a-z]+)*)?$/i;

function compareVersions(a, b) {
  const x = typeof a === 'string' || typeof a === 'number' ? versionForm.exec(String(a).trim()) : null;
  const y = typeof b === 'string' || typeof b === 'number' ? versionForm.exec(String(b).trim()) : null;
  if (!x || !y) return NaN;
  for (let i = 1; i <= 4; i++) {
    const c = compareDigits(x[i] || '0', y[i] || '0');
    if (c) return c;
  }
  return comparePrerelease(x[5], y[5]);
}

// Digit texts of any length, without rounding.
function compareDigits(a, b) {
  a = a.replace(/^0+(?=.)/, '');
  b = b.replace(/^0+(?=.)/, '');
  if (a.length !== b.length) return a.length < b.length ? -1 : 1;
  return a < b ? -1 : a > b ? 1 : 0;
}

function comparePrerelease(a, b) {
  if (a === undefined || b === undefined) return a === b ? 0 : a === undefined ? 1 : -1;
  const x = a.toUpperCase().split(/[.-]/);
  const y = b.toUpperCase().split(/[.-]/);
  for (let i = 0; i < Math.max(x.length, y.length); i++) {
    // With all parts before equal, the longer tag is the later one.
    if (i >= x.length) return -1;
    if (i >= y.length) return 1;
    if (x[i] === y[i]) continue;
    if (y[i] === 'UNOFFICIAL') return 1;
    if (x[i] === 'UNOFFICIAL') return -1;
    if (/^\d+$/.test(x[i]) && /^\d+$/.test(y[i])) return compareDigits(x[i], y[i]);
    return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}

// A UniqueID as SMAPI compares IDs: blanks around it left out, letter case
// ignored. Every lookup by ID goes through it; the server's ID key is the
// same rule (tests/shared_rules.json).
function idKey(id) {
  return String(id ?? '').trim().toLowerCase();
}
