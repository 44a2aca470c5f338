// The plug-in driven by a host that knows it only through salvor/records.h: it reads
// the query objects and records it is handed through the header's declarations, and
// builds the records it posts (raw_host.c, plain C). Only loading the module goes
// through the platform layer. The type numbers are the wire's, written out as such a
// host has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/module.h"
#include "raw_host.h"
#include "salvor/records.h"

namespace {

// What the host read from one query during the callback, while the object was valid.
struct Seen {
  int32_t type = 0;
  std::u16string name;
  std::u16string text;           // a notice's description
  std::vector<int64_t> numbers;  // the other values of the record, in reading order
  salvor_mObjID identifiers{};   // a node's own and parent identifier, as marshalled
  std::vector<std::u16string> controls;  // a form's control texts, read in the record object
};

std::mutex gMutex;
std::condition_variable gArrived;
std::vector<Seen> gSeen;
constexpr uint32_t kCookie = 0x5A17;

std::u16string SharedText(salvor_string text) {
  const int32_t length = raw_string_length(text);
  return length <= 0 ? std::u16string() : std::u16string(text, static_cast<size_t>(length));
}

std::u16string BstrText(salvor_bstr text) {
  return text == nullptr ? std::u16string() : std::u16string(text, static_cast<size_t>(raw_bstr_length(text)));
}

Seen Read(void* query) {
  Seen s;
  const auto* base = static_cast<const salvor_query*>(query);
  s.type = base->type;
  s.name = SharedText(base->name);
  switch (s.type) {
    case 66: {  // a notice, after the follow-up fields
      auto* notice = static_cast<salvor_notify_query*>(query);
      if (auto* plain = static_cast<salvor_mNotify*>(raw_marshal(&notice->record))) {
        s.text = BstrText(plain->description);
        s.numbers = {plain->code, plain->type};
        raw_free_marshaled(&notice->record, plain);
      }
      break;
    }
    case 3: {
      auto* cancel = static_cast<salvor_cancel_query*>(query);
      if (auto* plain = static_cast<salvor_mCancel*>(raw_marshal(&cancel->record))) {
        s.numbers = {plain->stopRecover, plain->stopParse};
        raw_free_marshaled(&cancel->record, plain);
      }
      break;
    }
    case 24: {
      auto* node = static_cast<salvor_node_query*>(query);
      if (auto* plain = static_cast<salvor_mNodeInfo*>(raw_marshal(&node->record))) {
        s.text = BstrText(plain->name);
        s.numbers = {plain->type, plain->list_mode, plain->count_type, static_cast<int64_t>(plain->info.own.id)};
        s.identifiers = {plain->info.own, plain->info.parent};
        raw_free_marshaled(&node->record, plain);
      }
      break;
    }
    case 67:  // all sub-folders sent: the folder's identifier
      s.numbers = {static_cast<int64_t>(static_cast<salvor_objid_query*>(query)->record.own.id)};
      break;
    case 5: {
      const uint64_t filter = static_cast<salvor_filter_query*>(query)->filter;
      s.numbers = {static_cast<int64_t>(filter & 0xFFFFFFFFu), static_cast<int64_t>(filter >> 32)};
      break;
    }
    case 43:
      s.numbers = {static_cast<salvor_timeout_query*>(query)->delay};
      break;
    case 32: {
      const auto* icons = static_cast<salvor_icons_query*>(query);
      s.numbers.push_back(icons->count);
      for (int32_t i = 0; icons->icons != nullptr && i < icons->count; ++i) s.numbers.push_back(icons->icons[i]);
      break;
    }
    case 19: {  // the recovery, answered: the plug-in's copy of the request, then the counts
      const auto* recover = static_cast<salvor_recover_query*>(query);
      s.numbers = {recover->record.objects.count, recover->record.data.length, recover->foldersRecovered,
                   recover->filesRecovered};
      for (int32_t i = 0; recover->record.objects.items != nullptr && i < recover->record.objects.count; ++i)
        s.numbers.push_back(static_cast<int64_t>(recover->record.objects.items[i].own.id));
      s.text = SharedText(recover->record.fname);
      break;
    }
    case 37: {  // a form: its controls straight from the record object's array
      const salvor_sUserForm& form = static_cast<salvor_user_form_query*>(query)->record;
      s.numbers = {form.idDialog, form.controls.count};
      for (int32_t i = 0; form.controls.items != nullptr && i < form.controls.count; ++i)
        s.controls.push_back(SharedText(form.controls.items[i].text));
      break;
    }
    default:
      break;
  }
  return s;
}

void SALVOR_H_CDECL OnQuery(uint32_t cookie, void* query) {
  if (cookie != kCookie) return;
  Seen seen = Read(query);
  raw_set_state(static_cast<salvor_query*>(query), SALVOR_QUERY_DONE);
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
    init_ = Export<salvor_DllInitialize>("DllInitialize");
    register_ = Export<salvor_RegisterServer>("RegisterServer");
    post_ = Export<salvor_PostQuery>("PostQuery");
    unregister_ = Export<salvor_UnRegisterServer>("UnRegisterServer");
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
  salvor_DllInitialize init_ = nullptr;
  salvor_RegisterServer register_ = nullptr;
  salvor_PostQuery post_ = nullptr;
  salvor_UnRegisterServer unregister_ = nullptr;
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
  return path + (sizeof(void*) == 4 ? u"engines/scripted/kqdemo.dll" : u"engines/scripted/libkqdemo.so");
}

// A string of this host, released when it goes (the plug-in keeps its own references).
class HostString {
 public:
  explicit HostString(const std::u16string& text) : text_(raw_string_new(text.data(), static_cast<int32_t>(text.size()))) {}
  ~HostString() { raw_string_release(text_); }
  HostString(const HostString&) = delete;
  HostString& operator=(const HostString&) = delete;
  salvor_string get() const { return text_; }

