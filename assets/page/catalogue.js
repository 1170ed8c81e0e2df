// The catalogue: categories, groups, known mods, titles and special cases; a record's code, category, group and family.

const classes = {
  "地图扩展": "3753 5787 7286 8587 22591 11111 9695 15100",
  "建筑与家具": "16856 39082 43300 51920 21413",
  "角色与穿搭": "20236 30139 32144 Elegant 7331 15266 37220 38814 9969",
  "景色与光影": "DynamicReflections Earthy 25925 38489 38986 40491 40775 51442",
  "动物与生态": "StrayCats VisibleFish 52625 54884 56459 2987 23539",
  "农场与自动化": "Automate TractorMod 17761 Calendar 3109 1019 17252 8688 5463 20667 6304 15863",
  "背包与物品": "ChestsAnywhere CJBItemSpawner CJBShowItemSellPrice 10384 20943 3782 3214",
  "社交与生活": "11148 17714 16031 22714 24668 35054 1738 21001 7842 35341 15497 520 20599 32078 20648",
  "界面与查询": "LookupAnything Magical 239 6893 7098 9786",
  "矿洞与战斗": "28033 3094 963 18224 20685 22479",
  "辅助与存档": "2736 2697 8386 31344 CJBCheatsMenu ConsoleCommands SaveBackup",
  "框架与素材": "2341 29793 ContentPatcher SpaceCore GenericModConfigMenu MiscMapActionsProperties MappingExtensions 10448 1536 20139 23458 3231 36089 6183 6529 8626 9246 9599 3213 33525 16827",
  "其他": "",
};
const groups = {
  "3753": "星露谷扩展 SVE", "5787": "东斯卡普", "7286": "里奇赛德村",
  "8587": "祖祖市", "39082": "NPC 家具", "36089": "巴士路线",
};
const known = {
  "bouhm.npcmaplocations": "239", "omegasis.happybirthday": "520",
  "skullcavernelevator": "963", "aarontaggart.autoanimaldoors": "1019",
  "digus.mailframeworkmod": "1536", "isaacs.friendsforever": "1738",
  "omegasis.stardustcore": "2341", "dewmods.stardewvalleymods.skipfishingminigame": "2697",
  "bcmpinc.movementspeed": "2736", "chaosenergy.ladderlocator": "3094",
  "rakiin.automaticgates": "3109", "bcmpinc.stardewhack": "3213",
  "bcmpinc.wearmorerings": "3214", "esca.farmtypemanager": "3231",
  "flashshifter.sve-ftm": "3753", "flashshifter.svecode": "3753",
  "flashshifter.stardewvalleyexpandedcp": "3753", "berkayylmao.shipanything": "3782",
  "stellarashes.autowatering": "5463", "lemurkat.eastscarpe.ftm": "5787",
  "lemurkat.eastscarp": "5787", "atravita.eastscarp": "5787",
  "lemurkat.eastscarpnpcs": "5787", "es.barbershop": "5787",
  "maraluna.overgrownfloweryinterface": "6166", "cherry.trainstation": "6183",
  "esca.destroyablebushes": "6304", "cherry.expandedpreconditionsutility": "6529",
  "vgperson.communitycenterhelper": "6893", "annosz.uiinfosuite2": "7098",
  "rafseazz.rsvcp": "7286", "rafseazz.ridgesidevillage": "7286",
  "rafseazz.rsvcc": "7286", "rafseazz.rsvftm": "7286",
  "herbivoor.custommenubackground": "7416", "digus.mailservicesmod": "7842",
  "omegasis.saveanywhere": "8386", "dtz.downtownzuzucp": "8587",
  "dtz.downtownzuzumfm": "8587", "dtz.downtownzuzubl": "8587",
  "dtz.downtownzuzuts": "8587", "dtz.downtownzuzuftm": "8587",
  "dtz.downtownzuzudll": "8587", "dtz.downtownzuzucc": "8587",
  "peacefulend.customcompanions": "8626", "stultusv.activatedsprinklers": "8688",
  "peacefulend.alternativetextures": "9246", "lumisteria.lumitilesheetsindoor": "9599",
  "seeinggreen.stardewprogress": "9786", "peacefulend.fashionsense": "9969",
  "gaussfire.convenientinventory": "10384", "lumisteria.ttilesheetsoutdoor": "10448",
  "omegasis.happybirthday.contentpatcher.contentpack.en-us": "11148", "kaku.epitles": "15497",
  "sexynes.cp.craftablehardwood": "15863", "itivuttakam.keepintouch": "16031",
  "achtuur.achtuurcore": "16827", "tanga.europebuildings": "16856",
  "achtuur.betterplanting": "17252", "yunhikari.reciprocate": "17714",
  "aedenthorn.cropharvestbubbles": "17761", "prism99.cambam.murderdrone.redux": "18224",
  "hxw.tilesheets": "20139", "local.bazhuaportraits": "20236",
  "weissnicht01.friendshipsaffectsprices": "20648", "siweipancc.autofillpetbowl": "20667",
  "weizinai.autobreakgeode": "20685", "exblosis.letsmoveit": "20943",
  "joxw.gifttastehelper": "21001", "permamiss.autoeat": "22479",
  "agentlyoko.datenightredux": "22714", "leroymilo.furnitureframework": "23458",
  "yangz.automaticpettingofanimals": "23539", "torsang.spousesreacttodeath": "24668",
  "colling.crops": "25925", "alpeerkaraca.showmobhealthbars": "28033",
  "yunhikari.sorrylabcore": "29793", "cp.peachyogurt.sprites": "30139",
  "daitsuku.warptocharactergui": "31344", "kantrip.weddinganniversaries": "32078",
  "ktrz": "32144", "weizinai.picore": "33525",
  "yunhikari.conversationsystem": "35054", "thestardewsquad.contentaddons": "35341",
  "thaliafawnheart.thestardewsquad": "35341", "hootless.buslocations": "36089",
  "hootless.bldesert": "36089", "kyuya.hdnikkiclothes": "37220",
  "juanpa98ar.code.debrisisintheairnightlights": "38489", "ktvrdl1": "38814",
  "botanicgarden": "38986", "ignifex.npc.furniture": "39082",
  "ignifex.npc.furniture.compat": "39082", "kookiefroggie.glowingtreelights": "40491",
  "nook.dynamicshader": "40775", "engloomy.creamycozydecor": "43300",
  "moyu.realisticnature": "51442", "enviabigshed": "51920",
  "honeypeach.petwhispers": "52625", "local.livingbeehouses": "54884",
  "spacechase0.customcritters": "56459",
};
const names = {
  "3753": "星露谷扩展", "5787": "东斯卡普", "7286": "里奇赛德村", "8587": "祖祖市",
  "43300": "奶油色家具", "51920": "安屿棚屋", "30139": "桃子酸奶行走图", "20236": "八爪肖像",
  "3094": "矿井梯子定位", "52625": "宠物絮语", "23539": "自动抚摸动物", "32144": "精灵换色",
  "20943": "移动一切", "239": "NPC 地图定位", "54884": "蜜蜂屋", "3214": "多戒指",
  "17761": "作物成熟气泡", "20685": "自动开晶球", "40775": "动态光影", "38489": "夜灯",
  "40491": "冬季树灯", "21001": "礼物提示", "10384": "库存整理", "963": "骷髅洞电梯",
  "9786": "完美度追踪", "7842": "邮寄服务", "1019": "动物门", "3109": "自动围栏门",
  "51442": "自然音效", "2697": "跳过钓鱼", "3782": "出售物品", "6304": "可破坏灌木",
  "17252": "批量播种", "20667": "宠物喝水", "8688": "激活洒水器", "18224": "战斗无人机",
  "22479": "自动进食", "5463": "自动浇水", "2736": "移动速度", "8386": "随时存档",
  "31344": "传送到角色", "35341": "星露谷小队", "20648": "好感折扣", "38986": "植物园",
  "25925": "优雅作物", "15863": "制作硬木", "16856": "欧洲建筑", "28033": "怪物血条",
  "6893": "献祭助手", "1738": "好感保持", "7098": "信息面板", "39082": "NPC 家具",
  "9246": "替换纹理", "Automate": "自动化", "CJBCheatsMenu": "CJB 作弊菜单", "CJBItemSpawner": "CJB 物品生成",
  "ChestsAnywhere": "随身箱子", "CJBShowItemSellPrice": "显示售价", "LookupAnything": "万物查询", "TractorMod": "拖拉机",
  "VisibleFish": "可视鱼群", "DynamicReflections": "动态反射", "StrayCatsStardewValleyMod": "流浪猫",
};
const ownTitles = {
  "37220": "无限暖暖 · 高清服装", "38814": "无限暖暖 · 动态穿搭", "9969": "换装镜",
};

