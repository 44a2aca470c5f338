/*
 * Opens the source, finds its volumes, then scans them one after another and, when carving is on,
 * the space outside them. One ScanContext carries the callbacks, the cancel flag and the session's
 * data through the scans, and the first scan that returns false ends the run. The session goes
 * into the cache even after such an early stop.
 */
#include "parse_run.h"

#include "carved_files.h"
#include "outside_space.h"
#include "parse_progress.h"
#include "session_cache.h"
#include "source_path.h"
#include "volume_scan.h"

namespace salvor::tsk {

int32_t RunParse(const char16_t* sourcePath, const ParseSettings& settings, ElementAddedFn elementAdded,
                 const uint8_t* cancel, ProgressChangedFn progressChanged, StatusTextFn statusText,
                 ProgressRowsFn progressRows) {
  if (sourcePath == nullptr || elementAdded == nullptr) return -1;
  SessionCache::Instance().Clear();
  std::unique_ptr<SourceSession> session;
  // Captures the session by reference because it is not open yet; the byte count is 0 until Open
  // succeeds.
  ParseProgress progress(progressChanged, statusText, progressRows,
                         [&session] { return session ? session->bytesRead() : 0; });
  progress.Percent(0);
  progress.Status(u"Opening image");
  int32_t error = 0;
  session = SourceSession::Open(SourceFilePath(sourcePath), &error);
  if (!session) {
    progress.Finish();
    return error;
  }
  progress.Status(u"Reading partition table");
  const std::vector<FoundVolume> volumes = session->FindVolumes(cancel, &progress);

  std::vector<OutsideSpace> outside;
  if (settings.carve) outside = FindOutsideSpace(*session, volumes);
  const auto bytesOf = [](const OutsideSpace& s) {
    uint64_t n = 0;
    for (const ByteRange& r : s.ranges) n += r.end - r.begin;
    // An empty space counts as 1 byte, which keeps the divisor of the spans above 0.
    return std::max<uint64_t>(n, 1);
  };
  uint64_t total = 0;
  for (const FoundVolume& v : volumes) total += std::max<uint64_t>(v.length, 1);
  for (const OutsideSpace& s : outside) total += bytesOf(s);
  ScanContext context;
  context.elementAdded = elementAdded;
  context.cancel = cancel;
  context.searchOrphans = settings.searchOrphans;
  context.walked = &session->walkedFiles();
  context.progress = &progress;
  context.carve = settings.carve;
  if (settings.carve) progress.ShowCarvingRows();
  context.image = session->image();
  // Held here until the run ends, since the context gets only a raw pointer.
  const std::shared_ptr<const engine::UnreadAreas> unread = engine::UnreadAreasOf(session->filePath());
  context.unread = unread.get();
  // With no outside space, volumes of 300 and 100 bytes get spans of 75 and 25, starting at 0 and
  // 75.
  double from = 0;
  bool going = true;
  for (const FoundVolume& v : volumes) {
    // Each volume's share of the percent follows its size.
    const double span = 100.0 * static_cast<double>(std::max<uint64_t>(v.length, 1)) / static_cast<double>(total);
    going = ScanVolume(context, v, from, span);
    if (!going) break;
    from += span;
  }
  // Numbering continues after the volumes: with two of them, the first outside space gets 3.
  uint32_t number = static_cast<uint32_t>(volumes.size());
  for (const OutsideSpace& s : outside) {
    if (!going) break;
    const double span = 100.0 * static_cast<double>(bytesOf(s)) / static_cast<double>(total);
    going = CarveOutsideSpace(context, s, ++number, from, span);
    from += span;
  }
  progress.Finish();
  SessionCache::Instance().Store(std::move(session));
  return context.reported;
}

}  // namespace salvor::tsk
