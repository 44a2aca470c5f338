// The scripted engine loaded through the platform layer, as the plug-in loads it: its
// exports, the scenario's steps through the callbacks, saves confined to their
// directory, the environment scenario, and the variants without one export.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "contract/engine_exports.h"
#include "contract/engine_extensions.h"
#include "platform/module.h"
#include "platform/utf8.h"
#include "tree/tree.h"

namespace {
namespace fs = std::filesystem;

// Tests write small scenario files, load the engine library and compare what it does with exact
// lists, texts and bytes. Parse events travel from the engine through plain function callbacks
// into the shared `g_seen`, which the fixture resets before each test. Saves and the
// environment-driven exports are called directly through looked-up symbols, and their files and
// return values are inspected. Variables that configure the engine are set before it is loaded,
// and looked-up functions are used only while the `Engine` object that owns the library is alive.
bool OnWindows() { return fs::path::preferred_separator == L'\\'; }

// Engines are found relative to the test program: two levels up from the executable's path, then
// `engines/scripted`. The build must keep that layout, or every load here fails.
fs::path EngineDirectory() {
  return fs::path(salvor::os::ExecutablePath()).parent_path().parent_path() / "engines" / "scripted";
}
fs::path EngineFile(const fs::path& dir) { return dir / (OnWindows() ? "kqdemo.dll" : "libkqdemo.so"); }

// Owns one loaded library for the length of a scope. Function pointers from `Get` and memory the
// engine hands out end with it, so declare it before anything that uses them. Do not copy an
// `Engine`: both copies would unload the same handle.
struct Engine {
  explicit Engine(const fs::path& dir) : handle(salvor::os::LoadModuleFromPath(EngineFile(dir).u16string())) {}
  ~Engine() {
    if (handle) salvor::os::UnloadModule(handle);
  }
  // The cast is unchecked, so `Fn` must match the export's real signature. A null result means the
  // export is absent, which the variant test relies on.
  template <typename Fn>
  Fn Get(const char* name) const {
    return reinterpret_cast<Fn>(salvor::os::FindSymbol(handle, name));
  }
  salvor::os::ModuleHandle handle;
};

// What the callbacks saw.
struct Seen {
  std::vector<std::string> events;
  // Borrowed from the test that sets it; when null, elements are only logged.
  salvor::xTree* tree = nullptr;
  // Points into the engine's own memory and is not a copy, so it can be read only while those rows
  // and the library remain.
  const ProgressRow* lastRows = nullptr;
  uint8_t lastRowCount = 0;
  // When set, the status callback stores 1 here, which lets a test cancel at a known step without
  // a second thread.
  std::atomic<uint8_t>* cancelOnStatus = nullptr;
};
// Global because the callback signatures carry no context argument through which a test could pass
// its own object.
Seen g_seen;

// Turns a null pointer into the visible text "(null)", so a missing name can be told from an empty
// one in the event list.
std::string Utf8(const char16_t* t) { return t ? salvor::Utf16ToUtf8(t) : "(null)"; }

int32_t SALVOR_CDECL OnElement(UGElement* e) {
  g_seen.events.push_back("element " + Utf8(e->name) + " type=" + std::to_string(e->type));
  if (g_seen.tree) g_seen.tree->AddElement(e);
  return 0;
}
void SALVOR_CDECL OnPercent(double p) {
  std::ostringstream s;
  // NaN is tested first because converting it to an integer is undefined. Other values are
  // truncated, not clamped, so 250 is logged as 250.
  s << "percent " << (std::isnan(p) ? std::string("nan") : std::to_string(static_cast<int>(p)));
  g_seen.events.push_back(s.str());
}
void SALVOR_CDECL OnStatus(const char16_t* t) {
  g_seen.events.push_back("status " + Utf8(t));
  if (g_seen.cancelOnStatus) g_seen.cancelOnStatus->store(1);
}
void SALVOR_CDECL OnRows(const char16_t* text, uint8_t percent, const ProgressRow* rows, uint8_t count,
                         const uint64_t* bytes) {
  // `bytes` is an optional pointer: "null" in the log means the engine passed none, which differs
  // from a count of 0.
  std::string line = "rows " + Utf8(text) + " " + std::to_string(percent) + " bytes=" +
                     (bytes ? std::to_string(*bytes) : std::string("null"));
  for (uint8_t i = 0; i < count; ++i) {
    line += " " + Utf8(rows[i].name) + ":" + std::to_string(rows[i].value) + ":" + std::to_string(rows[i].threshold);
  }
  g_seen.events.push_back(line);
  // Only the pointer is kept, on purpose: the lifetime test reads the rows through it after the
  // parse has returned.
  g_seen.lastRows = rows;
  g_seen.lastRowCount = count;
}

class ScriptedEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps runs that share the temporary directory from meeting in one folder.
    dir_ = fs::temp_directory_path() / ("salvor-scripted-" + std::to_string(std::random_device()()));
    fs::create_directories(dir_);
    // Also drops the raw `tree` and `cancelOnStatus` pointers of the test before, whose targets
    // were locals that no longer exist.
    g_seen = Seen{};
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path Write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned. Binary mode keeps line ends as written.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }
  // Runs one scenario with all four callbacks attached and returns the engine's result. Without
  // `cancel`, the engine watches a static byte that stays 0. A missing export records a failure
  // and gives -999, a value no scenario here uses as its result.
  int32_t Parse(const Engine& engine, const fs::path& scenario, std::atomic<uint8_t>* cancel = nullptr) {
    static std::atomic<uint8_t> noCancel{0};
    auto run = engine.Get<RunUGParseFn>(kExportRunUGParse);
    EXPECT_NE(run, nullptr);
    if (run == nullptr) return -999;
    return run(scenario.u16string().c_str(), u"key", OnElement, reinterpret_cast<const uint8_t*>(cancel ? cancel : &noCancel),
               7, OnPercent, OnStatus, OnRows);
  }
  fs::path dir_;
};