// The catalogue's special cases: every code and category that the page treats
// apart from the tables above stands here, with the reason.
const special = {
  // The dynamic outfits of Infinity Nikki ship sprite sheets whose figure sits
  // in the top-left cell: the panel re-frames each picture (spriteCrop). The
  // server's preview knows this number too: for a folder named "N38814 …" it
  // looks only in its "shirts" folder, where the sheets are.
  spriteCode: '38814',
  // The same pack is the one its section is there for: its rows lead it.
  leadCode: '38814',
  // Both outfit packs are worn through Fashion Sense's hand mirror, which
  // their own descriptions don't say; the panel says it instead.
  mirrorCodes: ['38814', '37220'],
  mirrorText: '使用 Fashion Sense 手持镜换装，快捷键以本机设置为准。',
  // Large mods installed as several folders that only work together (SVE,
  // East Scarp, Ridgeside, Zuzu City, NPC furniture, the Stardew Squad): a
  // switch of one part switches every part in the same state.
  bundleCodes: ['3753', '5787', '7286', '8587', '39082', '35341'],
  // Outfits are what players come to change most often: their section leads
  // the list (the category bar keeps the table's order).
  leadCategory: '角色与穿搭',
  // Maps reach into saved games and frameworks carry other mods: switching
  // one of them asks first even when it switches alone.
  askCategories: ['地图扩展', '框架与素材'],
  // Where a mod goes that no keyword places; its keyword list is empty.
  otherCategory: '其他',
  // A large mod's optional downloads (SVE's farm maps "Nexus:3753@FF", a
  // music pack "Nexus:7286@…") carry the parent's update key with this
  // suffix: with nothing else to place them, they stand under the parent's
  // heading but are titled by their own Name and are not parts of its bundle.
  optionalMark: '@',
  // Chinese mod packs name folders with a tag first ("【前置】 内容补丁器
  // ContentPatcher", "【大型扩展】 …"): a record no keyword places takes the
  // category of its folder's tag (a "-" and what follows it left out). Besides
  // these tags, a tag that is one side of a category name around "与"
  // ("界面", "家具") names that category.
  folderTags: { '前置': '框架与素材', '大型扩展': '地图扩展', '大型拓展': '地图扩展', '扩展': '地图扩展', '拓展': '地图扩展' },
};

