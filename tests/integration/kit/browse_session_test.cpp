// kit::BrowseSession against the built plug-in and the scripted engine: the listing
// extension and the query protocol give one and the same tree, and the session's typed
// errors; ListFolder itself as a host without the kit calls it.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../beside_the_test.h"
#include "../../unit/source/scripted_engine_fixture.h"
#include "abi/folder_listing.h"
#include "base/wstring.h"
#include "kit/browse_session.h"
#include "kit/plugin_host.h"

namespace salvor {
namespace {

using testing_support::BesideTheTest;
using testing_support::ScratchFolder;
using testing_support::ScriptedEngineFile;

// Two volumes; nested folders, one deleted and one empty; files with every column the
// tree keeps, a size past 32 bits, deleted and carved marks and a name beyond ASCII.
constexpr const char* kScenario =
    "element type=1 id=1 name=\"C:\"\n"
    "element type=2 id=2 parent=0 volume=1 name=\"Docs\" created=\"01.02.2020 03:04:05\"\n"
    "element type=4 id=3 parent=2 volume=1 size=1234567 name=\"report.final.doc\" attributes=\"HIDDEN\" "
    "created=\"07.03.2015 14:05:09\" modified=\"08.03.2015 15:06:10\"\n"
    "element type=4 id=4 parent=2 volume=1 size=5000000000 name=\"big.iso\" attributes=\"DELETED|HIDDEN\" "
    "created=\"09.03.2015 00:00:00\"\n"
    "element type=2 id=5 parent=2 volume=1 name=\"Old\" attributes=\"DELETED\"\n"
    "element type=4 id=6 parent=5 volume=1 size=7 name=\"gone.txt\" attributes=\"DELETED\"\n"
    "element type=2 id=7 parent=0 volume=1 name=\"Empty\"\n"
    "element type=4 id=8 parent=0 volume=1 size=3 name=\"r\\u00e9sum\\u00e9\"\n"
    "element type=1 id=20 name=\"D:\"\n"
    "element type=2 id=21 parent=0 volume=20 name=\"Carved files\"\n"
    "element type=4 id=22 parent=21 volume=20 size=100 name=\"f0001.jpg\" attributes=\"CARVED\"\n";

// One host with the plug-in and the scripted engine, registered for one session.
class Browsing {
 public:
  explicit Browsing(kit::BrowseSessionOptions options) {
    EXPECT_TRUE(host_.LoadEngine(ScriptedEngineFile("").u16string()));
    EXPECT_TRUE(host_.LoadPlugin(BesideTheTest(u"" SALVOR_PLUGIN_FILE)));
    session_.emplace(host_, std::move(options));
    host_.DllInitialize(folder_.path().u16string());
    EXPECT_EQ(host_.Register(), 0);
  }
  ~Browsing() {
    host_.Unregister();
    session_.reset();
  }
  kit::BrowseSession& session() { return *session_; }
  kit::PluginHost& host() { return host_; }
  std::u16string Scenario(const std::string& text) { return folder_.Write("source.scn", text).u16string(); }

