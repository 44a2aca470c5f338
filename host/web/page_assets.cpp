#include "page_assets.h"

namespace salvor::web {

// Written by embed_page.cmake at build time.
extern const PageAsset kPageAssets[];
extern const size_t kPageAssetCount;

const PageAsset* FindPageAsset(std::string_view path) {
  if (path == "/") path = "/index.html";
  for (size_t i = 0; i < kPageAssetCount; ++i)
    if (path == kPageAssets[i].path) return &kPageAssets[i];
  return nullptr;
}

}  // namespace salvor::web
