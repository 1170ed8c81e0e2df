// Categories for records the catalogue leaves in 其他: frameworks by the mods that need them, content packs by
// their framework, Content Patcher packs by what they change, the rest by the words of their name, folder and
// description.

// The word table, read once: English entries by their words joined with
// blanks, the others (Chinese) by their first character, since they are
// found inside a text.
const wordTable = (() => {
  const words = new Map();
  const others = new Map();
  // The first words of the phrases: only after one of them is a longer
  // phrase looked for.
  const starts = new Set();
  for (const [category, lines] of Object.entries(categoryWords)) {
    for (const entry of lines.join(', ').split(', ')) {
      const cut = entry.lastIndexOf(' ');
      const text = entry.slice(0, cut);
      const hit = { category, text, weight: Number(entry.slice(cut + 1)) };
      if (/^[a-z ]+$/.test(text)) {
        words.set(text, hit);
        if (text.includes(' ')) starts.add(text.slice(0, text.indexOf(' ')));
      } else {
        if (!others.has(text[0])) others.set(text[0], []);
        others.get(text[0]).push(hit);
      }
    }
  }
  return { words, others, starts };
})();

// A text's words as whole words: runs of ASCII letters, lower-cased, a
// capital inside a run beginning a new word ("NPCMapLocations" is "npc map
// locations", "NPCs" stays "npcs"), so that folder names written together still read as words.
function wordsOf(text) {
  const split = text.replace(/([a-z])([A-Z])/g, '$1 $2').replace(/([A-Z]+)([A-Z][a-z]{2})/g, '$1 $2');
  return split.toLowerCase().match(/[a-z]+/g) || [];
}

// The table's entries found in a text, each once.
function wordHits(text) {
  const found = new Set();
  const words = wordsOf(text);
  for (let i = 0; i < words.length; i++) {
    const hit = wordTable.words.get(words[i]);
    if (hit) found.add(hit);
    if (!wordTable.starts.has(words[i])) continue;
    let phrase = words[i];
    for (let n = i + 1; n < i + 3 && n < words.length; n++) {
      phrase += ' ' + words[n];
      const longer = wordTable.words.get(phrase);
      if (longer) found.add(longer);
    }
  }
  // The other entries are Chinese: only a text with such letters can hold one.
  if (!/[^\x00-\x7f]/.test(text)) return found;
  for (let i = 0; i < text.length; i++) {
    const starting = wordTable.others.get(text[i]);
    if (starting) for (const hit of starting) if (text.startsWith(hit.text, i)) found.add(hit);
  }
  return found;
}

// The category the words of a record point to, or undefined. The name and
// the folder count twice, the description once.
function wordCategory(m) {
  const text = (v) => (typeof v === 'string' ? v : '');
  const sums = new Map();
  const add = (hits, times) => {
    for (const h of hits) sums.set(h.category, (sums.get(h.category) || 0) + h.weight * times);
  };
  add(wordHits(text(m.Name) + ' / ' + m.dir), 2);
  add(wordHits(text(m.Description)), 1);
  const ranked = [...sums.values()].sort((a, b) => b - a);
  if (!ranked.length || ranked[0] - (ranked[1] || 0) < wordMargin) return undefined;
  return [...sums].find(([, sum]) => sum === ranked[0])[0];
}

// The target table by the first part of the asset name, each part's
// prefixes longest first: [prefix, category], the category '' for none.
const prefixTable = (() => {
  const byHead = new Map();
  for (const [category, list] of Object.entries(targetPrefixes)) {
    for (const prefix of list) {
      const head = prefix.split('/')[0];
      if (!byHead.has(head)) byHead.set(head, []);
      byHead.get(head).push([prefix, category]);
    }
  }
  for (const list of byHead.values()) list.sort((a, b) => b[0].length - a[0].length);
  return byHead;
})();

// The category one asset name (as assetKey gives it) points to: '' for
// none, undefined for a name the table doesn't know.
function prefixCategory(key) {
  const list = prefixTable.get(key.split('/')[0]) || [];
  const hit = list.find(([prefix]) => key.startsWith(prefix));
  return hit && hit[1];
}

// The category a Content Patcher pack's targets weigh most, each asset once,
// or undefined when no category holds targetShare of those the table places
// (or two hold as many). A pack that gives an NPC a life counts that NPC's
// looks for it.
function targetCategory(m) {
  const placed = [...new Set(entriesOf(m).map((e) => assetKey(e.target)))]
    .map((key) => [key, prefixCategory(key)]).filter(([, category]) => category);
  const life = placed.some(([, category]) => category === '社交与生活');
  const sums = new Map();
  let counted = 0;
  for (const [key, found] of placed) {
    const category = life && found === '角色与穿搭' && lookPrefixes.some((p) => key.startsWith(p)) ? '社交与生活' : found;
    const weight = own(targetWeights, key) ?? 1;
    counted += weight;
    sums.set(category, (sums.get(category) || 0) + weight);
  }
  const ranked = [...sums].sort((a, b) => b[1] - a[1]);
  if (!ranked.length || ranked[0][1] < targetShare * counted || (ranked[1] && ranked[1][1] === ranked[0][1])) return undefined;
  return ranked[0][0];
}

// The keys each record requires, counted once per record, other than its own.
function countNeeds(m, needed) {
  for (const k of new Set(needs(m))) if (k !== m.key) needed.set(k, (needed.get(k) || 0) + 1);
}

// The keys that at least three other records require.
function keysNeededByThree(needed) {
  return new Set([...needed].filter(([, n]) => n >= 3).map(([k]) => k));
}

// Per record in 其他: the category the rules give, the first that gives one
// winning. Worked out once per scan.
function guessCategories(list) {
  const guessed = new Map();
  for (const step of guessSteps(list, guessed)) step();
  return guessed;
}

// The same in steps, which scan runs in tasks of their own: the needs of
// each record counted, then one record a step, each guess put in guessed.
function guessSteps(list, guessed) {
  const needed = new Map();
  let frameworks;
  const one = (m) => {
    if (catalogue(m).category !== special.otherCategory) return;
    const pack = m.ContentPackFor && typeof m.ContentPackFor.UniqueID === 'string' ? idKey(m.ContentPackFor.UniqueID) : '';
    const category = frameworks.has(m.key) ? '框架与素材' : own(packFrameworks, pack) ?? targetCategory(m) ?? wordCategory(m);
    if (category) guessed.set(m, category);
  };
  return [...list.map((m) => () => countNeeds(m, needed)), () => { frameworks = keysNeededByThree(needed); },
    ...list.map((m) => () => one(m))];
}
