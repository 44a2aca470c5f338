// The tree's rules as element streams and the trees they give, for every root variant.
#include <gtest/gtest.h>

#include "tree/bkf_tree.h"
#include "tree/kqx_tree.h"
#include "tree/tree.h"
#include "tree_test_support.h"

namespace salvor::treetest {
namespace {

// Feeds short element streams into tree roots and checks the trees that result. A test picks a
// root with CreateTreeRoot, sends its elements in order through Feed or FeedAll, and compares the
// text from Dump or looks up single nodes. Order matters throughout: an element without a usable
// parent lands in the volume that is current at that moment. Feed also copies the record's ids
// back into the Elem, which is how merges and generated parents become visible. Some tests fill a
// raw UGElement instead, to reach states that Feed cannot produce.
enum Variant : int32_t { kBkf = 0, kKq = 1, kZip = 2, kBase = 7 };

// One row of the rule table. The elements are fed in the order listed, and tree is the expected
// result in the notation of Dump, without ids.
struct RuleCase {
  const char* title;
  int32_t variant;
  std::vector<Elem> elements;
  const char* tree;
};

std::vector<RuleCase> Cases() {
  return {
      {"kq: a file before any volume gets a volume Root", kKq, {File(5, 0, u"a.txt")}, "[Root]{a.txt}"},
      {"kq: a volume named again becomes current and adds nothing",
       kKq,
       {Vol(10, u"C:"), Dir(11, 0, u"d"), Vol(20, u"D"), Dir(21, 0, u"e"), Vol(30, u"C:"), File(31, 0, u"f")},
       "[C:]{d/ f} [D]{e/}"},
      {"kq: unknown or zero parent ids land in the current volume",
       kKq,
       {Vol(1, u"V"), Dir(2, 0, u"a"), Dir(3, 99, u"b"), File(4, 2, u"x"), File(5, 77, u"y")},
       "[V]{b/ a/{x} y}"},
      {"kq: folders in front, the latest first; files at the end in order",
       kKq,
       {Vol(1, u"V"), Dir(2, 0, u"a"), File(3, 0, u"x"), Dir(4, 0, u"b"), File(5, 0, u"y")},
       "[V]{b/ a/ x y}"},
      {"kq: a file and a folder of one name are two nodes, in either order",
       kKq,
       {Vol(1, u"V"), File(2, 0, u"n"), Dir(3, 0, u"n"), Dir(4, 0, u"m"), File(5, 0, u"m")},
       "[V]{m/ n/ n m}"},
      {"kq: two files of one name (a live and a deleted one) are two nodes",
       kKq,
       {Vol(1, u"V"), Dir(2, 0, u"d"), File(3, 2, u"report.doc"), File(4, 2, u"report.doc"), Dir(5, 0, u"d"),
        File(6, 2, u"report.doc")},
       "[V]{d/{report.doc report.doc report.doc}}"},
      {"kq: names differing in case are two nodes", kKq, {Vol(1, u"V"), Dir(2, 0, u"Docs"), Dir(3, 0, u"docs")},
       "[V]{docs/ Docs/}"},
      {"kq: separators cut from the ends, then the last component",
       kKq,
       {Vol(1, u"V"), File(2, 0, u"\\dir\\sub\\"), File(3, 0, u"a\\b\\c"), File(4, 0, u"plain")},
       "[V]{sub c plain}"},
      {"kq: a child of a merged folder finds the node it merged into",
       kKq,
       {Vol(1, u"V"), Dir(2, 0, u"d"), Dir(9, 0, u"d"), File(3, 2, u"x")},
       "[V]{d/{x}}"},
      {"kq: other element types are ignored, but still need a volume", kKq, {Elem{}}, "[Root]"},
      {"kq: folder names that cannot be directories are dropped",
       kKq,
       {Vol(1, u"V"), Dir(2, 0, u".."), Dir(3, 0, u"a/b"), Dir(4, 0, u""), File(5, 2, u"orphan")},
       "[V]{orphan}"},
      {"kq: odd names that are directory names", kKq, {Vol(1, u"V"), Dir(2, 0, u"x y.z"), Dir(3, 0, u"\u00e9\u4e2d")},
       "[V]{\u00e9\u4e2d/ x y.z/}"},
      {"base: volumes only, ':' cut, no duplicate check",
       kBase,
       {Vol(1, u"C:"), Dir(2, 0, u"d"), Vol(3, u"C:"), File(4, 0, u"f")},
       "[C] [C]"},
      {"bkf: directories of a path are made; a file goes into its innermost folder",
       kBkf,
       {Vol(1, u"C:"), File(5, 0, u"dir\\sub\\f.txt", 1), File(6, 0, u"dir\\g.txt", 1)},
       "[C]{dir/{sub/{f.txt} g.txt}}"},
      {"bkf: a folder goes below the deepest folder its path begins with",
       kBkf,
       {Vol(1, u"C"), Dir(2, 0, u"dir", 1), Dir(3, 0, u"dir\\sub", 1), Dir(4, 0, u"dir\\sub\\deeper", 1)},
       "[C]{dir/{sub/{deeper/}}}"},
      {"bkf: a path prefix is whole components only",
       kBkf,
       {Vol(1, u"C"), Dir(2, 0, u"dir", 1), Dir(3, 0, u"dirt", 1)},
       "[C]{dirt/ dir/}"},
      {"bkf: an unknown volume gives an Orphaned_volume",
       kBkf,
       {Vol(1, u"C"), File(2, 0, u"a", 1), File(3, 0, u"g", 9), File(4, 0, u"h", 9)},
       "[C]{a} [Orphaned_volume]{g h}"},
      {"bkf: a path through a file's name makes a folder beside the file",
       kBkf,
       {Vol(1, u"C"), File(2, 0, u"dir", 1), File(3, 0, u"dir\\g.txt", 1)},
       "[C]{dir/{g.txt} dir}"},
      {"bkf: a name that is just the separator is ignored", kBkf, {Vol(1, u"C"), File(2, 0, u"\\", 1)}, "[C]"},
      {"zip: a volume Root comes first; '/' separates", kZip, {File(1, 0, u"a/b.txt"), File(2, 0, u"c.txt")},
       "[Root]{a/{b.txt} c.txt}"},
      {"zip: a backslash in a folder name is refused", kZip, {Dir(1, 0, u"x\\y")}, "[Root]"},
  };
}

TEST(TreeRules, ElementStreamsGiveTheseTrees) {
  // Taken by non-const reference because Feed writes idAfter and parentIdAfter into the elements.
  // The loop keeps the returned vector alive until it ends.
  for (RuleCase& c : Cases()) {
    SCOPED_TRACE(c.title);
    auto root = CreateTreeRoot(c.variant);
    FeedAll(*root, c.elements);
    EXPECT_EQ(Dump(*root), c.tree);
  }
}

// No probe is set here, so the root's default rule decides about both names, and the expected tree
// has to hold on each platform.
TEST(TreeRules, FolderNamesTheFileSystemRefuses) {
  auto root = CreateTreeRoot(kKq);
  std::vector<Elem> elems{Vol(1, u"V"), Dir(2, 0, u"a*b"), Dir(3, 0, u"q?"), File(4, 2, u"inside")};
  FeedAll(*root, elems);
  // On Linux '*' and '?' are valid in names; Windows refuses them but takes the safe
  // spelling a recovery writes ("a_b"), so both folders stay, the file inside its own.
  EXPECT_EQ(Dump(*root), "[V]{q?/ a*b/{inside}}");
}

// The caller's record must name the node that really holds the element, or later users of that
// record would refer to an id that has no node. Folder 8 is called n below 2, where folder 3
// already has that name, so its id comes back as 3.
TEST(TreeRules, MergesWriteBackTheNodesIdAndParentId) {
  auto root = CreateTreeRoot(kKq);
  std::vector<Elem> elems{Vol(1, u"V"),      Dir(2, 0, u"d"),  Dir(3, 2, u"n"),          Dir(8, 2, u"n"),
                          Dir(9, 0, u"d"),     File(11, 2, u"f"), File(12, 2, u"f"),        Dir(10, 0, u"*dropped/")};
  FeedAll(*root, elems);
  EXPECT_EQ(elems[3].idAfter, 3);  // merged into the folder n below d
  EXPECT_EQ(elems[3].parentIdAfter, 2);
  EXPECT_EQ(elems[4].idAfter, 2);  // merged into d, whose parent is the volume
  EXPECT_EQ(elems[4].parentIdAfter, 1);
  EXPECT_EQ(elems[6].idAfter, 12);  // a file of a taken name: a node of its own, nothing written back
  EXPECT_EQ(elems[6].parentIdAfter, 2);
  EXPECT_EQ(elems[7].idAfter, 10);  // dropped: nothing written back
  EXPECT_EQ(elems[7].parentIdAfter, 0);
  // Ids 11 and 12 both appear because files do not merge, while 8, 9 and 10 have no node. A volume
  // prints -100 as its parent id.
  EXPECT_EQ(Dump(*root, true), "[V]#1^-100{d/#2^1{n/#3^2 f#11^2 f#12^2}}");
}

TEST(TreeRules, AttributeAndDateTexts) {
  struct TextCase {
    std::u16string attributes, date;
    const char* attributesOut;
    const char* dateOut;
  };
  const TextCase cases[] = {
      {u"", u"", "NORMAL", "N/A"},
      {u"  |HIDDEN|  ", u" 7.07.2007 ", "HIDDEN", "07.07.2007"},
      {u"| |", u"17.07.2007", "", "17.07.2007"},
      {u"READONLY SYSTEM", u"\t1.1\n", "READONLY SYSTEM", "01.1"},
      {u" ", u"   ", "", "N/A"},
  };
  for (const TextCase& c : cases) {
    auto root = CreateTreeRoot(kKq);
    Elem v = Vol(1, u"V");
    Elem f = File(2, 0, u"f");
    f.attributes = c.attributes;
    f.created = c.date;
    f.modified = c.date;
    Feed(*root, v);
    Feed(*root, f);
    // The file was fed with parent 0, yet it is found under 1, because the node carries the id of
    // the volume it landed in.
    const xTree* node = root->FindNode(1, 2, kTreeFile);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->attributes().ToUtf8(), c.attributesOut);
    EXPECT_EQ(node->created().ToUtf8(), c.dateOut);
    EXPECT_EQ(node->modified().ToUtf8(), c.dateOut);
  }
}

// Naming V a second time makes it current again, so d and z go there and not into Big. childCount
// covers direct children of either kind and fileCount just the files among them: d holds x, y and
// e, which gives 3 and 2.
TEST(TreeRules, CountersAndContainers) {
  auto root = CreateTreeRoot(kKq);
  std::vector<Elem> elems{Vol(1, u"V"),   Vol(2, u"Big", 4096), Vol(1, u"V"),      Dir(3, 0, u"d"),
                          File(4, 3, u"x"), File(5, 3, u"y"),      Dir(6, 3, u"e"), File(7, 0, u"z")};
  FeedAll(*root, elems);
  EXPECT_EQ(root->childCount(), 2u);
  const xTree* v = root->children()[0];
  const xTree* big = root->children()[1];
  EXPECT_TRUE(v->isContainer());
  EXPECT_FALSE(big->isContainer());  // a sized volume is not searchable as a parent
  EXPECT_EQ(big->size(), 4096u);
  EXPECT_EQ(v->childCount(), 2u);
  EXPECT_EQ(v->fileCount(), 1u);
  const xTree* d = v->children()[0];
  EXPECT_EQ(d->childCount(), 3u);
  EXPECT_EQ(d->fileCount(), 2u);
  EXPECT_EQ(d->volumeId(), 0);  // the element's volume id, not the volume's
  // These totals cover all levels: x, y and z are the files, d and e the folders.
  uint32_t files = 0, folders = 0;
  root->CountDescendants(files, kTreeFile);
  root->CountDescendants(folders, kTreeFolder);
  EXPECT_EQ(files, 3u);
  EXPECT_EQ(folders, 2u);
  // A file below a file is impossible: files are no containers.
  std::vector<Elem> more{File(8, 4, u"under-x")};
  // Parent 4 is the file x, so no folder matches and the element falls back to the current volume,
  // still V from the first stream, where it is appended after z.
  FeedAll(*root, more);
  EXPECT_EQ(Dump(*root), "[V]{d/{e/ x y} z under-x} [Big]");
}

// Calls AddElement directly, because Feed would pad the text fields with zeros and could not set
// engine data.
TEST(TreeRules, UntrustedRecordFields) {
  auto root = CreateTreeRoot(kKq);
  UGElement v{};
  v.type = UGVolume;
  v.id = 1;
  v.name = u"V";
  root->AddElement(&v);

  // Zeroed first, so engineData stays null although a length is given below. The tree must then
  // report no data and a length of 0, not try to copy that many bytes.
  UGElement f{};
  f.type = UGFile;
  f.id = 2;
  f.name = nullptr;  // gives the empty name
  for (char16_t& ch : f.attributes) ch = u'A';  // no terminator inside the field
  for (char16_t& ch : f.created) ch = u'1';
  for (char16_t& ch : f.modified) ch = u'2';
  f.engineDataLength = 1u << 30;  // honoured only with a pointer
  root->AddElement(&f);

  const uint8_t data[] = {1, 2, 3};
  UGElement g{};
  g.type = UGFile;
  g.id = 3;
  g.name = u"g";
  g.engineData = data;
  g.engineDataLength = sizeof data;
  g.engineValueA = 0x1122334455667788ull;
  g.engineValueB = 7;
  g.engineValueC = 9;
  root->AddElement(&g);

  const xTree* empty = root->FindNode(1, 2, kTreeFile);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->name().empty());
  // With no terminator to stop at, the texts end at 127 and 31 characters, so reading is bounded
  // by the field and not by its content.
  EXPECT_EQ(empty->attributes().length(), 127);
  EXPECT_EQ(empty->created().length(), 31);
  EXPECT_EQ(empty->modified().length(), 31);
  EXPECT_EQ(empty->engineData(), nullptr);
  EXPECT_EQ(empty->engineDataLength(), 0u);

