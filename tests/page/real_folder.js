// A game folder shaped like a real player's: 170 mods in all 13 categories,
// three pack folders of a large mod's parts, a Chinese pack folder, switched-off
// mods and a missing requirement, SMAPI's log; and a set of some of them. For the page's
// first screen and keyboard trials.
'use strict';
const { makeGame } = require('./fixture.js');

// Category → Nexus codes the catalogue places there (a few of each).
const byCategory = {
  '地图扩展': ['22591', '11111', '9695', '15100'],
  '建筑与家具': ['16856', '43300', '51920', '21413'],
  '角色与穿搭': ['20236', '30139', '32144', '7331', '15266'],
  '景色与光影': ['25925', '38489', '40491', '40775', '51442'],
  '动物与生态': ['52625', '54884', '56459', '2987', '23539'],
  '农场与自动化': ['17761', '3109', '1019', '17252', '8688', '5463', '20667'],
  '背包与物品': ['10384', '20943', '3782', '3214'],
  '社交与生活': ['11148', '17714', '16031', '22714', '24668', '1738', '21001'],
  '界面与查询': ['239', '6893', '7098', '9786'],
  '矿洞与战斗': ['28033', '3094', '963', '18224', '20685', '22479'],
  '辅助与存档': ['2736', '2697', '8386', '31344'],
  '框架与素材': ['2341', '29793', '1536', '20139', '23458', '3231'],
};

const words = ['Cozy', 'Better', 'Seasonal', 'Tiny', 'Rustic', 'Bright', 'Quiet', 'Grand', 'Little', 'Golden'];
const things = ['Fences', 'Lanterns', 'Barns', 'Paths', 'Portraits', 'Shops', 'Crops', 'Chests', 'Menus', 'Mines'];

// Answers { game, mods, set, log }: set is a saved set of about half the mods.
function realFolder() {
  const files = {};
  const put = (dir, m) => { files['Mods/' + dir + '/manifest.json'] = m; };
  const ids = [];
  let n = 0;
  const mod = (dir, extra = {}) => {
    n++;
    const id = extra.UniqueID || 'Player' + (n % 9) + '.Mod' + n;
    const m = { Name: extra.Name || words[n % 10] + ' ' + things[(n * 7) % 10] + ' ' + n, Author: 'Author' + (n % 23),
      Version: '1.' + (n % 7) + '.' + (n % 3), UniqueID: id, Description: 'A small mod.', ...extra };
    put(dir, m);
    ids.push({ UniqueID: id, Name: m.Name, Version: m.Version, folder: dir });
    return m;
  };
  // Known mods, several per category, by update key.
  for (const [, codes] of Object.entries(byCategory)) {
    for (const c of codes) {
      for (let k = 0; k < 2; k++) mod('N' + c + '-' + k, { UpdateKeys: ['Nexus:' + c] });
    }
  }
  // A large mod as three pack folders of parts (Ridgeside Village).
  for (const [part, id] of [['[CP] Ridgeside', 'Rafseazz.RSVCP'], ['Ridgeside Code', 'Rafseazz.RidgesideVillage'], ['[FTM] Ridgeside', 'Rafseazz.RSVFTM']]) {
    mod('Ridgeside Village/' + part, { Name: 'Ridgeside Village', UniqueID: id, UpdateKeys: ['Nexus:7286'] });
  }
  // A Chinese mod pack folder.
  for (let k = 0; k < 6; k++) mod('【整合包】 春日/【前置】 模组' + k, { Name: '春日模组 ' + k });
  // Switched-off mods and one with a missing requirement.
  for (let k = 0; k < 8; k++) mod('.burrow-off-Spare' + k);
  mod('NeedsMissing', { Name: 'Needs Missing', Version: '1.0.0', Dependencies: [{ UniqueID: 'Nobody.Missing' }] });
  // The rest: mods the catalogue leaves in 其他.
  while (n < 170) mod('Other' + n);
  files['ErrorLogs/SMAPI-latest.txt'] = [
    '[09:15:02 INFO  SMAPI] SMAPI 4.1.10 with Stardew Valley 1.6.15 build 24356 on Microsoft Windows 11 Home',
    '[09:15:02 INFO  SMAPI] Mods go here: C:\\Program Files (x86)\\Steam\\steamapps\\common\\Stardew Valley\\Mods',
    '[09:15:02 TRACE SMAPI] Log started at 2026-12-28T09:15:02 UTC',
    '[09:15:03 INFO  SMAPI] Loading mods...',
    '[09:15:05 ERROR SMAPI] Skipped mods',
    '[09:15:05 ERROR SMAPI] --------------------------------------------------',
    '[09:15:05 ERROR SMAPI]    These mods could not be added to your game.',
    '[09:15:05 ERROR SMAPI]',
    "[09:15:05 ERROR SMAPI]       - Needs Missing 1.0.0 because it requires mods which aren't installed (Nobody.Missing).",
    '[09:15:05 ERROR SMAPI]',
    '[09:15:06 INFO  SMAPI] Loaded 161 mods:',
    '',
  ].join('\r\n');
  const { game, mods } = makeGame(files);
  const set = { name: '日常全开', mods: ids.filter((_, i) => i % 2 === 0) };
  return { game, mods, set, log: require('node:path').join(game, 'ErrorLogs', 'SMAPI-latest.txt') };
}

module.exports = { realFolder };
