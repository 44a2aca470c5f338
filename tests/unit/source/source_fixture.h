// What the engine tests share: the scripted engine loaded by full path with a connector
// on it, a registered dispatcher that records what the plug-in posts, a scratch log.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "scripted_engine_fixture.h"
#include "abi/query_types.h"
#include "dispatcher/dispetcher.h"
#include "dispatcher/plugin_state.h"
#include "platform/file.h"
#include "platform/utf8.h"
#include "queries/base_query.h"
#include "queries/query_factory.h"
#include "records/s_obj_id.h"
#include "records/s_progress.h"
#include "records/s_progress_ex.h"
#include "records/s_recover.h"
#include "source/bak_engine.h"
#include "source/dll_connector.h"
#include "source/parse_state.h"
#include "source/recovery_account.h"
#include "tree/bak_hierarchy.h"
#include "tree/tree.h"

namespace salvor::testing_support {

struct PostedQuery {
  uint32_t type;
  std::string text;  // the text record, or a progress record's action
  size_t rows = 0;   // an extended progress record's rows
};

class SourceRecorder : public xQueryFactory {
 public:
  xBaseQuery* Create(uint32_t type, const void* record) override {
    std::lock_guard hold(lock);
    std::string text;
    size_t rows = 0;
    if (record != nullptr) {
      if (type == query_type::kNodataToRecover || type == query_type::kNdrForm ||
          type == query_type::kSilentNoDataToRecover)
        text = static_cast<const WString*>(record)->ToUtf8();
      if (type == query_type::kProgressEx) {
        text = static_cast<const sProgressEx*>(record)->action.ToUtf8();
        rows = static_cast<const sProgressEx*>(record)->rows.size();
      }
      if (type == query_type::kShortStatus) text = static_cast<const sProgress*>(record)->action.ToUtf8();
    }
    posted.push_back({type, text, rows});
    return nullptr;
  }
  int32_t CreateList(uint32_t, const void*, std::vector<xBaseQuery*>& list) override {
    list.clear();
    return 0;
  }
  std::vector<PostedQuery> Take() {
    std::lock_guard hold(lock);
    return std::exchange(posted, {});
  }
  std::mutex lock;
  std::vector<PostedQuery> posted;
};

class RecordingDispetcher : public xDispetcher {
 public:
  explicit RecordingDispetcher(SourceRecorder* recorder) : xDispetcher(recorder, nullptr, 0) {
    plugin::SetRegisteredDispetcher(this);
  }
  ~RecordingDispetcher() override {
    plugin::SetRegisteredDispetcher(nullptr);
    Close();
  }
  int32_t InitDispetcher(void*, bool) override { return 0; }
};

// FreeSpace answers what the test sets (nullopt: the call fails) while this lives.
class FreeSpaceAnswered {
 public:
  explicit FreeSpaceAnswered(std::optional<uint64_t> answer) {
    Set(answer);
    os::OverrideFreeSpace([](std::u16string_view) -> os::Result<uint64_t> {
      if (!Value()) return os::FsErrorOf(0);  // a call that fails
      return *Value();
    });
  }
  ~FreeSpaceAnswered() { os::OverrideFreeSpace(nullptr); }
  void Set(std::optional<uint64_t> answer) { Value() = answer; }

 private:
  static std::optional<uint64_t>& Value() {
    static std::optional<uint64_t> value;
    return value;
  }
};

// A recover query that only keeps the state it was finished with.
class FinishedQuery : public xBaseQuery {
 public:
  FinishedQuery() : xBaseQuery(19) {}
  void Finish(xEngine*, int32_t s) override { state = s; }
  void Destroy(bool) override {}
  int32_t state = -1;
};

// What the recovery tells the account while this lives.
struct AccountEntry {
  int32_t kind, status, saveResult;
  std::u16string source, output, reason;
  uint64_t size;
  uint32_t count;
  bool deleted;
};
class AccountRecorder {
 public:
  AccountRecorder() { account::Set(&OnEvent, this); }
  ~AccountRecorder() { account::Set(nullptr, nullptr); }
  std::vector<AccountEntry> OfKind(int32_t kind) const {
    std::lock_guard hold(lock_);
    std::vector<AccountEntry> out;
    for (const AccountEntry& e : entries_)
      if (e.kind == kind) out.push_back(e);
    return out;
  }

