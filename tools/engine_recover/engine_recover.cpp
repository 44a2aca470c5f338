// Recovers a whole source with the Sleuth Kit engine alone, the way the plug-in's
// whole-source recovery drives it (parse, then one save per file into the recreated
// folders), and tells where the time went. For the peer check and timings of the engine
// before and beside the `salvor` command.
//
//   engine_recover SOURCE OUTDIR [--orphans]
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <unordered_map>
#include <string>
#include <vector>

#include "base/safe_component.h"
#include "file_saver.h"
#include "parse_run.h"
#include "platform/utf8.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What the plug-in keeps of a file to save it later: its record and where it goes.
struct Node {
  std::u16string name;
  size_t folder;  // index into `folders`
  UGElement element;
  std::vector<uint8_t> data;
  bool deleted;
};

// The output folders, relative to the output directory; the first is the volume's.
struct Folder {
  fs::path path;
};
std::vector<Folder> folders;
std::unordered_map<uint64_t, size_t> folderOfId;  // element id -> index into `folders`
std::deque<Node> files;  // no moves of the records as it grows
size_t currentVolume = 0;

fs::path Component(const std::u16string& name) {
  return fs::path(salvor::Utf16ToUtf8(salvor::SafeComponent(name, salvor::ComponentRules::Posix)));
}

int32_t OnElement(UGElement* e) {
  const std::u16string name = e->name != nullptr ? e->name : u"";
  if (e->type == UGVolume) {
    folders.push_back({Component(name)});
    currentVolume = folders.size() - 1;
    folderOfId.clear();
    return 0;
  }
  auto parent = folderOfId.find(e->parentId);
  const size_t dir = parent != folderOfId.end() ? parent->second : currentVolume;
  if (e->type == UGFolder) {
    folders.push_back({folders[dir].path / Component(name)});
    folderOfId[e->id] = folders.size() - 1;
    return 0;
  }
  Node n{name, dir, *e, {}, std::u16string_view(e->attributes).find(u"DELETED") != std::u16string_view::npos};
  if (e->engineData != nullptr) n.data.assign(e->engineData, e->engineData + e->engineDataLength);
  files.push_back(std::move(n));
  return 0;
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: engine_recover SOURCE OUTDIR [--orphans]\n");
    return 2;
  }
  const std::u16string source = salvor::Utf8ToUtf16(argv[1]);
  const fs::path out = argv[2];
  salvor::tsk::ParseSettings settings;
  settings.searchOrphans = argc > 3 && std::string(argv[3]) == "--orphans";
  const uint8_t cancel = 0;

  const auto parseStart = Clock::now();
  const int32_t result = salvor::tsk::RunParse(source.c_str(), settings, OnElement, &cancel, nullptr, nullptr, nullptr);
  const double parseSeconds = Seconds(parseStart);
  if (result < 1) {
    std::fprintf(stderr, "engine_recover: nothing found (%d)\n", result);
    return 1;
  }
  const auto saveStart = Clock::now();
  int saved = 0, failed = 0;
  uint64_t bytes = 0;
  // Each folder is made once and its text composed once, as the plug-in does.
  std::vector<std::u16string> directories(folders.size());
  for (Node& n : files) {
    std::u16string& directory = directories[n.folder];
    if (directory.empty()) {
      const fs::path dir = out / folders[n.folder].path;
      std::error_code ec;
      fs::create_directories(dir, ec);
      directory = salvor::Utf8ToUtf16(dir.string()) + u"/";
    }
    n.element.name = n.name.c_str();
    n.element.engineData = n.data.empty() ? nullptr : n.data.data();
    const int32_t r = salvor::tsk::SaveFile(source.c_str(), &n.element, directory.c_str(), &cancel);
    if (r > 0) {
      ++saved;
      bytes += n.element.size;
    } else {
      ++failed;
    }
  }
  const double saveSeconds = Seconds(saveStart);
  for (const Node& n : files) {
    if (n.deleted) std::printf("deleted: %s\n", (folders[n.folder].path / Component(n.name)).c_str());
  }
  std::printf("elements %d, files %zu, saved %d, not saved %d, bytes %llu\n", result, files.size(), saved, failed,
              static_cast<unsigned long long>(bytes));
  std::printf("time: walk %.3f s, saves %.3f s\n", parseSeconds, saveSeconds);
  return 0;
}
