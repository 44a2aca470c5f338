// The property table and previews of an object (23) and the node and source tables (22).
#include <cstring>

#include <gtest/gtest.h>

#include "../tree/tree_test_support.h"
#include "base/safe_component.h"
#include "browse_fixture.h"
#include "source/preview_file.h"
#include "platform/file.h"
#include "platform/process.h"
#include "queries/data_queries.h"
#include "queries/tree_root_query.h"

namespace salvor::browsetest {
namespace {

using Rows = std::vector<std::vector<std::u16string>>;

// Copies each cell into a std::u16string so that a whole table compares with one braced list,
// where the order of rows and cells counts.
Rows RowsOf(const sTable& table) {
  Rows rows;
  for (const auto& row : table.rows) {
    std::vector<std::u16string> texts;
    for (const WString& text : row) texts.emplace_back(text.view());
    rows.push_back(texts);
  }
  return rows;
}

// Turns a text view back into a string. The view holds UTF-16 as raw bytes with a closing zero:
// "just below" has 10 characters, so it arrives as 22 bytes, becomes 11 units and loses the last
// one here. The checks are EXPECT because the ASSERT macros cannot be used in a function that
// returns a value.
std::u16string TextOf(const sData& view) {
  EXPECT_EQ(view.m_type, 8);
  EXPECT_EQ(view.file.name, u"Pre&view");
  const auto& data = view.file.data;
  EXPECT_GE(data.size(), 2u);
  EXPECT_EQ(data.size() % 2, 0u);
  std::u16string text(data.size() / 2, u'\0');
  std::memcpy(text.data(), data.data(), data.size());
  EXPECT_EQ(text.back(), u'\0') << "the text ends with one zero character";
  text.pop_back();
  return text;
}

bool WriteFile(const WString& path, const std::vector<uint8_t>& bytes) {
  os::Result<os::File> file = os::File::Open(path.view(), os::FileAccess::Write, os::FileCreation::CreateAlways);
  return file && (bytes.empty() || file->Write(bytes.data(), static_cast<uint32_t>(bytes.size()))) && file->Close();
}

std::vector<uint8_t> Bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Two bytes per character in memory order, with neither a byte order mark nor a closing zero, so a
// handler has to recognise the encoding from the content.
std::vector<uint8_t> Utf16Bytes(std::u16string_view text) {
  std::vector<uint8_t> bytes(text.size() * 2);
  std::memcpy(bytes.data(), text.data(), bytes.size());
  return bytes;
}

// Runs object requests of type 23 against an engine whose save callback each test chooses. Both
// the count of saves and the list of directories grow over the whole test; a second SaveWrites
// replaces the callback but does not reset them.
class ItemDataTest : public BrowseTest {
 protected:
  // An engine that writes `content` as the file, where a well-behaved parse engine would.
  void SaveWrites(std::vector<uint8_t> content, int32_t result = 1) {
    // The content is captured by value because callers pass temporaries that are gone when the
    // handler calls save. A result of 0 stands for a failed save, and the bytes are written even
    // then.
    engine_.save = [this, content, result](const xTree& node, const WString& directory) -> std::optional<int32_t> {
      ++saves_;
      directories_.push_back(directory);
      // Directory and name are joined without a separator, so the directory has to end with one.
      // SafeComponent turns the node name into the file name under which the handler looks for the
      // preview.
      const WString path = directory + SafeComponent(node.name().view(), ComponentRules::Windows);
      EXPECT_TRUE(WriteFile(path, content));
      return result;
    };
  }

  // Returns the query itself, which owns the answer. In Ask(...)->answer the temporary lives until
  // the end of the full expression; a reference kept for later lines needs the pointer in a
  // variable.
  std::unique_ptr<xItemDataQuery> Ask(std::initializer_list<const char16_t*> path) {
    const sObjID id = IdOf(path);
    auto query = std::make_unique<xItemDataQuery>(23, &id);
    query->Execute(&engine_);
    EXPECT_EQ(query->State(), abi::kAnswered);
    return query;
  }

