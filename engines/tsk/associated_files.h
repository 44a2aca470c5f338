// Whether a source is the first of several segments (a split image).
#pragma once
#include <string>

namespace salvor::tsk {

// "disk.001" with "disk.002" beside it, "disk.E01" with "disk.E02", "disk.aa" with
// "disk.ab".
bool HasFurtherSegments(const std::string& filePath);

}  // namespace salvor::tsk