 private:
  ScratchFolder folder_;
  kit::PluginHost host_;
  std::optional<kit::BrowseSession> session_;
};

kit::BrowseSessionOptions Road(bool extension) {
  kit::BrowseSessionOptions options;
  options.searchOrphaned = false;
  options.useListingExtension = extension;
  options.modifiedDates = true;
  options.silence = std::chrono::seconds(20);
  return options;
}

// Ids counted from the first volume's: every parse renumbers its tree from a counter of
// the process, in tree order.
std::string Line(const kit::BrowseEntry& e, uint64_t base) {
  const auto relative = [&](uint64_t id) { return id == abi::kListingTopLevel ? std::string("top") : std::to_string(id - base); };
  std::ostringstream out;
  out << static_cast<int>(e.kind) << " id=" << relative(e.id.own.id) << "/" << e.id.own.root_id << "/" << e.id.own.sub_id
      << "/" << e.id.own.type << " parent=" << relative(e.parent) << " (" << relative(e.id.parent.id) << "/"
      << e.id.parent.type << ") '"
      << WString(e.name).ToUtf8() << "' ext='" << WString(e.extension).ToUtf8() << "' size=" << e.size << " '"
      << WString(e.sizeText).ToUtf8() << "' attr='" << WString(e.attributes).ToUtf8() << "' c='"
      << WString(e.created).ToUtf8() << "' m='" << WString(e.modified).ToUtf8()
      << "' deleted=" << (e.deleted ? (*e.deleted ? "yes" : "no") : "?") << " carved=" << e.carved
      << " folders=" << e.hasFolders << " files=" << e.hasFiles;
  return out.str();
}

// Every entry of the source, depth first, folders before files, as lines.
std::vector<std::string> WholeTree(kit::BrowseSession& session, uint64_t base) {
  std::vector<std::string> lines;
  std::vector<uint64_t> stack{abi::kListingTopLevel};
  std::vector<uint64_t> files;
  while (!stack.empty()) {
    const uint64_t folder = stack.back();
    stack.pop_back();
    const auto folders = session.Folders(folder);
    EXPECT_TRUE(folders) << folders.why();
    if (!folders) return lines;
    for (auto it = folders->rbegin(); it != folders->rend(); ++it) stack.push_back(it->id.own.id);
    for (const kit::BrowseEntry& sub : *folders) lines.push_back(Line(sub, base));
    if (folder == abi::kListingTopLevel) continue;
    const auto listing = session.Files(folder);
    EXPECT_TRUE(listing && listing->complete) << listing.why();
    if (!listing) return lines;
    EXPECT_EQ(listing->expected, static_cast<int32_t>(listing->files.size()));
    for (const kit::BrowseEntry* file : listing->files) files.push_back(file->id.own.id);
  }
  EXPECT_TRUE(session.FillModifiedDates());
  for (uint64_t id : files) lines.push_back(Line(*session.Entry(id), base));
  return lines;
}

std::vector<std::string> TreeThrough(bool extension) {
  Browsing browsing(Road(extension));
  kit::BrowseSession& session = browsing.session();
  EXPECT_EQ(session.listsThroughExtension(), extension);
  EXPECT_TRUE(session.OpenSource(browsing.Scenario(kScenario)));
  const auto parsed = session.AwaitParse();
  EXPECT_TRUE(parsed && *parsed == kit::Phase::Ready) << parsed.why();
  const auto volumes = session.Folders(abi::kListingTopLevel);
  EXPECT_TRUE(volumes && !volumes->empty());
  if (!volumes || volumes->empty()) return {};
  return WholeTree(session, volumes->front().id.own.id);
}

bool Has(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

TEST(BrowseSessionRoads, TheExtensionAndTheProtocolListTheSameTree) {
  const std::vector<std::string> fast = TreeThrough(true);
  const std::vector<std::string> paced = TreeThrough(false);
  EXPECT_EQ(fast, paced);
  // What the lines hold is the scenario's, not two empty lists alike.
  ASSERT_EQ(fast.size(), 11u);
  EXPECT_TRUE(Has(fast, "'report.final.doc' ext='.doc' size=1234567 '1 234 567' attr='HIDDEN' c='07.03.2015 14:05:09' "
                        "m='08.03.2015 15:06:10' deleted=no carved=0"));
  EXPECT_TRUE(Has(fast, "'big.iso' ext='.iso' size=5000000000 '5 000 000 000' attr='DELETED|HIDDEN'"));
  EXPECT_TRUE(Has(fast, "'Old' ext='' size=0 '' attr='DELETED' c='' m='' deleted=yes carved=0 folders=1 files=1"));
  EXPECT_TRUE(Has(fast, "'Empty' ext='' size=0 '' attr='NORMAL' c='' m='' deleted=no carved=0 folders=0 files=0"));
  EXPECT_TRUE(Has(fast, "'f0001.jpg' ext='.jpg' size=100 '100' attr='CARVED'"));
  EXPECT_TRUE(Has(fast, "carved=1"));
  EXPECT_TRUE(Has(fast, "'r\xc3\xa9sum\xc3\xa9'"));
}

TEST(BrowseSessionRoads, BothRoadsAnswerUnknownFoldersAndClosedSourcesWithTypedErrors) {
  for (const bool extension : {true, false}) {
    SCOPED_TRACE(extension ? "extension" : "protocol");
    Browsing browsing(Road(extension));
    kit::BrowseSession& session = browsing.session();
    const auto early = session.Files(5);
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error(), kit::BrowseError::NoSource);
    ASSERT_TRUE(session.OpenSource(browsing.Scenario(kScenario)));
    const auto again = session.OpenSource(browsing.Scenario(kScenario));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), kit::BrowseError::Busy);
    ASSERT_TRUE(session.AwaitParse());
    for (const uint64_t unknown : {uint64_t{999999}, uint64_t{0}}) {
      const auto folders = session.Folders(unknown);
      ASSERT_FALSE(folders);
      EXPECT_EQ(folders.error(), kit::BrowseError::NotFound);
    }
    const auto described = session.Describe(424242);
    ASSERT_FALSE(described);
    EXPECT_EQ(described.error(), kit::BrowseError::NotFound);
  }
}