// For records the tables above leave in 其他: the category a content pack
// takes from the framework that reads it (lower-case UniqueID). Content
// Patcher is not here: its packs can be anything, their words decide.
const packFrameworks = {
  'peacefulend.customcompanions': '动物与生态', 'spacechase0.customcritters': '动物与生态',
  'paritee.betterfarmanimalvariety': '动物与生态',
  'peacefulend.fashionsense': '角色与穿搭',
  'peacefulend.alternativetextures': '建筑与家具', 'leroymilo.furnitureframework': '建筑与家具',
  'platonymous.customfurniture': '建筑与家具', 'peacefulend.solidfoundations': '建筑与家具',
  'digus.mailframeworkmod': '社交与生活', 'purrplingcat.npcadventure': '社交与生活',
  'cherry.shoptilesframework': '背包与物品', 'spacechase0.jsonassets': '背包与物品',
  'spacechase0.dynamicgameassets': '背包与物品',
  'digus.producerframeworkmod': '农场与自动化', 'digus.customcrystalariummod': '农场与自动化',
  // Farm Type Manager packs spawn forage, ore and monsters into maps, as a
  // rule the maps of the expansion they come with.
  'esca.farmtypemanager': '地图扩展',
  'entoarox.advancedlocationloader': '地图扩展', 'platonymous.tmxloader': '地图扩展',
};

