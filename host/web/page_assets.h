// The page's files (HTML, CSS, JavaScript modules, icons), compiled into the command at
// build time from host/web/page/, so an installed command is self-contained.
#pragma once
#include <cstddef>
#include <string_view>

namespace salvor::web {

struct PageAsset {
  const char* path;       // as requested, e.g. "/app.js"
  const char* mediaType;  // e.g. "text/javascript; charset=utf-8"
  const unsigned char* data;
  size_t size;
};

// The file of that path ("/" is the page itself), or null.
const PageAsset* FindPageAsset(std::string_view path);

}  // namespace salvor::web
