// The texts of an element record: dates and attribute words.
#pragma once
#include <cstdint>
#include <string>

#include "contract/ug_element.h"

namespace salvor::engine {

// "DD.MM.YYYY HH:MM:SS" in UTC, the form the plug-in's date parsing reads; empty when
// there is no time (0) or the year lies outside 1601-9999.
std::u16string FormatUtcTime(int64_t secondsSinceEpoch);

struct AttributeFacts {
  bool deleted = false;
  bool hidden = false;
  bool readOnly = false;
  bool system = false;
  bool link = false;  // a symbolic link: its content is its target
};

// "NORMAL", or the words that apply joined by "|" ("DELETED|HIDDEN", "LINK").
std::u16string AttributeText(const AttributeFacts& facts);

// Copies text into a fixed record field, cut to fit with its terminating zero.
void CopyToField(char16_t* field, std::size_t fieldChars, const std::u16string& text);

// A volume's element, its own volume: named by `name`, which must outlive the record.
UGElement VolumeElement(const std::u16string& name, uint64_t id);

}  // namespace salvor::engine