// For records still in 其他: words and phrases of the Name, the folder name
// and the Description, whole words only, each with its weight. The category
// with the highest sum wins when it leads the next by wordMargin. A bare
// "map" is not here: map mods say "farm map", "new map" or "area", while the
// word alone names map views as often. Nor is "seasonal" (outfits and
// scenery alike), nor any single Chinese character (马 is in 马上).
const categoryWords = {
  '地图扩展': [
    // Low: Expanded Storage and the like are no maps.
    'expansion 2, expansions 2, expanded 1, farm map 4, farm maps 4, new map 3',
    'location 1, locations 1, area 2, areas 2, island 1, farm cave 3, region 2',
    '扩展 3, 拓展 3, 新地图 3, 地图 1, 农场地图 4, 区域 2, 新区域 3',
  ],
  '建筑与家具': [
    // Low: "building" names placing any building as often as a new one.
    'furniture 3, building 1, buildings 3, buildable 2, build site 2, house 1, farmhouse 2',
    'cabin 2, cabins 2, shed 2, barn 1, coop 1, greenhouse 2, cellar 2, hutch 2, interior 2, interiors 2',
    'decor 2, decoration 2, decorations 2, decorative 2, decorate 2, redecorate 2',
    'wallpaper 2, flooring 2, obelisk 2, obelisks 2, countertops 2, kitchen 1',
    // The fish pond is a farm building.
    'fish pond 2, fish ponds 2',
    '家具 3, 建筑 3, 房屋 2, 小屋 2, 装饰 2, 室内 2, 温室 2, 地板 2, 墙纸 2',
  ],
  '角色与穿搭': [
    'portrait 3, portraits 3, sprite 2, sprites 2, outfit 2, outfits 2, clothes 3, clothing 3',
    'hair 2, hairstyle 3, hairstyles 3, hat 2, hats 2, shirt 2, shirts 2, pants 2, dress 2, dresses 2',
    'accessory 2, accessories 2, fashion 3, appearance 2, wardrobe 3, umbrella 1, umbrellas 1',
    '立绘 3, 肖像 3, 头像 2, 行走图 3, 服装 3, 衣服 3, 发型 3, 帽子 2, 穿搭 3, 换装 3, 外观 2',
  ],
  '景色与光影': [
    'recolor 3, recolour 3, retexture 3, retextures 3, texture 1, textures 1, color 1, colour 1',
    'shader 3, shaders 3, lighting 3, lights 2, shadow 1, shadows 2, resampling 2',
    'cloud 2, clouds 2, weather 1, sky 2, grass 2, flowers 1, foliage 2, path 1, scenery 3',
    'visual 2, visuals 2, flashing 2, ambient 2, sounds 1, music 2',
    '光影 3, 光照 3, 灯光 2, 材质 2, 重绘 2, 配色 2, 天气 1, 草地 2, 画质 2, 风景 3, 音效 2, 音乐 2',
  ],
  '动物与生态': [
    'animal 3, animals 3, livestock 3, pet 3, pets 3, dog 2, dogs 2, cat 2, cats 2, horse 3, horses 3',
    'chicken 2, chickens 2, cow 2, cows 2, bird 2, birds 2, fish 2, bee 2, bees 2, bugs 2, pond 1',
    'critter 3, critters 3, butterfly 3, butterflies 3, wildlife 3, wild animals 3, companion 2, companions 2',
    // Auto-petters pet the farm animals.
    'petting 3, petter 2',
    '动物 3, 宠物 3, 小猫 2, 猫咪 2, 小狗 2, 马匹 2, 鸡舍 2, 牛棚 2, 鱼类 2, 鱼塘 2, 生物 2, 昆虫 2, 蝴蝶 3',
    '蜜蜂 2, 伙伴 2',
  ],
  '农场与自动化': [
    'farming 3, crop 3, crops 3, harvest 2, harvesting 2, planting 2, seeds 2, grow 1, growth 2',
    'sprinkler 3, sprinklers 3, watering 2, scarecrow 3, scarecrows 3, fertilizer 2, scythe 1',
    'fruit 2, fruit tree 3, fruit trees 3, tree 1, trees 2, sapling 2, saplings 2, hay 2, silo 2, silos 2',
    'machine 2, machines 2, automate 3, automation 3, grabber 2, grabbers 2, autograbber 2, auto grab 2',
    'artisan 3, artisan goods 2, crystalarium 2, tapper 2, keg 2, tractor 3, farmhand helper 2',
    '种植 3, 作物 3, 收获 2, 收成 2, 种子 2, 洒水器 3, 浇水 2, 机器 2, 自动化 3, 加工 2, 拖拉机 3, 果树 3',
    '树苗 2, 稻草人 3, 干草 2, 砍树 1, 割草 1',
  ],
  '背包与物品': [
    'inventory 3, inventories 3, backpack 3, pockets 2, chest 2, chests 3, storage 3, fridge 2, fridges 2',
    'item 1, items 1, stack 1, stacks 1, stackable 1, ring 2, rings 2, shop 1, shops 1',
    // Low: what is crafted decides more than the crafting.
    'recipe 1, recipes 1, crafting 2, craftable 1, workbench 2, workbenches 2',
    '背包 3, 物品 2, 箱子 3, 仓储 3, 库存 2, 储存 2, 冰箱 2, 戒指 2, 配方 1',
  ],
  '社交与生活': [
    'npc 2, npcs 2, villager 3, villagers 3, dialogue 3, dialogues 3, conversation 2, conversations 2',
    'friendship 3, relationship 2, relationships 2, gift 3, gifts 3, birthday 3, birthdays 2',
    'marriage 3, spouse 3, married 2, romance 3, romantic 2, dating 2, kiss 2, kisses 2',
    'child 2, children 2, baby 2, adopt 1, schedule 1, schedules 2, mail 2, mails 2, letter 1, letters 1',
    'event 1, events 2, festival 3, festivals 2, quest 2, quests 2',
    // The town's quest board.
    'help wanted 2',
    // How villagers answer the player, and mods that let the player chat with them.
    'talk 2, react 2, reactions 2, chat 2, grandpa 2',
    // A day's needs are daily life.
    'hunger 2, hydration 2, hydrated 2',
    '村民 3, 对话 3, 好感 3, 友谊 3, 礼物 3, 送礼 3, 结婚 3, 配偶 3, 恋爱 3, 生日 3, 事件 2, 剧情 2',
    '节日 3, 任务 2, 邮件 2, 信件 2, 日程 2, 孩子 2, 回礼 2',
  ],
  '界面与查询': [
    'ui 3, hud 3, interface 3, menu 2, menus 2, icon 1, icons 2, tooltip 2, tooltips 2, font 2, fonts 2',
    // Low: a name says "info" of what it shows, the topic decides.
    'display 1, displays 1, shows 1, info 1, information 1, lookup 3, search 1, selector 2, input 1',
    'clock 2, calendar 1, journal 2, checklist 2, to do list 3, agenda 2, reminder 2, tracker 2, progress 1',
    'forecast 2, forecasts 2, experience bars 3, camera 2, scroll 1, dialogue box 2, dialogue boxes 2',
    // Ahead of the words of recolours and maps: these change or show the interface.
    'ui recolor 3, world map 3, world maps 3, npc map 3, minimap 3',
    '界面 3, 菜单 2, 显示 2, 图标 2, 提示 1, 查询 3, 信息 2, 时钟 2, 小地图 3, 字体 2, 面板 2, 输入法 3',
  ],
  '矿洞与战斗': [
    'mine 2, mines 3, mining 2, mineshaft 3, mine shaft 3, cavern 3, skull cavern 3, dungeon 3, volcano 2',
    'combat 3, monster 3, monsters 3, enemy 2, enemies 2, slimes 2, boss 2, kills 1, loot 1',
    'weapon 3, weapons 3, sword 2, swords 2, healthbar 3, health bar 3, adventurer 2, adventurers 2',
    'ladder 2, ladders 2, elevator 2, geode 3, geodes 3, ores 1',
    // Trinkets are worn for combat.
    'trinket 2, trinkets 2',
    '矿洞 3, 矿井 3, 采矿 2, 挖矿 2, 战斗 3, 武器 3, 怪物 3, 血条 3, 骷髅洞 3, 火山 2, 梯子 2, 晶球 3',
  ],
  '辅助与存档': [
    'cheat 3, cheats 3, save 2, saves 2, backup 3, backups 2, console 2, commands 2',
    'speed 2, fast 1, faster 1, skip 2, pause 2, afk 2, freeze time 2, sleep 1, movement 2, warp 2, teleport 2',
    'keybind 2, keybinds 2, key bindings 3, hotkey 2, controller 2, accessibility 2, accessible 2',
    // Low: the host's own options as often as a mod for hosting.
    'multiplayer 2, farmhand 2, farmhands 2, host 1, server 2, servers 2, spectator 2, observer 2',
    'luck 2, money 2, stamina 2, difficulty 2, fishing minigame 3, alarm 2, alarms 2, assist 2, assistant 2',
    // Settings of prices, costs and skill experience are tweaks of the game.
    'configurable 1, configure 1, price 1, prices 1, cost 1, costs 1, experience 1',
    // Menus, cooking or saving anywhere; error handlers; tools for the player's mod folder.
    'anywhere 2, fix 1, fixes 1, error 2, errors 2, exporter 1, reload 1',
    '作弊 3, 存档 3, 备份 3, 加速 2, 跳过 2, 快捷键 2, 按键 2, 传送 2, 联机 2, 多人 2, 主机 2, 服务器 2',
    '控制台 2, 金钱 2, 体力 2, 自动 1, 寻路 2, 自动钓鱼 3',
  ],
  '框架与素材': [
    'framework 5, frameworks 5, library 3, api 2, apis 2, toolkit 3, helpers 1, boilerplate 2, loader 2',
    // An author's core mod is what their other mods need; assets are 素材.
    'core 2, coremod 3, my other mods 3, other mods 1, assets 2',
    'modding 2, modders 2, mod authors 2, pack authors 2, tokens 2, tilesheet 3, tilesheets 3',
    '前置 4, 框架 4, 素材 3, 核心 2, 依赖 2',
  ],
};
// How far the winning category must lead the next for its words to decide.
const wordMargin = 2;

