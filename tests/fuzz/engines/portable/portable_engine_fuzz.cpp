// libFuzzer target: a (mutated) image through the portable engine's readers (image,
// partition tables, FAT, exFAT, NTFS) and its carving, then a save of each file it
// reports. A crash, a sanitizer report, a hang or a file written anywhere but the save's
// folder is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "file_saver.h"
#include "parse_run.h"
#include "platform/utf8.h"

namespace {

namespace fs = std::filesystem;

// What a parse reports is only valid during the callback: each file is kept whole.
struct KeptFile {
  UGElement element;
  std::u16string name;
  std::vector<uint8_t> data;
};

std::vector<KeptFile>* kept = nullptr;

int32_t Keep(UGElement* e) {
  if (e->type != UGFile || kept->size() >= 128) return 0;
  KeptFile k;
  k.element = *e;
  k.name = e->name != nullptr ? std::u16string(e->name) : std::u16string();
  if (e->engineData != nullptr) k.data.assign(e->engineData, e->engineData + e->engineDataLength);
  kept->push_back(std::move(k));
  return 0;
}

// A folder per process (fork mode runs several), under PORTABLE_FUZZ_WORK when set.
const fs::path& Scratch() {
  static const fs::path path = [] {
    const char* base = std::getenv("PORTABLE_FUZZ_WORK");
    fs::path p = (base != nullptr ? fs::path(base) : fs::temp_directory_path()) /
                 ("portable_fuzz_" + std::to_string(std::random_device{}()));
    fs::create_directories(p);
    return p;
  }();
  return path;
}

// Only plain files directly in the save folder may appear; the image is the one other.
void RequireOnlySaves(const fs::path& image, const fs::path& saves) {
  for (const auto& entry : fs::recursive_directory_iterator(Scratch())) {
    const fs::path& p = entry.path();
    if (p == image || p == saves) continue;
    if (p.parent_path() == saves && entry.is_regular_file() && !entry.is_symlink()) continue;
    std::fprintf(stderr, "written outside the save folder: %s\n", p.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path image = Scratch() / "image.img";
  const fs::path saves = Scratch() / "saves";
  if (std::FILE* f = std::fopen(image.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  std::vector<KeptFile> files;
  kept = &files;
  const uint8_t cancel = 0;
  const std::u16string source = salvor::Utf8ToUtf16(image.string());
  salvor::portable::ParseSettings settings;
  settings.searchOrphans = size % 2 == 1;  // every road, chosen by the input
  settings.carve = size % 4 >= 2;
  salvor::portable::RunParse(source.c_str(), settings, Keep, &cancel, nullptr, nullptr, nullptr);

  std::error_code ec;
  fs::remove_all(saves, ec);
  fs::create_directories(saves);
  const std::u16string folder = salvor::Utf8ToUtf16(saves.string()) + u"/";
  for (KeptFile& k : files) {
    k.element.name = k.name.c_str();
    k.element.engineData = k.data.empty() ? nullptr : k.data.data();
    salvor::portable::SaveFile(source.c_str(), &k.element, folder.c_str(), &cancel);
  }
  RequireOnlySaves(image, saves);
  fs::remove_all(saves, ec);
  return 0;
}
