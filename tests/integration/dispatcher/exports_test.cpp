// The exported entry points of the built plug-in, driven by the host kit.
#include <gtest/gtest.h>

#include <any>

#include "kit/plugin_host.h"
#include "platform/module.h"
#include "records/s_notify.h"

namespace salvor {
namespace {

std::u16string BesideTheTest(std::u16string_view file) {
  std::u16string path = os::ExecutablePath();
  path.erase(path.find_last_of(u"/\\") + 1);
  return path += file;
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
  EXPECT_EQ(host.Post(66, nullptr), 0);
  auto setExternalDataSource = host.ExportAs<void(SALVOR_CDECL*)(int, int, int)>("SetExternalDataSource");
  ASSERT_NE(setExternalDataSource, nullptr);
  setExternalDataSource(1, 2, 3);  // cdecl: the arguments are the caller's to remove
  EXPECT_EQ(host.Received().size(), 0u);
}

TEST_F(Exports, ARegisteredHostGetsItsAnswersThroughTheCallback) {
  ASSERT_EQ(host.Register(), 0);
  ASSERT_EQ(host.Post(1, nullptr), 0);
  auto init = host.WaitForType(1, 20000);
  ASSERT_TRUE(init) << "the initialisation is answered";
  EXPECT_EQ(init->name, u"qInit");

  // A request really runs on an engine thread and comes back unanswered.
  ASSERT_EQ(host.Post(70, nullptr), 0);
  auto request = host.WaitForType(70, 20000);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->state, abi::kDelivered);
  EXPECT_EQ(request->deliveries, 1);
  EXPECT_EQ(request->name, u"qBubleClick");

  ASSERT_EQ(host.Post(6, nullptr), 0);
  auto notice = host.WaitForType(66, 20000);
  ASSERT_TRUE(notice);
  EXPECT_EQ(std::any_cast<std::u16string>(notice->record), u"Query with type 6 not found");
  EXPECT_EQ(notice->priority, 255) << "by the fast delivery path";

  ASSERT_EQ(host.Post(300, nullptr), 0);
  const uint32_t noFilter[2] = {0, 0};
  ASSERT_EQ(host.Post(5, noFilter), 0);
  ASSERT_TRUE(host.WaitForType(5, 20000));
  ASSERT_EQ(host.Post(3, nullptr), 0);
  ASSERT_TRUE(host.WaitForType(3, 20000)) << "a cancel is answered";
  ASSERT_EQ(host.Post(4, nullptr), 0);  // internal cancel: handled and freed
  EXPECT_EQ(host.Unregister(), 0);
  EXPECT_EQ(host.CountOfType(4), 0u);
  EXPECT_EQ(host.Received().size(), 5u) << "type 300 produced nothing";
  EXPECT_EQ(host.Unregister(), 0) << "a second unregistration does nothing";
}

TEST_F(Exports, ANoticeRecordIsTheCallersToFreeAtOnce) {
  ASSERT_EQ(host.Register(), 0);
  {
    sNotify record(WString(u"posted and gone"), 4, 3);
    ASSERT_EQ(host.PostRecord(66, record), 0);
  }
  auto notice = host.WaitForType(66, 20000);
  ASSERT_TRUE(notice);
  EXPECT_EQ(std::any_cast<std::u16string>(notice->record), u"posted and gone");
  EXPECT_EQ(host.Unregister(), 0);
}

}  // namespace
}  // namespace salvor