// For Content Patcher packs still in 其他: the category each target points
// to, by the longest prefix of the asset name (lower case, "/" between
// parts), worked out on real packs' targets. A prefix given null counts for
// nothing: packs of every kind touch it (strings, recipes, the cursor sheet,
// other mods' assets, trigger actions, shops: a shop sells furniture, hats
// or weapons as readily as items). Portraits and sprites stand for
// looks, dialogue, schedules, events and an NPC's data for its life in the
// valley; a pack that has any of the second kind is about an NPC, and its
// portraits and sprites (lookPrefixes) are that NPC's and count for its life
// too: a new NPC brings both, a portrait set only the first. The seasonal
// sheets under Maps/ are the scenery recolours paint, the object sprites and
// town interiors there are items and furniture; the craftables sheet is what
// retextures of machines and decorations paint (new machines come with
// their own sheets and Data/Machines).
const targetPrefixes = {
  '地图扩展': ['maps/', 'data/locations', 'data/locationcontexts', 'data/worldmap', 'data/minecarts', 'data/fishpondsdata/maps'],
  '角色与穿搭': ['portraits/', 'characters/', 'data/hairdata', 'data/shirts', 'data/pants',
    'data/hats', 'data/boots', 'data/clothinginformation', 'tilesheets/hats', 'tilesheets/boots', 'data/npcappearances'],
  '社交与生活': ['characters/dialogue/', 'characters/schedules/', 'strings/schedules/', 'data/characters',
    'data/npcgifttastes', 'data/npcdispositions', 'data/events/', 'data/festivals/', 'data/mail', 'data/engagementdialogue',
    'data/animationdescriptions', 'strings/characters', 'data/quests', 'data/specialorders', 'data/movies',
    'data/concessiontastes', 'data/moviesreactions', 'data/passivefestivals'],
  '建筑与家具': ['buildings/', 'data/buildings', 'data/furniture', 'tilesheets/furniture', 'tilesheets/furniturefront',
    'data/additionalwallpaperflooring', 'data/additionalfarms', 'maps/walls_and_floors', 'maps/towninterior',
    'maps/farmhouse_tiles', 'tilesheets/wallsandfloors', 'data/houses'],
  '农场与自动化': ['data/crops', 'data/fruittrees', 'data/machines', 'tilesheets/crops', 'tilesheets/fruittrees',
    'data/bigcraftables', 'data/giantcrops', 'tilesheets/giantcrops', 'data/wildtrees'],
  '动物与生态': ['animals/', 'data/farmanimals', 'data/pets', 'data/fishponddata', 'data/fish', 'data/aquariumfish',
    'tilesheets/critters', 'loosesprites/critters', 'data/horses', 'characters/horse', 'characters/junimo'],
  '景色与光影': ['terrainfeatures/', 'loosesprites/', 'data/weather', 'maps/spring_', 'maps/summer_', 'maps/fall_',
    'maps/winter_', 'tilesheets/craftables', 'tilesheets/bushes', 'loosesprites/lighting', 'tilesheets/rain', 'tilesheets/snow', 'loosesprites/clouds'],
  '矿洞与战斗': ['data/weapons', 'data/monsters', 'maps/mines', 'characters/monsters/', 'tilesheets/weapons',
    'data/monsterslayerquests', 'tilesheets/projectiles', 'data/trinkets', 'tilesheets/mines'],
  '背包与物品': ['data/objects', 'maps/springobjects', 'tilesheets/tools', 'data/tools', 'data/cookingrecipes',
    'data/objectinformation', 'tilesheets/emotes', 'data/rings', 'data/bundles', 'tilesheets/objects_2'],
  '界面与查询': ['loosesprites/font', 'fonts/', 'maps/menutiles', 'loosesprites/controllermaps',
    'loosesprites/daybg', 'loosesprites/nightbg', 'loosesprites/chatbox', 'loosesprites/emojis', 'loosesprites/letterbg'],
  '': ['strings/', 'data/shops', 'data/craftingrecipes', 'loosesprites/cursors', 'loosesprites/cursors2', 'mods/', 'data/triggeractions',
    'data/audiochanges', 'data/powers', 'data/customnpcexclusions', 'data/achievements', 'data/objectcontexttags'],
};
// How much of a pack's counted targets the leading category must hold.
const targetShare = 0.5;
// The portraits and sprites that go with an NPC's life when a pack gives one.
const lookPrefixes = ['portraits/', 'characters/'];
// Targets that count for less than one: packs of nearly every kind add an
// item or two (a crop's produce, a fish, a machine's output, a gift).
const targetWeights = { 'data/objects': 0.5 };