// An opening that found nothing is let go (the host registered afresh) and the next
// source opens as the first would have; a source that did open is never let go.
TEST(BrowseSessionRoads, AnotherSourceOpensAfterOneThatFoundNothing) {
  Browsing browsing(Road(true));
  kit::BrowseSession& session = browsing.session();
  const auto kept = session.ResetAfterFailedOpening();
  ASSERT_FALSE(kept);  // nothing failed yet
  ASSERT_TRUE(session.OpenSource(browsing.Scenario("result 0\n")));
  const auto nothing = session.AwaitParse();
  ASSERT_TRUE(nothing);
  ASSERT_EQ(*nothing, kit::Phase::NothingToRecover);
  browsing.host().Unregister();
  ASSERT_TRUE(session.ResetAfterFailedOpening());
  EXPECT_EQ(session.phase(), kit::Phase::Idle);
  EXPECT_TRUE(session.PendingForms().empty());
  EXPECT_EQ(browsing.host().Register(), 0);
  ASSERT_TRUE(session.OpenSource(browsing.Scenario(kScenario)));
  const auto parsed = session.AwaitParse();
  ASSERT_TRUE(parsed);
  ASSERT_EQ(*parsed, kit::Phase::Ready);
  const auto volumes = session.Folders(abi::kListingTopLevel);
  ASSERT_TRUE(volumes);
  ASSERT_EQ(volumes->size(), 2u);
  EXPECT_EQ((*volumes)[0].name, u"C:");
  const auto again = session.ResetAfterFailedOpening();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), kit::BrowseError::Busy);
}

TEST(BrowseSessionRoads, AnInterruptEndsTheWaitForAParse) {
  std::atomic<bool> interrupted{false};
  kit::BrowseSessionOptions options = Road(true);
  options.interrupted = &interrupted;
  Browsing browsing(std::move(options));
  ASSERT_TRUE(browsing.session().OpenSource(browsing.Scenario("wait-cancel timeout=20000\n" + std::string(kScenario))));
  std::thread interrupt([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    interrupted.store(true);
  });
  const auto parsed = browsing.session().AwaitParse();
  interrupt.join();
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error(), kit::BrowseError::Interrupted);
  browsing.session().CancelAll();
}

// ListFolder as a host that has no kit calls it.
struct Collected {
  std::vector<std::string> names;
  std::vector<uint32_t> positions;
};
void SALVOR_CDECL Collect(void* cookie, const abi::ListedEntry* e) {
  auto* c = static_cast<Collected*>(cookie);
  c->names.push_back(WString(e->name).ToUtf8());
  c->positions.push_back(e->position);
}

TEST(ListFolderExport, RefusesBadRequestsAndUnparsedSourcesAndPagesByPosition) {
  Browsing browsing(Road(true));
  const auto list = browsing.host().ExportAs<abi::ListFolderFn>(abi::kExportListFolder);
  ASSERT_NE(list, nullptr);
  Collected c;
  abi::ListingRequest request{sizeof(abi::ListingRequest), 0, abi::kListingTopLevel, 0, 100};
  EXPECT_EQ(list(nullptr, &Collect, &c), abi::kListingBadRequest);
  EXPECT_EQ(list(&request, nullptr, &c), abi::kListingBadRequest);
  abi::ListingRequest shorter = request;
  shorter.structSize = 8;
  EXPECT_EQ(list(&shorter, &Collect, &c), abi::kListingBadRequest);
  // Before any source, and while the parse runs, there is no tree to read.
  EXPECT_EQ(list(&request, &Collect, &c), abi::kListingNotReady);
  kit::BrowseSession& session = browsing.session();
  ASSERT_TRUE(session.OpenSource(browsing.Scenario("delay 1500\n" + std::string(kScenario))));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(list(&request, &Collect, &c), abi::kListingNotReady);
  ASSERT_TRUE(session.AwaitParse());
  EXPECT_TRUE(c.names.empty());

  EXPECT_EQ(list(&request, &Collect, &c), 2);
  EXPECT_EQ(c.names, (std::vector<std::string>{"C:", "D:"}));
  const auto volumes = session.Folders(abi::kListingTopLevel);
  ASSERT_TRUE(volumes);
  request.folder = volumes->front().id.own.id;
  request.what = abi::kListFolders | abi::kListFiles;
  c = {};
  ASSERT_EQ(list(&request, &Collect, &c), 3);  // Docs, Empty, résumé
  const std::vector<std::string> whole = c.names;
  // One at a time, each page starting after the last position told.
  std::vector<std::string> paged;
  request.count = 1;
  for (int page = 0; page < 5; ++page) {
    c = {};
    EXPECT_EQ(list(&request, &Collect, &c), 3);
    if (c.names.empty()) break;
    paged.push_back(c.names.front());
    request.first = c.positions.front() + 1;
  }
  EXPECT_EQ(paged, whole);
  request.folder = 999999;
  EXPECT_EQ(list(&request, &Collect, &c), abi::kListingNotFound);
}

}  // namespace
}  // namespace salvor
