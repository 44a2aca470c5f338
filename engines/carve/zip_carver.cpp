// The ZIP family: local headers from the start, the central directory and its end
// record. Every central entry must point at a local header of the same name that lies
// before the directory, and the directory must end where the end record begins; the
// names tell an office document, an OpenDocument, a Java archive or an EPUB from a plain
// ZIP. ZIP64 archives are not carved.
#include <string>
#include <vector>

#include "carvers.h"

namespace salvor::carve {
namespace {

constexpr uint64_t kMaxZip = uint64_t{1} << 32;  // the largest a ZIP without ZIP64 can be
constexpr size_t kMaxTypeNames = 4096;           // names kept to tell the type
constexpr size_t kTypeNameChars = 64;            // of each, what the type tests look at

struct Directory {
  std::vector<std::string> names;
  std::optional<uint64_t> mimetypeAt;  // the local header of "mimetype"
  uint32_t latestDosTime = 0;  // date << 16 | time
};

// Where the local headers stop being walkable (an entry with a data descriptor, whose
// sizes only the central directory holds): the search for the end record starts there.
uint64_t WalkLocalHeaders(CarveInput& in, uint64_t bound) {
  uint64_t pos = 0;
  while (pos < bound && in.Matches(pos, "PK\x03\x04")) {
    const auto flags = in.U16LE(pos + 6);
    const auto packed = in.U32LE(pos + 18);
    const auto nameLength = in.U16LE(pos + 26), extraLength = in.U16LE(pos + 28);
    if (!flags || !packed || !nameLength || !extraLength || (*flags & 0x8) || *packed == 0xFFFFFFFF) break;
    pos += 30 + uint64_t{*nameLength} + *extraLength + *packed;
  }
  return pos;
}

// Reads the central directory [at, at + size) of `count` entries.
std::optional<Directory> ReadDirectory(CarveInput& in, uint64_t at, uint64_t size, uint32_t count) {
  Directory dir;
  const uint64_t end = at + size;
  bool startsAtZero = false;
  uint64_t pos = at;
  std::string name, localName;
  for (uint32_t i = 0; i < count; ++i) {
    if (pos + 46 > end || !in.Matches(pos, "PK\x01\x02")) return std::nullopt;
    const auto time = in.U16LE(pos + 12), date = in.U16LE(pos + 14);
    const auto packed = in.U32LE(pos + 20);
    const auto nameLength = in.U16LE(pos + 28), extraLength = in.U16LE(pos + 30), commentLength = in.U16LE(pos + 32);
    const auto local = in.U32LE(pos + 42);
    if (!time || !date || !packed || !nameLength || !extraLength || !commentLength || !local) return std::nullopt;
    // The entry's data lies before the directory: an entry pointing into the directory
    // (or past it) is a damaged or hostile archive.
    if (uint64_t{*local} + 30 + *nameLength + *packed > at) return std::nullopt;
    name.resize(*nameLength);
    localName.resize(*nameLength);
    if (!in.Read(pos + 46, name.data(), name.size()) || !in.Matches(*local, "PK\x03\x04") ||
        in.U16LE(*local + 26) != *nameLength || !in.Read(*local + 30, localName.data(), localName.size()) ||
        name != localName) {
      return std::nullopt;
    }
    startsAtZero |= *local == 0;
    if (dir.names.size() < kMaxTypeNames) dir.names.push_back(name.substr(0, kTypeNameChars));
    if (name == "mimetype") dir.mimetypeAt = *local;
    dir.latestDosTime = std::max(dir.latestDosTime, uint32_t{*date} << 16 | *time);
    pos += 46 + uint64_t{*nameLength} + *extraLength + *commentLength;
  }
  if (pos != end || !startsAtZero) return std::nullopt;
  return dir;
}

// What an OpenDocument or EPUB names itself in its stored "mimetype" entry.
std::string StoredMimeType(CarveInput& in, uint64_t local) {
  const auto method = in.U16LE(local + 8);
  const auto packed = in.U32LE(local + 18);
  const auto nameLength = in.U16LE(local + 26), extraLength = in.U16LE(local + 28);
  if (method != 0 || !packed || *packed > 100 || !nameLength || !extraLength) return {};
  std::string type(*packed, '\0');
  if (!in.Read(local + 30 + *nameLength + *extraLength, type.data(), type.size())) return {};
  return type;
}

std::string ExtensionOf(CarveInput& in, const Directory& dir) {
  const auto has = [&](std::string_view prefix) {
    for (const std::string& n : dir.names) {
      if (n.starts_with(prefix)) return true;
    }
    return false;
  };
  if (has("[Content_Types].xml")) {
    if (has("word/")) return "docx";
    if (has("xl/")) return "xlsx";
    if (has("ppt/")) return "pptx";
  }
  if (dir.mimetypeAt) {
    const std::string type = StoredMimeType(in, *dir.mimetypeAt);
    if (type == "application/vnd.oasis.opendocument.text") return "odt";
    if (type == "application/vnd.oasis.opendocument.spreadsheet") return "ods";
    if (type == "application/vnd.oasis.opendocument.presentation") return "odp";
    if (type == "application/epub+zip") return "epub";
  }
  if (has("META-INF/MANIFEST.MF")) return "jar";
  return "zip";
}

int64_t DosSeconds(uint32_t dosTime) {
  const uint32_t date = dosTime >> 16, time = dosTime & 0xFFFF;
  const int month = static_cast<int>(date >> 5 & 15), day = static_cast<int>(date & 31);
  const int hour = static_cast<int>(time >> 11), minute = static_cast<int>(time >> 5 & 63);
  const int second = static_cast<int>(time & 31) * 2;
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return 0;
  // ZIP keeps local times without a zone; they are shown as they are.
  return CivilSeconds(static_cast<int>(date >> 9) + 1980, month, day, hour, minute, second);
}

}  // namespace

std::optional<CarvedFile> CarveZip(CarveInput& in) {
  const uint64_t bound = std::min(in.limit(), kMaxZip);
  for (uint64_t from = WalkLocalHeaders(in, bound);;) {
    const std::optional<uint64_t> record = in.Find(from, bound, "PK\x05\x06");
    if (!record) return std::nullopt;
    from = *record + 1;
    const auto count = in.U16LE(*record + 10);
    const auto size = in.U32LE(*record + 12), at = in.U32LE(*record + 16);
    const auto commentLength = in.U16LE(*record + 20);
    if (!count || !size || !at || !commentLength) return std::nullopt;
    if (*count == 0 || uint64_t{*at} + *size != *record) {
      // The end of another archive (its directory right before it) ends the search: this
      // candidate is a part of that one, or a fragment. Bytes that only look like an end
      // record (inside compressed data) do not.
      if (*size <= *record && in.Matches(*record - *size, "PK\x01\x02")) return std::nullopt;
      continue;
    }
    const uint64_t end = *record + 22 + *commentLength;
    if (end > in.limit()) return std::nullopt;
    const std::optional<Directory> dir = ReadDirectory(in, *at, *size, *count);
    if (!dir) return std::nullopt;
    CarvedFile file;
    file.length = end;
    file.extension = ExtensionOf(in, *dir);
    file.modified = DosSeconds(dir->latestDosTime);
    return file;
  }
}

}  // namespace salvor::carve
