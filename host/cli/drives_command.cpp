// salvor drives: the machine's drives as the parse engine lists them through GetDrives.
#include <cstdio>

#include "abi/drive_record.h"
#include "abi/plugin_exports.h"
#include "base/wstring.h"
#include "command_start.h"
#include "commands.h"
#include "kit/query_snapshot.h"
#include "plugin_session.h"
#include "shown_text.h"

namespace salvor::cli {
namespace {

constexpr const char* kHelp =
    "usage: salvor drives [--engine PATH]\n"
    "\n"
    "Lists the drives the parse engine finds on this machine: name, kind, file system and size.\n";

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

}  // namespace

int RunDrives(const std::vector<std::string>& words) {
  int status = 0;
  const auto line = StartCommand({"drives", kHelp, {}, 0, 0}, words, &status);
  if (!line) return status;
  PluginSession session;
  if (!OpenSession(session, *line, &status)) return status;
  const auto getDrives = session.Export<abi::GetDrivesFn>(abi::kExportGetDrives);
  if (getDrives == nullptr) return Fail(kPluginError, "this salvor plug-in cannot list drives (it lacks GetDrives)");

  DriveRecord records[kDriveRoom];
  for (DriveRecord& r : records) r = DriveRecord{-1, WString().Detach(), WString().Detach(), WString().Detach()};
  const uint8_t listed = getDrives(records);
  int shown = 0;
  if (listed != 0) {
    std::printf("%-24s %-8s %-12s %s\n", "name", "kind", "file system", "size");
    // Records the plug-in filled have a name; the kind stays -1 in the others.
    for (const DriveRecord& r : records) {
      if (r.kind < 0) continue;
      // A drive's name and file system come from the drive itself: shown escaped.
      std::printf("%-24s %-8s %-12s %s\n", Shown(kit::ReadSharedString(r.name)).c_str(), KindName(r.kind),
                  Shown(kit::ReadSharedString(r.fileSystem)).c_str(), Shown(kit::ReadSharedString(r.size)).c_str());
      ++shown;
    }
  }
  for (DriveRecord& r : records)
    for (char16_t* text : {r.name, r.fileSystem, r.size}) WString::ReleaseRaw(text);
  if (listed == 0) return Fail(kPluginError, "no drives listed: the parse engine could not be loaded, or it cannot list drives");
  if (shown == 0) std::printf("no drives found\n");
  return 0;
}

}  // namespace salvor::cli
