// The injected faults: each kind of call fails at its n-th call with the error asked
// for, once, as a real failure of the system would (kind, code, words), and nothing
// fails while no fault is armed or on a thread that is set apart.
#include "platform/fault_injection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/error.h"
#include "platform/file.h"
#include "test_paths.h"

namespace salvor::os {
namespace {

using testing_paths::ScratchDirectory;

class FaultInjection : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ScratchDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(CreateDirectories(root_));
    path_ = root_ + u"\\f.bin";
    other_ = root_ + u"\\r.bin";
    ASSERT_TRUE(File::Open(other_, FileAccess::Write, FileCreation::CreateAlways));
  }
  void TearDown() override {
    ClearInjectedFaults();
    (void)RemoveFile(other_ + u".moved");
    (void)RemoveFile(other_);
    (void)RemoveFile(path_);
    (void)RemoveDirectory(root_ + u"\\d");
    EXPECT_TRUE(RemoveDirectory(root_));
  }
  File Made() {
    Result<File> file = File::Open(path_, FileAccess::ReadWrite, FileCreation::OpenAlways);
    EXPECT_TRUE(file);
    return file ? *std::move(file) : File();
  }

 public:  // for the cases' calls
  std::u16string root_, path_, other_;  // other_: renamed, never open (Windows renames no open file)
};

struct Case {
  const char* name;
  FileCall call;
  // One call of that kind (and what it needs, of other kinds); its result.
  std::function<Result<>(FaultInjection&, File&)> run;
};

Result<> Plain(const Result<File>& r) { return r ? Result<>() : Result<>(r.error()); }
Result<> Plain(const Result<uint32_t>& r) { return r ? Result<>() : Result<>(r.error()); }

TEST_F(FaultInjection, EachKindFailsAtItsNthCallOnceWithTheErrorAsked) {
  const Case cases[] = {
      {"open", FileCall::Open, [](FaultInjection& t, File&) { return Plain(File::Open(t.path_, FileAccess::Read, FileCreation::OpenAlways)); }},
      {"read", FileCall::Read, [](FaultInjection&, File& f) { char b[4]; return Plain(f.Read(b, sizeof b)); }},
      {"write", FileCall::Write, [](FaultInjection&, File& f) { return f.Write("ab", 2); }},
      {"flush", FileCall::Flush, [](FaultInjection&, File& f) { return f.Flush(); }},
      {"set-times", FileCall::SetTimes, [](FaultInjection&, File& f) { const FileTime t = 131589966420000000ull; return f.SetTimes(nullptr, &t, &t); }},
      {"make-directory", FileCall::MakeDirectory, [](FaultInjection& t, File&) {
         Result<> made = CreateDirectory(t.root_ + u"\\d");
         if (made) (void)RemoveDirectory(t.root_ + u"\\d");
         return made; }},
      {"rename", FileCall::Rename, [](FaultInjection& t, File&) {
         Result<> moved = MoveFileReplacing(t.other_, t.other_ + u".moved");
         if (moved) (void)MoveFileReplacing(t.other_ + u".moved", t.other_);  // back, counted: 2 per round
         return moved; }},
  };
  const struct {
    InjectedError error;
    FsErrorKind kind;
  } errors[] = {{InjectedError::NoSpace, FsErrorKind::NoSpace},
                {InjectedError::AccessDenied, FsErrorKind::AccessDenied},
                {InjectedError::IoError, FsErrorKind::Other}};
  for (const Case& c : cases) {
    for (const auto& e : errors) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(static_cast<int>(e.kind)));
      File file = Made();
      ASSERT_TRUE(file.IsOpen());
      FailNthCall(c.call, 3, e.error);
      // Rename counts its way back too: the 3rd call is the 2nd round's first.
      const int failingRound = c.call == FileCall::Rename ? 2 : 3;
      for (int round = 1; round <= 5; ++round) {
        const Result<> done = c.run(*this, file);
        if (round != failingRound) {
          EXPECT_TRUE(done) << "round " << round;
          continue;
        }
        ASSERT_FALSE(done) << "round " << round;
        EXPECT_EQ(done.error().kind, e.kind);
        EXPECT_NE(done.error().systemCode, 0u);
        EXPECT_EQ(done.error().systemText, SystemErrorMessage(done.error().systemCode));
      }
      EXPECT_TRUE(InjectedFaultFired(c.call));
      EXPECT_GE(CountedCalls(c.call), 5u);
      EXPECT_TRUE(file.Close());
      ClearInjectedFaults();
    }
  }
}

// A close that fails still closes, as a real one does: nothing is left open.
TEST_F(FaultInjection, AFailedCloseClosesAndRemoveFails) {
  File file = Made();
  FailNthCall(FileCall::Close, 1, InjectedError::IoError);
  FailNthCall(FileCall::Remove, 1, InjectedError::AccessDenied);
  const Result<> closed = file.Close();
  ASSERT_FALSE(closed);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(file.Close()) << "closed already";
  const Result<> removed = RemoveFile(path_);
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().kind, FsErrorKind::AccessDenied);
  EXPECT_TRUE(PathExists(path_)) << "a failed removal removes nothing";
}

TEST_F(FaultInjection, NothingFailsUnarmedNorOnAThreadSetApart) {
  File file = Made();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(file.Write("x", 1));
  EXPECT_EQ(CountedCalls(FileCall::Write), 0u) << "nothing counted while nothing is armed";
  FailNthCall(FileCall::Write, 1, InjectedError::NoSpace);
  {
    const UncountedCalls apart;
    EXPECT_TRUE(file.Write("y", 1));
  }
  EXPECT_FALSE(InjectedFaultFired(FileCall::Write));
  EXPECT_FALSE(file.Write("z", 1));
  EXPECT_TRUE(InjectedFaultFired(FileCall::Write));
  ClearInjectedFaults();
  EXPECT_TRUE(file.Write("w", 1));
  EXPECT_EQ(file.Size().value_or(0), 5u) << "the failed write wrote nothing";
}

}  // namespace
}  // namespace salvor::os
