#include "members.h"

#include "json_check.h"
#include "paths.h"

Members membersOf(std::string_view body) {
  using json = nlohmann::json;
  using Event = json::parse_event_t;
  Members out;
  // As in parseBody: a NUL byte would end the text for the parser.
  if (body.find('\0') != std::string_view::npos || nestedTooDeep(body)) return out;
  bool object = false;
  std::string key;
  // The parser folds repeated names into one; its events still come in
  // document order, one per member.
  json whole = json::parse(
      body,
      [&](int depth, Event ev, json& parsed) {
        if (depth == 0 && ev == Event::object_start) object = true;
        if (depth != 1 || !object) return true;
        if (ev == Event::key) {
          key = parsed.get<std::string>();
        } else if (ev == Event::value || ev == Event::object_end || ev == Event::array_end) {
          out.list.emplace_back(key, std::move(parsed));
        }
        return true;
      },
      false);
  if (whole.is_discarded()) {
    out.list.clear();
    return out;
  }
  out.shape = object ? BodyShape::Object : whole.is_null() ? BodyShape::Null : BodyShape::Other;
  return out;
}

std::string textMember(const Members& m, std::string_view name) {
  std::string out;
  for (const auto& [k, v] : m.list) {
    if (v.is_string() && equalFold(k, name)) out = v.get<std::string>();
  }
  return out;
}

bool decodeMembers(std::string_view body, const FieldDecoder& field) {
  Members m = membersOf(body);
  if (m.shape == BodyShape::Null) return true;
  if (m.shape != BodyShape::Object) return false;
  for (const auto& [k, v] : m.list) {
    if (!v.is_null() && !field(k, v)) return false;
  }
  return true;
}

bool decodeText(const nlohmann::json& value, std::string& out) {
  if (!value.is_string()) return false;
  out = value.get<std::string>();
  return true;
}

bool decodeFlag(const nlohmann::json& value, bool& out) {
  if (!value.is_boolean()) return false;
  out = value.get<bool>();
  return true;
}

nlohmann::json parseBody(std::string_view body) {
  if (body.find('\0') != std::string_view::npos || nestedTooDeep(body))
    return nlohmann::json(nlohmann::json::value_t::discarded);
  return nlohmann::json::parse(body, nullptr, false);
}

bool decodeNames(const nlohmann::json& v, std::vector<std::string>& out) {
  if (!v.is_array()) return false;
  out.clear();
  for (const auto& d : v) {
    if (d.is_null()) {
      out.emplace_back();
    } else if (d.is_string()) {
      out.push_back(d.get<std::string>());
    } else {
      return false;
    }
  }
  return true;
}
