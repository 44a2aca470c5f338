// Folders of a recovery that the system refuses: a refusal that stops every write (no
// access, read-only, full) stops the recovery with its reason; any other leaves out that
// folder's subtree alone, tells the account of it and of each file in it, and is not
// counted.
#include <filesystem>
#include <string>

#include "base/failures.h"
#include "platform/path.h"
#include "queries/base_query.h"
#include "records/s_obj_id.h"
#include "source/recover_run.h"
#include "source_fixture.h"

namespace salvor {
namespace {
using namespace testing_support;
namespace fs = std::filesystem;
using os::FsErrorKind;

struct RefusalCase {
  const char* name;
  FsErrorKind kind;
  const char16_t* systemText;
  const char16_t* where;      // the refused folder's name (its start, for the dated one)
  bool stops;                 // the recovery ends with the file error
  const char16_t* reasonEnd;  // how the reason ends
};

class RefusedFolder : public EngineTest, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ParseForRecovery(
        "result 1\n"
        "element type=1 id=1 name=\"C:\"\n"
        "element type=2 id=2 parent=0 volume=1 name=\"Keep\"\n"
        "element type=4 id=3 parent=2 volume=1 size=3 name=\"keep.txt\"\n"
        "element type=2 id=4 parent=0 volume=1 name=\"Odd\"\n"
        "element type=4 id=5 parent=4 volume=1 size=4 name=\"odd1.txt\"\n"
        "element type=2 id=6 parent=4 volume=1 name=\"Sub\"\n"
        "element type=4 id=7 parent=6 volume=1 size=5 name=\"odd2.txt\"\n"
        "element type=4 id=8 parent=0 volume=1 size=2 name=\"top.txt\"\n");
  }
  sRecover Request(std::vector<sObjID> objects = {sObjID(kTopLayerMarker)}) {
    return RecoverRecord(W(Out()), std::move(objects));
  }
  FinishedQuery query_;
  uint32_t folders_ = 0, files_ = 0;
};

