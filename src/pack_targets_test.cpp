// The targets of Content Patcher packs, on the in-memory platform under both
// path rules: packs shaped as real ones are (comments, trailing commas, a
// byte order mark, includes, tokens), the bounds, and the scan's record.
#include "pack_targets.h"

#include <gtest/gtest.h>

#include "platform/memory.h"
#include "scan.h"
#include "test_memory.h"

namespace {

namespace memory = platform::memory;
using Targets = std::vector<std::string>;

class PackTargets : public testmemory::OnMemory {
 protected:
  void SetUp() override {
    OnMemory::SetUp();
    mods = installGame();
  }
  std::string pack(const std::string& rel = "") const { return at("Stardew Valley/Mods/[CP] Pack" + (rel.empty() ? "" : "/" + rel)); }
  void put(const std::string& rel, const std::string& text) const { memory::addFile(pack(rel), text); }
  std::optional<Targets> read() const { return packTargets(pack()); }

  std::string mods;
};

// As a seasonal outfits pack writes it: Format first, a ConfigSchema, its
// changes split over include files, one of them named twice.
const char kContent[] =
    "\xEF\xBB\xBF{\n"
    "  // Seasonal outfits\n"
    "  \"Format\": \"2.0.0\",\n"
    "  \"ConfigSchema\": { \"Outfits\": { \"AllowValues\": \"true, false\", \"Default\": \"true\" } },\n"
    "  \"Changes\": [\n"
    "    /* the portraits and sprites */\n"
    "    { \"Action\": \"Include\", \"FromFile\": \"assets/outfits.json, assets\\\\data.json\", \"When\": { \"Outfits\": true } },\n"
    "    { \"Action\": \"Include\", \"FromFile\": \"assets/data.json\" },\n"
    "    { \"Action\": \"Load\", \"Target\": \"Maps/Town\", \"FromFile\": \"assets/Town.tmx\", },\n"
    "    { \"action\": \"editdata\", \"target\": \"Characters/Dialogue/{{spouse}}, Strings/{{Random: A, B}}\", \"Entries\": {} },\n"
    "    { \"Action\": \"Load\", \"Target\": \"Portraits/Haley\", \"FromFile\": \"assets/h.png\", \"Priority\": \"Low\" },\n"
    "    { \"Action\": \"EditImage\", \"Target\": \"LooseSprites/Cursors\", \"Enabled\": false },\n"
    "    { \"Action\": \"Load\", \"Target\": \"Maps/Town\", \"FromFile\": \"assets/Town.tmx\" },\n"
    "  ],\n"
    "}\n";

TEST_P(PackTargets, ARealShapedPackWithItsIncludes) {
  put("content.json", kContent);
  put("assets/outfits.json",
      "{ \"Changes\": [ { \"Action\": \"EditImage\", \"Target\": \"Portraits/Abigail, Characters/Abigail,\", \"FromFile\": \"a.png\" },\n"
      "  { \"Action\": \"Include\", \"FromFile\": \"assets/winter.json\" } ] }");
  put("assets/winter.json", "{ \"Changes\": [ { \"Action\": \"EditImage\", \"Target\": \"Portraits/Abigail_Winter\" },"
                            " { \"Action\": \"Include\", \"FromFile\": \"assets/deeper.json\" } ] }");
  put("assets/deeper.json", "{ \"Changes\": [ { \"Action\": \"Load\", \"Target\": \"Maps/Farm\" } ] }");
  put("assets/data.json", "{ \"Changes\": [ { \"Action\": \"EditData\", \"Target\": \"Data/Objects\" } ] }");
  const Targets want = {
      "EditImage/When Portraits/Abigail", "EditImage/When Characters/Abigail",
      // Two levels of includes, no deeper: assets/deeper.json is not read.
      "EditImage/When Portraits/Abigail_Winter",
      // The same file again, brought in without a condition.
      "EditData/When Data/Objects", "EditData Data/Objects",
      "Load Maps/Town", "EditData Characters/Dialogue/{{spouse}}", "EditData Strings/{{Random: A, B}}", "Load/Priority Portraits/Haley",
  };
  EXPECT_EQ(read(), want);
}

TEST_P(PackTargets, IncludesThatLeadOutsideAreNotRead) {
  const std::string outside = "{ \"Changes\": [ { \"Action\": \"Load\", \"Target\": \"Maps/Outside\" } ] }";
  memory::addFile(at("Stardew Valley/Mods/Other/content.json"), outside);
  memory::addFile(at("elsewhere/x.json"), outside);
  memory::addLink(pack("linked"), at("elsewhere"));
  memory::addLink(pack("file.json"), at("elsewhere/x.json"));
  const std::string absolute = windows() ? "C:\\\\Games\\\\elsewhere\\\\x.json" : "/games/elsewhere/x.json";
  put("content.json", "{ \"Changes\": [ { \"Action\": \"Include\", \"FromFile\": \"../Other/content.json, assets/../../Other/content.json, " +
                          absolute + ", linked/x.json, file.json, {{Language}}.json\" },"
                          " { \"Action\": \"EditMap\", \"Target\": \"Maps/Inside\" } ] }");
  EXPECT_EQ(read(), (Targets{"EditMap Maps/Inside"}));
}

TEST_P(PackTargets, BoundedInBytesAndInTargets) {
  // The includes together past the budget: the one that no longer fits is not read.
  std::string many = "{ \"Changes\": [";
  for (int i = 0; i < 300; ++i) many += std::string(i ? "," : "") + "{\"Action\":\"EditData\",\"Target\":\"Data/T" + std::to_string(i) + "\"}";
  many += "] }";
  put("content.json", "{ \"Changes\": [ { \"Action\": \"Include\", \"FromFile\": \"big.json, many.json\" } ] }");
  put("big.json", "{ \"Changes\": [ { \"Action\": \"Load\", \"Target\": \"Maps/Big\" } ], \"Pad\": \"" +
                      std::string(kTargetBytes - 200, 'x') + "\" }");
  put("many.json", many);
  EXPECT_EQ(read(), (Targets{"Load Maps/Big"}));

  put("big.json", "{}");
  const std::optional<Targets> got = read();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->size(), kMostTargets);
  EXPECT_EQ(got->back(), "EditData Data/T199");
}

