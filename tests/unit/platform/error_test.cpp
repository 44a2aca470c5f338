#include "platform/error.h"

#include <gtest/gtest.h>

#include "platform/file.h"

namespace salvor::os {
namespace {

TEST(SystemError, FailedCallCarriesACodeWithAText) {
  const Result<File> missing = File::Open(u"salvor_missing_dir\\missing_file", FileAccess::Read, FileCreation::OpenExisting);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, FsErrorKind::NotFound);
  EXPECT_NE(missing.error().systemCode, 0u);
  EXPECT_EQ(missing.error().systemText, SystemErrorMessage(missing.error().systemCode));
  const std::u16string text = SystemErrorMessage(missing.error().systemCode);
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text.back(), u'\n');
}

// A call that failed without setting a code (some drivers, some emulators) is still a
// failure, with a code and words of its own.
TEST(SystemError, AFailureWithoutACodeGetsADefiniteOne) {
  const FsError none = FsErrorOf(0);
  EXPECT_NE(none.systemCode, 0u);
  EXPECT_EQ(none.kind, FsErrorKind::Other);
  EXPECT_FALSE(none.systemText.empty());
}

}  // namespace
}  // namespace salvor::os
