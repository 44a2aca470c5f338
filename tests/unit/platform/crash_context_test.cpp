/*
 * Checks the memory reader meant for crash handling and the register queries. The reader reports
 * how many bytes it copied, so an unreadable address shows up as a count of 0 instead of a fault.
 */
#include "platform/crash_context.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/crash_hook.h"
#include "platform/system.h"

namespace salvor::os {
namespace {

bool OnWindows() { return GetOsVersion().value_or(OsVersion{}).platformId != kPlatformIdPosix; }

TEST(CrashContext, ReadsReadableMemoryAndStopsAtUnreadableWithoutFaulting) {
  if (OnWindows()) GTEST_SKIP() << "the minidump holds the memory there";
  // Across a page boundary, so the copy is done in more than one piece.
  static unsigned char source[3 * 4096];
  // Steps of 7 give 256 neighbouring bytes distinct values, so a copy shifted by a few bytes fails
  // the comparison.
  for (size_t i = 0; i < sizeof source; ++i) source[i] = static_cast<unsigned char>(i * 7);
  static unsigned char copy[sizeof source];
  EXPECT_EQ(CrashReadMemory(reinterpret_cast<uintptr_t>(source) + 100, copy, sizeof source - 100),
            sizeof source - 100);
  EXPECT_EQ(std::memcmp(copy, source + 100, sizeof source - 100), 0);

  unsigned char bytes[64];
  EXPECT_EQ(CrashReadMemory(16, bytes, sizeof bytes), 0u) << "a low address no process maps";
  EXPECT_EQ(CrashReadMemory(0, bytes, sizeof bytes), 0u);
  // Starts 8 below the highest address, so 64 bytes would run past the end of the address space.
  EXPECT_EQ(CrashReadMemory(~uintptr_t{0} - 8, bytes, sizeof bytes), 0u) << "never wraps around";
}

TEST(CrashContext, NoContextGivesNoRegistersAndNoStack) {
  CrashInfo none{};
  CrashRegister registers[kMaxCrashRegisters];
  EXPECT_EQ(CrashRegisters(none, registers), 0u);
  EXPECT_EQ(CrashStackPointer(none), 0u);
}

}  // namespace
}  // namespace salvor::os
