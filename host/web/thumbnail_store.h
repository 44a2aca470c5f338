// The gallery's thumbnails, made on demand: the file's bytes from the preview store (a
// private recovery of that one file), a thumbnail made of them, and the latest ones kept
// (a gallery scrolled back asks again). One decode at a time bounds the memory they take.
#pragma once
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <utility>

#include "preview_store.h"
#include "thumbnail.h"

namespace salvor::web {

class ThumbnailStore {
 public:
  explicit ThumbnailStore(PreviewStore& previews) : previews_(previews) {}

  struct Made {
    Thumbnail thumbnail;
    PreviewStore::Refusal refusal = PreviewStore::Refusal::None;  // the bytes could not be had
  };
  Made Fetch(uint64_t id);

 private:
  PreviewStore& previews_;
  std::mutex decoding_;
  std::mutex cacheMutex_;
  std::list<std::pair<uint64_t, Thumbnail>> cache_;  // the latest first
};

}  // namespace salvor::web
