/*
 * Keeps a source's areas in an ordered map keyed by start offset, and turns that map into mapfile
 * text and back. The areas run without gap or overlap from 0 to size_, none is empty, and
 * neighbours differ in status; the lookups rely on the first of these. Set and Extend change areas
 * by splitting at the borders, replacing what lies between and merging again. Parse builds the
 * same shape from text and refuses input that would break it, while saving and loading wrap Format
 * and Parse around a file.
 */
#include "rescue_map.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <iterator>
#include <fstream>
#include <sstream>

#include "platform/file.h"

namespace salvor::cli {
namespace {

// Guards the casts to both AreaStatus and RescuePhase, which share these five characters.
bool IsAreaStatus(char c) { return c == '?' || c == '*' || c == '/' || c == '-' || c == '+'; }

// Numbers as rescue copiers write them: 0x… hexadecimal, else decimal (or 0… octal).
bool ParseNumber(const std::string& word, uint64_t* out) {
  // strtoull would accept a sign and wrap "-1" to 2^64 - 1, so signed words are refused first.
  if (word.empty() || word[0] == '-' || word[0] == '+') return false;
  char* end = nullptr;
  // strtoull reports overflow only through errno and leaves it alone on success, so an old error
  // must be cleared.
  errno = 0;
  const unsigned long long value = std::strtoull(word.c_str(), &end, 0);
  if (errno != 0 || end != word.c_str() + word.size()) return false;
  *out = value;
  return true;
}

// Pads to eight digits and grows beyond them: 4096 gives 0x00001000. The longest result, 0x with
// 16 digits and the terminator, takes 19 of the 24 bytes.
std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

RescueMap::RescueMap(uint64_t size) : size_(size) {
  // A source of size 0 gets no area at all, since an empty one would break the map's rules.
  if (size > 0) areas_.emplace(0, Area{size, AreaStatus::NotTried});
}

RescueMap::Parsed RescueMap::Parse(std::string_view text) {
  Parsed parsed;
  RescueMap map;
  std::istringstream lines{std::string(text)};
  std::string line;
  int number = 0;
  bool haveStatus = false;
  auto fail = [&](const std::string& why) {
    parsed.error = "line " + std::to_string(number) + ": " + why;
    return parsed;
  };
  while (std::getline(lines, line)) {
    // Comment and blank lines count too, so the number in an error matches the line in the file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream words(line);
    std::string a, b, c, extra;
    words >> a >> b >> c >> extra;
    if (!extra.empty()) return fail("more than three words");
    if (!haveStatus) {
      uint64_t pos = 0;
      if (!ParseNumber(a, &pos) || b.size() != 1) return fail("not a current position and status");
      const char phase = b[0];
      if (!IsAreaStatus(phase)) return fail("unknown current status '" + b + "'");
      map.position = pos;
      map.phase = static_cast<RescuePhase>(phase);
      // The pass may be left out; it then counts as 1.
      uint64_t pass = 1;
      if (!c.empty() && (!ParseNumber(c, &pass) || pass < 1 || pass > 1000)) return fail("not a pass number");
      map.pass = static_cast<int>(pass);
      haveStatus = true;
      continue;
    }
    uint64_t start = 0, size = 0;
    if (!ParseNumber(a, &start) || !ParseNumber(b, &size) || c.size() != 1 || !IsAreaStatus(c[0]))
      return fail("not an area (start, size, status)");
    if (start != map.size_) return fail("the area does not start where the one before it ends");
    if (size == 0) return fail("an empty area");
    // A sum past 64 bits wraps round to a value below start.
    if (start + size < start) return fail("the area ends beyond 2^64");
    const auto status = static_cast<AreaStatus>(c[0]);
    // Equal neighbours are joined here as Set would join them, so AreasWith counts the same after
    // a reload.
    if (!map.areas_.empty() && std::prev(map.areas_.end())->second.status == status)
      std::prev(map.areas_.end())->second.size += size;
    else
      map.areas_.emplace(start, Area{size, status});
    map.size_ = start + size;
  }
  if (!haveStatus) {
    parsed.error = "no current position and status";
    return parsed;
  }
  parsed.map = std::move(map);
  return parsed;
}

std::string RescueMap::Format(std::string_view createdBy) const {
  std::string text = "# Mapfile. Created by " + std::string(createdBy) + "\n";
  text += "# current_pos  current_status  current_pass\n";
  text += Hex(position) + "     " + static_cast<char>(phase) + "               " + std::to_string(pass) + "\n";
  text += "#      pos        size  status\n";
  for (const auto& [start, area] : areas_)
    text += Hex(start) + "  " + Hex(area.size) + "  " + static_cast<char>(area.status) + "\n";
  return text;
}

void RescueMap::Extend(uint64_t size) {
  if (size <= size_) return;
  const uint64_t old = size_;
  areas_.emplace(old, Area{size - old, AreaStatus::NotTried});
  // Raised before Set, which cuts its range at size_ and would otherwise do nothing.
  size_ = size;
  Set(old, size - old, AreaStatus::NotTried);  // merges with a not-tried end
}

// Cuts the area holding `offset` in two, both parts keeping its status: an area 0 to 4096 split at
// 1024 becomes 0 to 1024 and 1024 to 4096. At the end of the map there is nothing to cut, and
// end() serves as the border.
std::map<uint64_t, RescueMap::Area>::iterator RescueMap::SplitAt(uint64_t offset) {
  if (offset >= size_) return areas_.end();
  auto it = std::prev(areas_.upper_bound(offset));
  if (it->first == offset) return it;
  const uint64_t head = offset - it->first;
  const Area tail{it->second.size - head, it->second.status};
  it->second.size = head;
  return areas_.emplace_hint(std::next(it), offset, tail);
}

void RescueMap::Set(uint64_t start, uint64_t size, AreaStatus status) {
  if (start >= size_) return;
  // Compared by subtraction, as start + size could overflow.
  if (size > size_ - start) size = size_ - start;
  if (size == 0) return;
  auto first = SplitAt(start);
  // The second split may shorten the area `first` points to, but inserting into a std::map leaves
  // its iterators valid.
  const auto last = SplitAt(start + size);
  first = areas_.erase(first, last);
  first = areas_.emplace_hint(first, start, Area{size, status});
  // Merge with the neighbours of the same status.
  if (auto next = std::next(first); next != areas_.end() && next->second.status == status) {
    first->second.size += next->second.size;
    areas_.erase(next);
  }
  if (first != areas_.begin()) {
    auto before = std::prev(first);
    if (before->second.status == status) {
      before->second.size += first->second.size;
      areas_.erase(first);
    }
  }
}

std::optional<std::pair<uint64_t, uint64_t>> RescueMap::NextArea(uint64_t from, AreaStatus status) const {
  if (from >= size_) return std::nullopt;
  // The last area starting at or before `from` holds it, and exists because the areas begin at 0.
  for (auto it = std::prev(areas_.upper_bound(from)); it != areas_.end(); ++it) {
    if (it->second.status != status) continue;
    const uint64_t start = std::max(it->first, from);
    return std::make_pair(start, it->first + it->second.size - start);
  }
  return std::nullopt;
}

std::optional<std::pair<uint64_t, uint64_t>> RescueMap::PreviousArea(uint64_t to, AreaStatus status) const {
  if (to > size_) to = size_;
  if (to == 0) return std::nullopt;
  // lower_bound leaves out an area that starts exactly at `to`: with areas at 0 and 1024, a `to`
  // of 1024 begins the search at the one at 0.
  for (auto it = std::prev(areas_.lower_bound(to));; --it) {
    if (it->second.status == status) {
      const uint64_t end = std::min(it->first + it->second.size, to);
      return std::make_pair(it->first, end - it->first);
    }
    if (it == areas_.begin()) break;
  }
  return std::nullopt;
}

// Needs at least one area; on an empty map there is nothing to step back to.
AreaStatus RescueMap::StatusAt(uint64_t offset) const { return std::prev(areas_.upper_bound(offset))->second.status; }

uint64_t RescueMap::BytesWith(AreaStatus status) const {
  uint64_t bytes = 0;
  for (const auto& [start, area] : areas_)
    if (area.status == status) bytes += area.size;
  return bytes;
}

uint64_t RescueMap::AreasWith(AreaStatus status) const {
  uint64_t count = 0;
  for (const auto& [start, area] : areas_)
    if (area.status == status) ++count;
  return count;
}

}  // namespace salvor::cli

namespace salvor::cli {

os::Result<> SaveRescueMap(const std::filesystem::path& path, const RescueMap& map) {
  const std::string text = map.Format(std::string("salvor ") + SALVOR_VERSION);
  std::filesystem::path next = path;
  next += ".new";
  os::Result<os::File> file = os::File::Open(next.u16string(), os::FileAccess::Write, os::FileCreation::CreateAlways);
  if (!file) return file.error();
  if (os::Result<> written = file->Write(text.data(), static_cast<uint32_t>(text.size())); !written)
    return written.error();
  // Flush and close come before the rename, so a failure in either returns with the old map still
  // in place.
  if (os::Result<> flushed = file->Flush(); !flushed) return flushed.error();
  if (os::Result<> closed = file->Close(); !closed) return closed.error();
  return os::MoveFileReplacing(next.u16string(), path.u16string());
}

RescueMap::Parsed LoadRescueMap(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  // An empty file passes this test, because the failed copy marks `text` and not `in`; Parse then
  // reports the missing status line.
  if (!in) {
    RescueMap::Parsed parsed;
    parsed.error = "cannot be read";
    return parsed;
  }
  // A map is a few lines per bad area; anything far larger is no map.
  if (text.tellp() > (64 << 20)) {
    RescueMap::Parsed parsed;
    parsed.error = "is too large for a map";
    return parsed;
  }
  return RescueMap::Parse(text.str());
}

}  // namespace salvor::cli
