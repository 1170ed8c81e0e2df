// "/zip": the texts of the manifest.json entries of an uploaded ZIP archive,
// keyed by entry name, read where the upload lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "endpoint.h"
#include "unpack.h"
#include "zip_reader.h"

// Entry name to text for every readable manifest entry (kManifestReadLimit
// bytes at most of each); {} when the bytes are not a ZIP archive, {"error":
// <text>} when they are a RAR or 7z one, a ZIP archive cut short, or an
// archive past the manifests' bounds (no entry name can be "error": every
// key is a manifest's). The walk ends when the budget is stopped.
nlohmann::json inspect(const zip::ReadAt& archive, std::uint64_t size, zip::Budget budget = manifestBudget(nullptr));

nlohmann::json handleZip(const Request& req);

inline constexpr Endpoint kZipEndpoint{"/zip", BodyRead::Streamed, handleZip, false};
