// A request body's top-level members in the order they are written, repeated
// names kept: a field named twice takes the later value, and names are
// matched by the caller (ignoring case).
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class BodyShape { NotJson, Null, Object, Other };

struct Members {
  BodyShape shape = BodyShape::NotJson;
  std::vector<std::pair<std::string, nlohmann::json>> list;  // only for Object
};

Members membersOf(std::string_view body);

// The last string value of the members named `name` (ignoring case); other
// types are passed over. "" when there is none.
std::string textMember(const Members& m, std::string_view name);

// The strict decoders' walk over a body: null decodes to the defaults; each
// member of an object that is not null goes to `field`, in order; a body of
// any other shape, or a false from `field`, refuses the whole body.
using FieldDecoder = std::function<bool(const std::string& name, const nlohmann::json& value)>;
bool decodeMembers(std::string_view body, const FieldDecoder& field);
// A string member's text into out; false for any other type.
bool decodeText(const nlohmann::json& value, std::string& out);
// A boolean member into out; false for any other type.
bool decodeFlag(const nlohmann::json& value, bool& out);
// A JSON array of folder names (null standing for "") into out; false for
// any other value.
bool decodeNames(const nlohmann::json& value, std::vector<std::string>& out);

// The body as one JSON value; discarded when it is not JSON. The parser
// would stop at a NUL byte as if the text ended there, and JSON has no raw
// NUL, so a body holding one is not JSON; nor is one nested deeper than
// kMaxNesting (json_check.h), refused before parsing. membersOf refuses both
// the same way.
nlohmann::json parseBody(std::string_view body);
