// A multipart/form-data reader that reads the body as a stream and keeps
// only one file part: in memory while it is small, in a temporary file
// beyond that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "body.h"
#include "platform/platform.h"

namespace multipart {

constexpr std::uint64_t kMemoryLimit = 33554432;
constexpr std::size_t kFieldLimit = 4194304;

// The content of one file part. The temporary file, if any, goes away with
// the object.
struct FilePart {
  std::string memory;
  std::unique_ptr<platform::SpoolFile> spool;
  std::uint64_t size = 0;
  std::string filename;  // as the form gave it
  // The form's text parts (no filename), each by its first occurrence, as
  // long as all of them together hold at most kFieldLimit bytes.
  std::map<std::string, std::string> fields;

  // As zip::ReadAt: the count read, short only at the end, or -1.
  long long readAt(std::uint64_t offset, void* out, std::size_t n) const;
};

// The boundary of a multipart/form-data Content-Type value; empty when the
// value names another type or no usable boundary.
std::string boundaryOf(std::string_view contentType);

// Reads the whole form and gives its first part that carries a non-empty
// filename and the field name `field`. Content beyond memoryLimit bytes
// moves the part to a temporary file. Nothing when the form is malformed,
// the body can't be read to its end, a temporary file fails, or no part
// qualifies.
std::optional<FilePart> readFilePart(std::string_view contentType, BodySource& body,
                                     std::string_view field,
                                     std::uint64_t memoryLimit = kMemoryLimit);
// The same, a form without such a part read too: then its filename is empty
// and only its text fields are read.
std::optional<FilePart> readForm(std::string_view contentType, BodySource& body, std::string_view field,
                                 std::uint64_t memoryLimit = kMemoryLimit);

}  // namespace multipart
