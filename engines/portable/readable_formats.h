// What this engine reads, in words for a host's user, and whether one source is such a
// thing at all (the KqReadableFormats and KqRecognisesSource extensions).
#pragma once
#include <string>
#include <string_view>

namespace salvor::portable {

// "images: …\npartition tables: …\nfile systems: …".
std::u16string ReadableFormats();

// 1: the source opens as an image and holds a partition table or a file system; 0: it
// holds neither; -1: it cannot be opened as an image at all.
int RecognisesSource(std::u16string_view path);

}  // namespace salvor::portable
