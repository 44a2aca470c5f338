#include "drive_facts.h"

#include <cmath>
#include <cstring>

#include "abi/protocol_numbers.h"
#include "contract/engine_exports.h"
#include "plugin_session.h"

namespace salvor::web {
namespace {

std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// "HDD sda1" names the device "sda1".
std::string DeviceOf(const std::string& typeText) {
  const size_t blank = typeText.find(' ');
  return blank == std::string::npos ? std::string() : typeText.substr(blank + 1);
}

}  // namespace

std::map<std::u16string, DriveFacts> FactsOfDrives(const DriveEntry* entries, int32_t count) {
  std::map<std::u16string, DriveFacts> facts;
  std::u16string disk;
  std::string diskDevice;
  for (int32_t i = 0; i < count && i < kMaxDriveEntries; ++i) {
    const DriveEntry& e = entries[i];
    if (e.letter != 0) continue;  // the form says what a drive with a letter holds
    const std::string type = Field(e.typeText, sizeof e.typeText), fileSystem = Field(e.fileSystem, sizeof e.fileSystem);
    const std::u16string name = cli::Utf16(type);
    DriveFacts& f = facts[name];
    // The engine's unit is the form's: MB of 2^20 bytes. Untrusted: only a sane number counts.
    if (std::isfinite(e.size) && e.size > 0 && e.size < 1e12) f.bytes = static_cast<uint64_t>(std::llround(e.size * 1048576.0));
    if (!fileSystem.empty()) f.fileSystems.push_back(fileSystem);
    // The engine lists each disk before its partitions, whose device names begin with its own.
    const std::string device = DeviceOf(type);
    if (!diskDevice.empty() && device.size() > diskDevice.size() && device.starts_with(diskDevice)) {
      if (!fileSystem.empty()) facts[disk].fileSystems.push_back(fileSystem);
    } else {
      disk = name;
      diskDevice = device;
    }
  }
  return facts;
}

Json DriveRowsJson(const std::vector<kit::DriveRow>& rows, const kit::PluginHost& host) {
  std::map<std::u16string, DriveFacts> facts;
  if (const auto list = reinterpret_cast<GetDrvListFn>(host.EngineExport(kExportGetDrvList))) {
    std::vector<DriveEntry> entries(kMaxDriveEntries);
    int32_t count = 0;
    list(&count, entries.data());
    facts = FactsOfDrives(entries.data(), count);
  }
  Json out = Json::array();
  for (const kit::DriveRow& row : rows) {
    const auto found = facts.find(row.name);
    Json fileSystems = Json::array();
    if (found != facts.end())
      for (const std::string& f : found->second.fileSystems) fileSystems.push_back(f);
    // "N/A" is the plug-in's word for what it does not know.
    if (fileSystems.empty() && !row.fileSystem.empty() && row.fileSystem != u"N/A") fileSystems.push_back(Utf8Shown(row.fileSystem));
    const bool sized = found != facts.end() && found->second.bytes > 0;
    out.push_back(Json{{"name", Utf8Shown(row.name)},
                       {"kind", row.typeCell == abi::kDriveIconCdRom ? "CD-ROM" : "drive"},
                       {"fileSystem", Utf8Shown(row.fileSystem)},
                       {"sizeMb", Utf8Shown(row.sizeMb)},
                       {"fileSystems", std::move(fileSystems)},
                       {"size", sized ? Json(found->second.bytes) : Json(nullptr)}});
  }
  return out;
}

}  // namespace salvor::web
