// A log the plug-in wrote, as UTF-8 lines: its text is UTF-16 little-endian after a
// byte-order mark (else taken as UTF-8); names from a source that it quotes are shown
// escaped, and each line loses the blank it ends in.
#pragma once
#include <string>

namespace salvor::cli {

// The log's text: UTF-16 little-endian after its byte-order mark, else taken as UTF-8.
std::u16string LogText(const std::string& bytes);

// `errorsOnly`: only its error and exception lines.
std::string LogAsText(const std::string& bytes, bool errorsOnly);

}  // namespace salvor::cli
