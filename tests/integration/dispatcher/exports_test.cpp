// The exported entry points of the built plug-in, driven by the host kit.
#include <gtest/gtest.h>

#include <any>
#include <filesystem>

#include "../../beside_the_test.h"
#include "abi/query_types.h"
#include "kit/plugin_host.h"
#include "platform/module.h"
#include "records/s_init.h"
#include "records/s_notify.h"

namespace salvor {
namespace {

using testing_support::BesideTheTest;

std::u16string ScriptedEngine() {
  std::u16string path = os::ExecutablePath();
  path.erase(path.find_last_of(u"/\\"));
  path.erase(path.find_last_of(u"/\\") + 1);
  return path + (std::filesystem::path::preferred_separator == L'\\' ? u"engines\\scripted\\kqdemo.dll"
                                                                     : u"engines/scripted/libkqdemo.so");
}

// The notice record sits after the follow-up fields; plug-in and test share its class.
std::any DecodeNotice(const void* query) {
  const auto* record =
      reinterpret_cast<const sNotify*>(static_cast<const char*>(query) + abi::kGenerateSubclassDataOffset);
  return std::u16string(record->description.view());
}

class Exports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.LoadPlugin(BesideTheTest(u"" SALVOR_PLUGIN_FILE))) << WString(host.lastError()).ToUtf8();
    host.SetDecoder(66, DecodeNotice);
  }
  kit::PluginHost host;
};

TEST_F(Exports, WithoutRegistrationNothingHappensAndEverythingSucceeds) {
  EXPECT_EQ(host.DllInitialize(u"C:\\work"), 1);
  EXPECT_EQ(host.Unregister(), 0);
  EXPECT_EQ(host.Post(query_type::kNotify, nullptr), 0);
  auto setExternalDataSource = host.ExportAs<void(SALVOR_CDECL*)(int, int, int)>("SetExternalDataSource");
  ASSERT_NE(setExternalDataSource, nullptr);
  setExternalDataSource(1, 2, 3);  // cdecl: the arguments are the caller's to remove
  EXPECT_EQ(host.Received().size(), 0u);
}

TEST_F(Exports, ARegisteredHostGetsItsAnswersThroughTheCallback) {
  // Opening a source loads the parse engine: the scripted one, loaded first by full path.
  ASSERT_TRUE(host.LoadEngine(ScriptedEngine()));
  ASSERT_EQ(host.Register(), 0);
  sInit silent;  // no questions; its source names no scenario, so the parse finds nothing
  silent.silentMode = 1;
  ASSERT_EQ(host.Post(query_type::kInit, &silent), 0);
  auto init = host.WaitForType(query_type::kInit, 5000);
  ASSERT_TRUE(init) << "the initialisation is answered";
  EXPECT_EQ(init->name, u"qInit");
  ASSERT_TRUE(host.WaitForType(query_type::kParseHierarchy, 10000)) << "the parse has ended";
  // What the opening and its parse told the host comes before what this test counts.
  while (host.WaitForType(query_type::kNotify, 300)) {
  }
  const size_t before = host.Received().size();

  // A request really runs on an engine thread and comes back unanswered.
  ASSERT_EQ(host.Post(query_type::kBubleClick, nullptr), 0);
  auto request = host.WaitForType(query_type::kBubleClick, 5000);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->state, abi::kDelivered);
  EXPECT_EQ(request->deliveries, 1);
  EXPECT_EQ(request->name, u"qBubleClick");

  ASSERT_EQ(host.Post(6, nullptr), 0);
  auto notice = host.WaitForType(query_type::kNotify, 5000);
  ASSERT_TRUE(notice);
  EXPECT_EQ(std::any_cast<std::u16string>(notice->record), u"Query with type 6 not found");
  EXPECT_EQ(notice->priority, 255) << "by the fast delivery path";

  ASSERT_EQ(host.Post(300, nullptr), 0);
  const uint32_t noFilter[2] = {0, 0};
  ASSERT_EQ(host.Post(query_type::kFilter, noFilter), 0);
  ASSERT_TRUE(host.WaitForType(query_type::kFilter, 5000));
  ASSERT_EQ(host.Post(query_type::kCancel, nullptr), 0);
  ASSERT_TRUE(host.WaitForType(query_type::kCancel, 5000)) << "a cancel is answered";
  ASSERT_EQ(host.Post(query_type::kCancelInternal, nullptr), 0);  // internal cancel: handled and freed
  EXPECT_EQ(host.Unregister(), 0);
  EXPECT_EQ(host.CountOfType(query_type::kCancelInternal), 0u);
  EXPECT_EQ(host.Received().size(), before + 4u) << "type 300 produced nothing";
  EXPECT_EQ(host.Unregister(), 0) << "a second unregistration does nothing";
}

TEST_F(Exports, ANoticeRecordIsTheCallersToFreeAtOnce) {
  ASSERT_EQ(host.Register(), 0);
  {
    sNotify record(WString(u"posted and gone"), 4, 3);
    ASSERT_EQ(host.PostRecord(query_type::kNotify, record), 0);
  }
  auto notice = host.WaitForType(query_type::kNotify, 5000);
  ASSERT_TRUE(notice);
  EXPECT_EQ(std::any_cast<std::u16string>(notice->record), u"posted and gone");
  EXPECT_EQ(host.Unregister(), 0);
}

}  // namespace
}  // namespace salvor