 private:
  static void SALVOR_CDECL OnEvent(void* cookie, const abi::AccountEvent* e) {
    auto* self = static_cast<AccountRecorder*>(cookie);
    std::lock_guard hold(self->lock_);
    self->entries_.push_back({e->kind, e->status, e->saveResult, e->sourcePath, e->outputPath, e->reason, e->size,
                              e->count, e->deleted != 0});
  }
  mutable std::mutex lock_;
  std::vector<AccountEntry> entries_;
};

// Directory creation refuses, as the system would, every directory whose last
// component starts with `where` while this lives; others are made as usual.
class CreateDirectoryAnswered {
 public:
  CreateDirectoryAnswered(os::FsErrorKind kind, std::u16string text, std::u16string where) : previous_(Current()) {
    Current() = {kind, std::move(text), std::move(where)};
    os::OverrideCreateDirectory([](std::u16string_view path) {
      const Answer& a = Current();
      std::u16string_view p = path;
      while (!p.empty() && (p.back() == u'\\' || p.back() == u'/')) p.remove_suffix(1);
      const size_t sep = p.find_last_of(u"\\/");
      if (!p.substr(sep == std::u16string_view::npos ? 0 : sep + 1).starts_with(a.where)) return os::Result<>();
      return os::Result<>(os::FsError{a.kind, 1, a.text});
    });
  }
  ~CreateDirectoryAnswered() {
    os::OverrideCreateDirectory(nullptr);
    Current() = previous_;
  }

 private:
  struct Answer {
    os::FsErrorKind kind = os::FsErrorKind::Other;
    std::u16string text, where;
  };
  static Answer& Current() {
    static Answer answer;
    return answer;
  }
  Answer previous_;
};

inline WString W(const std::string& utf8) { return WString::FromUtf8(utf8); }
inline WString W(const std::filesystem::path& p) { return WString(p.u16string()); }

// A recover query's record: `objects` into `folder`.
inline sRecover RecoverRecord(const WString& folder, std::vector<sObjID> objects) {
  sRecover r;
  r.fname = folder;
  r.objects = std::move(objects);
  return r;
}

// A loaded scripted engine, a connector on it, a kq tree in a hierarchy and an engine.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(loaded_.handle(), nullptr);
    ASSERT_TRUE(connector_.Load(WString()));
    hierarchy_ = std::make_unique<xBakHierarchy>(CreateTreeRoot(connector_.kind));
    engine_ = MakeEngine(false);
  }
  std::unique_ptr<xBakEngine> MakeEngine(bool silent) {
    auto engine = std::make_unique<xBakEngine>(&connector_, silent, 0);
    engine->hierarchy = hierarchy_.get();
    return engine;
  }
  // Elements as the parse engine reports them, added through the hierarchy.
  void Add(uint32_t type, uint64_t id, uint64_t parent, const std::u16string& name, uint64_t size = 0) {
    UGElement e;
    InitUGElement(e);
    e.type = type;
    e.id = id;
    e.parentId = parent;
    e.volumeId = type == UGVolume ? 0 : 1;
    e.size = size;
    e.name = name.c_str();
    hierarchy_->AddElement(&e);
  }
  xTree* Root() { return hierarchy_->root(); }
  // A source scenario that the saves read their rules from.
  void UseScenario(const std::string& text) { engine_->SetSource(W(folder_.Write("source.scn", text))); }
  std::filesystem::path Out() const { return folder_.path() / "out"; }
  // Parses `scenario` and readies Out() for a recovery, what the parse posted taken.
  void ParseForRecovery(const std::string& scenario) {
    UseScenario(scenario);
    ASSERT_EQ(engine_->RunParse(), 1);
    std::filesystem::create_directories(Out());
    recorder_->Take();
  }
  std::vector<std::string> Posted(uint32_t type) {
    std::vector<std::string> texts;
    for (const PostedQuery& q : recorder_->Take())
      if (q.type == type) texts.push_back(q.text);
    return texts;
  }

  LoadedEngine loaded_{""};
  xDllConnector connector_;
  ScratchFolder folder_;
  ScratchLog log_;
  SourceRecorder* recorder_ = new SourceRecorder();  // the dispatcher owns its factory
  RecordingDispetcher dispatcher_{recorder_};
  std::unique_ptr<xBakHierarchy> hierarchy_;
  std::unique_ptr<xBakEngine> engine_;
};

}  // namespace salvor::testing_support
