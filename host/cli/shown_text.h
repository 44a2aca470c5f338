// A text from the source as a command prints it: UTF-8 with every control character
// written as \xNN, so a hostile name cannot move the cursor, clear the screen or fake a
// line. A character a Windows name cannot hold travels as U+F000 plus its code; it is
// shown as the character it stands for (escaped too when that is a control character).
#pragma once
#include <string>
#include <string_view>

namespace salvor::cli {

std::string Shown(std::u16string_view text);

}  // namespace salvor::cli
