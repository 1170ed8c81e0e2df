#include "win_kind.h"

#include "platform/platform.h"

namespace winkind {

// A reparse point that stands for another place (a link, a junction) is never
// a folder: walking into it would leave the tree or loop.
unsigned kindOf(unsigned long attributes, unsigned long tag) {
  bool reparse = (attributes & kReparse) != 0;
  bool surrogate = reparse && (tag & 0x20000000) != 0;
  unsigned k = 0;
  if ((attributes & kDirectory) && !surrogate) k |= platform::kFolder;
  if (!reparse) return k;
  switch (tag & 0xFFFFFFFFul) {
    case kSymlink: return k | platform::kLink;
    case kAfUnix: return k | platform::kSocket;
    // The deduplication service turns plain files into these at will.
    case kDedup: return k;
    default: return k | platform::kIrregular;
  }
}

}  // namespace winkind