// Per category: all its keywords for the equality test, and those that are
// not plain numbers for the piece test. classify runs for every mod at every
// drawing.
const classWords = Object.entries(classes).map(([name, list]) => {
  const words = list.split(' ').filter(Boolean);
  return [name, new Set(words), words.filter((w) => !/^\d+$/.test(w))];
});

// A value worked out per record and kept while each input it was made from
// stays the same, compared by identity (profiles, families and guesses are
// replaced whole, never changed in place): every drawing asks for each.
function keptFor(cache, m, inputs, make) {
  const kept = cache.get(m);
  if (kept && sameInputs(kept.inputs, inputs)) return kept.value;
  const value = make(m);
  cache.set(m, { inputs, value });
  return value;
}

function sameInputs(a, b) {
  for (let k = 0; k < a.length; k++) if (a[k] !== b[k]) return false;
  return true;
}

// The code and the catalogue's own category of a record depend only on its
// folder, key, update keys and Name, which stay as analyze made them.
const catalogued = new WeakMap();

function catalogue(m) {
  return keptFor(catalogued, m, [m.dir, m.key, m.UpdateKeys, m.Name], freshEntry);
}

function freshEntry(m) {
  const c = findCode(m);
  const bare = bareName(m);
  let category = special.otherCategory;
  for (const [name, all, pieces] of classWords) {
    if (all.has(c) || pieces.some((w) => c.includes(w) || m.dir.includes(w) || w === bare)) {
      category = name;
      break;
    }
  }
  if (category === special.otherCategory) category = tagCategory(m.dir) || category;
  const optional = dirNumber(m) === undefined && own(known, m.key) === undefined && optionalKey(m);
  return { code: c, category, optional };
}