// The percent steps repeat, go backwards, are NaN and exceed 100, and each is expected unchanged:
// the engine forwards values without filtering. The last element has no name, which arrives as a
// null pointer and is logged as "(null)".
TEST_F(ScriptedEngineTest, ParseReportsTheScenarioThroughTheCallbacks) {
  Engine engine(EngineDirectory());
  ASSERT_NE(engine.handle, nullptr) << salvor::Utf16ToUtf8(salvor::os::LastModuleError());
  const fs::path scenario = Write("parse.txt", R"(# a parse with every kind of step
result -2
element type=1 id=1 name="C:"
percent 10
percent 10
percent 5
percent nan
percent 250
element type=2 id=2 parent=0 volume=1 name="odd name \u00e9\u4e2d" attributes="| HIDDEN |" created=" 1.02.2003"
element type=4 id=3 parent=2 volume=1 size=12 name="say \"hi\".txt" a=0x1122334455667788 b=7 c=9 data=0a0b0c
element type=4 id=4 parent=0
status "Scanning"
rows text="Found" percent=40 bytes=4096 row="Files:3:1" row="Deleted: x:0:5"
delay 5
rows text="Again" percent=41
)");
  auto root = salvor::CreateTreeRoot(1);  // the elements go through a real tree too
  // From here `OnElement` also adds each element to this tree, so the fields that the event text
  // omits can be checked below.
  g_seen.tree = root.get();
  EXPECT_EQ(Parse(engine, scenario), -2);
  const std::vector<std::string> expected = {
      "element C: type=1", "percent 10", "percent 10", "percent 5", "percent nan", "percent 250",
      "element odd name \u00e9\u4e2d type=2", "element say \"hi\".txt type=4", "element (null) type=4", "status Scanning",
      "rows Found 40 bytes=4096 Files:3:1 Deleted: x:0:5", "rows Again 41 bytes=null"};
  // Compares the whole list, so an extra, missing or reordered callback fails as well as a wrong
  // value.
  EXPECT_EQ(g_seen.events, expected);
  // The rows stay valid after the parse returned.
  ASSERT_EQ(g_seen.lastRowCount, 0);
  // The first child of the root is "C:" (id 1); its first child is the folder with id 2, and that
  // folder holds file id 3. The folder's attributes were given as "| HIDDEN |" and its date as "
  // 1.02.2003", so the checks below cover the tidied forms.
  const salvor::xTree* folder = root->children()[0]->children()[0];
  ASSERT_EQ(folder->name().ToUtf8(), "odd name \u00e9\u4e2d");
  EXPECT_EQ(folder->attributes().ToUtf8(), "HIDDEN");
  EXPECT_EQ(folder->created().ToUtf8(), "01.02.2003");
  const salvor::xTree* file = folder->children()[0];
  EXPECT_EQ(file->name().ToUtf8(), "say \"hi\".txt");
  EXPECT_EQ(file->size(), 12u);
  // A value using all eight bytes would show a cut to 32 bits; the three bytes 0a0b0c give the
  // length below.
  EXPECT_EQ(file->engineValueA(), 0x1122334455667788ull);
  EXPECT_EQ(file->engineDataLength(), 3u);
}

