// Lenient JSON read a member at a time, without building the value:
// comments and trailing commas are allowed, as players' editors leave them,
// and whatever the caller doesn't ask for is skipped, checked only as far as
// its brackets and strings go. For large files of which a few members
// matter (a content pack's Changes amid its data).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class JsonWalk {
 public:
  explicit JsonWalk(std::string_view text) : s_(text) {}

  // False once the text was found not to be JSON; every later call then
  // does nothing.
  // The kind of the next value, without taking it: '{', '[', '"', 'v' (a
  // number, true, false or null), or 0 at the end of the text or after a failure.
  char next();
  // The members of the object that comes next, each name given to
  // onMember, which takes (or skips) its value. False when the next value
  // is no object (then skipped) or the text breaks off.
  bool members(const std::function<void(const std::string& name)>& onMember);
  // The same for the elements of an array.
  bool elements(const std::function<void()>& onElement);
  // The next value when it is a string, decoded; any other value is skipped.
  std::optional<std::string> string();
  // The next value when it is true or false; any other value is skipped.
  std::optional<bool> boolean();
  // Whether the next value is null, {} or [], taking it.
  bool empty();
  // Takes the next value whatever it is.
  void skip();
  // Whether only blanks and comments are left: the text was one value.
  bool finished();

 private:
  void blanks();
  bool fail();
  bool rawString(std::string* out);
  template <typename F>
  bool container(char open, char close, const F& each);
  template <typename F>
  bool items(char close, const F& each);

  std::string_view s_;
  std::size_t i_ = 0;
  bool failed_ = false;
  int depth_ = 0;
};

// Deeper nesting than this is taken for no JSON: the walk recurses.
inline constexpr int kJsonWalkDepth = 256;
