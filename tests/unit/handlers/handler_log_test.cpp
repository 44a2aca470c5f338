// What the handlers write to the log: the folder-count line and the boundary lines.
#include <gtest/gtest.h>

#include "../support/log_test_support.h"
#include "browse_fixture.h"
#include "queries/count_queries.h"
#include "queries/object_queries.h"
#include "support/xglobal.h"

namespace salvor::browsetest {
namespace {

// Adds a scratch log file to the browse fixture and checks what the handlers write to it. SetUp
// opens the updater on the file after the base fixture is ready, a test then runs its queries, and
// LogLines closes the updater before it reads the file back. Closing ends the logging, so LogLines
// belongs after the last Execute of a test.
class HandlerLogTest : public BrowseTest {
 protected:
  std::vector<std::u16string> LogLines() {
    xGlobal::DeinitUpdater();
    std::vector<std::u16string> texts;
    for (const std::u16string& line : testing_support::SplitLines(testing_support::ReadUtf16(log_.path() / "browse.log")))
      texts.push_back(testing_support::LineText(line));
    return texts;
  }
  bool Logged(const std::vector<std::u16string>& lines, std::u16string_view text) {
    for (const std::u16string& line : lines) {
      if (line.find(text) != std::u16string::npos) return true;
    }
    return false;
  }
  void SetUp() override {
    BrowseTest::SetUp();
    xGlobal::InitUpdater(log_.file("browse.log"), nullptr, nullptr, 0);
  }
  void TearDown() override {
    // A test that called LogLines has closed the log already, so it is closed here just when it is
    // still open.
    if (xGlobal::IsLogOpen()) xGlobal::DeinitUpdater();
    BrowseTest::TearDown();
  }
  testing_support::ScratchDirectory log_;
};

TEST_F(HandlerLogTest, AFolderCountWritesTheFolderAndItsCount) {
  const sObjID docs = IdOf({u"C:", u"docs"});
  xFoldersCountQuery query(&docs);
  query.Execute(&engine_);
  EXPECT_TRUE(Logged(LogLines(), u" Folder name is -> docs, count value is -> 2"));
}

TEST_F(HandlerLogTest, FailuresAreLoggedWithTheClassName) {
  // A plain xEngine makes the handler fail, yet Execute returns normally and the failure shows in
  // the log. The cancellation further down is logged too, but it also leaves Execute as an
  // exception.
  xEngine plain;
  const sObjID docs = IdOf({u"C:", u"docs"});
  xSubFoldersQuery failed(&docs);
  failed.Execute(&plain);
  engine_.cancel.store(1);
  const sObjID top(kTopLayerMarker);
  xFoldersCountQuery cancelled(&top);
  EXPECT_THROW(cancelled.Execute(&engine_), UserCancelException);
  const auto lines = LogLines();
  EXPECT_TRUE(Logged(lines, u"<<<Exception>>> : func: xSubFoldersQuery::Execute - Exception was thrown"));
  EXPECT_TRUE(Logged(lines, u"<<<Exception>>> : func: xFoldersCountQuery::Execute - User exception was thrown"));
}

}  // namespace
}  // namespace salvor::browsetest
