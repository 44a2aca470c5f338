/*
 * Answers from a list ordered by last use, or else fetches the file's bytes, makes the picture and
 * puts it in front. The cache lock is not held during the slow steps, so cached pictures are still
 * served meanwhile.
 */
#include "thumbnail_store.h"

namespace salvor::web {

ThumbnailStore::Made ThumbnailStore::Fetch(uint64_t id) {
  {
    std::lock_guard lock(cacheMutex_);
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
      if (it->first == id) {
        // Splicing relinks the node without copying the picture.
        cache_.splice(cache_.begin(), cache_, it);
        return Made{cache_.front().second};
      }
  }
  PreviewStore::Fetched bytes = previews_.Fetch(id);
  if (bytes.refusal != PreviewStore::Refusal::None) {
    Made refused;
    refused.refusal = bytes.refusal;
    refused.thumbnail.why = bytes.why;
    return refused;
  }
  Made made;
  {
    std::lock_guard one(decoding_);
    made.thumbnail = MakeThumbnail(bytes.bytes, side_);
  }
  std::lock_guard lock(cacheMutex_);
  cache_.emplace_front(id, made.thumbnail);
  if (cache_.size() > kept_) cache_.pop_back();
  return made;
}

}  // namespace salvor::web
