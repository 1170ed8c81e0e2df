#include "own_names.h"

#include <cctype>
#include <cstring>

#include "paths.h"
#include "platform/platform.h"

const char kStagePrefix[] = ".burrow-stage-";
const char kMarkerPrefix[] = ".burrow-change-";
const char kBackupFolder[] = ".burrow-backup";
const char kTrashPrefix[] = ".burrow-trash-";
const char kOffPrefix[] = ".burrow-off-";

namespace {

bool digits(const std::string& s, std::size_t from, std::size_t n) {
  if (s.size() < from + n) return false;
  for (std::size_t i = from; i < from + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

int number(const std::string& s, std::size_t from, std::size_t n) { return std::stoi(s.substr(from, n)); }

// Where the last part of a name begins.
std::size_t lastPart(const std::string& name) {
  for (std::size_t i = name.size(); i > 0; --i) {
    if (native::separates(name[i - 1])) return i;
  }
  return 0;
}

}  // namespace

bool isStageName(const std::string& name) { return name.starts_with(kStagePrefix); }
bool isTrashName(const std::string& name) { return name.starts_with(kTrashPrefix); }
std::string markerName(const std::string& id) { return kMarkerPrefix + id; }

bool isStampName(const std::string& name) {
  if (name.size() < 15 || !digits(name, 0, 8) || name[8] != '-' || !digits(name, 9, 6)) return false;
  if (name.size() > 15) {
    // "-n": n from 2, no leading zero, at most 6 digits.
    if (name[15] != '-' || name.size() < 17 || name.size() > 22 || name[16] == '0' || !digits(name, 16, name.size() - 16))
      return false;
    if (number(name, 16, name.size() - 16) < 2) return false;
  }
  const int year = number(name, 0, 4), month = number(name, 4, 2), day = number(name, 6, 2);
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > days[month - 1]) return false;
  return number(name, 9, 2) < 24 && number(name, 11, 2) < 60 && number(name, 13, 2) <= 60;  // a leap second
}

bool hasOffPrefix(const std::string& name) {
  return name.compare(0, std::strlen(kOffPrefix), kOffPrefix) == 0;
}

std::string switchedOff(const std::string& name) {
  std::string out = name;
  out.insert(lastPart(name), kOffPrefix);
  return out;
}

std::string switchedOn(const std::string& name) {
  const std::size_t at = lastPart(name);
  if (name.compare(at, std::strlen(kOffPrefix), kOffPrefix) != 0) return name;
  return name.substr(0, at) + name.substr(at + std::strlen(kOffPrefix));
}

std::string randomKey() {
  unsigned char bytes[8] = {};
  platform::secureRandom(bytes, sizeof bytes);
  static const char hex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) key += {hex[b >> 4], hex[b & 15]};
  return key;
}
