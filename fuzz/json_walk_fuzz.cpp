// libFuzzer target: the lenient walk that reads content packs, against
// nlohmann's parser. The walk is meant to be looser (comments, trailing
// commas, bytes and escapes it never checks), so every text nlohmann takes
// must walk whole, and a string nlohmann decodes must decode the same; and
// no text, however broken or deep, may crash it or run its stack out.
#include <string>
#include <string_view>

#include "json_walk.h"
#include "oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  JsonWalk whole(text);
  whole.skip();
  const bool walked = whole.finished();
  // nlohmann takes a NUL byte for the end of the text, and a byte order mark
  // for nothing; the walk is given neither.
  if (text.find('\0') != std::string_view::npos || text.substr(0, 3) == "\xEF\xBB\xBF") return 0;
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception&) {
    return 0;
  }
  if (oracle::depth(value) > static_cast<std::size_t>(kJsonWalkDepth)) return 0;
  CHECK(walked);
  if (value.is_string()) {
    JsonWalk one(text);
    CHECK(one.string() == value.get<std::string>());
  }
  return 0;
}
