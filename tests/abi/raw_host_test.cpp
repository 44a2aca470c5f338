// The plug-in driven by a host that has none of its headers but the export signatures.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "abi/plugin_exports.h"
#include "platform/module.h"
#include "raw_query.h"

namespace {

// What the host read from one query during the callback, while the object was valid.
struct Seen {
  int32_t type = 0;
  std::u16string name;
  std::u16string text;           // a notice's description
  std::vector<int64_t> numbers;  // the other values of the record, in reading order
};

std::mutex gMutex;
std::condition_variable gArrived;
std::vector<Seen> gSeen;
constexpr uint32_t kCookie = 0x5A17;

Seen Read(void* query) {
  Seen s;
  s.type = raw::Int32At(query, raw::kType);
  s.name = raw::SharedStringAt(query, raw::kName);
  switch (s.type) {
    case 66: {  // a notice: the record after the follow-up fields, marshalled as {description, code, type}
      void* record = static_cast<char*>(query) + raw::kGenerateRecord;
      if (void* plain = raw::MarshalRecord(record)) {
        s.text = raw::Bstr(raw::PointerAt(plain, 0));
        s.numbers = {raw::Int32At(plain, 4), raw::Int32At(plain, 8)};
        raw::FreeMarshaledRecord(record, plain);
      }
      break;
    }
    case 3: {  // cancel: {stopRecover, stopParse}
      void* record = static_cast<char*>(query) + raw::kRecord;
      if (void* plain = raw::MarshalRecord(record)) {
        s.numbers = {raw::ByteAt(plain, 0), raw::ByteAt(plain, 1)};
        raw::FreeMarshaledRecord(record, plain);
      }
      break;
    }
    case 5:  // the folder filter: two words
      s.numbers = {raw::Int32At(query, raw::kRecord), raw::Int32At(query, raw::kRecord + 4)};
      break;
    case 43:  // the retry delay
      s.numbers = {raw::Int32At(query, raw::kRecord)};
      break;
    case 32: {  // icons: the array, then its count
      const auto* icons = static_cast<const int32_t*>(raw::PointerAt(query, raw::kRecord));
      const int32_t count = raw::Int32At(query, raw::kRecord + 4);
      s.numbers.push_back(count);
      for (int32_t i = 0; icons != nullptr && i < count; ++i) s.numbers.push_back(icons[i]);
      break;
    }
    default:
      break;
  }
  return s;
}

void SALVOR_CDECL OnQuery(uint32_t cookie, void* query) {
  if (cookie != kCookie) return;
  Seen seen = Read(query);
  raw::SetState(query, raw::kDone);
  std::lock_guard<std::mutex> lock(gMutex);
  gSeen.push_back(std::move(seen));
  gArrived.notify_all();
}

class RawHost : public ::testing::Test {
 protected:
  void SetUp() override {
    std::u16string path = salvor::os::ExecutablePath();
    path.erase(path.find_last_of(u"/\\") + 1);
    path += u"" SALVOR_PLUGIN_FILE;
    module_ = salvor::os::LoadModuleFromPath(path);
    ASSERT_NE(module_, nullptr);
    init_ = Export<salvor::abi::DllInitializeFn>(salvor::abi::kExportDllInitialize);
    register_ = Export<salvor::abi::RegisterServerFn>(salvor::abi::kExportRegisterServer);
    post_ = Export<salvor::abi::PostQueryFn>(salvor::abi::kExportPostQuery);
    unregister_ = Export<salvor::abi::UnRegisterServerFn>(salvor::abi::kExportUnRegisterServer);
    ASSERT_TRUE(init_ && register_ && post_ && unregister_);
    std::u16string directory = path.substr(0, path.find_last_of(u"/\\"));
    init_(directory.c_str(), nullptr, nullptr);
    ASSERT_EQ(register_(OnQuery, kCookie), 0);
  }

  void TearDown() override {
    if (unregister_ != nullptr) unregister_();
    std::lock_guard<std::mutex> lock(gMutex);
    gSeen.clear();
  }

  template <typename Fn>
  Fn Export(const char* name) {
    return reinterpret_cast<Fn>(salvor::os::FindSymbol(module_, name));
  }

  // The first query of `type` handed over (and not yet taken), within ten seconds.
  Seen Await(int32_t type, const std::u16string& name) {
    std::unique_lock<std::mutex> lock(gMutex);
    Seen found;
    const bool arrived = gArrived.wait_for(lock, std::chrono::seconds(10), [&] {
      for (auto it = gSeen.begin(); it != gSeen.end(); ++it) {
        if (it->type == type && it->name == name) {
          found = *it;
          gSeen.erase(it);
          return true;
        }
      }
      return false;
    });
    EXPECT_TRUE(arrived) << "no query of type " << type;
    return found;
  }

  std::vector<Seen> Unclaimed() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gSeen;
  }

  salvor::os::ModuleHandle module_ = nullptr;
  salvor::abi::DllInitializeFn init_ = nullptr;
  salvor::abi::RegisterServerFn register_ = nullptr;
  salvor::abi::PostQueryFn post_ = nullptr;
  salvor::abi::UnRegisterServerFn unregister_ = nullptr;
};

TEST_F(RawHost, UnknownTypesComeBackAsNotices) {
  EXPECT_EQ(post_(300, nullptr), 0);  // 256 and more: nothing is queued
  EXPECT_EQ(post_(6, nullptr), 0);
  EXPECT_EQ(post_(255, nullptr), 0);
  for (const char16_t* expected : {u"Query with type 6 not found", u"Query with type ff not found"}) {
    bool found = false;
    for (int i = 0; i < 2 && !found; ++i) {
      const Seen notice = Await(66, u"qNotify");
      found = notice.text == expected;
      if (found) {
        EXPECT_EQ(notice.numbers, (std::vector<int64_t>{3, 2}));
      }
    }
    EXPECT_TRUE(found);
  }
  for (const Seen& s : Unclaimed()) EXPECT_NE(s.type, 300);
}

TEST_F(RawHost, ControlQueriesReturnWithTheirRecords) {
  EXPECT_EQ(post_(3, nullptr), 0);
  EXPECT_EQ(Await(3, u"qCancel").numbers, (std::vector<int64_t>{1, 1}));

  uint32_t filter[2] = {7, 5};
  EXPECT_EQ(post_(5, filter), 0);
  EXPECT_EQ(Await(5, u"qFilter").numbers, (std::vector<int64_t>{7, 5}));

  EXPECT_EQ(post_(43, reinterpret_cast<void*>(uintptr_t{4096})), 0);
  EXPECT_EQ(Await(43, u"qSetTimeout").numbers, (std::vector<int64_t>{4096}));
}

TEST_F(RawHost, IconListAndAWaitingRequest) {
  EXPECT_EQ(post_(32, nullptr), 0);
  const Seen icons = Await(32, u"qIcons");
  ASSERT_EQ(icons.numbers.size(), 39u);
  EXPECT_EQ(icons.numbers[0], 38);
  EXPECT_EQ(icons.numbers[1], 101);
  EXPECT_EQ(icons.numbers[38], 142);

  // A request waits for an initialised source: it is not handed back, and unregistering
  // with it still queued ends cleanly.
  EXPECT_EQ(post_(16, nullptr), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (const Seen& s : Unclaimed()) EXPECT_NE(s.type, 16);
}

}  // namespace
