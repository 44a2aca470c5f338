// What this engine reads, in words for a host's user, and whether one source is such a
// thing at all (the KqReadableFormats and KqRecognisesSource extensions).
#pragma once
#include <string>

namespace salvor::tsk {

// "images: …\npartition tables: …\nfile systems: …", from what this libtsk was built with.
std::u16string ReadableFormats();

// 1: the file opens as an image and holds a partition table or a file system; 0: it
// holds neither, or libtsk opens it as no image; -1: it cannot be opened at all.
int RecognisesSource(const std::string& filePath);

}  // namespace salvor::tsk