 private:
  salvor_string text_;
};

std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(RawHost, OpensASourceWithDataListsItAndRecoversTwoFolders) {
  // The plug-in finds the engine by its bare name: the one loaded first is the scripted one.
  ASSERT_NE(salvor::os::LoadModuleFromPath(ScriptedEngine()), nullptr);
  const std::string tag = std::to_string(std::rand());
  const std::filesystem::path scenario = std::filesystem::temp_directory_path() / ("raw-host-" + tag + ".scn");
  const std::filesystem::path out = std::filesystem::temp_directory_path() / ("raw-host-out-" + tag);
  std::filesystem::create_directories(out);
  {
    std::ofstream file(scenario);
    file << "result 1\n"
            "element type=1 id=1 name=\"C:\"\n"
            "element type=2 id=2 parent=0 volume=1 name=\"Docs\"\n"
            "element type=4 id=3 parent=2 volume=1 size=11 name=\"a.txt\"\n"
            "element type=2 id=5 parent=0 volume=1 name=\"Pics\"\n"
            "element type=4 id=6 parent=5 volume=1 size=5 name=\"c.jpg\"\n"
            "element type=4 id=4 parent=0 volume=1 size=7 name=\"b.bin\"\n"
            "save name=\"a.txt\" pattern=text:hello\n"
            "save name=\"c.jpg\" pattern=byte:41\n";
  }
  const HostString path(scenario.u16string());
  {
    // Opaque data ahead of the path: the path must still be read where it is.
    uint8_t data[] = {0xDE, 0xAD, 0xBE, 0xEF, 0x01};
    salvor_sInit init;
    raw_init(&init, path.get(), data, sizeof data);
    ASSERT_EQ(post_(1, &init), 0);
  }
  const Seen question = Await(37, u"qUserForm");  // search for orphaned folders?
  EXPECT_FALSE(question.controls.empty());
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

  salvor_sObjID folder;
  raw_objid(&folder, &volume.identifiers);
  ASSERT_EQ(post_(17, &folder), 0);
  std::vector<Seen> folders = {Await(24, u"qNode"), Await(24, u"qNode")};
  EXPECT_EQ(Await(67, u"qNodesReaded").numbers, (std::vector<int64_t>{volume.numbers[3]}));
  std::sort(folders.begin(), folders.end(), [](const Seen& a, const Seen& b) { return a.text < b.text; });
  EXPECT_EQ(folders[0].text, u"Docs");
  EXPECT_EQ(folders[1].text, u"Pics");
  for (const Seen& f : folders) {
    ASSERT_EQ(f.numbers.size(), 4u);
    EXPECT_EQ(f.numbers[0], 2);  // a folder
    EXPECT_EQ(f.numbers[2], 2);  // with files
  }
  for (const Seen& s : Unclaimed()) EXPECT_NE(s.type, 24) << "two sub-folders only";

  {
    salvor_sObjID objects[2];
    raw_objid(&objects[0], &folders[0].identifiers);
    raw_objid(&objects[1], &folders[1].identifiers);
    uint8_t data[] = {7, 7, 7};
    const HostString target(out.u16string());
    salvor_sRecover recover;
    raw_recover(&recover, target.get(), objects, 2, data, sizeof data);
    ASSERT_EQ(post_(19, &recover), 0);
  }  // the plug-in copied what it needs
  const Seen done = Await(37, u"qUserForm", [](const Seen& s) {
    return !s.controls.empty() && s.controls[0].rfind(u"Recovered ", 0) == 0;
  });
  const Seen answered = Await(19, u"qRecover");
  ASSERT_EQ(answered.numbers.size(), 6u);
  EXPECT_EQ(answered.numbers[0], 2);  // objects
  EXPECT_EQ(answered.numbers[1], 3);  // data bytes
  EXPECT_EQ(answered.numbers[3], 2);  // files recovered
  EXPECT_EQ(answered.numbers[4], folders[0].numbers[3]);
  EXPECT_EQ(answered.numbers[5], folders[1].numbers[3]);
  EXPECT_EQ(answered.text, out.u16string());
  const std::string counts = "Recovered " + std::to_string(answered.numbers[2]) + " folders, 2 files into";
  ASSERT_FALSE(done.controls.empty());
  EXPECT_EQ(done.controls[0].rfind(std::u16string(counts.begin(), counts.end()), 0), 0u) << counts;

  std::map<std::string, std::string> written;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(out))
    if (entry.is_regular_file()) written[entry.path().filename().string()] = Contents(entry.path());
  EXPECT_EQ(written, (std::map<std::string, std::string>{{"a.txt", "hellohelloh"}, {"c.jpg", "AAAAA"}}));

  std::error_code ignored;
  std::filesystem::remove(scenario, ignored);
  std::filesystem::remove_all(out, ignored);
}

}  // namespace
