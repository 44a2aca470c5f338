#include "readable_formats.h"

#include "source.h"

namespace salvor::portable {

std::u16string ReadableFormats() {
  return u"images: raw, split raw, VHD\npartition tables: MBR, GPT\nfile systems: FAT12/16/32, exFAT, NTFS";
}

int RecognisesSource(std::u16string_view path) {
  int32_t error = 0;
  const std::unique_ptr<Source> source = Source::Open(path, &error);
  // Every file opens as a raw image: what fails is no file, no access or a damaged VHD.
  if (source == nullptr) return -1;
  return source->HoldsTableOrFileSystem() ? 1 : 0;
}

}  // namespace salvor::portable