// `OnRows` saved only a pointer, so reading the name, 9 and 2 from "Files:9:2" after `Parse`
// returned proves the engine keeps the rows itself. `engine` must still be loaded at that point.
TEST_F(ScriptedEngineTest, RowsOutliveTheParseUntilTheNext) {
  Engine engine(EngineDirectory());
  const fs::path scenario = Write("rows.txt", "rows text=\"t\" percent=1 row=\"Files:9:2\"\n");
  Parse(engine, scenario);
  // An assertion, not an expectation, because the lines below index the first row.
  ASSERT_EQ(g_seen.lastRowCount, 1);
  EXPECT_EQ(Utf8(g_seen.lastRows[0].name), "Files");
  EXPECT_EQ(g_seen.lastRows[0].value, 9u);
  EXPECT_EQ(g_seen.lastRows[0].threshold, 2u);
}

// The status callback sets the byte before the wait step is reached. The missing "late" element
// shows that steps after a cancelled wait do not run, while the scenario's own result, 3, is still
// returned.
TEST_F(ScriptedEngineTest, AParseWaitsForTheCancelByteAndStops) {
  Engine engine(EngineDirectory());
  const fs::path scenario = Write("cancel.txt", "result 3\nstatus \"go\"\nwait-cancel timeout=20000\nelement type=1 id=1 name=\"late\"\n");
  std::atomic<uint8_t> cancel{0};
  g_seen.cancelOnStatus = &cancel;  // the "user" cancels when the status arrives
  EXPECT_EQ(Parse(engine, scenario, &cancel), 3);
  EXPECT_EQ(g_seen.events, std::vector<std::string>({"status go"}));
}

// A misspelt key and a missing file both give 0, and neither reaches a callback; `g_seen` collects
// over both calls, so one check covers them.
TEST_F(ScriptedEngineTest, AScenarioWithAnErrorIsAFailedParse) {
  Engine engine(EngineDirectory());
  EXPECT_EQ(Parse(engine, Write("bad.txt", "element typo=1\n")), 0);
  EXPECT_EQ(Parse(engine, dir_ / "missing.txt"), 0);
  EXPECT_TRUE(g_seen.events.empty());
}