// The category a folder's tag names ("【界面】 …", "[大型拓展-地图] …"), or
// undefined: only the last part of the name counts, and only a tag it
// begins with.
function tagCategory(dir) {
  const r = /^(?:【([^】]+)】|\[([^\]]+)\])/.exec(dir.slice(lastSeparator(dir) + 1));
  if (!r) return undefined;
  const tag = (r[1] || r[2]).split('-')[0].trim();
  if (!tag) return undefined;
  return own(special.folderTags, tag) ?? tagSides.get(tag);
}

// Each side of a category name around "与", naming that category.
const tagSides = new Map(Object.keys(classes).flatMap((name) => {
  const sides = name.split('与');
  return sides.length === 2 ? sides.map((side) => [side, name]) : [];
}));

// True when the first Nexus number of the update keys is an optional file's
// ("Nexus:3753@FF").
function optionalKey(m) {
  const r = /Nexus:\s*\d+\s*(\S?)/i.exec(m.UpdateKeys == null ? '' : String(m.UpdateKeys));
  return Boolean(r) && r[1] === special.optionalMark;
}

function optional(m) {
  return catalogue(m).optional;
}

// A folder named "N123 title" names its Nexus number itself.
function dirNumber(m) {
  const r = /^N(\d+) /.exec(m.dir);
  return r ? r[1] : undefined;
}

// The first Nexus number in the update keys (a list reads as its items
// joined by commas).
function updateKeyNumber(m) {
  const r = /Nexus:\s*(\d+)/i.exec(m.UpdateKeys == null ? '' : String(m.UpdateKeys));
  return r ? r[1] : undefined;
}

function findCode(m) {
  return dirNumber(m) ?? own(known, m.key) ?? updateKeyNumber(m) ?? m.dir;
}

// The mod's number on the Nexus site, for its link: the update keys come
// first here, since they are the author's own word.
function nexusOf(m) {
  return updateKeyNumber(m) ?? dirNumber(m) ?? '';
}

function code(m) {
  return catalogue(m).code;
}

// The manifest's Name without its blanks, as players' renamed folders leave
// it the one trace of the mod's own folder name ("【作弊】 CJB物品生成器" for
// CJBItemSpawner); the empty text when Name is not a text.
function bareName(m) {
  return typeof m.Name === 'string' ? m.Name.replace(/\s+/g, '') : '';
}

function classify(m) {
  if (info(m).category) return info(m).category;
  const family = families.get(m);
  if (family) return classify(family[0]);
  const category = catalogue(m).category;
  return category === special.otherCategory ? guesses.get(m) ?? category : category;
}

// The group heading a record stands under: its code's, or, for a part that
// joined its family, the family's.
function groupOf(m) {
  const g = own(groups, code(m));
  if (g !== undefined || info(m).category) return g;
  const family = families.get(m);
  return family ? own(groups, code(family[0])) : undefined;
}

