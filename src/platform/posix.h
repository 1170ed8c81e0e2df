// What the POSIX files share: a failure from an errno value, with the
// system's text, fetched in a way that is safe on the request threads.
#pragma once

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform.h"

namespace platform::posix {

inline Error errorOf(int code) {
  char buf[256];
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
  const char* text = strerror_r(code, buf, sizeof buf);
#else
  const char* text = strerror_r(code, buf, sizeof buf) == 0 ? buf : "unknown error";
#endif
  return Error{code, code == ENOENT, text};
}

// The system would end the path at the NUL and name another file.
inline bool holdsNul(std::string_view path) { return path.find('\0') != std::string_view::npos; }
inline Error nulInPath() { return errorOf(EINVAL); }

}  // namespace platform::posix
