// libFuzzer target: a (mutated) disk image through the engine's parse and a save of
// every file it reports. A crash, a sanitizer report or a file written anywhere but the
// save's directory is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "file_saver.h"
#include "parse_run.h"
#include "platform/utf8.h"

namespace {

namespace fs = std::filesystem;

struct Reported {
  std::u16string name;
  UGElement element;
  std::vector<uint8_t> data;
};

std::vector<Reported>* reported = nullptr;

int32_t OnElement(UGElement* e) {
  if (e->type != UGFile || reported->size() >= 64) return 0;
  Reported r;
  r.name = e->name != nullptr ? std::u16string(e->name) : std::u16string();
  r.element = *e;
  if (e->engineData != nullptr) r.data.assign(e->engineData, e->engineData + e->engineDataLength);
  reported->push_back(std::move(r));
  return 0;
}

// One folder per process (fork mode runs several at once), removed at exit; below
// TSK_FUZZ_WORK when set, so that what a crashed run leaves stays in one place.
fs::path WorkBase() {
  const char* base = std::getenv("TSK_FUZZ_WORK");
  return base != nullptr ? fs::path(base) : fs::temp_directory_path();
}

struct WorkFolder {
  fs::path path = WorkBase() / ("tsk_fuzz_" + std::to_string(std::random_device{}()));
  WorkFolder() { fs::create_directories(path); }
  ~WorkFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const fs::path& Work() {
  static const WorkFolder work;
  return work.path;
}

void CheckNothingOutside(const fs::path& outDir) {
  for (const auto& entry : fs::recursive_directory_iterator(Work())) {
    const fs::path& p = entry.path();
    if (p == Work() / "image" || p == outDir.parent_path() || p == outDir) continue;
    if (p.parent_path() != outDir || !entry.is_regular_file()) {
      std::fprintf(stderr, "written outside the save directory: %s\n", p.c_str());
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path image = Work() / "image";
  {
    std::FILE* f = std::fopen(image.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  std::vector<Reported> files;
  reported = &files;
  const uint8_t cancel = 0;
  const std::u16string source = salvor::Utf8ToUtf16(image.string());
  salvor::tsk::ParseSettings settings;
  settings.searchOrphans = size % 2 == 1;  // every road, chosen by the input
  settings.carve = size % 4 >= 2;
  salvor::tsk::RunParse(source.c_str(), settings, OnElement, &cancel, nullptr, nullptr, nullptr);

  const fs::path outDir = Work() / "out" / "Partition 1 (FAT32)";
  fs::remove_all(Work() / "out");
  fs::create_directories(outDir);
  const std::u16string directory = salvor::Utf8ToUtf16((Work() / "out").string()) + u"\\Partition 1 (FAT32)\\";
  for (Reported& r : files) {
    r.element.name = r.name.c_str();
    r.element.engineData = r.data.empty() ? nullptr : r.data.data();
    salvor::tsk::SaveFile(source.c_str(), &r.element, directory.c_str(), &cancel);
  }
  CheckNothingOutside(outDir);
  fs::remove_all(Work() / "out");
  return 0;
}