  const xTree* withData = root->FindNode(1, 3, kTreeFile);
  ASSERT_NE(withData, nullptr);
  // Has to be an ASSERT: the comparison below reads three bytes from the node's buffer, which is
  // valid only if the length is right.
  ASSERT_EQ(withData->engineDataLength(), 3u);
  EXPECT_NE(withData->engineData(), data);  // a copy, owned by the node
  EXPECT_EQ(std::vector<uint8_t>(withData->engineData(), withData->engineData() + 3), std::vector<uint8_t>({1, 2, 3}));
  EXPECT_EQ(withData->engineValueA(), 0x1122334455667788ull);
  EXPECT_EQ(withData->engineValueB(), 7u);
  EXPECT_EQ(withData->engineValueC(), 9u);
}

// Numbers follow the tree's order, not the order of arrival. Folder b came after a but stands in
// front of it, so V, b, a, x, W, y receive first+0 to first+5, and parent ids are rewritten to
// match.
TEST(TreeRules, RenumberGivesPreOrderIdsAndParentIds) {
  auto root = CreateTreeRoot(kKq);
  std::vector<Elem> elems{Vol(50, u"V"), Dir(51, 0, u"a"), File(52, 51, u"x"), Dir(53, 0, u"b"), Vol(60, u"W"),
                          File(61, 0, u"y")};
  FeedAll(*root, elems);
  // Read before Renumber, since the counter carries on from earlier trees and its start value
  // cannot be written down as a constant.
  const int64_t first = PeekRenumberCounter();
  root->Renumber();
  const std::string n = [&] {
    std::string s;
    auto id = [&](int k) { return std::to_string(first + k); };
    s = "[V]#" + id(0) + "^-100{b/#" + id(1) + "^" + id(0) + " a/#" + id(2) + "^" + id(0) + "{x#" + id(3) + "^" +
        id(2) + "}} [W]#" + id(4) + "^-100{y#" + id(5) + "^" + id(4) + "}";
    return s;
  }();
  EXPECT_EQ(Dump(*root, true), n);
  // Six nodes use six numbers; the root itself takes none.
  EXPECT_EQ(PeekRenumberCounter(), first + 6);  // the counter goes on in the next parse
  // Lookups follow the new ids; kind 0 finds any kind, a wrong kind finds nothing.
  EXPECT_EQ(root->FindNode(first + 2, first + 3, 0)->name().ToUtf8(), "x");
  EXPECT_EQ(root->FindNode(first + 2, first + 3, kTreeFile)->name().ToUtf8(), "x");
  EXPECT_EQ(root->FindNode(first + 2, first + 3, kTreeFolder), nullptr);
  // Volumes keep -100 as parent id through renumbering, so that is the key for finding one.
  EXPECT_EQ(root->FindNode(-100, first + 4, 0)->name().ToUtf8(), "W");
  EXPECT_EQ(root->FindNode(1, 52, 0), nullptr);  // the old ids are gone
  EXPECT_EQ(root->FindFolderById(first + 2, root.get())->name().ToUtf8(), "a");
}

