/*
 * Checks the path functions as pure string work: nothing here touches the file system, so Windows
 * and POSIX forms are tested on either platform.
 */
#include "platform/path.h"

#include <gtest/gtest.h>

namespace salvor::os {
namespace {

TEST(Path, SplitsOnEitherSeparator) {
  struct Case {
    std::u16string_view path, drive, directory, name, extension;
  };
  // In each row the four parts joined give the input back. The last dot after the last separator
  // starts the extension, so "archive.tar.gz" yields ".gz" and "dir.d/noext" yields none. A
  // long-path prefix counts as directory, which leaves the drive empty.
  const Case kCases[] = {
      {u"C:\\dir\\sub\\file.txt", u"C:", u"\\dir\\sub\\", u"file", u".txt"},
      {u"/home/user/archive.tar.gz", u"", u"/home/user/", u"archive.tar", u".gz"},
      {u"C:\\mixed/dir\\name", u"C:", u"\\mixed/dir\\", u"name", u""},
      {u"plain", u"", u"", u"plain", u""},
      {u"dir.d/noext", u"", u"dir.d/", u"noext", u""},
      {u"\\\\?\\D:\\x\\.hidden", u"", u"\\\\?\\D:\\x\\", u"", u".hidden"},
      {u"", u"", u"", u"", u""},
  };
  for (const Case& c : kCases) {
    const PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.drive, c.drive);
    EXPECT_EQ(parts.directory, c.directory);
    EXPECT_EQ(parts.name, c.name);
    EXPECT_EQ(parts.extension, c.extension);
  }
  EXPECT_EQ(ParentPath(u"/a/b\\c"), u"/a/b");
  EXPECT_EQ(FileNameOf(u"/a/b\\c"), u"c");
  EXPECT_EQ(ParentPath(u"c"), u"");
  EXPECT_TRUE(IsPathSeparator(u'/'));
  EXPECT_TRUE(IsPathSeparator(u'\\'));
  EXPECT_FALSE(IsPathSeparator(u':'));
}

TEST(Path, PosixFormDropsTheLongPrefixAndTurnsBackslashes) {
  EXPECT_EQ(ToPosixPath(u"\\\\?\\/tmp\\out\\file.bin"), u"/tmp/out/file.bin");
  EXPECT_EQ(ToPosixPath(u"/already/posix"), u"/already/posix");
  EXPECT_EQ(ToPosixPath(u"rel\\dir\\"), u"rel/dir/");
  EXPECT_EQ(ToPosixPath(u"a\\\\?\\b"), u"a//?/b") << "only a leading prefix is dropped";
}

TEST(Path, OnlyAnAbsoluteDrivePathGetsTheLongForm) {
  EXPECT_EQ(WithLongPathPrefix(u"C:\\tmp\\x"), u"\\\\?\\C:\\tmp\\x");
  // Without a separator after the colon the path is relative to that drive's current directory, so
  // it stays as it is.
  EXPECT_EQ(WithLongPathPrefix(u"C:rel"), u"C:rel");
  EXPECT_EQ(WithLongPathPrefix(u"/tmp/x"), u"/tmp/x");
  // Already prefixed, so applying the function twice changes nothing.
  EXPECT_EQ(WithLongPathPrefix(u"\\\\?\\C:\\x"), u"\\\\?\\C:\\x");
  EXPECT_EQ(ToPosixPath(WithLongPathPrefix(u"/tmp/x")), u"/tmp/x");
}

}  // namespace
}  // namespace salvor::os
