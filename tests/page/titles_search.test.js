// Titles that tell the parts of one large mod apart, and a search that finds
// what it says: an author by the Author field, a required ID only when the
// search looks like one.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { gameFolder, open, closeBrowser, harness } = require('./fixture.js');

test.after(closeBrowser);

const rsv = (id, extra = {}) => ({ UniqueID: id, Name: 'Ridgeside Village', Author: 'Rafseazz', Version: '2.5.17', UpdateKeys: ['Nexus:7286'], ...extra });
const cp = { UniqueID: 'Pathoschild.ContentPatcher' };

test('titles: the parts of one large mod say which part they are; search by author and by ID', async (t) => {
  const modsDir = gameFolder({
    'Ridgeside/[CP] Ridgeside Village': rsv('Rafseazz.RSVCP', { ContentPackFor: cp }),
    'Ridgeside/Ridgeside Village': rsv('Rafseazz.RidgesideVillage', { EntryDll: 'RidgesideVillage.dll' }),
    'Ridgeside/[FTM] Ridgeside Village': rsv('Rafseazz.RSVFTM', { ContentPackFor: { UniqueID: 'Esca.FarmTypeManager' } }),
    ContentPatcher: { UniqueID: 'Pathoschild.ContentPatcher', Name: 'Content Patcher', Author: 'Pathoschild', Version: '2.5.0', EntryDll: 'ContentPatcher.dll' },
    Lookup: { UniqueID: 'Pathoschild.LookupAnything', Name: 'Lookup Anything', Author: 'Pathoschild', Version: '1.53.0', EntryDll: 'LookupAnything.dll' },
    Fences: { UniqueID: 'Someone.SeasonalFences', Name: 'Seasonal Fences', Author: 'Someone', Version: '1.0.0', ContentPackFor: cp },
    Shops: { UniqueID: 'Other.ShopsExpanded', Name: 'Shops Expanded', Author: 'Other', Version: '1.0.0', ContentPackFor: cp },
  });
  const o = await open({ state: { path: modsDir }, env: { HOME: harness.tempDir() } });
  t.after(() => o.close());
  const { page } = o;
  const titles = () => page.locator('#list article b').allInnerTexts();
  const all = await titles();
  for (const want of ['里奇赛德村 · 内容包', '里奇赛德村 · 程序', '里奇赛德村 · 农场地图']) assert.ok(all.includes(want), want + ' in ' + all);
  // A mod of its own keeps its plain title.
  assert.ok(all.includes('Content Patcher') && all.includes('万物查询'), all.join('|'));

  const search = async (text) => {
    await page.fill('#q', text);
    return (await titles()).sort();
  };
  assert.deepEqual(await search('Pathoschild'), ['Content Patcher', '万物查询'].sort());
  assert.deepEqual(await search('pathoschild.contentpatcher'), ['Content Patcher', 'Seasonal Fences', 'Shops Expanded', '里奇赛德村 · 内容包'].sort());
});
