// The router on the in-memory platform, driven with bodies held in memory:
// every row of the endpoint table, how each body is read, and the answers
// the gate shapes.
#include "routes.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "gate.h"
#include "mods_path.h"
#include "platform/memory.h"
#include "test_body.h"
#include "test_memory.h"
#include "test_zip.h"

namespace {

namespace memory = platform::memory;
using testbody::Body;

const char kKey[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

class Routes : public testmemory::OnMemory {
 protected:
  void SetUp() override {
    OnMemory::SetUp();
    ctx.address = "127.0.0.1:5000";
    ctx.baseUrl = "http://127.0.0.1:5000";
    ctx.key = kKey;
    memory::addFolder(at("state"));
    ctx.statePath = at("state/burrow.json");
  }
  static RequestHead post(const std::string& path, const std::string& type = "") {
    return {"POST", path, "127.0.0.1:5000", kKey, "http://127.0.0.1:5000", type};
  }
  Answer send(const RequestHead& head, Body& body) { return respond(ctx, head, body); }
  Answer send(const RequestHead& head, const std::string& bytes = "") {
    Body body(bytes);
    return send(head, body);
  }
  static Headers jsonHeaders() {
    Headers h = kGuardHeaders;
    h.push_back({"Content-Type", "application/json"});
    return h;
  }

  Context ctx;
};

TEST_P(Routes, EveryRowAnswersJson) {
  struct Case {
    const char* path;
    std::string body;
    std::string want;
    bool exitAfter;
  } cases[] = {
      {"/load", "", "{}", false},
      {"/save", R"({"v":1})", "true\n", false},
      {"/load", "", R"({"v":1})", false},
      {"/scan", "{}", "{\"error\":\"请在路径设置填写已安装 SMAPI 的游戏 Mods 文件夹完整路径。\"}\n", false},
      {"/log", "{}", "{\"error\":\"请在路径设置填写已安装 SMAPI 的游戏 Mods 文件夹完整路径。\"}\n", false},
      {"/toggle", "{}", "{\"error\":\"路径已变动，请重新扫描\"}\n", false},
      {"/preview", "\"A\"", "{}\n", false},
      {"/zip", "", "{}\n", false},
      {"/exit", "", "true\n", true},
      {"/unknown", "{}", "", false},
      {"/LOAD", "", "", false},
  };
  for (const Case& c : cases) {
    Answer a = send(post(c.path), c.body);
    EXPECT_EQ(a.status, 200) << c.path;
    EXPECT_EQ(a.headers, jsonHeaders()) << c.path;
    EXPECT_EQ(a.whole(), c.want) << c.path;
    EXPECT_EQ(a.exitAfter, c.exitAfter) << c.path;
  }
}

TEST_P(Routes, ABodyIsReadUpToItsCapAndNoFurther) {
  std::string document = "\"" + std::string(kBodyCap - 2, 'a') + "\"";
  Body save(document + "tail", 65536);
  EXPECT_EQ(send(post("/save"), save).body, "true\n") << "the first 4 MiB are the document";
  EXPECT_EQ(save.pos, kBodyCap);
  EXPECT_EQ(memory::bytesOf(ctx.statePath), document);
  Body unknown(std::string(kBodyCap + 10, 'x'));
  send(post("/nowhere"), unknown);
  EXPECT_EQ(unknown.pos, kBodyCap) << "an unknown path reads its body like any other";
}

TEST_P(Routes, TheZipUploadIsStreamedPastTheBodyCap) {
  std::string archive = testzip::build({{"filler.bin", std::string(kBodyCap + 1000, 'f'), 0},
                                        {"Mod/manifest.json", "{\"Name\":\"M\"}", 8}});
  std::string form = "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"m.zip\"\r\n\r\n" + archive +
                     "\r\n--XyZ--\r\n";
  Body body(form, 7000);
  Answer a = send(post("/zip", "multipart/form-data; boundary=XyZ"), body);
  EXPECT_EQ(a.body, "{\"Mod/manifest.json\":\"{\\\"Name\\\":\\\"M\\\"}\"}\n");
  EXPECT_EQ(a.headers, jsonHeaders());
  EXPECT_EQ(body.pos, form.size());
}

TEST_P(Routes, ThePageTheFontsAndRefusals) {
  Answer page = send({"GET", std::string("/") + kKey, "127.0.0.1:5000", "", ""});
  Headers html = kGuardHeaders;
  html.push_back({"Content-Type", "text/html; charset=utf-8"});
  EXPECT_EQ(page.headers, html);
  EXPECT_EQ(page.body, servedPage(ctx));

  Answer font = send({"GET", std::string("/") + kKey + "/lace-0.ttf", "127.0.0.1:5000", "", ""});
  EXPECT_EQ(font.headers.back(), (std::pair<std::string, std::string>{"Content-Type", "font/ttf"}));
  EXPECT_FALSE(font.fixedBody.empty());
  EXPECT_EQ(font.headers.front(), (std::pair<std::string, std::string>{"Cache-Control", "no-store"}));

  // 7-Zip's files are kept by the browser, the WebAssembly compiled as it comes.
  Headers lasting = kGuardHeaders;
  lasting.front().second = "max-age=31536000, immutable";
  for (auto [name, type] : {std::pair{"7zz.wasm", "application/wasm"}, std::pair{"7zz.js", "text/javascript; charset=utf-8"},
                            std::pair{"unpack.js", "text/javascript; charset=utf-8"}}) {
    Answer a = send({"GET", std::string("/") + kKey + "/" + name, "127.0.0.1:5000", "", ""});
    Headers want = lasting;
    want.push_back({"Content-Type", type});
    EXPECT_EQ(a.headers, want) << name;
    EXPECT_EQ(a.fixedBody, asset(name).bytes) << name;
    EXPECT_FALSE(a.fixedBody.empty()) << name;
  }
  // The WebAssembly whole, as the package gives it.
  EXPECT_EQ(asset("7zz.wasm").bytes.substr(0, 4), std::string_view("\0asm", 4));

  const Headers plain = {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Content-Type-Options", "nosniff"}};
  Headers guarded = kGuardHeaders;
  guarded.insert(guarded.end(), plain.begin(), plain.end());
  RequestHead otherHost = post("/save");
  otherHost.host = "localhost:5000";
  RequestHead noKey = post("/save");
  noKey.key = "";
  for (const auto& [head, headers] : {std::pair{otherHost, plain}, std::pair{noKey, guarded}}) {
    Body body("{}");
    Answer a = send(head, body);
    EXPECT_EQ(a.status, 403) << head.host << " " << head.key;
    EXPECT_EQ(a.headers, headers) << head.host << " " << head.key;
    EXPECT_EQ(a.body, "\n");
    EXPECT_EQ(body.pos, 0u) << "a refused body is never read";
  }
  EXPECT_FALSE(memory::exists(ctx.statePath));
}

// An exception on a worker ended the whole process. Thrown at any step of a
// change, it is answered alone, after the run put everything back, and the
// next request is served as ever (the switch lock let go).
TEST_P(Routes, AHandlerThatThrowsIsAnsweredAloneAndEverythingIsPutBack) {
  const std::string mods = installGame();
  for (const char* name : {"A", "B", "C"}) addMod(std::string("Stardew Valley/Mods/") + name);
  storeModsPath(ctx, mods);
  const std::string body = nlohmann::json{{"path", mods}, {"dirs", {"A", "B", "C"}}, {"on", false}}.dump();
  const auto before = memory::paths();
  const std::size_t start = memory::changingCalls();
  ASSERT_EQ(send(post("/toggle"), body).whole(), "{\"ok\":true}\n");
  const std::size_t steps = memory::changingCalls() - start;
  for (std::size_t n = 1; n <= steps; ++n) {
    SetUp();
    installGame();
    for (const char* name : {"A", "B", "C"}) addMod(std::string("Stardew Valley/Mods/") + name);
    memory::failNth(n, memory::After::Throw);
    Answer a = send(post("/toggle"), body);
    EXPECT_EQ(a.status, 500) << "step " << n;
    EXPECT_EQ(a.headers, jsonHeaders()) << "step " << n;
    EXPECT_EQ(nlohmann::json::parse(a.whole()), (nlohmann::json{{"error", "内部错误，未做任何更改"}})) << "step " << n;
    EXPECT_EQ(memory::paths(), before) << "step " << n;
    EXPECT_EQ(send(post("/toggle"), body).whole(), "{\"ok\":true}\n") << "step " << n << ": the next request";
  }
}

ON_BOTH_RULES(Routes);

}  // namespace
