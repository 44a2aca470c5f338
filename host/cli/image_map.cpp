/*
 * Turns a rescue map into offset and length pairs of what an image lacks and hands them to the
 * parse engine. Without a map the result is empty; a refusal tells the caller to stop, and success
 * carries a note for the user. The engine is loaded only once the map has been read, and must be
 * loaded before its export is looked up.
 */
#include "image_map.h"

#include <cstdint>
#include <vector>

#include "exit_status.h"
#include "progress_display.h"
#include "rescue_map.h"

namespace salvor::cli {
namespace {

namespace fs = std::filesystem;

std::string PathText(const fs::path& path) { return Utf8(path.u16string()); }

}  // namespace

ImageMapUse TellEngineTheImageMap(PluginSession& session, const fs::path& source,
                                  const std::optional<std::string>& mapOption) {
  std::error_code ec;
  fs::path mapPath = mapOption ? fs::path(AbsolutePath(*mapOption)) : source;
  // A map named by the user is not tested for existence here, so a missing one fails to load and
  // is refused; only the default name may be absent without a word.
  if (!mapOption) {
    mapPath += ".map";
    if (!fs::is_regular_file(mapPath, ec)) return {};
  }
  const RescueMap::Parsed parsed = LoadRescueMap(mapPath);
  if (!parsed.map)
    return {PluginSession::Refusal{kSourceFailure, "the image's map " + PathText(mapPath) + " " + parsed.error}, {}};
  const RescueMap& map = *parsed.map;
  std::vector<uint64_t> pairs;
  uint64_t unread = 0;
  for (const auto& [start, area] : map.Areas()) {
    // Every status but Finished counts as unread, areas never tried included.
    if (area.status == AreaStatus::Finished) continue;
    pairs.push_back(start);
    pairs.push_back(area.size);
    unread += area.size;
  }
  // What lies past the map's end was never read either (a run stopped before it got there).
  const uintmax_t imageSize = fs::is_regular_file(source, ec) ? fs::file_size(source, ec) : 0;
  // A map of 600 bytes with an image of 1000 adds the pair 600, 400. A source that is no regular
  // file has size 0 here and adds nothing.
  if (!ec && imageSize > map.Size()) {
    pairs.push_back(map.Size());
    pairs.push_back(imageSize - map.Size());
    unread += imageSize - map.Size();
  }
  if (!session.LoadEngineBesidePlugin()) return {PluginSession::Refusal{kPluginError, kNoEngine}, {}};
  // void KqSetUnreadAreas(const char16_t* source, const uint64_t* areas, int32_t count),
  // cdecl: offset and length pairs.
  using SetUnreadAreasFn = void(SALVOR_CDECL*)(const char16_t*, const uint64_t*, int32_t);
  const auto setUnread = reinterpret_cast<SetUnreadAreasFn>(session.host().EngineExport("KqSetUnreadAreas"));
  if (setUnread == nullptr)
    return {PluginSession::Refusal{kUsageError, "the parse engine cannot read through the image's map " +
                                                    PathText(mapPath) + ": it would count files over unread areas as whole"},
            {}};
  if (pairs.size() / 2 > INT32_MAX) return {PluginSession::Refusal{kSourceFailure, "the image's map holds too many areas"}, {}};
  // The count is of pairs, not of numbers: six entries are sent as 3.
  setUnread(source.u16string().c_str(), pairs.data(), static_cast<int32_t>(pairs.size() / 2));
  const size_t areas = pairs.size() / 2;
  return {std::nullopt, "map " + PathText(mapPath) + ": " +
                            (areas == 0 ? std::string("every area was read")
                                        : std::to_string(areas) + (areas == 1 ? " area" : " areas") + " not read, " +
                                              HumanSize(unread) + " in all")};
}

}  // namespace salvor::cli
