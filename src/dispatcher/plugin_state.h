// The process-wide values the host sets through the exports, and the registered
// dispatcher. One instance per loaded module.
#pragma once
#include <cstdint>
#include <vector>

#include "abi/plugin_exports.h"
#include "base/wstring.h"

namespace salvor {

class xDispetcher;

namespace plugin {

template <typename T>
struct Given {
  T value{};
  bool given = false;
};

xDispetcher* RegisteredDispetcher();
void SetRegisteredDispetcher(xDispetcher* dispatcher);

Given<WString> WorkingDirectory();
void SetWorkingDirectory(const WString& directory);
Given<abi::HostTextCallback> TextCallback();
void SetTextCallback(abi::HostTextCallback callback);
Given<abi::HostProgressCallback> ProgressCallback();
void SetProgressCallback(abi::HostProgressCallback callback);
Given<WString> LogPath();
void SetLogPath(const WString& path);
Given<WString> OutputFormat();
void SetOutputFormat(const WString& format);
// Marks the output format given without storing a text.
void MarkOutputFormatGiven();
const uint8_t* BreakFlag();
void SetBreakFlag(const uint8_t* flag);
bool ExternStatusStrings();
void SetExternStatusStrings(bool use);

// The status lines already reported; each registration reports every line again.
std::vector<WString> ReportedStatusLines();
// False when the line was reported before; otherwise records it.
bool AddReportedStatusLine(const WString& line);
void ClearReportedStatusLines();

}  // namespace plugin
}  // namespace salvor
