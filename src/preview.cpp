#include "preview.h"

#include <algorithm>
#include <deque>

#include "base64.h"
#include "encode.h"
#include "members.h"
#include "mods_path.h"
#include "own_names.h"
#include "paths.h"
#include "platform/platform.h"
#include "walk.h"

namespace {

constexpr std::uint64_t kSmallest = 301;
constexpr std::uint64_t kLargest = 1499999;
constexpr std::size_t kMostPictures = 5;

}  // namespace

nlohmann::json preview(Context& ctx, const std::string& name, std::function<bool()> stop) {
  const std::string mods = detect(ctx);
  if (!installed(mods)) return nlohmann::json::object();
  if (!valid(mods, switchedOn(name))) return nlohmann::json::object();
  const std::string folder = native::join({mods, name});
  platform::Status st = platform::ownStatus(folder);
  if (st.err || !(st.kind & platform::kFolder)) return nlohmann::json::object();
  const std::string start =
      name.find("N38814 ") != std::string::npos ? native::join({folder, "shirts"}) : folder;
  // The nesting bound counts from the Mods folder, as the scan's does.
  const std::size_t above = std::count_if(start.begin() + static_cast<std::ptrdiff_t>(mods.size()), start.end(),
                                          [](char c) { return native::separates(c); });
  WalkBounds bounds{above < kMaxFolderDepth ? kMaxFolderDepth - above : 0, std::move(stop)};

  std::deque<std::string> pictures;
  walk(start, [&](const std::string& path, const std::string& entry, unsigned kind,
                  const platform::Error* failure) {
    if (failure || kind != 0) return Visit::Continue;
    if (!lowerAscii(path).ends_with(".png")) return Visit::Continue;
    platform::Status file = platform::targetStatus(path);
    if (!file.err && file.size >= kSmallest && file.size <= kLargest) {
      platform::Contents c = platform::readFile(path, platform::kReadLimit, platform::Links::Refuse);
      if (!c.err) {
        std::string uri = "data:image/png;base64," + base64(c.bytes);
        if (entry == "Furniture.png") {
          pictures.push_front(std::move(uri));
        } else {
          pictures.push_back(std::move(uri));
        }
      }
    }
    return pictures.size() >= kMostPictures ? Visit::Stop : Visit::Continue;
  }, nullptr, bounds);
  nlohmann::json imgs = nlohmann::json::array();
  for (std::string& p : pictures) imgs.push_back(std::move(p));
  return {{"imgs", std::move(imgs)}};
}

nlohmann::json handlePreview(const Request& req) {
  std::string name;
  nlohmann::json j = parseBody(req.bytes);
  if (j.is_string()) name = j.get<std::string>();
  return preview(req.ctx, name, [&req] { return req.clientGone(); });
}