// Rules are matched by the element's name, with `save-default` for the rest. A rule's own size
// beats the element's: "big.bin" is saved with size 5 but comes out at 3000000 bytes. Without one
// the element's size counts, so 7 bytes of the repeated text "abc" give "abcabca".
TEST_F(ScriptedEngineTest, SavesWriteContentsOnlyInsideTheirDirectory) {
  Engine engine(EngineDirectory());
  auto save = engine.Get<SaveUGFileFn>(kExportSaveUGFile);
  ASSERT_NE(save, nullptr);
  const fs::path scenario = Write("save.txt", R"(save name="big.bin" size=3000000 pattern=counter result=1
save name="text.txt" pattern=text:abc result=4
save name="full.bin" result=-5
save name="other.bin" result=-3 write=1 pattern=byte:41
save-default result=2
save name="text.txt" result=9
save-default result=3
)");
  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  // The plug-in hands Windows-style directories with the long-path prefix.
  const std::u16string outDir = u"\\\\?\\" + out.u16string() + u"\\";
  const uint8_t cancel = 0;
  auto saveNamed = [&](const char16_t* name, uint64_t size) {
    // Value-initialised, so every field other than the name and size is zero or null.
    UGElement e{};
    e.name = name;
    e.size = size;
    return save(scenario.u16string().c_str(), &e, outDir.c_str(), &cancel);
  };
  EXPECT_EQ(saveNamed(u"big.bin", 5), 1);
  EXPECT_EQ(saveNamed(u"text.txt", 7), 4);  // the first rule for a name, and the first default, win
  EXPECT_EQ(saveNamed(u"full.bin", 7), -5);
  EXPECT_EQ(saveNamed(u"other.bin", 2), -3);
  EXPECT_EQ(saveNamed(u"plain", 0), 2);
  // The default rule would return 2 for these names, so 0 shows that the name check comes before
  // the rules. Both slash directions are tried because a backslash is an ordinary file name
  // character outside Windows.
  for (const char16_t* hostile : {u"..", u".", u"../escape", u"..\\escape", u"sub/x", u""}) {
    EXPECT_EQ(saveNamed(hostile, 1), 0) << Utf8(hostile);
  }
  ASSERT_EQ(fs::file_size(out / "big.bin"), 3000000u);
  std::ifstream big(out / "big.bin", std::ios::binary);
  std::vector<char> bytes(300000);
  big.read(bytes.data(), bytes.size());
  // The counter pattern puts i % 251 at offset i, so offset 997 must hold 244. The stride 997
  // shares no factor with 251, so the samples meet every residue. The cast is needed because
  // `char` may be signed.
  for (size_t i = 0; i < bytes.size(); i += 997) ASSERT_EQ(static_cast<uint8_t>(bytes[i]), i % 251) << i;
  std::ifstream text(out / "text.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(text), {}), "abcabca");
  EXPECT_FALSE(fs::exists(out / "full.bin"));  // a failed save writes nothing by default
  std::ifstream other(out / "other.bin", std::ios::binary);
  // The pattern's 41 is hexadecimal, the letter A, and the element's size is 2. `write=1` is what
  // makes this failed save leave a file, unlike "full.bin".
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "AA");
  EXPECT_EQ(fs::file_size(out / "plain"), 0u);
  // Nothing appeared outside the output directory.
  std::vector<std::string> beside;
  for (auto& entry : fs::directory_iterator(dir_)) beside.push_back(entry.path().filename().string());
  // Directory iteration has no defined order, so the names are sorted before comparing.
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, std::vector<std::string>({"out", "save.txt"}));
  size_t inside = std::distance(fs::directory_iterator(out), fs::directory_iterator());
  // The four are "big.bin", "text.txt", "other.bin" and "plain"; a fifth would be a file left by a
  // failed or refused save.
  EXPECT_EQ(inside, 4u);
}

// Covers a rule that waits for the cancel and then still completes its 10 bytes with result 6, and
// a large save that is broken off. The byte stays set after the first, so the second starts
// already cancelled.
TEST_F(ScriptedEngineTest, ASaveSeesTheCancelByte) {
  Engine engine(EngineDirectory());
  auto save = engine.Get<SaveUGFileFn>(kExportSaveUGFile);
  const fs::path scenario = Write("cancel-save.txt", "save name=\"waits\" size=10 wait-cancel=1 result=6\n"
                                                     "save name=\"huge\" size=400000000 result=1\n");
  const std::u16string outDir = dir_.u16string() + u"\\";
  std::atomic<uint8_t> cancel{0};
  UGElement e{};
  e.name = u"waits";
  // A second thread is needed because the save blocks this one until the byte changes. It is
  // joined before `cancel` leaves scope.
  std::thread user([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancel.store(1);
  });
  // Returns only once the cancel byte is set, with the scenario's result.
  EXPECT_EQ(save(scenario.u16string().c_str(), &e, outDir.c_str(), reinterpret_cast<const uint8_t*>(&cancel)), 6);
  user.join();
  EXPECT_EQ(fs::file_size(dir_ / "waits"), 10u);
  // A set cancel byte stops the writing of a large file at once, and what was cut short is
  // neither left behind nor called a success.
  e.name = u"huge";
  EXPECT_EQ(save(scenario.u16string().c_str(), &e, outDir.c_str(), reinterpret_cast<const uint8_t*>(&cancel)), 0);
  EXPECT_FALSE(fs::exists(dir_ / "huge"));
  auto lastSave = engine.Get<KqLastSaveFn>(kExportKqLastSave);
  ASSERT_NE(lastSave, nullptr);
  // `path` starts as "x" so that the empty text expected below proves the call wrote to it.
  char16_t path[64] = u"x", reason[64] = {};
  lastSave(path, 64, reason, 64);
  EXPECT_EQ(Utf8(path), "");
  EXPECT_EQ(Utf8(reason), "cancelled");
}

