// Unpacking the mods of a ZIP archive: which folders of the archive are mod
// roots, every entry checked before a byte is written, and each root
// written into a folder of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "entry_name.h"
#include "manifest.h"
#include "refusal.h"
#include "zip_reader.h"

constexpr std::uint64_t kMaxEntries = 100000;
constexpr std::uint64_t kMaxUnpacked = 4294967296ULL;  // 4 GiB

// The manifests read out of one archive, by "/install" and "/zip" alike:
// at most kMaxManifests entries named manifest.json, each up to 256 KiB, all
// together up to 64 MiB (all-in-one packs hold a few thousand mods, each
// manifest a few KiB). Past either bound the archive is refused with
// kTooManyMods or kManifestsTooLarge.
constexpr std::uint64_t kMaxManifests = 10000;
constexpr std::size_t kManifestReadLimit = 262144;
constexpr std::uint64_t kManifestBytes = 64ULL << 20;
extern const char kTooManyMods[];
extern const char kManifestsTooLarge[];
zip::Budget manifestBudget(std::function<bool()> stop);

struct ArchiveRoot {
  std::vector<std::string> prefix;  // the root folder's parts; empty for the archive's top
  zip::Entry manifest;              // its manifest.json
  ManifestInfo info;
  std::vector<zip::Entry> entries;  // the entries below the root
};

struct ArchivePlan {
  std::vector<ArchiveRoot> roots;  // none when the archive holds no manifest
  // Files below no root, macOS's junk left out, with their parts.
  std::vector<zip::Entry> loose;
  std::vector<std::vector<std::string>> looseParts;
  Refusal refusal;  // when the archive can't be installed
};

// Reads the directory and every manifest of the archive and checks every
// entry: its name, its kind, its method, the counts and sizes. The mod roots
// are found as SMAPI finds mods, letter case ignored.
ArchivePlan planArchive(const zip::ReadAt& src, std::uint64_t size, const NameRules& rules);

// Where a file of a mod goes in a folder that already holds the mod: its
// path below it with "/", spelled as the folder spells it.
using Respell = std::function<std::string(const std::string& rel)>;

// Writes the root's entries below folder (which exists), each checked
// against its recorded size and CRC-32 as it is written; with over, into a
// folder holding the installed mod, each file at the path over gives,
// replacing a file there.
Refusal unpackRoot(const zip::ReadAt& src, std::uint64_t size, const ArchiveRoot& root,
                       const std::string& folder, zip::Budget& budget, const Respell& over = nullptr);

// Reads every file entry of the root to its end, checking its size and
// CRC-32 as unpackRoot does, writing nothing: unpackRoot's refusal, if any.
Refusal checkRoot(const zip::ReadAt& src, std::uint64_t size, const ArchiveRoot& root, zip::Budget& budget);
// The same for one entry, as unpackOver would write it.
Refusal checkEntry(const zip::ReadAt& src, std::uint64_t size, const zip::Entry& e, zip::Budget& budget);

// Writes one entry at target, replacing a file there and making its folders:
// a file laid over an installed mod.
Refusal unpackOver(const zip::ReadAt& src, std::uint64_t size, const zip::Entry& e, const std::string& target,
                       zip::Budget& budget);

// The root's files by their paths below it, with "/".
std::vector<std::string> rootFiles(const ArchiveRoot& root);

// The work one install may cost: every entry and every byte the limits
// allow, stopping when stop answers true.
zip::Budget unpackBudget(std::function<bool()> stop);

// "压缩包条目无法解压：<name>（<why>）"
Refusal entryError(const std::string& name, const std::string& why);
