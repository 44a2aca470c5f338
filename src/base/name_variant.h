// The name a save takes when its own is taken in the folder: "name (k).ext".
#pragma once
#include <string>
#include <string_view>

namespace salvor {

// "name (k).ext" for the component "name.ext" ("name (k)" without an extension), within
// the component length: a long stem is shortened, " (k)" and a short extension kept.
std::u16string NameVariant(std::u16string_view component, int k);

}  // namespace salvor