// Each id keeps its low 24 bits under a top byte of 0xFD, and the remapped volume id fills the
// upper half. So 0x12345678 becomes 0xFD345678, and volume 0x77000002 puts 0xFD000002 above it.
TEST(TreeRules, BackupIdsAreRemappedIntoTheVolumesRange) {
  auto root = CreateTreeRoot(kBkf);
  UGElement e{};
  e.id = 0x12345678;
  e.parentId = 0xAB000001;
  e.volumeId = 0x77000002;
  root->RemapIds(&e);
  EXPECT_EQ(e.volumeId, 0xFD000002FD000002ull);
  EXPECT_EQ(e.id, 0xFD000002FD345678ull);
  EXPECT_EQ(e.parentId, 0xFD000002FD000001ull);
  // The other variants leave ids alone.
  UGElement k{};
  k.id = 5;
  CreateTreeRoot(kKq)->RemapIds(&k);
  EXPECT_EQ(k.id, 5u);
}

// Both streams hold a file of the unknown volume 9. Only the second has a volume in the tree
// beforehand, and only there does the record come back with parent -1.
TEST(TreeRules, OrphanedVolumeSetsParentMinusOneOnlyWhenVolumesExist) {
  {
    auto root = CreateTreeRoot(kBkf);
    std::vector<Elem> elems{File(3, 5, u"g", 9)};
    FeedAll(*root, elems);
    EXPECT_EQ(Dump(*root), "[Orphaned_volume]{g}");
    EXPECT_NE(elems[0].parentIdAfter, -1);  // the tree had no volume
  }
  {
    auto root = CreateTreeRoot(kBkf);
    std::vector<Elem> elems{Vol(1, u"C"), File(3, 5, u"g", 9)};
    FeedAll(*root, elems);
    EXPECT_EQ(elems[1].parentIdAfter, -1);
  }
}

