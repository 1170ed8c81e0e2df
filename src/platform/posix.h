// What the POSIX files share: a failure from an errno value, with the
// system's text, fetched in a way that is safe on the request threads.
#pragma once

#include <cerrno>
#include <cstring>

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

}  // namespace platform::posix