TEST_P(PackTargets, LenientTextAsForManifests) {
  // GBK from an older Chinese editor, a doubled byte order mark.
  put("content.json", std::string("{\"Changes\":[{\"Action\":\"Load\",\"Target\":\"Portraits/Abigail\",\"LogName\":\"") +
                          "\xC1\xF8\xCF\xAA" + "\"}]}");
  EXPECT_EQ(read(), (Targets{"Load Portraits/Abigail"}));
  put("content.json", "\xEF\xBB\xBF\xEF\xBB\xBF{\"Changes\":[{\"Action\":\"Load\",\"Target\":\"Maps/Farm\",},],}");
  EXPECT_EQ(read(), (Targets{"Load Maps/Farm"}));
  // Nothing to read: no targets, and not an empty list either.
  for (const char* broken : {"{ \"Changes\": [ { \"Action\": \"Load\", ", "[1, 2]"}) {
    put("content.json", broken);
    EXPECT_EQ(read(), std::nullopt) << broken;
  }
}

TEST(ForContentPatcher, ByTheFrameworkItNames) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"ContentPackFor": {"UniqueID": "Pathoschild.ContentPatcher"}})", true},
      {R"({"contentpackfor": {"uniqueid": " pathoschild.contentpatcher "}, /* old */ })", true},
      {R"({"ContentPackFor": {"UniqueID": "Pathoschild.ContentPatcher.Extra"}})", false},
      {R"({"Dependencies": [{"UniqueID": "Pathoschild.ContentPatcher"}]})", false},
      {R"({"EntryDll": "A.dll"})", false},
      {R"({"ContentPackFor": "Pathoschild.ContentPatcher"})", false},
  };
  for (const auto& [manifest, want] : cases) EXPECT_EQ(forContentPatcher(manifest), want) << manifest;
}

// The scan's record: the targets beside the manifest, by the same key; a
// pack whose content.json can't be read keeps its manifest and nothing
// more, and no other mod's content.json is read.
TEST_P(PackTargets, InTheScansRecord) {
  const std::string cp = R"({"UniqueID": "a.cp", "ContentPackFor": {"UniqueID": "Pathoschild.ContentPatcher"}})";
  const std::string plain = R"({"UniqueID": "b.dll", "EntryDll": "B.dll"})";
  addMod("Stardew Valley/Mods/[CP] Pack", cp);
  put("content.json", R"({"Changes": [{"Action": "Load", "Target": "Maps/Farm"}]})");
  addMod("Stardew Valley/Mods/Broken", cp);
  memory::addFile(at("Stardew Valley/Mods/Broken/content.json"), R"({"Changes": [)");
  addMod("Stardew Valley/Mods/.burrow-off-Off", cp);
  memory::addFile(at("Stardew Valley/Mods/.burrow-off-Off/content.json"), R"({"Changes": [{"Action": "Load", "Target": "Maps/Farm"}]})");
  addMod("Stardew Valley/Mods/Plain", plain);
  memory::addFile(at("Stardew Valley/Mods/Plain/content.json"), R"({"Changes": [{"Action": "Load", "Target": "Maps/Farm"}]})");
  Context ctx;
  const nlohmann::json answer = scan(ctx, mods, at("no-log.txt"));
  EXPECT_EQ(answer["mods"].size(), 4u);
  const nlohmann::json farm = {{"Load", {"Maps/Farm"}}};
  EXPECT_EQ(answer["targets"], (nlohmann::json{{"[CP] Pack", farm}, {".burrow-off-Off", farm}}));
  EXPECT_EQ(targetsByAction({"Load Maps/Farm", "EditData/When Data/Objects", "Load Portraits/Abigail"}),
            (nlohmann::json{{"Load", {"Maps/Farm", "Portraits/Abigail"}}, {"EditData/When", {"Data/Objects"}}}));
}

ON_BOTH_RULES(PackTargets);

}  // namespace
