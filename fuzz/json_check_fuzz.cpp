// libFuzzer target: the "/save" check against nlohmann's parser. The check is
// meant to be looser in two places: invalid UTF-8 in strings and lone
// surrogate escapes. So each input is first turned into one free of both
// that the check must judge the same way, and that one goes to nlohmann.
#include <string>
#include <string_view>

#include "json_check.h"
#include "oracle.h"

namespace {

// A byte outside a string is wrong whether it is 0x80 and above or an 'x',
// and fine inside one either way; so is a hex digit 'd' turned into '0'.
std::string tamed(std::string_view s) {
  std::string out = oracle::replaced(s, "x");
  for (std::size_t i = 0; i + 3 < out.size(); ++i) {
    if (out[i] != '\\' || out[i + 1] != 'u' || (out[i + 2] != 'd' && out[i + 2] != 'D')) continue;
    char c = out[i + 3];
    if ((c >= '8' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) out[i + 2] = '0';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  bool ours = isJson(text);
  // nlohmann skips a byte order mark; the check allows only JSON whitespace.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    CHECK(!ours);
    return 0;
  }
  std::string plain = tamed(text);
  CHECK(isJson(plain) == ours);
  // nlohmann takes a NUL byte for the end of the text; JSON has no raw NUL.
  if (plain.find('\0') != std::string::npos) {
    CHECK(!ours);
    return 0;
  }
  std::string why;
  try {
    if (oracle::depth(nlohmann::json::parse(plain)) > oracle::kDeepest) why = "too deep";
  } catch (const nlohmann::json::exception& e) {
    why = e.what();
  }
  if (why.empty()) {
    CHECK(ours);
  } else if (why == "too deep") {
    CHECK(!ours);
  } else if (ours) {
    // The grammar has no limit on a number's size; nlohmann's doubles do.
    CHECK(why.find("number overflow") != std::string::npos);
  }
  return 0;
}