// The path p\q\f needs two folders that no element supplied. They are made from the outside in, so
// p takes the next id and q the one below it, and the file's record comes back with q as its
// parent.
TEST(TreeRules, SyntheticFoldersTakeDescendingIds) {
  auto root = CreateTreeRoot(kBkf);
  std::vector<Elem> elems{Vol(1, u"C"), File(5, 0, u"p\\q\\f", 1)};
  // Must be read before feeding, because each folder made moves the counter down.
  const int32_t next = xBkfTree::PeekSyntheticFolderId();
  FeedAll(*root, elems);
  const xTree* p = root->children()[0]->children()[0];
  const xTree* q = p->children()[0];
  EXPECT_EQ(p->id(), next);
  EXPECT_EQ(q->id(), next - 1);
  EXPECT_EQ(elems[1].parentIdAfter, next - 1);
}

// Fails for a single name and accepts the rest, which places an exception in the middle of adding
// one chosen element.
class ThrowingProbe : public FolderNameProbe {
 public:
  bool IsValidFolderName(std::u16string_view name) override {
    if (name == u"boom") throw std::bad_alloc();
    return true;
  }
};

TEST(TreeRules, AFailureWhileAddingSkipsOnlyThatElement) {
  // Declared before the root, so it is destroyed after it; the root is given just its address.
  ThrowingProbe probe;
  auto root = CreateTreeRoot(kKq);
  root->SetFolderNameProbe(&probe);
  // The elements after the failing one show that the tree stays usable: fine still finds volume V,
  // and x still finds its parent 3.
  std::vector<Elem> elems{Vol(1, u"V"), Dir(2, 0, u"boom"), Dir(3, 0, u"fine"), File(4, 3, u"x")};
  FeedAll(*root, elems);
  EXPECT_EQ(Dump(*root), "[V]{fine/{x}}");
}

}  // namespace
}  // namespace salvor::treetest
