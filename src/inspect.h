// "/zip": the texts of the manifest.json entries of an uploaded ZIP archive,
// keyed by entry name, read where the upload lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "endpoint.h"
#include "zip_reader.h"

constexpr std::size_t kEntryReadLimit = 262144;
constexpr std::size_t kManifestLimit = 100;

// Entry name to text for every readable manifest entry, at most 100 names;
// {} when the bytes are not a ZIP archive, {"error": <text>} when they are a
// RAR or 7z one (no entry name can be "error": every key is a manifest's). At most the budget's entries are
// opened, readable or not, and the walk ends once it is spent or stopped.
nlohmann::json inspect(const zip::ReadAt& archive, std::uint64_t size, zip::Budget budget = {});

nlohmann::json handleZip(const Request& req);

inline constexpr Endpoint kZipEndpoint{"/zip", BodyRead::Streamed, handleZip, false};