TEST_P(RefusedFolder, StopsOrLeavesOutTheSubtreeWithItsReason) {
  const RefusalCase& c = GetParam();
  AccountRecorder account;
  std::u16string stopReason;
  {
    CreateDirectoryAnswered refuse(c.kind, c.systemText, c.where);
    try {
      RunRecovery(query_, Request(), folders_, files_, engine_.get(), true);
      EXPECT_FALSE(c.stops) << "no file error";
    } catch (const FileErrorException& e) {
      EXPECT_TRUE(c.stops) << e.reason().ToUtf8();
      stopReason = e.reason().view();
    }
  }
  const auto folderEvents = account.OfKind(abi::kAccountFolder);
  ASSERT_EQ(folderEvents.size(), 1u);
  const AccountEntry& refused = folderEvents[0];
  EXPECT_EQ(refused.status, abi::kAccountNotRecovered);
  EXPECT_TRUE(refused.reason.ends_with(c.reasonEnd)) << WString(refused.reason).ToUtf8();
  const auto fileEvents = account.OfKind(abi::kAccountFile);
  auto statusOf = [&](std::u16string_view source) {
    for (const AccountEntry& e : fileEvents)
      if (e.source == source) return e.status;
    return -1;
  };
  if (c.stops) {
    EXPECT_EQ(stopReason, refused.reason);
    EXPECT_TRUE(refused.reason.starts_with(u"cannot write into ")) << WString(refused.reason).ToUtf8();
    if (std::u16string_view(c.where) == u"Recovered ") {
      // The folder it could not write into is the one the user chose.
      EXPECT_EQ(refused.reason, u"cannot write into " + os::DisplayPath(Out().u16string()) + u": " + c.reasonEnd);
      EXPECT_TRUE(fs::is_empty(Out()));
      EXPECT_TRUE(fileEvents.empty());
      EXPECT_EQ(refused.source, u"");
    } else {
      EXPECT_EQ(refused.source, u"C/Odd");
      // Nothing after the stop is tried.
      EXPECT_EQ(statusOf(u"C/Odd/odd1.txt"), -1);
      EXPECT_EQ(statusOf(u"C/top.txt"), -1);
    }
    return;
  }
  // Left out: Odd and everything in it; the rest recovered; only folders made counted.
  EXPECT_EQ(refused.source, u"C/Odd");
  EXPECT_TRUE(refused.reason.starts_with(u"cannot make the folder ")) << WString(refused.reason).ToUtf8();
  EXPECT_EQ(folders_, 2u);  // C and Keep
  EXPECT_EQ(files_, 2u);
  EXPECT_EQ(statusOf(u"C/Keep/keep.txt"), abi::kAccountRecovered);
  EXPECT_EQ(statusOf(u"C/top.txt"), abi::kAccountRecovered);
  for (const char16_t* lost : {u"C/Odd/odd1.txt", u"C/Odd/Sub/odd2.txt"}) {
    EXPECT_EQ(statusOf(lost), abi::kAccountNotRecovered) << WString(lost).ToUtf8();
    for (const AccountEntry& e : fileEvents)
      if (e.source == lost) {
        EXPECT_EQ(e.reason, refused.reason);
      }
  }
  EXPECT_FALSE(fs::exists(DatedFolderIn(Out()) / "C" / "Odd"));
  EXPECT_EQ(fs::file_size(DatedFolderIn(Out()) / "C" / "top.txt"), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Recovery, RefusedFolder,
    ::testing::Values(
        RefusalCase{"OutputFolderNotWritable", FsErrorKind::AccessDenied, u"Permission denied", u"Recovered ", true,
                    u"permission denied"},
        RefusalCase{"ReadOnlyFileSystem", FsErrorKind::ReadOnly, u"Read-only file system", u"Odd", true,
                    u"read-only file system"},
        RefusalCase{"DiskFull", FsErrorKind::NoSpace, u"No space left on device", u"Odd", true,
                    u"no space left on device"},
        RefusalCase{"WindowsAccessDenied", FsErrorKind::AccessDenied, u"Access is denied.", u"Odd", true,
                    u"access is denied"},
        RefusalCase{"NameTooLong", FsErrorKind::NameTooLong, u"File name too long", u"Odd", false,
                    u"file name too long"},
        RefusalCase{"NameTheOutputRefuses", FsErrorKind::Other, u"Invalid argument", u"Odd", false,
                    u"invalid argument"},
        RefusalCase{"AFileInTheWay", FsErrorKind::InTheWay, u"a file or link of that name is in the way", u"Odd",
                    false, u"a file or link of that name is in the way"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// A selected file whose ancestor cannot be made is told, and the ancestors made before
// it are counted; the refused one is not.
TEST_F(RefusedFolder, ASelectedFileBelowARefusedAncestorIsNotRecovered) {
  AccountRecorder account;
  xTree* odd2 = nullptr;
  for (std::vector<xTree*> pending{Root()}; !pending.empty() && odd2 == nullptr;) {
    xTree* n = pending.back();
    pending.pop_back();
    if (n->name() == u"odd2.txt") odd2 = n;
    for (xTree* child : n->children()) pending.push_back(child);
  }
  ASSERT_NE(odd2, nullptr);
  sObjID id;
  id.id = static_cast<uint64_t>(odd2->id());
  id.type = kTreeFile;
  id.parent.id = static_cast<uint64_t>(odd2->parentId());
  {
    CreateDirectoryAnswered refuse(FsErrorKind::NameTooLong, u"File name too long", u"Sub");
    RunRecovery(query_, Request({id}), folders_, files_, engine_.get(), true);
  }
  EXPECT_EQ(folders_, 2u);  // C and Odd
  EXPECT_EQ(files_, 0u);
  const auto files = account.OfKind(abi::kAccountFile);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].source, u"C/Odd/Sub/odd2.txt");
  EXPECT_EQ(files[0].status, abi::kAccountNotRecovered);
  ASSERT_EQ(account.OfKind(abi::kAccountFolder).size(), 1u);
  EXPECT_EQ(account.OfKind(abi::kAccountFolder)[0].source, u"C/Odd/Sub");
}

}  // namespace
}  // namespace salvor
