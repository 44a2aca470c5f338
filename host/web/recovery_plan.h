// What a recovery is about to do, told before it starts: how many files and bytes go into
// which folder, the free space there, and whether that folder lies on the source's own
// disk (where writing overwrites the deleted files the user wants back).
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/browse_session.h"
#include "web_json.h"

namespace salvor::web {

// What a request asks to recover, and into which folder: {"ids": [N…] or "all" (the top
// level), "out": "…"}. On a refusal, `status` (400 or 404) and `why` say what to send.
struct RecoveryRequest {
  std::vector<uint64_t> ids;
  std::string out;
  int status = 0;
  std::string why;
};
RecoveryRequest ReadRecoveryRequest(const std::optional<RequestBody>& body, kit::BrowseSession& session);

struct RecoveryPlan {
  uint64_t files = 0, bytes = 0, folders = 0;
  std::optional<uint64_t> freeBytes;  // unknown when the system does not say
  bool onSource = false;
};

// "2,314"
std::string CountText(uint64_t count);
// "512 bytes", "3.1 GiB", "58 GiB": binary units, one decimal below ten.
std::string SizeText(uint64_t bytes);
// "2,314 files, 3.1 GiB into /media/usb/rescue (58 GiB free)"
std::string PlanWords(const RecoveryPlan& plan, const std::string& outDir);

// Counts the selection below the session's objects and looks at the output folder.
kit::BrowseResult<RecoveryPlan> PlanRecovery(kit::BrowseSession& session, const std::vector<uint64_t>& ids,
                                             const std::filesystem::path& outDir);

// The plan as the page reads it: the figures, the words and the warnings.
Json PlanJson(const RecoveryPlan& plan, const std::filesystem::path& outDir);

}  // namespace salvor::web