  int saves_ = 0;
  std::vector<WString> directories_;
};

// The table counts 6 files for this folder, while the xBakInfo table for the same folder says 4.
// The two queries count differently, so one total cannot replace the other.
TEST_F(ItemDataTest, AFolderGetsItsPropertyTableOnly) {
  SaveWrites(Bytes("never"));
  auto query = Ask({u"C:", u"docs"});
  const sDataInfo& answer = query->answer;
  // With views present, type_view is the sum of their m_type values: 16 for a table alone, 8 + 16
  // = 24 with a text preview and 64 + 16 = 80 with a raw one. An answer without views still
  // reports 16.
  EXPECT_EQ(answer.info.type_view, 16u);
  EXPECT_EQ(answer.info.alias, u"files");
  EXPECT_EQ(answer.info.data_state, 0u);
  EXPECT_EQ(answer.info.id, query->record.id);
  EXPECT_EQ(answer.info.type, 0u);
  EXPECT_TRUE(answer.info.parent.Equals(query->record.parent));
  // ASSERT rather than EXPECT, because views[0] must not be read when the list is empty.
  ASSERT_EQ(answer.views.size(), 1u);
  const sData& table = answer.views[0];
  EXPECT_EQ(table.m_type, 16);
  EXPECT_EQ(table.file.name, u"Co&mmon data");
  EXPECT_EQ(table.table.header, (std::vector<WString>{WString(u"Property"), WString(u"Value")}));
  EXPECT_EQ(RowsOf(table.table), (Rows{{u"Name:", u"docs"},
                                       {u"Type:", u"Folder"},
                                       {u"Attributes:", u"NORMAL"},
                                       {u"Created:", u"N/A"},
                                       {u"Modified:", u"N/A"},
                                       {u"Files:", u"6"}}));
  EXPECT_EQ(saves_, 0) << "a node of size 0 has no preview";
}

// Covers both sides of the preview limit. The first two files get the limit text and no save takes
// place, so the size is looked at before the engine is asked to write anything; the third is saved
// and shown.
TEST_F(ItemDataTest, AFileAtTheLimitGetsTheLimitTextAndItsTable) {
  SaveWrites(Bytes("never"));
  auto report = Ask({u"C:", u"docs", u"report.final.txt"});
  const sDataInfo& answer = report->answer;
  EXPECT_EQ(answer.info.type_view, 24u);
  ASSERT_EQ(answer.views.size(), 2u);
  EXPECT_EQ(TextOf(answer.views[0]), u"File size exceeds preview limit(10 Mb).");
  EXPECT_EQ(RowsOf(answer.views[1].table), (Rows{{u"Name:", u"report.final.txt"},
                                                 {u"Extension:", u".txt"},
                                                 {u"Type:", u"File"},
                                                 {u"Size, bytes:", u"5 000 000 000"},
                                                 {u"Attributes:", u"ARCHIVE"},
                                                 {u"Created:", u"07.03.2015 14:05:09"},
                                                 {u"Modified:", u"08.03.2015 10:00:00"}}));

  auto limit = Ask({u"C:", u"docs", u"limit.bin"});
  ASSERT_EQ(limit->answer.views.size(), 2u);
  EXPECT_EQ(TextOf(limit->answer.views[0]), u"File size exceeds preview limit(10 Mb).");
  EXPECT_EQ(saves_, 0);

  // The count of saves is still 0 here, so the 1 expected below belongs to this request alone.
  SaveWrites(Bytes("just below"));
  auto below = Ask({u"C:", u"docs", u"below.bin"});
  EXPECT_EQ(saves_, 1);
  ASSERT_EQ(below->answer.views.size(), 2u);
  EXPECT_EQ(TextOf(below->answer.views[0]), u"just below");
  EXPECT_EQ(below->answer.views[1].m_type, 16);
}

TEST_F(ItemDataTest, ThePreviewIsTheFileTheEngineWroteIntoThePrivateDirectory) {
  struct Case {
    const char* what;
    std::vector<uint8_t> content;
    std::u16string text;
  };
  const Case cases[] = {
      // An odd length: no system takes it for UTF-16.
      {"ANSI text", Bytes("plain ansi text"), u"plain ansi text"},
      {"UTF-16 text", Utf16Bytes(u"Grüße aus der Vorschau, ein längerer Text"), u"Grüße aus der Vorschau, ein längerer Text"},
  };
  // Both rounds ask for the same note.txt, so the second one also shows that a new preview
  // replaces the file left by the first.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveWrites(c.content);
    auto query = Ask({u"C:", u"docs", u"note.txt"});
    ASSERT_EQ(query->answer.views.size(), 2u);
    // The answer is UTF-16 for either source. The ANSI text of 15 bytes comes back as 16 units, 32
    // bytes with the closing zero.
    EXPECT_EQ(TextOf(query->answer.views[0]), c.text);
    EXPECT_EQ(query->answer.info.type_view, 24u);
  }
  ASSERT_FALSE(directories_.empty());
  EXPECT_EQ(directories_.back(), preview::Directory());
  EXPECT_TRUE(os::IsDirectory(preview::Directory().view()));
  // The preview file stays on disk after the request, and CurrentPath names it until another
  // request writes a new one.
  const WString written = preview::Directory() + u"note.txt";
  EXPECT_EQ(preview::CurrentPath(), written);
  EXPECT_TRUE(os::PathExists(written.view()));
}

// A save that succeeds but leaves an empty file gives a raw view of type 64 instead of a text
// view. Its length comes from the object, here 12 bytes, since the file has none to offer. The
// empty file is removed afterwards.
TEST_F(ItemDataTest, AnEmptyWrittenFileGivesZerosAsLongAsTheObject) {
  SaveWrites({});
  auto query = Ask({u"C:", u"docs", u"note.txt"});
  ASSERT_EQ(query->answer.views.size(), 2u);
  const sData& raw = query->answer.views[0];
  EXPECT_EQ(raw.m_type, 64);
  EXPECT_EQ(raw.file.name, u"Pre&view");
  EXPECT_EQ(raw.file.data, std::vector<uint8_t>(12, 0));
  EXPECT_EQ(query->answer.info.type_view, 80u);
  EXPECT_FALSE(os::PathExists((preview::Directory() + u"note.txt").view()));
}

TEST_F(ItemDataTest, AFailedOrImpossibleSaveLeavesOnlyTheTable) {
  engine_.save = nullptr;  // no connector for the source
  EXPECT_EQ(Ask({u"C:", u"docs", u"note.txt"})->answer.views.size(), 1u);
  // The save reports failure with 0 although it has written the file. The handler must drop the
  // preview and delete that file, or later code could take it for a good one.
  SaveWrites(Bytes("ignored"), 0);
  auto failed = Ask({u"C:", u"docs", u"note.txt"});
  ASSERT_EQ(failed->answer.views.size(), 1u);
  EXPECT_EQ(failed->answer.views[0].m_type, 16);
  EXPECT_EQ(failed->answer.info.type_view, 16u);
  EXPECT_FALSE(os::PathExists((preview::Directory() + u"note.txt").view())) << "what the failed save wrote is gone";
}

// What stands at the preview's path and cannot be cleared (here a folder; on Windows a
// file another program holds open) is never saved over, so its content is never shown
// for this file.
TEST_F(ItemDataTest, WhatCannotBeClearedFromThePreviewPathIsNotSavedOver) {
  const WString blocked = preview::Directory() + u"note.txt";
  ASSERT_TRUE(os::CreateDirectory(blocked.view()));
  // The inner folder keeps the outer one from being removed as an empty directory, so the preview
  // path stays occupied while the request runs.
  ASSERT_TRUE(os::CreateDirectory((blocked + u"\\inside").view()));
  SaveWrites(Bytes("never"));
  auto query = Ask({u"C:", u"docs", u"note.txt"});
  EXPECT_EQ(query->answer.views.size(), 1u) << "the table only";
  // Being unable to clear the path ends the preview before the engine is called.
  EXPECT_EQ(saves_, 0);
  // The inner folder goes first because a directory must be empty to be removed. Leaving either
  // behind would block note.txt for the other tests that use this path.
  EXPECT_TRUE(os::RemoveDirectory((blocked + u"\\inside").view()));
  EXPECT_TRUE(os::RemoveDirectory(blocked.view()));
}

// A FileErrorException from the save does not leave Execute. It becomes the text of the preview,
// next to the usual table, unlike a save that returns 0 and leaves the table alone.
TEST_F(ItemDataTest, AFullDiskSaysSoInThePreview) {
  engine_.save = [](const xTree&, const WString& directory) -> std::optional<int32_t> {
    throw FileErrorException(directory);
  };
  auto query = Ask({u"C:", u"docs", u"note.txt"});
  ASSERT_EQ(query->answer.views.size(), 2u);
  EXPECT_EQ(TextOf(query->answer.views[0]),
            u"There is not enough disk space available. \nPlease free up some disc space and restart the software.");
}

TEST_F(ItemDataTest, ACancelledSaveDeletesThePreviewFileAndTravelsOn) {
  engine_.save = [](const xTree& node, const WString& directory) -> std::optional<int32_t> {
    // Something is written before the exception so that there is a partial file for the handler to
    // delete.
    EXPECT_TRUE(WriteFile(directory + node.name().view(), Bytes("half")));
    throw UserCancelException();
  };
  const sObjID note = IdOf({u"C:", u"docs", u"note.txt"});
  // Ask is not used here: it expects an answered query, while this Execute ends with an exception.
  xItemDataQuery query(23, &note);
  EXPECT_THROW(query.Execute(&engine_), UserCancelException);
  EXPECT_FALSE(os::PathExists((preview::Directory() + u"note.txt").view()));
}

TEST_F(ItemDataTest, TheNextRequestDeletesTheLastPreviewFile) {
  SaveWrites(Bytes("first"));
  // The returned query is destroyed at once, yet the file is expected to exist two lines further
  // on. The next request removes it, not the end of the query.
  Ask({u"C:", u"docs", u"note.txt"});
  const WString first = preview::CurrentPath();
  ASSERT_TRUE(os::PathExists(first.view()));
  Ask({u"C:", u"docs"});  // a folder: deletes, writes nothing new
  EXPECT_FALSE(os::PathExists(first.view()));
  EXPECT_EQ(preview::CurrentPath(), first) << "the path itself stays";
  // The file is put back by hand at the remembered path, which shows that DeleteCurrentFile works
  // from that path even after an earlier deletion there.
  ASSERT_TRUE(WriteFile(first, Bytes("again")));
  preview::DeleteCurrentFile();
  EXPECT_FALSE(os::PathExists(first.view()));
}

// Request 23 answers a volume with no views, and type_view keeps its value of 16. A volume's table
// comes from xBakInfo, which describes this same C: in a later test.
TEST_F(ItemDataTest, AVolumeIsNotFoundByTheParentIdItCarries) {
  auto query = Ask({u"C:"});
  EXPECT_TRUE(query->answer.views.empty());
  EXPECT_EQ(query->answer.info.type_view, 16u);
}

// Two cases give an answered query without views: an unknown object and a cancelled parse. A
// running parse postpones the request instead, so an empty answer is not given while the object
// may still turn up.
TEST_F(ItemDataTest, UnknownObjectsAndParseStates) {
  const sObjID unknown = Unknown();
  xItemDataQuery none(23, &unknown);
  none.Execute(&engine_);
  EXPECT_EQ(none.State(), abi::kAnswered);
  EXPECT_TRUE(none.answer.views.empty());

  const sObjID note = IdOf({u"C:", u"docs", u"note.txt"});
  SetParseState(Parse::Running);
  xItemDataQuery running(23, &note);
  running.Execute(&engine_);
  EXPECT_EQ(running.State(), abi::kPostponed);
  SetParseState(Parse::Cancelled);
  xItemDataQuery cancelled(23, &note);
  cancelled.Execute(&engine_);
  EXPECT_EQ(cancelled.State(), abi::kAnswered);
  EXPECT_TRUE(cancelled.answer.views.empty());
}

// Names from a hostile image: whatever they say, the preview is written, opened and
// deleted only inside the preview directory, as one component.
TEST_F(ItemDataTest, HostileNamesStayInsideThePreviewDirectory) {
  const WString directory = preview::Directory();
  ASSERT_FALSE(directory.empty());
  const std::u16string pid = WString::FromUtf8(std::to_string(os::CurrentProcessId())).view().data();
  // The process id in the name keeps test runs that share the parent directory from touching each
  // other's bait file.
  const std::u16string bait = u"bait-" + pid + u".txt";
  // Where a name that climbs out would land: beside the preview directory.
  const WString outside = directory + u"..\\" + bait;
  ASSERT_TRUE(WriteFile(outside, Bytes("keep me")));

  using namespace treetest;
  std::unique_ptr<xTree> hostile = CreateTreeRoot(1);
  std::vector<Elem> elements = {Vol(1, u"V"), File(2, 0, u"../" + bait), File(3, 0, u".."), File(4, 0, u"a:b|c?.txt")};
  // Starts at 1 to skip the volume. Files need a size above 0, since a node of size 0 gets no
  // preview and the names would not be tried at all.
  for (size_t i = 1; i < elements.size(); ++i) elements[i].size = 5;
  FeedAll(*hostile, elements);
  // The ids used in the requests below are read from the nodes after this step, so it has to come
  // before them.
  hostile->Renumber();
  engine_.tree = hostile.get();
  SaveWrites(Bytes("hostile"));

  const xTree& volume = *hostile->children()[0];
  for (const xTree* file : volume.children()) {
    SCOPED_TRACE(file->name().ToUtf8());
    // Built by hand from the ids of this tree: first the file with type 1, then the volume as its
    // parent with type 0.
    const sObjID id(sBaseID(static_cast<uint64_t>(file->id()), kAllBits, 0, 1),
                    sBaseID(static_cast<uint64_t>(volume.id()), kAllBits, 0, 0));
    xItemDataQuery query(23, &id);
    query.Execute(&engine_);
    ASSERT_EQ(query.answer.views.size(), 2u);
    // Reading the text back proves that the handler opened the same file the engine wrote, even
    // for a name such as a:b|c?.txt that has to be changed first.
    EXPECT_EQ(TextOf(query.answer.views[0]), u"hostile");
    const WString current = preview::CurrentPath();
    // Must hold before the next line cuts off the directory, because substr throws when its start
    // lies beyond the end.
    ASSERT_EQ(current.view().substr(0, directory.length()), directory.view());
    const std::u16string_view component = current.view().substr(directory.length());
    EXPECT_EQ(component.find_first_of(u"\\/"), std::u16string_view::npos);
    EXPECT_NE(component, u"..");
  }
  // Each request deletes the preview of the one before it, and this call deletes the last. A path
  // that climbed out would therefore have cost the bait file its life by now.
  preview::DeleteCurrentFile();
  EXPECT_TRUE(os::PathExists(outside.view())) << "nothing outside the preview directory is touched";
  EXPECT_TRUE(os::RemoveFile(outside.view()));
}

using BakInfoTest = BrowseTest;

TEST_F(BakInfoTest, TheSourceIsDescribedAsAFileOrAsADrive) {
  // For the top layer marker the answer describes the source itself. As a file it has one row, the
  // path set here.
  SetCurrentSourcePath(WString(u"C:\\images\\disk.dmp"));
  const sObjID top(kTopLayerMarker);
  xBakInfo file(&top);
  file.Execute(&engine_);
  EXPECT_EQ(file.State(), abi::kAnswered);
  EXPECT_EQ(file.answer.info.alias, u"folders");
  EXPECT_EQ(file.answer.info.type_view, 16u);
  EXPECT_EQ(file.answer.info.id, 1u);
  ASSERT_EQ(file.answer.views.size(), 1u);
  EXPECT_EQ(file.answer.views[0].table.header, (std::vector<WString>{WString(u"Param"), WString(u"Value")}));
  EXPECT_EQ(RowsOf(file.answer.views[0].table), (Rows{{u"File name", u"C:\\images\\disk.dmp"}}));

  // This switch selects the drive table, with its own header. The drive has five values but the
  // table four rows: "USB stick" is not shown.
  engine_.isFile = false;
  engine_.drive = {WString(u"E"), WString(u"Removable"), WString(u"USB stick"), WString(u"FAT32"), WString(u"1 024")};
  xBakInfo drive(&top);
  drive.Execute(&engine_);
  ASSERT_EQ(drive.answer.views.size(), 1u);
  EXPECT_EQ(drive.answer.views[0].table.header, (std::vector<WString>{WString(u"Volume Param"), WString(u"Value")}));
  EXPECT_EQ(RowsOf(drive.answer.views[0].table),
            (Rows{{u"Name", u"E"}, {u"Type", u"Removable"}, {u"File system", u"FAT32"}, {u"Size, Mb", u"1 024"}}));
}

TEST_F(BakInfoTest, NodesAreDescribedWithTheirFileCount) {
  // A parse that runs does not stop this answer.
  SetParseState(Parse::Running);
  const sObjID c = IdOf({u"C:"});
  xBakInfo volume(&c);
  volume.Execute(&engine_);
  ASSERT_EQ(volume.answer.views.size(), 1u);
  // A volume has neither attributes nor dates, so its table has three rows where a folder has six.
  EXPECT_EQ(RowsOf(volume.answer.views[0].table), (Rows{{u"Name:", u"C:"}, {u"Type:", u"Volume"}, {u"Files:", u"1"}}));

  const sObjID docs = IdOf({u"C:", u"docs"});
  xBakInfo folder(&docs);
  folder.Execute(&engine_);
  ASSERT_EQ(folder.answer.views.size(), 1u);
  // The 4 matches the files directly in docs, which are the ones xGetItemsQuery posts for this
  // folder.
  EXPECT_EQ(RowsOf(folder.answer.views[0].table), (Rows{{u"Name:", u"docs"},
                                                        {u"Type:", u"Folder"},
                                                        {u"Attributes:", u"NORMAL"},
                                                        {u"Created:", u"N/A"},
                                                        {u"Modified:", u"N/A"},
                                                        {u"Files:", u"4"}}));
  EXPECT_TRUE(folder.answer.info.parent.Equals(docs.parent));

  // An unknown node is answered even while the parse is running, where request 23 would be
  // postponed.
  const sObjID unknown = Unknown();
  xBakInfo none(&unknown);
  none.Execute(&engine_);
  EXPECT_EQ(none.State(), abi::kAnswered);
  EXPECT_TRUE(none.answer.views.empty());
  EXPECT_EQ(none.answer.info.type_view, 16u);
}

}  // namespace
}  // namespace salvor::browsetest
