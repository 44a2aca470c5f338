// The connector against the scripted engine and its variants, each loaded by full path
// first so that the connector's load by the bare name "kqdemo.dll" finds that one.
#include "source/dll_connector.h"

#include <gtest/gtest.h>

#include "scripted_engine_fixture.h"

namespace salvor {
namespace {
using namespace testing_support;

// One engine variant and what Load must make of it. The flags after `loads` tell which function
// pointers are set, and `lines` is the log up to the unloading.
struct LoadCase {
  const char* variant;  // "" the full engine; null: no engine at all
  bool loads;
  bool runParse, save, orphaned, externStrings, associated;
  std::vector<std::string> lines;
};

const std::vector<std::string> kUnloadLines = {"Simple dll unloading", "Simple dll unloaded"};

// RunUGParse and SaveUGFile are required: without one, Load fails and the pointers looked up after
// it stay null. The other three are optional, and Load succeeds without them. GetAssociatedFiles
// is found even when RunUGParse is missing, and it has no log line, so only its pointer shows
// whether it was there.
const LoadCase kLoadCases[] = {
    {"", true, true, true, true, true, true,
     {"KQX dll was chosen", "RunUGParse was initialized", "SaveUGFile was initialized",
      "UseExternStatusStrings was initialized", "SetSearchOrphanedFolders was initialized"}},
    {nullptr, false, false, false, false, false, false, {"KQX dll was chosen", "Unable to load simple dll"}},
    {"without-RunUGParse", false, false, false, false, false, true,
     {"KQX dll was chosen", "ERROR: Unable to find RunUGParse export function"}},
    {"without-SaveUGFile", false, true, false, false, false, true,
     {"KQX dll was chosen", "RunUGParse was initialized", "ERROR: Unable to find SaveUGFile export function"}},
    {"without-SetSearchOrphanedFolders", true, true, true, false, true, true,
     {"KQX dll was chosen", "RunUGParse was initialized", "SaveUGFile was initialized",
      "UseExternStatusStrings was initialized", "ERROR: Unable to find SetSearchOrphanedFolders export function",
      "SetSearchOrphanedFolders was initialized"}},
    {"without-UseExternStatusStrings", true, true, true, true, false, true,
     {"KQX dll was chosen", "RunUGParse was initialized", "SaveUGFile was initialized",
      "UseExternStatusStrings was initialized", "SetSearchOrphanedFolders was initialized"}},
    {"without-GetAssociatedFiles", true, true, true, true, true, false,
     {"KQX dll was chosen", "RunUGParse was initialized", "SaveUGFile was initialized",
      "UseExternStatusStrings was initialized", "SetSearchOrphanedFolders was initialized"}},
};

TEST(DllConnector, LoadsWhatTheEngineExportsAndLogsEveryStepAndTheUnloading) {
  for (const LoadCase& c : kLoadCases) {
    SCOPED_TRACE(c.variant ? (*c.variant ? c.variant : "full engine") : "no engine");
    // Local to the iteration, so one variant is let go before the next is loaded. Declared ahead
    // of the connector, it also outlives it.
    std::unique_ptr<LoadedEngine> engine;
    if (c.variant != nullptr) {
      engine = std::make_unique<LoadedEngine>(c.variant);
      ASSERT_NE(engine->handle(), nullptr) << Utf16ToUtf8(os::LastModuleError());
    }
    // Opened before the connector exists and closed after its block, because the unloading lines
    // come from the connector's destructor.
    ScratchLog log;
    {
      xDllConnector connector;
      EXPECT_EQ(connector.kind, 0);
      // The path is the same for every case, so a difference in the result comes from the variant
      // alone.
      EXPECT_EQ(connector.Load(u"C:\\images\\source.dmp"), c.loads);
      EXPECT_EQ(connector.kind, kKqEngineKind);  // whether or not the engine was found
      if (engine) {
        // The bare-name load found the engine the test loaded, not another one.
        EXPECT_EQ(connector.module, engine->handle());
      } else {
        EXPECT_EQ(connector.module, nullptr);
      }
      // Checked pointer by pointer, since the log does not tell which optional exports were found.
      EXPECT_EQ(connector.RunUGParse != nullptr, c.runParse);
      EXPECT_EQ(connector.SaveUGFile != nullptr, c.save);
      EXPECT_EQ(connector.SetSearchOrphanedFolders != nullptr, c.orphaned);
      EXPECT_EQ(connector.UseExternStatusStrings != nullptr, c.externStrings);
      EXPECT_EQ(connector.GetAssociatedFiles != nullptr, c.associated);
    }
    // The unloading lines end every case, loaded or not: the full engine gives 5 + 2 = 7 lines, no
    // engine 2 + 2 = 4.
    std::vector<std::string> expected = c.lines;
    expected.insert(expected.end(), kUnloadLines.begin(), kUnloadLines.end());
    const std::vector<std::string> lines = log.Close();
    EXPECT_TRUE(HasRun(lines, expected)) << Joined(lines);
  }
}

TEST(DllConnector, ResolvedPointersCallIntoTheLoadedEngine) {
  ScratchFolder folder;
  // Written into the scenario with generic_string, which uses forward slashes, so no backslash
  // stands inside the quoted path.
  const std::filesystem::path calls = folder.path() / "calls.log";
  EnvironmentScenario env(folder.Write("env.txt", "associated 1\ncalls \"" + calls.generic_string() + "\"\n"));
  LoadedEngine engine("");
  ASSERT_NE(engine.handle(), nullptr);
  xDllConnector connector;
  // An empty source path is enough: the engine is found by its own name, not through the path.
  ASSERT_TRUE(connector.Load(WString()));
  // The 1 is the answer scripted by "associated 1" above.
  EXPECT_EQ(connector.GetAssociatedFiles(u"C:\\a.dmp", nullptr), 1);
  connector.SetSearchOrphanedFolders(1);
  connector.UseExternStatusStrings(0);
  // This export has no member in the connector, so it is looked up by name and cast. The cast is
  // unchecked: GetProductCodeFn must match the export's signature and calling convention.
  const auto getProductCode = reinterpret_cast<GetProductCodeFn>(connector.FindExport(kExportGetProductCode));
  ASSERT_NE(getProductCode, nullptr);
  EXPECT_EQ(getProductCode(), 0);
  EXPECT_EQ(connector.FindExport("NoSuchExport"), nullptr);

  // The engine is still loaded here, so this relies on each call being written out when it is
  // made, not at unloading.
  std::ifstream in(calls);
  std::vector<std::string> seen;
  for (std::string line; std::getline(in, line);) seen.push_back(line);
  // Proves order and arguments as well as the calls themselves. The failed lookup of
  // "NoSuchExport" leaves no line.
  EXPECT_EQ(seen, (std::vector<std::string>{"GetAssociatedFiles path=C:\\a.dmp", "SetSearchOrphanedFolders 1",
                                            "UseExternStatusStrings 0", "GetProductCode"}));
}

// The destructor logs its two lines without asking whether a module was loaded. The connector's
// block ends before the log is closed, so they are in it.
TEST(DllConnector, AConnectorNeverLoadedUnloadsNothingButLogsBothLines) {
  ScratchLog log;
  { xDllConnector connector; }
  const std::vector<std::string> lines = log.Close();
  EXPECT_TRUE(HasRun(lines, kUnloadLines)) << Joined(lines);
}

// Load is never called, so there is no module to search; the lookup must give null even for one of
// the engine's own export names.
TEST(DllConnector, AFindExportWithoutModuleFindsNothing) {
  xDllConnector connector;
  EXPECT_EQ(connector.FindExport(kExportGetDrvList), nullptr);
}

}  // namespace
}  // namespace salvor
