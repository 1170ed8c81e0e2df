// An answer's body handed out a piece at a time, for answers too large to be
// built whole beside what they are made of (a long log, escaped as it goes out).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class Pieces {
 public:
  // Takes the next piece; false stops the writing (the client has gone).
  using Sink = std::function<bool(std::string_view)>;

  virtual ~Pieces() = default;
  // The exact length of the whole body when it is known before the first
  // piece; none for a body read as it goes out (sent chunked).
  virtual std::optional<std::uint64_t> size() const = 0;
  // Hands the body to out in order; false when out stopped it.
  virtual bool write(const Sink& out) const = 0;

  // The whole body at once, for tests.
  std::string joined() const {
    std::string all;
    write([&](std::string_view p) {
      all.append(p);
      return true;
    });
    return all;
  }
};

// A body that is one text, known whole.
inline std::shared_ptr<const Pieces> wholeText(std::string text) {
  class Whole : public Pieces {
   public:
    explicit Whole(std::string t) : text_(std::move(t)) {}
    std::optional<std::uint64_t> size() const override { return text_.size(); }
    bool write(const Sink& out) const override { return out(text_); }

   private:
    std::string text_;
  };
  return std::make_shared<const Whole>(std::move(text));
}
