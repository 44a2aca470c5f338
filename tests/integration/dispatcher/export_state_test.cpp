// The set-up exports and the process-wide values they keep (the exports are built into
// this test, so their state is the test's to read).
#include <gtest/gtest.h>

#include "abi/query_types.h"
#include "dispatcher/plugin_state.h"
#include "exports/entry_points.h"

namespace salvor {
namespace {

// Calls the set-up exports directly and reads back, through the plugin functions, the process-wide
// values they leave. The two empty callbacks serve only as addresses to compare. No fixture resets
// the state between tests, so a test has to set a value before relying on it.
void SALVOR_CDECL NoText(const char16_t*) {}
void SALVOR_CDECL NoProgress(const char16_t*, uint32_t) {}

TEST(ExportState, SetOutputFormatKeepsTextsOfTwoCharactersOrMoreWithoutALeadingStar) {
  // Length is judged before the star is dropped: "*a" has two characters and is kept as "a", while
  // "*" has one and is refused.
  struct Case {
    const char16_t* given;
    bool stored;
    const char16_t* kept;
  } cases[] = {
      {u"*.dmp", true, u".dmp"}, {u"done", true, u"done"}, {u"*a", true, u"a"},
      {u"ab", true, u"ab"},      {u"*", false, u""},       {u"", false, u""},
      {nullptr, false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given ? WString(c.given).ToUtf8() : "null");
    // Seeds a known value, so a refused text shows as "previous" left in place. The seeding also
    // sets given, which is why it is true for refused cases too.
    plugin::SetOutputFormat(WString(u"previous"));
    SetOutputFormat(c.given);
    const auto format = plugin::OutputFormat();
    EXPECT_TRUE(format.given);
    EXPECT_EQ(format.value, c.stored ? WString(c.kept) : WString(u"previous"));
  }
}

TEST(ExportState, DllInitializeAndTheSettersStoreWhatTheyAreGiven) {
  EXPECT_EQ(DllInitialize(u"C:\\work", &NoText, &NoProgress), 1);
  EXPECT_EQ(plugin::WorkingDirectory().value, u"C:\\work");
  EXPECT_TRUE(plugin::WorkingDirectory().given);
  EXPECT_EQ(plugin::TextCallback().value, &NoText);
  EXPECT_EQ(plugin::ProgressCallback().value, &NoProgress);
  // Nulls overwrite the earlier values and the call still returns 1. Afterwards given stays true
  // for the text callback, so it does not mean that the pointer can be called.
  EXPECT_EQ(DllInitialize(nullptr, nullptr, nullptr), 1);
  EXPECT_TRUE(plugin::WorkingDirectory().value.empty());
  EXPECT_TRUE(plugin::TextCallback().given);

  SetLogPath(u"C:\\logs\\run.log");
  EXPECT_EQ(plugin::LogPath().value, u"C:\\logs\\run.log");
  const uint8_t hostByte = 0;
  SetBreakFlag(&hostByte);
  // The address itself is kept, not the byte's value.
  EXPECT_EQ(plugin::BreakFlag(), &hostByte);
  UseExternStatusStrings(7);
  EXPECT_TRUE(plugin::ExternStatusStrings());
  UseExternStatusStrings(0);
  EXPECT_FALSE(plugin::ExternStatusStrings());
}

TEST(ExportState, RegistrationReportsEveryStatusLineAgainAndUnregistrationIsRepeatable) {
  EXPECT_EQ(UnRegisterServer(), 0) << "without registration";
  // Adding returns true only for a line not yet listed. The entry left here makes the empty list
  // after RegisterServer prove that registering clears it.
  EXPECT_TRUE(plugin::AddReportedStatusLine(WString(u"Reading")));
  EXPECT_FALSE(plugin::AddReportedStatusLine(WString(u"Reading")));
  EXPECT_EQ(RegisterServer(nullptr, 9), 0);
  EXPECT_NE(plugin::RegisteredDispetcher(), nullptr);
  EXPECT_TRUE(plugin::ReportedStatusLines().empty());
  EXPECT_EQ(PostQuery(query_type::kNotify, nullptr), 0);
  EXPECT_EQ(PostQuery(300, nullptr), 0);
  EXPECT_EQ(UnRegisterServer(), 0);
  EXPECT_EQ(plugin::RegisteredDispetcher(), nullptr);
  EXPECT_EQ(UnRegisterServer(), 0);
  EXPECT_EQ(PostQuery(query_type::kNotify, nullptr), 0) << "nothing registered: nothing done";
}

}  // namespace
}  // namespace salvor
