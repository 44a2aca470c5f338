// Pictures made on demand of one size, the gallery's thumbnails or the details pane's
// picture: the file's bytes from the preview store (a private recovery of that one file),
// a picture made of them, and the latest ones kept (a gallery scrolled back asks again).
// One decode at a time in each store bounds the memory they take.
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
  // Pictures that fit `side`, the latest `kept` of them kept.
  ThumbnailStore(PreviewStore& previews, uint32_t side, size_t kept) : previews_(previews), side_(side), kept_(kept) {}

  struct Made {
    Thumbnail thumbnail;
    PreviewStore::Refusal refusal = PreviewStore::Refusal::None;  // the bytes could not be had
  };
  Made Fetch(uint64_t id);

 private:
  PreviewStore& previews_;
  const uint32_t side_;
  const size_t kept_;
  std::mutex decoding_;
  std::mutex cacheMutex_;
  std::list<std::pair<uint64_t, Thumbnail>> cache_;  // the latest first
};

}  // namespace salvor::web
