// Kind flags of a Windows directory entry from its attributes and reparse
// tag: plain numbers, so that the rules are tested on every system.
#pragma once

namespace winkind {

constexpr unsigned long kDirectory = 0x10;     // FILE_ATTRIBUTE_DIRECTORY
constexpr unsigned long kReparse = 0x400;      // FILE_ATTRIBUTE_REPARSE_POINT
constexpr unsigned long kSymlink = 0xA000000C;  // IO_REPARSE_TAG_SYMLINK
constexpr unsigned long kMountPoint = 0xA0000003;  // IO_REPARSE_TAG_MOUNT_POINT: junctions
constexpr unsigned long kDedup = 0x80000013;   // IO_REPARSE_TAG_DEDUP
constexpr unsigned long kAfUnix = 0x80000023;  // IO_REPARSE_TAG_AF_UNIX

// platform::Kind flags; tag is looked at only for a reparse point.
unsigned kindOf(unsigned long attributes, unsigned long tag);

}  // namespace winkind
