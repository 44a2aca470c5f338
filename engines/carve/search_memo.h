// What the forward searches of one scan proved absent: for a pattern, a range of the
// image where it starts nowhere. A later candidate's search skips that range instead of
// reading it again, so a run of false starts that each search far ahead for their end
// (a ZIP's end record, a PDF's "%%EOF") costs the scan that distance once, not once each.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace salvor::carve {

class SearchMemo {
 public:
  // The first image offset at or after `from` where `pattern` may start.
  uint64_t SkipKnown(std::string_view pattern, uint64_t from) const;
  // `pattern` starts nowhere in [from, to) of the image.
  void NoneIn(std::string_view pattern, uint64_t from, uint64_t to);

 private:
  struct Entry {
    std::string pattern;
    uint64_t from, to;
  };
  // One range a pattern: the latest, grown while searches join it (the scan moves on).
  std::vector<Entry> entries_;
};

}  // namespace salvor::carve
