// Whole files and folder creation in the in-memory tree.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/memory_world.h"

namespace platform {

using memory::Call;

namespace {

// The folder a new entry at key would go in, when there is one.
bool parentIsFolder(const memory::World& w, const std::string& key) {
  const memory::Node* up = memory::follow(w, native::parent(key));
  return up && (up->kind & kFolder);
}

}  // namespace

Contents readFile(const std::string& path, std::uint64_t limit, Links links) {
  memory::Held h = memory::hold();
  Contents c;
  if (auto e = memory::failureOf(h.w, Call::ReadFile, path)) return c.err = *e, c;
  const std::string key = native::clean(path);
  if (links == Links::Refuse) {
    auto own = h.w.tree.find(key);
    if (own != h.w.tree.end() && (own->second.kind & kLink)) {
      c.err = memory::errorOf(40, "Too many levels of symbolic links");
      c.err.link = true;
      return c;
    }
  }
  const memory::Node* n = memory::follow(h.w, key);
  if (!n) return c.err = memory::missing(), c;
  if (n->kind & kFolder) return c.err = memory::errorOf(21, "Is a directory"), c;
  if (n->kind != 0) return c.err = memory::errorOf(22, "Invalid argument"), c;
  if (n->bytes.size() > limit) {
    c.bytes = n->bytes.substr(0, static_cast<std::size_t>(limit));
    return c.err = memory::errorOf(27, "File too large"), c;
  }
  c.bytes = n->bytes;
  return c;
}

Piece readFrom(const std::string& path, std::uint64_t offset, std::uint64_t limit) {
  memory::Held h = memory::hold();
  Piece p;
  if (auto e = memory::failureOf(h.w, Call::ReadFrom, path)) return p.err = *e, p;
  const memory::Node* n = memory::follow(h.w, native::clean(path));
  if (!n) return p.err = memory::missing(), p;
  if (n->kind != 0) return p.err = memory::errorOf(21, "Is a directory"), p;
  p.size = n->bytes.size();
  p.mtime = n->mtime;
  if (offset < p.size) p.bytes = n->bytes.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(limit));
  return p;
}

Error writeFile(const std::string& path, std::string_view bytes, bool) {
  memory::Held h = memory::hold();
  const std::string key = native::clean(path);
  if (auto e = memory::changeFailureOf(h.w, Call::WriteFile, path)) {
    h.w.tree.erase(key);
    return *e;
  }
  if (!parentIsFolder(h.w, key)) return memory::missing();
  auto it = h.w.tree.find(key);
  if (it != h.w.tree.end() && (it->second.kind & kFolder)) return memory::errorOf(21, "Is a directory");
  memory::Node& n = h.w.tree[key];
  n = memory::Node{};
  n.bytes = bytes;
  return {};
}

Error copyFile(const std::string& from, const std::string& to, Links links) {
  Contents c = readFile(from, UINT64_MAX, links);
  if (c.err) return c.err;
  return writeFile(to, c.bytes, false);
}

Error replaceFile(const std::string& from, const std::string& to) {
  memory::Held h = memory::hold();
  if (auto e = memory::changeFailureOf(h.w, Call::ReplaceFile, from)) return *e;
  if (to.find('\0') != std::string::npos) return memory::errorOf(22, "Invalid argument");
  const std::string a = native::clean(from), b = native::clean(to);
  auto it = h.w.tree.find(a);
  if (it == h.w.tree.end() || !parentIsFolder(h.w, b)) return memory::missing();
  auto there = h.w.tree.find(b);
  if (there != h.w.tree.end() && (there->second.kind & kFolder)) return memory::errorOf(21, "Is a directory");
  memory::Node moved = std::move(it->second);
  h.w.tree.erase(it);
  h.w.tree[b] = std::move(moved);
  return {};
}

namespace {

Error makeMissing(memory::World& w, const std::string& path) {
  if (auto e = memory::failureOf(w, Call::MakeFolders, path)) return *e;
  const std::string key = native::clean(path);
  if (const memory::Node* n = memory::follow(w, key))
    return (n->kind & kFolder) ? Error{} : memory::errorOf(20, "Not a directory");
  const std::string up = native::parent(key);
  if (up != key) {
    if (Error e = makeMissing(w, up)) return e;
  }
  w.tree[key].kind = kFolder;
  return {};
}

}  // namespace

Error makeFolders(const std::string& path) {
  memory::Held h = memory::hold();
  if (auto e = memory::changeFailureOf(h.w, Call::MakeFolders, path)) return *e;
  return makeMissing(h.w, path);
}

Error removeFile(const std::string& path) {
  memory::Held h = memory::hold();
  if (auto e = memory::changeFailureOf(h.w, Call::RemoveFile, path)) return *e;
  auto it = h.w.tree.find(native::clean(path));
  if (it == h.w.tree.end()) return {};
  if (it->second.kind & kFolder) return memory::errorOf(21, "Is a directory");
  h.w.tree.erase(it);
  return {};
}

// handle_ holds the file's key.
// The file's bytes as they stand at the opening, handed out from a copy.
FileReader::FileReader(const std::string& path, Links links) {
  Contents c = readFile(path, UINT64_MAX, links);
  if ((err_ = c.err)) return;
  bytes_ = std::move(c.bytes);
  handle_ = &bytes_;
}

FileReader::~FileReader() = default;

long long FileReader::read(void* out, std::size_t n) {
  if (!handle_) return -1;
  n = std::min(n, bytes_.size() - at_);
  std::memcpy(out, bytes_.data() + at_, n);
  at_ += n;
  return static_cast<long long>(n);
}

NewFile::NewFile(const std::string& path) {
  memory::Held h = memory::hold();
  const std::string key = native::clean(path);
  if (auto e = memory::changeFailureOf(h.w, Call::WriteFile, path)) {
    err_ = *e;
    return;
  }
  if (h.w.tree.count(key)) {
    err_ = memory::errorOf(17, "File exists");
    return;
  }
  if (!parentIsFolder(h.w, key)) {
    err_ = memory::missing();
    return;
  }
  h.w.tree[key] = memory::Node{};
  handle_ = new std::string(key);
}

NewFile::~NewFile() { close(); }

bool NewFile::write(const void* data, std::size_t n) {
  if (!handle_) return false;
  memory::Held h = memory::hold();
  const std::string& key = *static_cast<std::string*>(handle_);
  if (auto e = memory::changeFailureOf(h.w, Call::WriteFile, key)) {
    err_ = *e;
    return false;
  }
  h.w.tree[key].bytes.append(static_cast<const char*>(data), n);
  return true;
}

Error NewFile::close() {
  delete static_cast<std::string*>(handle_);
  handle_ = nullptr;
  return err_;
}

}  // namespace platform
