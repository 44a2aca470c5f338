/*
 * Reads and writes device names as plain text, without asking the system. ParseDeviceName strips
 * the prefix, then tries a drive letter and after it the numbered kinds, whose digits go through
 * DeviceNumber. The two builders at the end make names that start with the "\\.\" prefix.
 */
#include "platform/device_names.h"

#include <utility>

namespace salvor::os {
namespace {

constexpr std::u16string_view kDevicePrefix = u"\\\\.\\";
constexpr std::u16string_view kLongPrefix = u"\\\\?\\";

// Folds ASCII letters only, on both sides, so the result does not depend on a locale.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    char16_t p = prefix[i];
    if (p >= u'a' && p <= u'z') p = static_cast<char16_t>(p - u'a' + u'A');
    if (c != p) return false;
  }
  return true;
}

}  // namespace

std::optional<uint32_t> DeviceNumber(std::u16string_view digits) {
  // "0" passes but "01" and "" do not, so each number has one spelling. Four digits reach at most
  // 9999, which cannot overflow n.
  if (digits.empty() || digits.size() > 4 || (digits.size() > 1 && digits[0] == u'0')) return std::nullopt;
  uint32_t n = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return std::nullopt;
    n = n * 10 + static_cast<uint32_t>(c - u'0');
  }
  return n;
}

std::optional<DeviceName> ParseDeviceName(std::u16string_view path) {
  if (!StartsWithNoCase(path, kDevicePrefix) && !StartsWithNoCase(path, kLongPrefix)) return std::nullopt;
  // Both prefixes are four characters long, so one cut serves either.
  const std::u16string_view rest = path.substr(kDevicePrefix.size());
  DeviceName name;
  if (rest.size() == 2 && rest[1] == u':') {
    char16_t letter = rest[0];
    if (letter >= u'a' && letter <= u'z') letter = static_cast<char16_t>(letter - u'a' + u'A');
    if (letter < u'A' || letter > u'Z') return std::nullopt;
    name.kind = DeviceKind::Volume;
    name.letter = letter;
    return name;
  }
  for (const auto& [word, kind] : {std::pair{std::u16string_view(u"PHYSICALDRIVE"), DeviceKind::Disk},
                                   std::pair{std::u16string_view(u"CDROM"), DeviceKind::Cdrom}}) {
    if (!StartsWithNoCase(rest, word)) continue;
    const std::optional<uint32_t> number = DeviceNumber(rest.substr(word.size()));
    // Once the word matches, bad digits settle it: "PhysicalDrive" alone or "PhysicalDrive0\"
    // names no device.
    if (!number) return std::nullopt;
    name.kind = kind;
    name.number = *number;
    return name;
  }
  return std::nullopt;
}

std::u16string DiskDeviceName(uint32_t number) {
  std::u16string digits;
  // Digits come out last first, so each goes in front: 12 puts down "2", then "12". The test at
  // the end lets 0 still give "0".
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + number % 10));
    number /= 10;
  } while (number != 0);
  return std::u16string(kDevicePrefix) + u"PhysicalDrive" + digits;
}

std::u16string VolumeDeviceName(char16_t letter) { return std::u16string(kDevicePrefix) + letter + u':'; }

}  // namespace salvor::os
