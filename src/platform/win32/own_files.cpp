/*
 * Hands the given module directory back unchanged as the own-files directory, and reports it as
 * not mapped.
 */
#include "platform/own_files.h"

namespace salvor::os {

std::u16string OwnFilesDirectory(std::u16string_view moduleDirectory) { return std::u16string(moduleDirectory); }

bool OwnFilesDirectoryIsMapped() { return false; }

}  // namespace salvor::os
