// OLE2 compound files (DOC, XLS, PPT, MSG): the header's sector size and the sectors of
// its FAT (from the header's DIFAT and its chain), the file ending with the last sector
// the FAT does not call free. The directory's chain must follow the FAT and start with the
// root entry; the names of its streams tell the type.
#include <string>
#include <vector>

#include "carvers.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxOle2 = uint64_t{4} << 30;
constexpr uint32_t kFree = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kMaxRegular = 0xFFFFFFFA;
constexpr size_t kHeaderDifat = 109;

// The stream name of a directory entry (UTF-16LE, its length in bytes with the zero) in
// ASCII, or empty for names that are not.
std::string EntryName(const uint8_t* entry) {
  const unsigned bytes = entry[64] | entry[65] << 8;
  if (bytes < 2 || bytes > 64) return {};
  std::string name;
  for (unsigned i = 0; i + 2 < bytes + 0u; i += 2) {
    if (entry[i + 1] != 0 || entry[i] < 0x20 || entry[i] > 0x7E) return {};
    name += static_cast<char>(entry[i]);
  }
  return name;
}

}  // namespace

std::optional<CarvedFile> CarveOle2(CarveInput& in) {
  const uint64_t bound = std::min(in.limit(), kMaxOle2);
  const auto version = in.U16LE(26), order = in.U16LE(28), shift = in.U16LE(30), miniShift = in.U16LE(32);
  const auto fatSectors = in.U32LE(44), directory = in.U32LE(48), difatStart = in.U32LE(68);
  const auto difatSectors = in.U32LE(72);
  if (!version || !order || !shift || !miniShift || !fatSectors || !directory || !difatStart || !difatSectors) {
    return std::nullopt;
  }
  if (*order != 0xFFFE || *miniShift != 6 || !((*version == 3 && *shift == 9) || (*version == 4 && *shift == 12))) {
    return std::nullopt;
  }
  const uint64_t sector = uint64_t{1} << *shift;
  const uint64_t maxSectors = bound / sector;
  if (*fatSectors == 0 || *fatSectors > maxSectors) return std::nullopt;
  const auto at = [&](uint32_t s) { return sector + uint64_t{s} * sector; };  // the header is sector -1

  // The FAT's sectors: 109 in the header, the rest in the DIFAT chain.
  std::vector<uint32_t> fatAt;
  for (size_t i = 0; i < kHeaderDifat && fatAt.size() < *fatSectors; ++i) {
    const auto s = in.U32LE(76 + 4 * i);
    if (!s || *s > kMaxRegular) return std::nullopt;
    fatAt.push_back(*s);
  }
  uint32_t difat = *difatStart;
  const uint64_t perDifat = sector / 4 - 1;
  for (uint32_t n = 0; fatAt.size() < *fatSectors; ++n) {
    if (n >= *difatSectors || difat > kMaxRegular) return std::nullopt;
    for (uint64_t i = 0; i < perDifat && fatAt.size() < *fatSectors; ++i) {
      const auto s = in.U32LE(at(difat) + 4 * i);
      if (!s || *s > kMaxRegular) return std::nullopt;
      fatAt.push_back(*s);
    }
    const auto next = in.U32LE(at(difat) + 4 * perDifat);
    if (!next) return std::nullopt;
    difat = *next;
  }

  std::vector<uint32_t> fat;
  fat.reserve(static_cast<size_t>(std::min<uint64_t>(maxSectors, fatAt.size() * (sector / 4))));
  std::vector<uint8_t> piece(static_cast<size_t>(sector));
  for (uint32_t s : fatAt) {
    if (s >= maxSectors || !in.Read(at(s), piece.data(), piece.size())) return std::nullopt;
    for (size_t i = 0; i < piece.size(); i += 4) {
      fat.push_back(uint32_t{piece[i]} | uint32_t{piece[i + 1]} << 8 | uint32_t{piece[i + 2]} << 16 |
                    uint32_t{piece[i + 3]} << 24);
    }
  }
  uint64_t last = 0;
  bool any = false;
  for (size_t i = 0; i < fat.size(); ++i) {
    if (fat[i] == kFree) continue;
    if (fat[i] <= kMaxRegular && fat[i] >= fat.size()) return std::nullopt;  // a chain out of the file
    last = i;
    any = true;
  }
  if (!any || at(static_cast<uint32_t>(last)) + sector > bound) return std::nullopt;

  // The directory's chain, its first entry the root, the names telling the type.
  std::string extension = "ole";
  bool root = false;
  uint32_t s = *directory;
  for (size_t steps = 0; s != kEndOfChain; ++steps) {
    if (s >= fat.size() || steps > fat.size() || !in.Read(at(s), piece.data(), piece.size())) return std::nullopt;
    for (size_t e = 0; e + 128 <= piece.size(); e += 128) {
      const std::string name = EntryName(piece.data() + e);
      if (steps == 0 && e == 0) root = name == "Root Entry" && piece[66] == 5;
      if (name == "WordDocument") extension = "doc";
      if (name == "Workbook" || name == "Book") extension = "xls";
      if (name == "PowerPoint Document") extension = "ppt";
      if (name.starts_with("__substg1.0_") || name == "__properties_version1.0") extension = "msg";
    }
    s = fat[s];
  }
  if (!root) return std::nullopt;
  CarvedFile file;
  file.length = at(static_cast<uint32_t>(last)) + sector;
  file.extension = extension;
  return file;
}

}  // namespace salvor::carve
