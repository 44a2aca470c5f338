/*
 * Tests how a listing of files is sorted, filtered and cut into one page of JSON rows. A small
 * hand-made listing goes through a table of queries, and only the ids of the rows are compared, in
 * order. The date keys behind the sort by date are tested on their own.
 */
#include "item_pages.h"

#include <gtest/gtest.h>

#include <deque>

namespace salvor::web {
namespace {

// The snapshot points into `entries`, a deque because adding at its end leaves earlier entries
// where they are. A copied Folder's snapshot would still point into the first one.
struct Folder {
  std::deque<kit::BrowseEntry> entries;
  kit::FileListing snapshot;

  void Add(uint64_t id, std::u16string name, uint64_t size, std::u16string created, bool deleted) {
    kit::BrowseEntry& e = entries.emplace_back();
    e.id.own.id = id;
    e.kind = kit::EntryKind::File;
    e.name = std::move(name);
    e.size = size;
    e.created = std::move(created);
    e.deleted = deleted;
    snapshot.files.push_back(&e);
  }
};

ItemQuery Query(SortKey sort = SortKey::Id, bool descending = false, std::u16string filter = u"", bool deletedOnly = false,
                size_t offset = 0, size_t limit = 200) {
  ItemQuery q;
  q.sort = sort;
  q.descending = descending;
  q.nameFilter = std::move(filter);
  q.deletedOnly = deletedOnly;
  q.offset = offset;
  q.limit = limit;
  return q;
}

std::vector<uint64_t> IdsOf(const Json& page) {
  std::vector<uint64_t> ids;
  for (const Json& row : page["rows"]) ids.push_back(row["id"].get<uint64_t>());
  return ids;
}

TEST(ItemPages, SortsFiltersAndCutsWhatHasArrived) {
  Folder f;
  // Arrival order is not the engine's order: answers come from several workers.
  f.Add(13, u"b.TXT", 300, u"01.02.2021 10:00:00", false);
  // Compared as text, "31.12.2020" would come after "05.01.2021"; by date it comes first.
  f.Add(11, u"c.txt", 5, u"31.12.2020 23:59:59", true);
  f.Add(12, u"A.txt", 300, u"05.01.2021 08:00:00", false);
  f.Add(14, u"readme", 70, u"", true);
  f.snapshot.complete = true;
  struct Case {
    const char* what;
    ItemQuery query;
    std::vector<uint64_t> ids;
  };
  // Files 12 and 13 are both 300 bytes and 13 arrived first, so the sort by size shows that ties
  // go by id and not by arrival.
  const Case cases[] = {
      {"the engine's order", Query(), {11, 12, 13, 14}},
      {"by name, as the texts compare", Query(SortKey::Name), {12, 13, 11, 14}},
      {"by size, ties in the engine's order", Query(SortKey::Size), {11, 14, 12, 13}},
      {"by date, not by the date text", Query(SortKey::Created), {14, 11, 12, 13}},
      {"by date, newest first", Query(SortKey::Created, true), {13, 12, 11, 14}},
      {"a part of the name, case not minded", Query(SortKey::Id, false, u"TxT"), {11, 12, 13}},
      {"deleted only", Query(SortKey::Id, false, u"", true), {11, 14}},
      {"a page", Query(SortKey::Id, false, u"", false, 1, 2), {12, 13}},
      {"past the end", Query(SortKey::Id, false, u"", false, 9, 2), {}},
  };
  for (const Case& c : cases) {
    const Json page = ItemPageJson(f.snapshot, c.query);
    EXPECT_EQ(IdsOf(page), c.ids) << c.what;
  }
  const Json deleted = ItemPageJson(f.snapshot, Query(SortKey::Id, false, u"", true, 0, 1));
  // `matched` counts after the filter but before the cut: two files are deleted though the page
  // holds one row. `arrived` counts before the filter.
  EXPECT_EQ(deleted["matched"], 2);
  EXPECT_EQ(deleted["arrived"], 4);
}

TEST(ItemPages, DateKeys) {
  // Year first and the time last, so comparing keys as text compares moments.
  EXPECT_EQ(DateSortKey(u"07.03.2015 14:05:09"), u"20150307140509");
  // Texts that are no date (an engine's "N/A", an empty one) stay as they are.
  EXPECT_EQ(DateSortKey(u"N/A"), u"N/A");
  EXPECT_EQ(DateSortKey(u""), u"");
}

}  // namespace
}  // namespace salvor::web