TEST_F(ScriptedEngineTest, SaveTimesAreWrittenToTheNamedFileAtUnload) {
  const fs::path scenario = Write("s.scn", "result 1\nsave name=\"slow\" delay=20\n");
  const fs::path times = dir_ / "times.txt";
  // Static because POSIX `putenv` keeps the caller's string as part of the environment instead of
  // copying it; a local would leave a dangling entry.
  static std::string setting;
  setting = "SALVOR_SCRIPTED_SAVE_TIMES=" + times.string();
  putenv(setting.data());
  {
    Engine engine(EngineDirectory());
    auto save = engine.Get<SaveUGFileFn>(kExportSaveUGFile);
    ASSERT_NE(save, nullptr);
    const std::u16string dir = (dir_ / "out").u16string();
    fs::create_directories(dir_ / "out");
    const uint8_t cancel = 0;
    // One save with a delay rule, one without a rule and one refused name: three calls, which is
    // the total expected in the file.
    for (const char16_t* name : {u"slow", u"fast", u".."}) {
      UGElement e{};
      e.name = name;
      save(scenario.u16string().c_str(), &e, dir.c_str(), &cancel);
    }
    EXPECT_FALSE(fs::exists(times));  // written once, at unload
  }
  // A separate static string replaces the entry, so later tests do not inherit a path into a
  // directory that `TearDown` removes.
  static std::string clear = "SALVOR_SCRIPTED_SAVE_TIMES=";
  putenv(clear.data());
  std::ifstream in(times);
  std::string calls;
  // Stays below the 0.02 limit if the file is missing, so an unwritten file cannot pass.
  double seconds = -1;
  std::getline(in, calls, ' ');
  // Skips the second label up to its equals sign, at most 8 characters, which leaves the stream at
  // the number.
  in.ignore(8, '=');
  in >> seconds;
  EXPECT_EQ(calls, "saves=3");  // a refused save is a call too
  EXPECT_GE(seconds, 0.02);     // the rule's delay is inside the timed call
  EXPECT_LT(seconds, 10.0);
}

// The scenario claims 31 drives and lists 35. The count is passed on as claimed, while the filling
// stops at the array's capacity, so a caller must not use the count as a bound for reading.
TEST_F(ScriptedEngineTest, AHostileDriveCountIsReportedButAtMostThirtyEntriesAreFilled) {
  std::string drives = "drive-count 31\n";
  // Letters wrap after Z: index 29 gives 29 % 26 = 3, the D expected in the last filled entry, and
  // index 30 would give E.
  for (int i = 0; i < 35; ++i) drives += "drive letter=" + std::string(1, static_cast<char>('A' + i % 26)) + " type=\"Fixed\"\n";
  const fs::path env = Write("env-many.txt", drives);
  static std::string setting;
  setting = "SALVOR_SCRIPTED_ENV=" + env.string();
  putenv(setting.data());
  Engine engine(EngineDirectory());
  int32_t count = 0;
  std::vector<DriveEntry> entries(kMaxDriveEntries + 1);
  // A marker in the one extra entry: writing a 31st drive would turn this Z into an E.
  entries[kMaxDriveEntries].letter = 'Z';
  engine.Get<GetDrvListFn>(kExportGetDrvList)(&count, entries.data());
  EXPECT_EQ(count, 31);
  EXPECT_EQ(entries[kMaxDriveEntries - 1].letter, 'D');
  EXPECT_EQ(entries[kMaxDriveEntries].letter, 'Z');  // the 31st entry is never written
  static std::string clear = "SALVOR_SCRIPTED_ENV=";
  putenv(clear.data());
}

