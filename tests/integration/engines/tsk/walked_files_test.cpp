#include <gtest/gtest.h>

#include <vector>

#include "engine_harness.h"
#include "walked_files.h"

namespace salvor::tsk_test {
namespace {

// Files of the FAT image's root folder, opened as the walk opens them.
std::vector<TSK_FS_FILE*> RootFiles(TSK_FS_INFO* fs) {
  std::vector<TSK_FS_FILE*> files;
  TSK_FS_DIR* dir = tsk_fs_dir_open_meta(fs, fs->root_inum);
  if (dir == nullptr) return files;
  for (size_t i = 0; i < tsk_fs_dir_getsize(dir); ++i) {
    TSK_FS_FILE* f = tsk_fs_dir_get(dir, i);
    if (f != nullptr && f->meta != nullptr && f->meta->type == TSK_FS_META_TYPE_REG) {
      files.push_back(f);
    } else if (f != nullptr) {
      tsk_fs_file_close(f);
    }
  }
  tsk_fs_dir_close(dir);
  return files;
}

// Kept handles go to the first save that asks, once; beyond the capacity, and for a
// second handle of the same meta address, nothing is kept (and nothing leaks: asan).
TEST(TskWalkedFiles, KeepsUpToItsCapacityAndHandsEachFileOutOnce) {
  TSK_IMG_INFO* img = tsk_img_open_utf8_sing(ImagePath("fat_only.img").c_str(), TSK_IMG_TYPE_DETECT, 0);
  ASSERT_NE(img, nullptr);
  TSK_FS_INFO* fs = tsk_fs_open_img(img, 0, TSK_FS_TYPE_DETECT);
  ASSERT_NE(fs, nullptr);
  std::vector<TSK_FS_FILE*> files = RootFiles(fs);
  ASSERT_GE(files.size(), 3u);
  std::vector<TSK_INUM_T> addresses;
  for (TSK_FS_FILE* f : files) addresses.push_back(f->meta->addr);
  {
    tsk::WalkedFiles walked(2);
    walked.Keep(0, files[0]);
    walked.Keep(0, tsk_fs_file_open_meta(fs, nullptr, addresses[0]));  // the same file again
    walked.Keep(0, files[1]);
    walked.Keep(0, files[2]);  // no room
    for (size_t i = 3; i < files.size(); ++i) tsk_fs_file_close(files[i]);
    EXPECT_EQ(walked.size(), 2u);

    EXPECT_EQ(walked.Take(512, addresses[0]), nullptr) << "another file system's address";
    TSK_FS_FILE* first = walked.Take(0, addresses[0]);
    ASSERT_EQ(first, files[0]);
    EXPECT_EQ(walked.Take(0, addresses[0]), nullptr) << "handed out once";
    EXPECT_EQ(walked.Take(0, addresses[2]), nullptr) << "was not kept";
    tsk_fs_file_close(first);
    // files[1] is still kept: the destructor closes it.
  }
  tsk_fs_close(fs);
  tsk_img_close(img);
}

}  // namespace
}  // namespace salvor::tsk_test
