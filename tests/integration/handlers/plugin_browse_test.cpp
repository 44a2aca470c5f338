// A host with nothing but the exports and the query protocol opens a source in the built
// plug-in, waits for the parse, and browses: root layer, sub-folders, files, counts,
// a file's columns and its preview, a volume's table.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../kit_records.h"
#include "../plugin_host_fixture.h"
#include "abi/query_types.h"
#include "kit/plugin_host.h"
#include "kit/posted_ids.h"
#include "kit/posted_init.h"
#include "kit/query_records.h"

namespace salvor {
namespace {
using testing_support::CountOf;
using testing_support::RecordsOf;
using testing_support::ToObjID;

class PluginBrowse : public testing_support::PluginHostTest {
 protected:
  // Everything handed over once `enough` holds (or after 20 s).
  std::vector<kit::QuerySnapshot> Until(const std::function<bool(const std::vector<kit::QuerySnapshot>&)>& enough) {
    std::vector<kit::QuerySnapshot> seen;
    host_.WaitUntil(
        [&](const std::vector<kit::QuerySnapshot>& all) {
          seen = all;
          return enough(all);
        },
        20000);
    return seen;
  }
};

TEST_F(PluginBrowse, AHostWalksTheParsedTreeAndPreviewsAFile) {
  kit::Init init;
  init.fname = folder_
                           .Write("backup.scn",
                                  "result 1\n"
                                  "element type=1 id=1 name=\"C:\"\n"
                                  "element type=2 id=2 parent=0 volume=1 name=\"Docs\"\n"
                                  "element type=4 id=3 parent=2 volume=1 size=11 name=\"hello.txt\"\n"
                                  "element type=4 id=4 parent=0 volume=1 size=7 name=\"b.bin\"\n"
                                  "save name=\"hello.txt\" pattern=text:hello\n")
                           .u16string();
  ASSERT_EQ(host_.Post(query_type::kInit, kit::PostedInit(init)), 0);
  Until([](const auto& all) { return CountOf(all, 37) > 0; });  // the orphaned-folder question
  ASSERT_EQ(host_.Post(query_type::kNoSearchOrphaned, nullptr), 0);
  auto seen = Until([](const auto& all) {
    for (const kit::QuerySnapshot& q : all)
      if (q.name == u"qParseCompleate") return true;
    return false;
  });

  ASSERT_EQ(host_.Post(query_type::kRootLayer, nullptr), 0);
  seen = Until([](const auto& all) { return CountOf(all, 24) >= 1 && CountOf(all, 66) >= 1; });
  const auto volumes = RecordsOf<kit::NodeInfo>(seen, 24);
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(volumes[0].name, u"C:");
  EXPECT_EQ(volumes[0].info.alias, u"folders");
  EXPECT_EQ(volumes[0].list_mode, 1u);
  EXPECT_EQ(volumes[0].count_type, 2u);

  const kit::PostedObjID volume(volumes[0].info.id);
  ASSERT_EQ(host_.Post(query_type::kSubLayer, volume), 0);
  seen = Until([](const auto& all) { return CountOf(all, 67) >= 1; });
  const auto nodes = RecordsOf<kit::NodeInfo>(seen, 24);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[1].name, u"Docs");
  EXPECT_EQ(nodes[1].type, 2u);

  const kit::PostedObjID docs(nodes[1].info.id);
  ASSERT_EQ(host_.Post(query_type::kItems, docs), 0);
  ASSERT_EQ(host_.Post(query_type::kItemsCnt, docs), 0);
  seen = Until([](const auto& all) { return CountOf(all, 68) >= 1 && CountOf(all, 25) >= 1 && CountOf(all, 21) >= 1; });
  const auto items = RecordsOf<kit::ItemInfo>(seen, 25);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, u"hello.txt");
  ASSERT_EQ(items[0].fields.size(), 6u);
  EXPECT_EQ(items[0].fields[2].text, u".txt");
  EXPECT_EQ(items[0].fields[3].text, u"11");
  EXPECT_EQ(items[0].fields[3].size, 11u);
  const auto counts = RecordsOf<kit::CountAnswer>(seen, 21);
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0].count, 1);

  const kit::PostedObjID hello(items[0].info.id);
  ASSERT_EQ(host_.Post(query_type::kDataItem, hello), 0);
  seen = Until([](const auto& all) { return CountOf(all, 23) >= 1; });
  const auto previews = RecordsOf<kit::DataAnswer>(seen, 23);
  ASSERT_EQ(previews.size(), 1u);
  ASSERT_EQ(previews[0].answer.views.size(), 2u);
  EXPECT_EQ(previews[0].answer.info.type_view, 24u);
  const kit::FileInfo& text = previews[0].answer.views[0].file;
  EXPECT_EQ(text.name, u"Pre&view");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text.data.data()), text.data.size() / 2),
            std::u16string(u"hellohelloh\0", 12));

  ASSERT_EQ(host_.Post(query_type::kDataNode, volume), 0);
  seen = Until([](const auto& all) { return CountOf(all, 22) >= 1; });
  const auto tables = RecordsOf<kit::DataAnswer>(seen, 22);
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_EQ(tables[0].answer.views.size(), 1u);
  EXPECT_EQ(tables[0].answer.views[0].table.rows,
            (std::vector<std::vector<std::u16string>>{{u"Name:", u"C:"}, {u"Type:", u"Volume"}, {u"Files:", u"1"}}));
}

}  // namespace
}  // namespace salvor