// These exports take no scenario path, so the engine finds its scenario through an environment
// variable. Each call also adds a line to the log the scenario names, which checks the arguments
// and the order of calls.
TEST_F(ScriptedEngineTest, TheEnvironmentScenarioServesTheExportsWithoutAPath) {
  const fs::path calls = dir_ / "calls.log";
  // `generic_string` gives forward slashes, since a backslash inside a quoted scenario text starts
  // an escape.
  const fs::path env = Write("env.txt", "product-code 24\nassociated 1\ncalls \"" + calls.generic_string() +
                                            "\"\ndrive letter=C type=\"Fixed\" device=\"Disk 0\" fs=NTFS size=1234567\n"
                                            "drive letter=D type=\"CDROM\"\n"
                                            "drive type=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\" size=5\n");
  static std::string setting;
  setting = "SALVOR_SCRIPTED_ENV=" + env.string();
  putenv(setting.data());
  Engine engine(EngineDirectory());
  EXPECT_EQ(engine.Get<GetProductCodeFn>(kExportGetProductCode)(), 24);
  EXPECT_EQ(engine.Get<GetAssociatedFilesFn>(kExportGetAssociatedFiles)(u"x.bkf", nullptr), 1);
  engine.Get<SetSearchOrphanedFoldersFn>(kExportSetSearchOrphanedFolders)(1);
  engine.Get<UseExternStatusStringsFn>(kExportUseExternStatusStrings)(0);
  // Starts at -1 so that the 3 below must come from the call; with no `drive-count` step the count
  // is the number of `drive` lines.
  int32_t count = -1;
  std::vector<DriveEntry> entries(kMaxDriveEntries);
  engine.Get<GetDrvListFn>(kExportGetDrvList)(&count, entries.data());
  ASSERT_EQ(count, 3);
  EXPECT_EQ(entries[0].letter, 'C');
  EXPECT_STREQ(entries[0].typeText, "Fixed");
  EXPECT_STREQ(entries[0].deviceText, "Disk 0");
  EXPECT_STREQ(entries[0].fileSystem, "NTFS");
  EXPECT_EQ(entries[0].size, 1234567.0);
  EXPECT_STREQ(entries[1].typeText, "CDROM");
  EXPECT_STREQ(entries[1].fileSystem, "");
  EXPECT_EQ(entries[2].letter, 0);
  // A text as long as its field fills it without a terminator.
  EXPECT_EQ(std::string(entries[2].typeText, 16), "ABCDEFGHIJKLMNOP");
  // Read while the engine is still loaded, so each line must reach the file during its call and
  // not at unload.
  std::ifstream log(calls);
  std::string all((std::istreambuf_iterator<char>(log)), {});
  EXPECT_EQ(all,
            "GetProductCode\nGetAssociatedFiles path=x.bkf\nSetSearchOrphanedFolders 1\nUseExternStatusStrings 0\n"
            "GetDrvList\n");
  static std::string clear = "SALVOR_SCRIPTED_ENV=";
  putenv(clear.data());
}

// Loads the full engine, then one variant per export from a folder named "without-" plus that
// export. Each of the seven variants is asked for all seven names, so a variant lacking a second
// export fails too.
TEST_F(ScriptedEngineTest, EachVariantLacksExactlyOneExport) {
  const char* names[] = {kExportSetSearchOrphanedFolders, kExportUseExternStatusStrings, kExportRunUGParse,
                         kExportSaveUGFile,  kExportGetAssociatedFiles, kExportGetProductCode, kExportGetDrvList};
  {
    Engine full(EngineDirectory());
    for (const char* n : names) EXPECT_NE(full.Get<void*>(n), nullptr) << n;
  }
  for (const char* missing : names) {
    Engine variant(EngineDirectory() / (std::string("without-") + missing));
    ASSERT_NE(variant.handle, nullptr) << missing;
    for (const char* n : names) {
      // Passes when "not found" and "is the missing one" agree, which checks absence and presence
      // in one line. The name becomes a `std::string` so that the text is compared, not the
      // pointers.
      EXPECT_EQ(variant.Get<void*>(n) == nullptr, std::string(n) == missing) << missing << " " << n;
    }
  }
}

}  // namespace
