/*
 * Checks where message boxes go: to an installed hook, or on POSIX without a hook to standard
 * error. The hook is process-wide state, so a test that installs one also clears it before its
 * local vectors are destroyed.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system.h"

namespace salvor::os {
namespace {

struct Shown {
  std::u16string text, caption;
  uint32_t style;
};

// The context is the vector given to SetMessageBoxHook. Text and caption are copied, since the
// views need not outlive the call.
void Capture(void* context, std::u16string_view text, std::u16string_view caption, uint32_t style) {
  static_cast<std::vector<Shown>*>(context)->push_back({std::u16string(text), std::u16string(caption), style});
}

TEST(MessageBox, HookReceivesEveryBox) {
  std::vector<Shown> shown;
  SetMessageBoxHook(Capture, &shown);
  ShowMessageBox(u"DBGHELP.DLL not found", u"salvor");
  ShowMessageBox(u"Fatal error during program execution\nCrash dump saved to C:\\x.dmp", u"salvor",
                 kMessageBoxIconError);
  SetMessageBoxHook(nullptr, nullptr);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, u"DBGHELP.DLL not found");
  EXPECT_EQ(shown[0].caption, u"salvor");
  EXPECT_EQ(shown[0].style, 0u);
  EXPECT_EQ(shown[1].style, kMessageBoxIconError);

  std::vector<Shown> second;
  SetMessageBoxHook(Capture, &shown);
  // There is one hook at a time: this call replaces the first, so shown stays at 2 boxes and
  // second gets 1.
  SetMessageBoxHook(Capture, &second);
  ShowMessageBox(u"to the latest hook", u"c");
  SetMessageBoxHook(nullptr, nullptr);
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(second.size(), 1u);
}

TEST(MessageBox, WithoutAHookPosixWritesToStandardError) {
  if (GetOsVersion().value_or(OsVersion{}).platformId != kPlatformIdPosix) {
    GTEST_SKIP() << "Windows shows a real dialog";
  }
  ::testing::internal::CaptureStderr();
  ShowMessageBox(u"Old DBGHELP.DLL \u00e9", u"salvor");
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The caption goes in brackets before the text, and U+00E9 comes out as the two UTF-8 bytes C3
  // A9.
  EXPECT_EQ(err, "[salvor] Old DBGHELP.DLL \xC3\xA9\n");
}

}  // namespace
}  // namespace salvor::os
