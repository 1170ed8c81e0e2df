// Content packs that change the same asset, from the targets the scan read
// out of each Content Patcher pack. Only one Load of an asset wins, so two
// switched-on packs that both Load it, with nothing keeping them apart, leave
// one of them doing nothing in game; edits of one image or map by several
// packs are applied one after another and usually get along.

// One entry of a pack's targets, its action with marks ("Load/When") and
// its target, as parts.
function targetEntry(action, target) {
  const head = action.split('/');
  return { action: head[0], when: head.includes('When'), priority: head.includes('Priority'), target };
}

// Targets name the same asset in any letter case and with either slash, as
// Content Patcher compares them.
function assetKey(target) {
  return target.trim().replace(/\\/g, '/').replace(/\/+/g, '/').toLowerCase();
}

// A record's entries, as the scan gives them per action; none for a record
// the scan read no targets of.
function entriesOf(m) {
  if (!m.targets) return [];
  return Object.entries(m.targets).flatMap(([action, list]) =>
    (Array.isArray(list) ? list : []).filter((t) => typeof t === 'string').map((t) => targetEntry(action, t)));
}

// Per asset, the switched-on records that Load it and those that edit it as
// an image or a map; one record's entries for an asset taken together, a
// Load conditional only when all of them are.
function assetUsers(list, into = { loads: new Map(), edits: new Map() }) {
  const { loads, edits } = into;
  for (const m of list) {
    if (m.off) continue;
    for (const e of entriesOf(m)) {
      const into = e.action === 'Load' ? loads : e.action === 'EditImage' || e.action === 'EditMap' ? edits : null;
      if (!into) continue;
      const key = assetKey(e.target);
      if (!into.has(key)) into.set(key, new Map());
      const users = into.get(key);
      const had = users.get(m);
      users.set(m, had ? { ...had, when: had.when && e.when, priority: had.priority || e.priority } : e);
    }
  }
  return into;
}

// Why two Loads may not both apply, or nothing when they surely clash.
function conflictDoubt(entries) {
  const why = [];
  if (entries.some((e) => e.when)) why.push('带 When 条件');
  if (entries.some((e) => e.target.includes('{{'))) why.push('目标含令牌');
  if (entries.some((e) => e.priority)) why.push('设了 Priority');
  return why.join('、');
}

// The clue of records that Load one asset, in parts, each name one that
// opens its record: "A 和 B", "A、B 和 C".
function loadClue(users) {
  const list = [...users.keys()];
  const target = users.get(list[0]).target;
  const doubt = conflictDoubt([...users.values()]);
  const parts = [doubt ? '可能冲突：' : '冲突：'];
  list.forEach((m, k) => {
    if (k) parts.push(k === list.length - 1 ? ' 和 ' : '、');
    parts.push({ open: m.dir, name: titleOf(m) });
  });
  parts.push(' 都替换了 ' + target + (doubt ? '（' + doubt + '），可能只有一个会生效' : '，只有一个会生效'));
  return parts;
}

// The clues of the switched-on packs that change one asset: a Load of it by
// more than one (two copies of one mod are a duplicate, told elsewhere), and,
// as information not counted, edits of one image or map by more than one.
// In steps of a few hundred records, which the scan runs in tasks: a folder
// of 10,000 packs reads hundreds of thousands of targets.
const CONFLICT_RECORDS = 500;

function conflictSteps(list = mods) {
  const users = { loads: new Map(), edits: new Map() };
  const steps = [];
  for (let from = 0; from < list.length; from += CONFLICT_RECORDS) steps.push(() => assetUsers(list.slice(from, from + CONFLICT_RECORDS), users));
  steps.push(() => pushConflicts(users));
  return steps;
}

function pushConflicts({ loads, edits }) {
  for (const users of loads.values()) {
    if (new Set([...users.keys()].map((m) => m.key)).size < 2) continue;
    const parts = loadClue(users);
    errors.push(parts.map((p) => (typeof p === 'string' ? p : p.name)).join(''));
    clueFacts[errors.length - 1] = { source: '', parts };
  }
  for (const users of edits.values()) {
    if (users.size < 2) continue;
    errors.push('多个模组修改了 ' + users.values().next().value.target + '：通常可以共存');
    clueFacts[errors.length - 1] = { source: '', quiet: true, after: [...users.keys()].map(titleOf).join('\n') };
  }
}
