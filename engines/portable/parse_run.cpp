/*
 * Takes one source from opening to the last reported element. The cache is emptied first, the
 * volumes are walked one after another through a shared WalkContext, and the open source then goes
 * into the cache for later saves.
 */
#include "parse_run.h"

#include <algorithm>

#include "bounded_text.h"
#include "shared/parse_progress.h"
#include "shared/problem_sink.h"
#include "source_cache.h"
#include "volume_walk.h"

namespace salvor::portable {

int32_t RunParse(const char16_t* sourcePath, const ParseSettings& settings, ElementAddedFn elementAdded,
                 const uint8_t* cancel, ProgressChangedFn progressChanged, StatusTextFn statusText,
                 ProgressRowsFn progressRows) {
  if (sourcePath == nullptr || elementAdded == nullptr) return -1;
  // Lets go of the previous source before the next one opens. This waits while a save still holds
  // the cache's lock.
  SourceCache::Instance().Clear();
  std::unique_ptr<Source> source;
  // The byte counter captures source by reference because it is still null here; until the open
  // succeeds it gives 0.
  engine::ParseProgress progress(progressChanged, statusText, progressRows,
                                 [&source] { return source ? source->image().bytesRead() : 0; });
  progress.Percent(0);
  progress.Status(u"Opening image");
  int32_t error = 0;
  std::u16string why;
  const std::u16string path(BoundedText(sourcePath));
  source = Source::Open(path, &error, &why);
  if (!source) {
    // A drive that does not answer is told, not shown as an empty source.
    if (!why.empty()) engine::ReportProblem(path, why);
    progress.Finish();
    return error;
  }
  progress.Status(u"Reading partition table");
  std::vector<Volume>& volumes = source->FindVolumes();
  uint64_t total = 0;
  // Counting an empty volume as 1 byte keeps the divisor above zero. Lengths of 300 and 100 give
  // spans of 75 and 25, so the second walk starts at 75 percent.
  for (const Volume& v : volumes) total += std::max<uint64_t>(v.length, 1);
  WalkContext context;
  context.elementAdded = elementAdded;
  context.cancel = cancel;
  context.searchOrphans = settings.searchOrphans;
  context.carve = settings.carve;
  context.image = &source->image();
  if (settings.carve) progress.ShowCarvingRows();
  context.progress = &progress;
  double from = 0;
  for (const Volume& v : volumes) {
    // Each volume's share of the percent follows its size.
    const double span = 100.0 * static_cast<double>(std::max<uint64_t>(v.length, 1)) / static_cast<double>(total);
    // A false result ends the walk early, yet the source is still stored and the count so far
    // returned.
    if (!WalkVolume(context, v, from, span)) break;
    from += span;
  }
  progress.Finish();
  SourceCache::Instance().Store(std::move(source));
  return context.reported;
}

}  // namespace salvor::portable
