// Several workers browse one tree while a recovery shortens volume names: every answer
// stays whole and the thread sanitizer sees no race.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "base/safe_component.h"
#include "browse_fixture.h"
#include "platform/file.h"
#include "queries/count_queries.h"
#include "queries/data_queries.h"
#include "queries/item_queries.h"
#include "queries/object_queries.h"
#include "queries/root_layer_query.h"

namespace salvor::browsetest {
namespace {

using ConcurrentBrowseTest = BrowseTest;

TEST_F(ConcurrentBrowseTest, FiveWorkersBrowseWhileVolumesAreRenamed) {
  constexpr int kWorkers = 5;
  constexpr int kRounds = 60;
  const sObjID c = IdOf({u"C:"});
  const sObjID docs = IdOf({u"C:", u"docs"});
  const sObjID note = IdOf({u"C:", u"docs", u"note.txt"});
  const sObjID top(kTopLayerMarker);

  std::vector<std::unique_ptr<BrowseTestEngine>> engines;
  for (int i = 0; i < kWorkers; ++i) {
    auto engine = std::make_unique<BrowseTestEngine>();
    engine->tree = tree_.get();
    engine->save = [](const xTree& node, const WString& directory) -> std::optional<int32_t> {
      const WString path = directory + SafeComponent(node.NameCopy().view(), ComponentRules::Windows);
      os::Result<os::File> file = os::File::Open(path.view(), os::FileAccess::Write, os::FileCreation::CreateAlways);
      return file && file->Write("preview", 7) && file->Close() ? 1 : 0;
    };
    engines.push_back(std::move(engine));
  }

  std::atomic<bool> stop{false};
  std::atomic<int> badAnswers{0};
  std::thread recovery([&] {
    xTree& volume = *tree_->children()[0];
    for (bool shortName = true; !stop.load(); shortName = !shortName) volume.SetName(WString(shortName ? u"C" : u"C:"));
  });
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, engine = engines[w].get()] {
      for (int round = 0; round < kRounds; ++round) {
        xGetRootLayer root;
        root.Execute(engine);
        xSubFoldersQuery folders(&c);
        folders.Execute(engine);
        xGetItemsQuery items(&docs);
        items.Execute(engine);
        xFoldersCountQuery folderCount(&docs);
        folderCount.Execute(engine);
        xGetItemsCountQuery itemCount(&docs);
        itemCount.Execute(engine);
        xFoldersCountQuery volumeCount(&top);
        volumeCount.Execute(engine);
        xItemQuery item(25, &note);
        item.Execute(engine);
        xBakInfo volume(&c);
        volume.Execute(engine);
        xItemDataQuery data(23, &note);
        data.Execute(engine);
        const bool whole = folderCount.count == 2 && itemCount.count == 4 && volumeCount.count == 2 &&
                           item.record.fields.size() == 6 && volume.answer.views.size() == 1 &&
                           data.answer.views.size() == 2 && data.answer.views[0].m_type == 8;
        const WString name = volume.answer.views.empty() ? WString() : volume.answer.views[0].table.rows[0][1];
        if (!whole || (name != u"C" && name != u"C:")) ++badAnswers;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  stop.store(true);
  recovery.join();
  EXPECT_EQ(badAnswers.load(), 0);

  const PostedQueries posted = dispatcher_->Take();
  EXPECT_EQ(posted.OfType(24).size(), static_cast<size_t>(kWorkers * kRounds * 3));  // 2 volumes + docs
  EXPECT_EQ(posted.OfType(25).size(), static_cast<size_t>(kWorkers * kRounds * 4));
  EXPECT_EQ(posted.OfType(67).size(), static_cast<size_t>(kWorkers * kRounds));
}

}  // namespace
}  // namespace salvor::browsetest
