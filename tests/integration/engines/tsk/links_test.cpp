// Symbolic links of ext2/ext4: listed as links, saved as links with their original
// targets, never followed; an output without links says the link was not recovered.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "engine_harness.h"

namespace salvor::tsk_test {
namespace {

namespace fs = std::filesystem;

// The links make_damaged_images.sh puts into both images, with their targets.
const std::map<std::u16string, std::string>& Links() {
  static const std::map<std::u16string, std::string> links{
      {u"fast", "dir/target.txt"},
      {u"slow", "/" + std::string(100, 'x') + "/slow/target"},
      {u"climbing", "../../../../etc/passwd"},
      {u"dangling", "/nowhere/at/all"},
      {u"dir link", "dir"},
  };
  return links;
}

std::string ReadLink(const fs::path& p) {
  char buf[PATH_MAX];
  const ssize_t n = readlink(p.c_str(), buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

const Recorded* Find(const ParseLog& log, const std::u16string& name) {
  for (const Recorded& r : log.elements) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

TEST(TskLinks, ListedAsLinksAndSavedWithTheirOriginalTargets) {
  for (const char* image : {"damaged/links_ext2.img", "damaged/links_ext4.img"}) {
    SCOPED_TRACE(image);
    const std::string path = ImagePath(image);
    const ParseLog log = Parse(path);
    const ScratchFolder out("tsk_links");
    for (const auto& [name, target] : Links()) {
      SCOPED_TRACE(U8(name));
      const Recorded* link = Find(log, name);
      ASSERT_NE(link, nullptr);
      EXPECT_EQ(link->type, UGFile);
      EXPECT_EQ(link->attributes, u"LINK");
      EXPECT_EQ(link->size, target.size());
      ASSERT_EQ(SaveInto(path, *link, out.path()), 1);
      const fs::path saved = fs::path(out.path()) / U8(name);
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(saved)));
      EXPECT_EQ(ReadLink(saved), target);
      EXPECT_EQ(U8(LastSaveOfThread().path), saved.string());
      EXPECT_TRUE(LastSaveOfThread().sha256.empty()) << "a link has no content of its own to hash";
    }
    // A second link of the same name takes the next free name, a link too.
    ASSERT_EQ(SaveInto(path, *Find(log, u"fast"), out.path()), 1);
    EXPECT_EQ(ReadLink(fs::path(out.path()) / "fast (2)"), "dir/target.txt");
    // The regular file beside them is no link.
    const Recorded* file = Find(log, u"target.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->attributes, u"NORMAL");
    ASSERT_EQ(SaveInto(path, *file, out.path()), 1);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(fs::path(out.path()) / "target.txt")));
  }
}

// A link recovered earlier under the name a later folder has must not carry the saves of
// that folder elsewhere.
TEST(TskLinks, SaveIntoAFolderThatIsALinkIsRefused) {
  const std::string path = ImagePath("damaged/links_ext2.img");
  const ParseLog log = Parse(path);
  const Recorded* file = Find(log, u"target.txt");
  ASSERT_NE(file, nullptr);
  const ScratchFolder out("tsk_link_folder");
  const fs::path elsewhere = fs::path(out.path()) / "elsewhere";
  const fs::path linked = fs::path(out.path()) / "dir";
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, linked);
  EXPECT_EQ(SaveInto(path, *file, linked.string()), 0);
  EXPECT_TRUE(U8(LastSaveOfThread().reason).starts_with("cannot open the output folder: ")) << U8(LastSaveOfThread().reason);
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_EQ(SaveInto(path, *file, elsewhere.string()), 1) << "the folder itself is fine";
}

// The kernel's FAT refuses links with EPERM; without a loop mount, fusefat (ENOSYS)
// stands in for it.
TEST(TskLinks, OutputWithoutLinksReportsTheLinkNotRecovered) {
  if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0 || std::system("command -v fusefat >/dev/null") != 0) {
    GTEST_SKIP() << "needs root, /dev/fuse and fusefat to mount a FAT output";
  }
  const ScratchFolder out("tsk_link_fat");
  const fs::path fat = fs::path(out.path()) / "out.img", mount = fs::path(out.path()) / "mnt";
  fs::create_directories(mount);
  ASSERT_EQ(std::system(("mkfs.fat -C '" + fat.string() + "' 1024 >/dev/null 2>&1 || /usr/sbin/mkfs.fat -C '" +
                         fat.string() + "' 1024 >/dev/null").c_str()),
            0);
  if (std::system(("fusefat -o rw+ '" + fat.string() + "' '" + mount.string() + "' >/dev/null 2>&1").c_str()) != 0) {
    GTEST_SKIP() << "fusefat cannot mount here";
  }
  const std::string path = ImagePath("damaged/links_ext2.img");
  const ParseLog log = Parse(path);
  const int32_t link = SaveInto(path, *Find(log, u"fast"), mount.string());
  const std::string reason = U8(LastSaveOfThread().reason);
  const int32_t file = SaveInto(path, *Find(log, u"target.txt"), mount.string());
  EXPECT_EQ(std::system(("fusermount -u '" + mount.string() + "'").c_str()), 0);
  EXPECT_EQ(link, 0) << "not recovered, and the recovery goes on";
  EXPECT_TRUE(reason.starts_with("cannot create the symbolic link: ")) << reason;
  EXPECT_EQ(file, 1);
}

}  // namespace
}  // namespace salvor::tsk_test
