/*
 * Answers how much page file is available, from an override if one is set and otherwise from the
 * platform's measurement. The meminfo arithmetic takes its text as an argument, so it runs without
 * reading the system. The override is one atomic value shared by all threads.
 */
#include "platform/system.h"

#include "platform/system_backend.h"

#include <atomic>
#include <charconv>

namespace salvor::os {
namespace {

// Marks the absence of an override, so this one value cannot itself be set as an override.
constexpr uint64_t kNoOverride = ~0ull;
std::atomic<uint64_t> overridden{kNoOverride};

std::optional<uint64_t> MeminfoKilobytes(std::string_view meminfo, std::string_view field) {
  size_t at = 0;
  while (at < meminfo.size()) {
    size_t end = meminfo.find('\n', at);
    if (end == std::string_view::npos) end = meminfo.size();
    std::string_view line = meminfo.substr(at, end - at);
    at = end + 1;
    // The colon must follow the name directly, so a longer field name with the same beginning does
    // not match.
    if (line.size() <= field.size() || line.substr(0, field.size()) != field || line[field.size()] != ':') continue;
    line.remove_prefix(field.size() + 1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (ec != std::errc() || ptr == line.data()) return std::nullopt;
    return value;
  }
  return std::nullopt;
}
}  // namespace

std::optional<uint64_t> AvailablePageFile() {
  const uint64_t value = overridden;
  if (value != kNoOverride) return value;
  return MeasuredAvailablePageFile();
}

void OverrideAvailablePageFile(std::optional<uint64_t> bytes) { overridden = bytes.value_or(kNoOverride); }

std::optional<uint64_t> AvailablePageFileFromMeminfo(std::string_view meminfo) {
  const auto available = MeminfoKilobytes(meminfo, "MemAvailable");
  const auto swapFree = MeminfoKilobytes(meminfo, "SwapFree");
  if (!available || !swapFree) return std::nullopt;
  // The fields are in units of 1024 bytes: 3000 and 1000 give 4096000.
  return (*available + *swapFree) * 1024u;
}

}  // namespace salvor::os
