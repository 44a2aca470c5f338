// The plug-in driven by a host that has none of its headers but the export signatures.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <cstdint>
#include <functional>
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
  std::vector<uint8_t> identifiers;  // a node's own and parent identifier words, as marshalled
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
        s.numbers = {raw::Int32At(plain, raw::kNotifyCode), raw::Int32At(plain, raw::kNotifyType)};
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
    case 24: {  // a node: {own, parent, type_view, data_state, alias}, name, type, icon, list mode, count type
      void* record = static_cast<char*>(query) + raw::kRecord;
      if (void* plain = raw::MarshalRecord(record)) {
        s.text = raw::Bstr(raw::PointerAt(plain, raw::kNodeName));
        s.numbers = {raw::Int32At(plain, raw::kNodeType), raw::Int32At(plain, raw::kNodeListMode),
                     raw::ByteAt(plain, raw::kNodeCountType), static_cast<int64_t>(raw::Int64At(plain, 0))};
        const auto* words = static_cast<const uint8_t*>(plain);
        s.identifiers.assign(words, words + 64);
        raw::FreeMarshaledRecord(record, plain);
      }
      break;
    }
    case 67:  // all sub-folders sent: the folder's identifier record, its own id after the table
      s.numbers = {static_cast<int64_t>(raw::Int64At(query, raw::kRecord + 8))};
      break;
    case 5:  // the folder filter: two words
      s.numbers = {raw::Int32At(query, raw::kRecord), raw::Int32At(query, raw::kRecord + 4)};
      break;
    case 43:  // the retry delay
      s.numbers = {raw::Int32At(query, raw::kRecord)};
      break;
    case 32: {  // icons: the array, then its count
      const auto* icons = static_cast<const int32_t*>(raw::PointerAt(query, raw::kRecord));
      const int32_t count = raw::Int32At(query, raw::kRecord + raw::kPointer);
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
  Seen Await(int32_t type, const std::u16string& name,
             const std::function<bool(const Seen&)>& wanted = [](const Seen&) { return true; }) {
    std::unique_lock<std::mutex> lock(gMutex);
    Seen found;
    const bool arrived = gArrived.wait_for(lock, std::chrono::seconds(10), [&] {
      for (auto it = gSeen.begin(); it != gSeen.end(); ++it) {
        if (it->type == type && it->name == name && wanted(*it)) {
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

namespace {

std::u16string ScriptedEngine() {
  std::u16string path = salvor::os::ExecutablePath();
  path.erase(path.find_last_of(u"/\\"));
  path.erase(path.find_last_of(u"/\\") + 1);
  return path + (raw::kI686 ? u"engines/scripted/kqdemo.dll" : u"engines/scripted/libkqdemo.so");
}

TEST_F(RawHost, OpensASourceAndListsTheRootLayerAndAFolder) {
  // The plug-in finds the engine by its bare name: the one loaded first is the scripted one.
  ASSERT_NE(salvor::os::LoadModuleFromPath(ScriptedEngine()), nullptr);
  const std::filesystem::path scenario =
      std::filesystem::temp_directory_path() / ("raw-host-" + std::to_string(std::rand()) + ".scn");
  {
    std::ofstream out(scenario);
    out << "result 1\n"
           "element type=1 id=1 name=\"C:\"\n"
           "element type=2 id=2 parent=0 volume=1 name=\"Docs\"\n"
           "element type=4 id=3 parent=2 volume=1 size=11 name=\"a.txt\"\n"
           "element type=4 id=4 parent=0 volume=1 size=7 name=\"b.bin\"\n";
  }
  const raw::SharedString path(scenario.u16string());
  {
    const raw::RecordBytes init = raw::InitRecord(path);
    ASSERT_EQ(post_(1, init.get()), 0);
  }
  Await(37, u"qUserForm");  // search for orphaned folders?
  ASSERT_EQ(post_(132, nullptr), 0);
  Await(66, u"qParseCompleate");

  ASSERT_EQ(post_(16, nullptr), 0);
  // The top level is complete.
  Await(66, u"qNotify", [](const Seen& s) { return s.numbers == std::vector<int64_t>{2, 3}; });
  const Seen volume = Await(24, u"qNode");
  EXPECT_EQ(volume.text, u"C:");
  ASSERT_EQ(volume.numbers.size(), 4u);
  EXPECT_EQ(volume.numbers[0], 0);  // node type of a volume
  EXPECT_EQ(volume.numbers[1], 1);  // it has sub-nodes
  EXPECT_EQ(volume.numbers[2], 2);  // and files
  ASSERT_EQ(volume.identifiers.size(), 64u);

  const raw::RecordBytes folder = raw::ObjIDFromNode(volume.identifiers.data());
  ASSERT_EQ(post_(17, folder.get()), 0);
  const Seen docs = Await(24, u"qNode");
  EXPECT_EQ(docs.text, u"Docs");
  ASSERT_EQ(docs.numbers.size(), 4u);
  EXPECT_EQ(docs.numbers[0], 2);  // a folder
  EXPECT_EQ(docs.numbers[2], 2);  // with files
  EXPECT_EQ(Await(67, u"qNodesReaded").numbers, (std::vector<int64_t>{volume.numbers[3]}));
  for (const Seen& s : Unclaimed()) EXPECT_NE(s.type, 24) << "one sub-folder only";
  std::error_code ignored;
  std::filesystem::remove(scenario, ignored);
}

}  // namespace
