// The backend's own message box for message_box.cpp.
#pragma once
#include <cstdint>
#include <string_view>

namespace salvor::os {

void ShowSystemMessageBox(std::u16string_view text, std::u16string_view caption, uint32_t style);

}  // namespace salvor::os
