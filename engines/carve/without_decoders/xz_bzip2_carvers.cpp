// For a build without liblzma and libbz2 (none for the Windows target here): xz and bzip2
// streams end only where their decoder says, so without one they are not carved.
#include "carve/carvers.h"

namespace salvor::carve {

std::optional<CarvedFile> CarveXz(CarveInput&) { return std::nullopt; }
std::optional<CarvedFile> CarveBzip2(CarveInput&) { return std::nullopt; }

}  // namespace salvor::carve
