// A hostile source through the host: names that try to leave the output folder, name a
// drive, carry control characters or exceed a component, and a 100-level tree. Whether
// selected or recovered whole, everything written stays inside the folder the host chose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../../unit/source/output_tree.h"
#include "../kit_records.h"
#include "../plugin_host_fixture.h"
#include "abi/query_types.h"
#include "platform/file.h"
#include "records/s_obj_id.h"

namespace salvor {
namespace {
namespace fs = std::filesystem;
using namespace testing_support;

// A name as a quoted scenario value: everything but plain printable ASCII as \uXXXX.
std::string Quoted(std::u16string_view name) {
  std::string q = "\"";
  for (char16_t c : name) {
    if (c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\') {
      q += static_cast<char>(c);
    } else {
      char unit[8];
      std::snprintf(unit, sizeof unit, "\\u%04X", static_cast<unsigned>(c));
      q += unit;
    }
  }
  return q + "\"";
}

const std::u16string kHostile[] = {u"..",   u"a/../../x", u"..\\..\\x", u"C:", u"ctl\x01\x1f", u".",
                                   std::u16string(300, u'n') + u".txt", u"/abs", u"\\\\?\\C:\\x"};
constexpr int kDepth = 100;

std::string HostileSource() {
  std::string s = "result 1\nelement type=1 id=1 name=\"C:\"\n";
  int id = 2;
  for (const std::u16string& n : kHostile)
    s += "element type=2 id=" + std::to_string(id++) + " parent=0 volume=1 name=" + Quoted(n) + "\n";
  // Files beside folders of the same names would only collide with them.
  s += "element type=2 id=50 parent=0 volume=1 name=\"files\"\n";
  id = 51;
  for (const std::u16string& n : kHostile)
    s += "element type=4 id=" + std::to_string(id++) + " parent=50 volume=1 size=1 name=" + Quoted(n) + "\n";
  for (int level = 0, parent = 0; level < kDepth; parent = 100 + level++)
    s += "element type=2 id=" + std::to_string(100 + level) + " parent=" + std::to_string(parent) +
         " volume=1 name=\"d" + std::to_string(level % 10) + "\"\n";
  s += "element type=4 id=300 parent=" + std::to_string(100 + kDepth - 1) + " volume=1 size=1 name=\"../../deep\"\n";
  s += "element type=1 id=400 name=" + Quoted(u"..\\..\\v") + "\n";
  s += "element type=4 id=401 parent=0 volume=400 size=1 name=" + Quoted(u"..\\up") + "\n";
  return s;
}

class HostileNames : public PluginHostTest {
 protected:
  // Recovers `objects` into an empty output folder and checks that everything the
  // recovery wrote lies inside it, in dated folders; the number of entries written.
  size_t RecoverInside(std::vector<sObjID> objects) {
    fs::remove_all(out_);
    fs::create_directories(out_);
    std::set<fs::path> before;
    for (const fs::path& p : EntriesBelow(folder_.path())) before.insert(p);
    const size_t formsBefore = FormsStartingWith(host_.Received(), u"Recovered ");
    PostRecovery(out_, std::move(objects));
    EXPECT_TRUE(host_.WaitUntil([&](const auto& all) { return FormsStartingWith(all, u"Recovered ") > formsBefore; }, 60000));
    const fs::path walkedOut = Walkable(out_);
    size_t written = 0;
    for (const fs::path& p : EntriesBelow(folder_.path())) {
      if (before.count(p) != 0) continue;
      ++written;
      EXPECT_TRUE(Inside(walkedOut, p)) << p;
      if (p.parent_path() == walkedOut) {
        EXPECT_EQ(p.filename().string().rfind("Recovered backup.scn ", 0), 0u) << p;
      }
    }
    return written;
  }
  // The last recovery's dated folder.
  fs::path Dated() const {
    for (const fs::directory_entry& e : fs::directory_iterator(out_)) return e.path();
    return {};
  }
  fs::path out_ = folder_.path() / "out";
};

TEST_F(HostileNames, EverythingWrittenStaysInsideTheChosenFolderInBothModes) {
  OpenAndParse(HostileSource());

  // Selection: one hostile folder of the volume "C:" and the whole second volume.
  ASSERT_EQ(host_.Post(query_type::kRootLayer, nullptr), 0);
  ASSERT_TRUE(host_.WaitUntil([](const auto& all) { return CountOf(all, 24) >= 2; }, 20000));
  const std::vector<kit::NodeInfo> volumes = RecordsOf<kit::NodeInfo>(host_.Received(), 24);
  ASSERT_EQ(volumes.size(), 2u);
  const sObjID volumeC = ToObjID(volumes[0].info.id);
  ASSERT_EQ(host_.Post(query_type::kSubLayer, &volumeC), 0);
  ASSERT_TRUE(host_.WaitUntil([](const auto& all) { return CountOf(all, 67) >= 1; }, 20000));
  const std::vector<kit::NodeInfo> nodes = RecordsOf<kit::NodeInfo>(host_.Received(), 24);
  // The tree splits folder names at separators: "a/../../x" and its kind end in "x".
  auto folderNamed = [&](std::u16string_view name) {
    const auto it = std::find_if(nodes.begin() + 2, nodes.end(), [&](const kit::NodeInfo& n) { return n.name == name; });
    return it == nodes.end() ? std::optional<sObjID>() : ToObjID(it->info.id);
  };
  const std::optional<sObjID> x = folderNamed(u"x"), drive = folderNamed(u"C:");
  ASSERT_TRUE(x && drive);
  EXPECT_GT(RecoverInside({*x, *drive, ToObjID(volumes[1].info.id)}), 4u);
  // The ancestor "C:" is made "C" in this mode too.
  EXPECT_TRUE(fs::is_directory(Dated() / "C" / "x")) << Dated();
  EXPECT_TRUE(fs::is_directory(Dated() / "C" / "C")) << Dated();
  // The tree keeps a file's last component ("..\\up" is "up").
  EXPECT_TRUE(fs::exists(Dated() / ".._.._v" / "up")) << Dated();

  EXPECT_GT(RecoverInside({sObjID(kTopLayerMarker)}), OnWindows() ? 20u : 100u);
  // The file at the bottom of the chain arrived, one component, 100 folders down.
  std::u16string deep = u"\\\\?\\" + fs::absolute(Dated()).u16string() + u"\\C";
  for (int level = 0; level < kDepth; ++level) deep += u"\\d" + std::u16string(1, static_cast<char16_t>(u'0' + level % 10));
  EXPECT_TRUE(os::PathExists(deep + u"\\.._.._deep"));
}

}  // namespace
}  // namespace salvor
