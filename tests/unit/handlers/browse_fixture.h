// A parsed sample tree, an engine that browses it, and a dispatcher that keeps what the
// handlers post, for running the browse handlers one by one.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dispatcher/dispetcher.h"
#include "source/browse_engine.h"
#include "records/s_obj_id.h"
#include "tree/tree.h"

namespace salvor::browsetest {

inline constexpr uint64_t kAllBits = ~0ull;

class BrowseTestEngine : public xEngine, public IBrowseEngine {
 public:
  xTree* BrowseTreeRoot() override { return tree; }
  WString BrowseSourcePath() override { return source; }
  bool SourceIsFile() override { return isFile; }
  DriveSourceTexts DriveTexts() override { return drive; }
  std::optional<int32_t> SavePreviewFile(const xTree& node, const WString& directory) override {
    if (!save) return std::nullopt;
    return save(node, directory);
  }

  xTree* tree = nullptr;
  WString source = WString(u"C:\\images\\disk.dmp");
  bool isFile = true;
  DriveSourceTexts drive;
  std::function<std::optional<int32_t>(const xTree&, const WString&)> save;
};

// Owns the queries taken off the dispatcher.
struct PostedQueries {
  PostedQueries() = default;
  PostedQueries(PostedQueries&&) = default;
  ~PostedQueries();
  std::vector<xBaseQuery*> all;
  std::vector<xBaseQuery*> OfType(int32_t type) const;
  std::vector<int32_t> Types() const;
};

// Queues what is posted and never runs it.
class CapturingDispetcher : public xDispetcher {
 public:
  CapturingDispetcher();
  ~CapturingDispetcher() override;
  int32_t InitDispetcher(void*, bool) override { return 0; }
  // Every query posted so far, queue first, then the fast list; the caller owns them.
  PostedQueries Take();
};

// The parse states a handler can meet.
enum class Parse { Finished, Running, Cancelled, NeverRan };
void SetParseState(Parse state);

// The sample source, parsed and renumbered:
//   [C:]  docs/ { empty/, sub/ { deep.txt }, report.final.txt 5 000 000 000 bytes,
//                 limit.bin 10 485 760, below.bin 10 485 759, note.txt 12 }, root.txt
//   [D]   a.txt, b
class BrowseTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The node at a path of names from the root ("C:", "docs", "note.txt").
  const xTree& Node(std::initializer_list<const char16_t*> path) const;
  // The identifier the host holds for a node: a volume below the root parent, anything
  // else below its parent's identifier.
  sObjID IdOf(std::initializer_list<const char16_t*> path) const;
  static sObjID Unknown();

  std::unique_ptr<xTree> tree_;
  BrowseTestEngine engine_;
  CapturingDispetcher* dispatcher_ = nullptr;
};

}  // namespace salvor::browsetest
