// libFuzzer target: the request-body decoders. parseBody and membersOf are checked against
// nlohmann's own parse (the shape, every top-level name in document order,
// the last value of each name), and the "/toggle" decoder against a lookup in
// that parse, plus the rule that a member added at the end wins.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "members.h"
#include "oracle.h"
#include "paths.h"
#include "toggle.h"

namespace {

using json = nlohmann::json;

// The top-level member names in the order written, from nlohmann's SAX events.
struct Names : json::json_sax_t {
  std::vector<std::string> names;
  int depth = 0;
  bool object = false;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    if (depth == 0) object = true;
    ++depth;
    return true;
  }
  bool key(string_t& k) override {
    if (depth == 1) names.push_back(k);
    return true;
  }
  bool end_object() override {
    --depth;
    return true;
  }
  bool start_array(std::size_t) override {
    ++depth;
    return true;
  }
  bool end_array() override {
    --depth;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

// What the toggle decoder should make of a body that names each of its
// fields at most once.
std::optional<ToggleRequest> expectedToggle(const json& doc) {
  ToggleRequest r;
  if (doc.is_null()) return r;
  if (!doc.is_object()) return std::nullopt;
  auto field = [&](std::string_view name) -> const json* {
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (equalFold(it.key(), name) && !it->is_null()) return &*it;
    return nullptr;
  };
  if (const json* p = field("path")) {
    if (!p->is_string()) return std::nullopt;
    r.path = *p;
  }
  if (const json* d = field("dirs")) {
    if (!d->is_array()) return std::nullopt;
    for (const json& e : *d) {
      if (!e.is_null() && !e.is_string()) return std::nullopt;
      r.dirs.push_back(e.is_null() ? "" : e.get<std::string>());
    }
  }
  if (const json* o = field("on")) {
    if (!o->is_boolean()) return std::nullopt;
    r.on = *o;
  }
  return r;
}

bool same(const std::optional<ToggleRequest>& a, const std::optional<ToggleRequest>& b) {
  if (!a || !b) return !a && !b;
  return a->path == b->path && a->dirs == b->dirs && a->on == b->on;
}

// Whether a field the decoder reads is named more than once (case folded
// as the decoder does it, beyond ASCII too).
bool fieldRepeats(const Members& m) {
  for (std::string_view field : {"path", "dirs", "on"}) {
    int n = 0;
    for (const auto& member : m.list) n += equalFold(member.first, field);
    if (n > 1) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  Members m = membersOf(body);
  // nlohmann takes a NUL byte for the end of the text; JSON has no raw NUL.
  json doc = body.find('\0') == std::string_view::npos ? json::parse(body, nullptr, false) : json(json::value_t::discarded);
  if (!doc.is_discarded() && oracle::depth(doc) > oracle::kDeepest) doc = json(json::value_t::discarded);
  std::optional<ToggleRequest> decoded = decodeToggle(body);
  const json parsed = parseBody(body);
  CHECK(parsed.is_discarded() ? doc.is_discarded() : oracle::sameJson(parsed, doc));

  if (doc.is_discarded()) {
    CHECK(m.shape == BodyShape::NotJson && m.list.empty() && !decoded);
    return 0;
  }
  CHECK(m.shape == (doc.is_object() ? BodyShape::Object : doc.is_null() ? BodyShape::Null : BodyShape::Other));
  if (!doc.is_object()) {
    CHECK(m.list.empty());
    CHECK(same(decoded, expectedToggle(doc)));
    return 0;
  }

  Names sax;
  CHECK(json::sax_parse(body, &sax));
  CHECK(m.list.size() == sax.names.size());
  std::map<std::string, const json*> lastValue;
  for (std::size_t i = 0; i < m.list.size(); ++i) {
    CHECK(m.list[i].first == sax.names[i]);
    lastValue[m.list[i].first] = &m.list[i].second;
  }
  CHECK(lastValue.size() == doc.size());
  for (const auto& [k, v] : lastValue) CHECK(doc.contains(k) && oracle::sameJson(*v, doc[k]));
  if (!fieldRepeats(m)) CHECK(same(decoded, expectedToggle(doc)));

  // A member written last overrides whatever came before it; null changes nothing.
  std::string_view open = body.substr(0, body.find_last_of('}'));
  std::string more(open);
  more += doc.empty() ? "" : ",";
  more += "\"PATH\":\"\xE5\xA2\x93\",\"dirs\":null}";
  std::optional<ToggleRequest> later = decodeToggle(more);
  if (decoded) {
    CHECK(later && later->path == "\xE5\xA2\x93" && later->dirs == decoded->dirs && later->on == decoded->on);
  } else {
    CHECK(!later);
  }
  return 0;
}
