/*
 * Turns a page's request into object ids and a folder, and foretells what recovering them would
 * write. The ids come from a lookup in the session; the plan walks the files below them, adds up
 * their sizes and asks the system about the output folder. The result goes out as JSON whose
 * sentence and warnings are built from the same figures. The functions share no state, and a
 * warning here informs the page without stopping a recovery.
 */
#include "recovery_plan.h"

#include "abi/folder_listing.h"
#include "platform/file.h"
#include "platform/same_disk.h"
#include "plugin_session.h"
#include "subtree_walk.h"

namespace salvor::web {
namespace {

namespace fs = std::filesystem;

// A folder that is not there yet is made in the nearest one that is.
fs::path NearestExisting(fs::path folder) {
  std::error_code ec;
  while (!fs::exists(folder, ec) && folder.has_parent_path() && folder.parent_path() != folder) folder = folder.parent_path();
  return folder;
}

}  // namespace

// Status stays 0 on success, so check it before using the ids: a 404 leaves those found before the
// unknown one in the list. An empty list passes here with no ids, and RecoveryRunner::Start
// refuses it.
RecoveryRequest ReadRecoveryRequest(const std::optional<RequestBody>& body, kit::BrowseSession& session) {
  RecoveryRequest out;
  const auto folder = body ? body->Text("out") : std::nullopt;
  const Json* given = body ? body->Field("ids") : nullptr;
  if (!folder || given == nullptr) {
    out.status = 400;
    out.why = "send {\"ids\": [N…] or \"all\", \"out\": \"…\"}: what to recover, and into which folder";
    return out;
  }
  out.out = *folder;
  if (*given == "all") {
    out.ids.push_back(abi::kListingTopLevel);
  } else if (given->is_array()) {
    for (const Json& id : *given) {
      // A negative number, a fraction or a string is not looked up and ends in the same 404 as an
      // unknown id.
      const auto e = id.is_number_unsigned() ? session.Find(id.get<uint64_t>()) : std::nullopt;
      if (!e) {
        out.status = 404;
        out.why = "no object with id " + Dump(id);
        return out;
      }
      out.ids.push_back(e->id.own.id);
    }
  } else {
    out.status = 400;
    out.why = "ids is a list of object ids, or \"all\"";
  }
  return out;
}

std::string CountText(uint64_t count) {
  std::string digits = std::to_string(count);
  // Works from the right, so the positions still to come do not shift: 1234567 becomes 1234,567
  // and then 1,234,567.
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string SizeText(uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double value = static_cast<double>(bytes) / 1024;
  size_t unit = 0;
  // The second test keeps the index inside the table. 1536 bytes stay at 1.5 KiB, and the largest
  // 64-bit count stops at 16 EiB.
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  // Rounded down, so that "58 GiB free" is never more than there is.
  if (value < 10) std::snprintf(text, sizeof text, "%.1f %s", static_cast<double>(static_cast<uint64_t>(value * 10)) / 10, kUnits[unit]);
  else std::snprintf(text, sizeof text, "%llu %s", static_cast<unsigned long long>(value), kUnits[unit]);
  return text;
}

std::string PlanWords(const RecoveryPlan& plan, const std::string& outDir) {
  std::string words = CountText(plan.files) + (plan.files == 1 ? " file, " : " files, ") + SizeText(plan.bytes) + " into " + outDir;
  if (plan.freeBytes) words += " (" + SizeText(*plan.freeBytes) + " free)";
  return words;
}

kit::BrowseResult<RecoveryPlan> PlanRecovery(kit::BrowseSession& session, const std::vector<uint64_t>& ids,
                                             const fs::path& outDir) {
  RecoveryPlan plan;
  const auto walked = WalkFiles(session, ids, [&](const kit::BrowseEntry& file) {
    ++plan.files;
    plan.bytes += file.size;
  });
  if (!walked) return walked.failure();
  plan.folders = walked->folders;
  // Free space is asked of a folder that exists, since the output folder may not have been made
  // yet. Without an answer freeBytes stays empty, which PlanJson sends as null and does not warn
  // about.
  if (const auto space = os::FreeSpace(NearestExisting(outDir).u16string())) plan.freeBytes = *space;
  plan.onSource = os::FolderLiesOnSource(outDir.u16string(), session.sourceName());
  return plan;
}

Json PlanJson(const RecoveryPlan& plan, const fs::path& outDir) {
  const std::string out = cli::Utf8(outDir.u16string());
  Json warnings = Json::array();
  if (plan.onSource)
    warnings.push_back("the output folder lies on the source's own disk: what is written there may overwrite the deleted "
                       "files you want back; choose a folder on another disk");
  if (plan.freeBytes && *plan.freeBytes < plan.bytes)
    warnings.push_back("not enough free space: " + SizeText(plan.bytes) + " to write, " + SizeText(*plan.freeBytes) + " free");
  return Json{{"files", plan.files},
              {"bytes", plan.bytes},
              {"folders", plan.folders},
              {"out", out},
              {"freeBytes", plan.freeBytes ? Json(*plan.freeBytes) : Json(nullptr)},
              {"onSource", plan.onSource},
              {"words", PlanWords(plan, out)},
              {"warnings", warnings}};
}

}  // namespace salvor::web
