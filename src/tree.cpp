#include "tree.h"

#include <cstdint>

#include "paths.h"

bool exists(const std::string& path) {
  platform::Status st = platform::ownStatus(path);
  return !(st.err && st.err.notExist);
}

platform::Error removeTree(const std::string& path) {
  platform::Status st = platform::ownStatus(path);
  if (st.err) return st.err.notExist ? platform::Error{} : st.err;
  if (!(st.kind & platform::kFolder)) return platform::removeFile(path);
  platform::Listing l = platform::listFolder(path);
  if (l.err) return l.err;
  for (const platform::Entry& e : l.entries) {
    const std::string child = native::join({path, e.name});
    platform::Error err = (!e.err && e.kind == platform::kFolder) ? removeTree(child) : platform::removeFile(child);
    if (err) return err;
  }
  return platform::removeFolder(path);
}

platform::Error copyFile(const std::string& from, const std::string& to) {
  // Any size: a mod's own files may be large, and only regular files are read.
  platform::Contents c = platform::readFile(from, UINT64_MAX);
  if (c.err) return c.err;
  return platform::writeFile(to, c.bytes, false);
}

platform::Error copyTree(const std::string& from, const std::string& to) {
  if (platform::Error e = platform::makeFolders(to)) return e;
  platform::Listing l = platform::listFolder(from);
  if (l.err) return l.err;
  for (const platform::Entry& e : l.entries) {
    if (e.err) return e.err;
    const std::string src = native::join({from, e.name}), dst = native::join({to, e.name});
    platform::Error err;
    if (e.kind == platform::kFolder) {
      err = copyTree(src, dst);
    } else if (e.kind == 0) {
      err = copyFile(src, dst);
    }
    if (err) return err;
  }
  return {};
}
