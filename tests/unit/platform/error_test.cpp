/*
 * Opens a file in a missing directory and checks that the failure leaves a nonzero code whose
 * message is not empty and does not end in a line feed.
 */
#include "platform/error.h"

#include <gtest/gtest.h>

#include "platform/file.h"

namespace salvor::os {
namespace {

TEST(SystemError, FailedCallLeavesACodeWithAText) {
  EXPECT_FALSE(File::Open(u"salvor_missing_dir\\missing_file", FileAccess::Read, FileCreation::OpenExisting).IsOpen());
  const uint32_t code = LastSystemError();
  EXPECT_NE(code, 0u);
  const std::u16string text = SystemErrorMessage(code);
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text.back(), u'\n');
}

}  // namespace
}  // namespace salvor::os
