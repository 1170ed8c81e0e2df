#include "download_name.h"

#include <gtest/gtest.h>

namespace {

TEST(DownloadName, DropsTheModSitesNumbers) {
  const std::pair<const char*, const char*> cases[] = {
      {"Cozy Fences-5555-2-1-0-1699999999.zip", "Cozy Fences"},
      {"C:\\Users\\me\\Downloads\\Lantern Path-123-1-0.ZIP", "Lantern Path"},
      {"Mod-12-3", "Mod"},
      {"Mod-1.zip", "Mod-1"},              // one part may be the name's own
      {"Mod 2-1.zip", "Mod 2-1"},
      {"Mod-v2-1-0.zip", "Mod-v2"},        // the run stops at a part with letters
      {"2-1-0.zip", "2"},                  // the name stays, even of digits
      {"Mod -5555-1-0.zip", "Mod"},
      {".zip", ".zip"},
      {"Cozy Fences-5555-2-1-0.rar", "Cozy Fences"},
      {"星露谷 汉化-12-1-0.7Z", "星露谷 汉化"},
      {"Mod.7z.zip", "Mod.7z"},             // one extension only
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(downloadStem(in), want) << in;
}

}  // namespace
