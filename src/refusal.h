// How a change, or a step of one, says no: a value that is empty when all
// went through and otherwise carries the text the user is told, in
// Chinese. Returned, never thrown or written through a parameter, and never
// dropped unread.
#pragma once

#include <string>
#include <utility>

class [[nodiscard]] Refusal {
 public:
  Refusal() = default;
  Refusal(std::string text) : text_(std::move(text)) {}  // NOLINT: a text is a refusal
  Refusal(const char* text) : text_(text) {}             // NOLINT

  // True when refused, as platform::Error is true when failed.
  explicit operator bool() const { return !text_.empty(); }
  const std::string& text() const { return text_; }
  // The same refusal with what it is about after it: "<text>：<what>".
  Refusal about(const std::string& what) const { return *this ? Refusal(text_ + "：" + what) : Refusal(); }

 private:
  std::string text_;
};