// A pack folder holding the parts of one large mod: parts that the catalogue
// doesn't know join the parts it knows, when every known part under the same
// top folder carries one group label.
function findFamilies(list) {
  const found = new Map();
  const byTop = new Map();
  for (const m of list) {
    const top = m.dir.split(/[\\/]/)[0];
    if (!byTop.has(top)) byTop.set(top, []);
    byTop.get(top).push(m);
  }
  for (const members of byTop.values()) {
    const labelled = members.filter((m) => own(groups, code(m)) !== undefined);
    if (!labelled.length) continue;
    const label = own(groups, code(labelled[0]));
    if (labelled.some((m) => own(groups, code(m)) !== label)) continue;
    for (const m of members) if (catalogue(m).category === special.otherCategory) found.set(m, labelled);
  }
  return found;
}

const titles = new WeakMap();

function titleOf(m) {
  return keptFor(titles, m, [db[profileKey(m)], catalogue(m)], freshTitle);
}

function freshTitle(m) {
  const { code: c, optional: part } = catalogue(m);
  if (part) return info(m).alias || m.Name || m.UniqueID;
  const bare = bareName(m);
  const listed = own(ownTitles, c) || own(names, c);
  if (info(m).alias) return info(m).alias;
  // The parts of a large mod installed as several folders share its title:
  // each says which part it is.
  if (listed && special.bundleCodes.includes(c) && partOf(m)) return listed + ' · ' + partOf(m);
  return listed || (/^\d*$/.test(bare) ? '' : own(names, bare)) || m.Name || m.UniqueID;
}

// Which part of a large mod a record is, in Chinese: by its folder's tag
// ("[CP] Ridgeside"), else by the framework it is a pack for, else, with a
// DLL of its own, the code part; '' when nothing tells.
function partOf(m) {
  const last = m.dir.split(/[\\/]/).pop();
  const tag = /^\s*[[(（【]\s*([A-Za-z]+)\s*[\])）】]/.exec(last);
  if (tag && own(partTags, tag[1].toUpperCase())) return own(partTags, tag[1].toUpperCase());
  const host = m.ContentPackFor && typeof m.ContentPackFor.UniqueID === 'string' ? idKey(m.ContentPackFor.UniqueID) : '';
  if (host && own(partHosts, host)) return own(partHosts, host);
  return typeof m.EntryDll === 'string' && m.EntryDll.trim() ? '程序' : '';
}

// The folder tags that name a framework's pack, as mod pages write them,
// and the frameworks themselves, with the part each stands for.
const partTags = {
  CP: '内容包', FTM: '农场地图', JA: '物品', MFM: '邮件', AT: '替换纹理', FS: '穿搭', DGA: '物品',
  STF: '商店', PFM: '机器', TMXL: '地图', BFAV: '动物', CF: '家具',
};
const partHosts = {
  'pathoschild.contentpatcher': '内容包', 'esca.farmtypemanager': '农场地图', 'spacechase0.jsonassets': '物品',
  'digus.mailframeworkmod': '邮件', 'peacefulend.alternativetextures': '替换纹理', 'peacefulend.fashionsense': '穿搭',
  'spacechase0.dynamicgameassets': '物品', 'cherry.shoptileframework': '商店', 'digus.productionframeworkmod': '机器',
  'platonymous.tmxloader': '地图', 'paritee.betterfarmanimalvariety': '动物', 'platonymous.customfurniture': '家具',
};

// The name a manifest gives itself, for the editor's title and ZIP lines.
function nameOf(m) {
  return m.Name == null || m.Name === '' ? m.UniqueID : m.Name;
}

// Kept while its catalogue entry, its profile and its family's first
// record's, the scan's families and the catalogue's guesses stay the same.
const placed = new WeakMap();

// Where a record stands in the mods tab: the fold section of its category
// and the group heading it is drawn under (undefined for none).
function placeOf(m) {
  const family = families.get(m);
  const inputs = [catalogue(m), db[profileKey(m)], family && db[profileKey(family[0])], families, guesses];
  return keptFor(placed, m, inputs, freshPlace);
}

function freshPlace(m) {
  return { fold: classify(m), group: groupOf(m), code: code(m) };
}

// Required dependency entries: Dependencies, then ContentPackFor.
function required(m) {
  const list = Array.isArray(m.Dependencies) ? m.Dependencies.slice() : [];
  list.push(m.ContentPackFor);
  return list.filter((e) => e && e.UniqueID && e.IsRequired !== false);
}

function needs(m) {
  return required(m).map((e) => idKey(e.UniqueID));
}
