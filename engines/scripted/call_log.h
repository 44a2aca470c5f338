// Every call the plug-in makes, written down one line each (UTF-8), so tests can check
// what the plug-in passed.
#pragma once
#include <string>

namespace scripted {

void LogCall(const std::u16string& logPath, const std::string& line);

}  // namespace scripted
