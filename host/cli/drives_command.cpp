// salvor drives: the machine's drives as the parse engine lists them through GetDrives.
#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "abi/drive_record.h"
#include "abi/plugin_exports.h"
#include "base/wstring.h"
#include "command_start.h"
#include "commands.h"
#include "kit/query_snapshot.h"
#include "plugin_session.h"
#include "json_text.h"
#include "shown_text.h"

namespace salvor::cli {
namespace {

constexpr const char* kDescription =
    "Lists the drives the parse engine finds on this machine: name, kind, file system and size. "
    "'salvor browse --drive --pick NAME' opens one.";

// GetDrives fills records from the first on and never says how many: the host gives
// room for the plug-in's limit of 30, with empty handles it may assign to.
constexpr size_t kDriveRoom = 30;

const char* KindName(int32_t kind) {
  switch (kind) {
    case kDriveCdRom:
      return "CD-ROM";
    case kDriveNetwork:
      return "network";
    default:
      return "drive";
  }
}


struct DrivesOptions {
  std::optional<std::string> engine;
  bool json = false;
};

int RunDrives(const DrivesOptions& options) {
  int status = 0;
  PluginSession session;
  if (!OpenSession(session, options.engine, &status)) return status;
  if (!session.LoadEngineBesidePlugin()) return Fail(kPluginError, kNoEngine);
  const auto getDrives = session.Export<abi::GetDrivesFn>(abi::kExportGetDrives);
  if (getDrives == nullptr) return Fail(kPluginError, "this salvor plug-in cannot list drives (it lacks GetDrives)");
  // The plug-in names its logs after the handle its start-up finds: a registration first,
  // so that the drive list's log is named as every other.
  std::string error;
  const std::filesystem::path runDir = session.runDirectory().Make(&error);
  if (runDir.empty()) return Fail(kPluginError, error);
  if (session.host().DllInitialize(runDir.u16string()) && session.host().Register() == 0) (void)session.host().Unregister();

  DriveRecord records[kDriveRoom];
  for (DriveRecord& r : records) r = DriveRecord{-1, WString().Detach(), WString().Detach(), WString().Detach()};
  const uint8_t listed = getDrives(records);
  int shown = 0;
  Json list = Json::array();
  if (listed != 0) {
    if (!options.json) std::printf("%-24s %-8s %-12s %s\n", "name", "kind", "file system", "size");
    // Records the plug-in filled have a name; the kind stays -1 in the others.
    for (const DriveRecord& r : records) {
      if (r.kind < 0) continue;
      const std::u16string name = kit::ReadSharedString(r.name), fileSystem = kit::ReadSharedString(r.fileSystem),
                           size = kit::ReadSharedString(r.size);
      if (options.json) {
        // "N/A" is the plug-in's word for what the drive does not say.
        const bool knownFileSystem = !fileSystem.empty() && fileSystem != u"N/A";
        list.push_back({{"name", JsonText(name)},
                        {"kind", KindName(r.kind)},
                        {"file_system", knownFileSystem ? Json(JsonText(fileSystem)) : Json(nullptr)},
                        {"size", JsonNumber(size)}});
      } else {
        // A drive's name and file system come from the drive itself: shown escaped.
        std::printf("%-24s %-8s %-12s %s\n", Shown(name).c_str(), KindName(r.kind), Shown(fileSystem).c_str(),
                    Shown(size).c_str());
      }
      ++shown;
    }
  }
  for (DriveRecord& r : records)
    for (char16_t* text : {r.name, r.fileSystem, r.size}) WString::ReleaseRaw(text);
  if (listed == 0) return Fail(kPluginError, "no drives listed: the parse engine could not be loaded, or it cannot list drives");
  if (options.json) {
    std::fputs(JsonDump({{"drives", list}}).c_str(), stdout);
  } else if (shown == 0) {
    std::printf("no drives found\n");
  }
  return 0;
}

}  // namespace

void DeclareDrives(CLI::App& command, CommandRun& run) {
  auto options = std::make_shared<DrivesOptions>();
  command.description(kDescription);
  command.add_flag("--json", options->json, "the list as JSON");
  AddEngineOption(command, options->engine);
  run = [options] { return RunDrives(*options); };
}

}  // namespace salvor::cli
