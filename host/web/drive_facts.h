// What the parse engine itself says of the machine's drives, for the drive form: the
// plug-in's form names a drive without a letter (every drive of Linux) by its type text,
// "HDD sda1", and gives neither its size nor its file system ("N/A"), though the engine's
// own list has them. A whole disk also gets the file systems of its partitions.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "contract/drive_entry.h"
#include "kit/drive_form_answer.h"
#include "kit/plugin_host.h"
#include "web_json.h"

namespace salvor::web {

struct DriveFacts {
  uint64_t bytes = 0;
  std::vector<std::string> fileSystems;  // its own, then its partitions'
};

// By the form's row name; `entries` as the engine's GetDrvList filled them.
std::map<std::u16string, DriveFacts> FactsOfDrives(const DriveEntry* entries, int32_t count);

// The drive form's rows as the page shows them, with the engine's facts where the form
// has none: {"name", "kind", "fileSystem", "sizeMb", "fileSystems", "size" (bytes or null)}.
Json DriveRowsJson(const std::vector<kit::DriveRow>& rows, const kit::PluginHost& host);

}  // namespace salvor::web
