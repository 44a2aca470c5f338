/*
 * Drives the engine through its exported functions and turns what its callbacks deliver into plain
 * values that tests can compare. Parse points a file-wide log at its result, installs the sinks,
 * runs the engine and takes the sinks out again. A recorded element can later be rebuilt and
 * handed to a save, whose outcome is then fetched by a separate call.
 */
#include "engine_harness.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/module.h"
#include "platform/sha256.h"
#include "platform/utf8.h"

namespace salvor::tsk_test {
namespace {

// The callbacks take no context argument, so they find their log here. It is set only while Parse
// runs, which means that parses must not overlap or nest.
ParseLog* current = nullptr;
ParseOptions currentOptions;
std::atomic<uint8_t> cancelByte{0};
// Not reset between parses, so rewritten ids keep rising through the process; the first one is
// 1,000,001.
uint64_t rewrittenBase = 1'000'000;

// Takes its own copy of the strings and engine bytes, so the record does not depend on the
// element's pointers after the callback returns. A null name becomes an empty string, and null
// engine data leaves the bytes empty.
Recorded Copy(const UGElement& e) {
  Recorded r;
  r.name = e.name != nullptr ? std::u16string(e.name) : std::u16string();
  r.attributes = e.attributes;
  r.created = e.created;
  r.modified = e.modified;
  r.type = e.type;
  r.id = e.id;
  r.parentId = e.parentId;
  r.volumeId = e.volumeId;
  r.size = e.size;
  r.valueA = e.engineValueA;
  r.valueB = e.engineValueB;
  r.valueC = e.engineValueC;
  if (e.engineData != nullptr) r.data.assign(e.engineData, e.engineData + e.engineDataLength);
  return r;
}

int32_t SALVOR_CDECL OnElement(UGElement* e) {
  // Written into the engine's own element before it is copied, so the engine can see the new id
  // and the log holds the same one.
  if (currentOptions.rewriteFolderIds && e->type == UGFolder) e->id = ++rewrittenBase;
  current->elements.push_back(Copy(*e));
  // The element is counted first: with cancelAfter at 3, the third element is recorded and then
  // the byte is set. Elements that still arrive afterwards are recorded too.
  if (currentOptions.cancelAfter != 0 && current->elements.size() >= currentOptions.cancelAfter) cancelByte = 1;
  return 0;
}
void SALVOR_CDECL OnRepair(const char16_t* where, const char16_t* reason) {
  current->repairs.emplace_back(where, reason);
}
void SALVOR_CDECL OnCut(const char16_t* where, const char16_t* reason) { current->cuts.emplace_back(where, reason); }

void SALVOR_CDECL OnProblem(const char16_t* where, const char16_t* reason) {
  current->problems.emplace_back(where, reason);
}
void SALVOR_CDECL OnPercent(double p) { current->percents.push_back(p); }
void SALVOR_CDECL OnStatus(const char16_t* text) { current->statuses.emplace_back(text); }
void SALVOR_CDECL OnRows(const char16_t* text, uint8_t, const ProgressRow* rows, uint8_t count,
                         const uint64_t* delta) {
  // Null text is stored as an empty string, which keeps one entry in rowTexts for each call.
  current->rowTexts.emplace_back(text != nullptr ? text : u"");
  // Only the pointer is kept, not the rows behind it.
  current->lastRows = rows;
  current->lastRowCount = count;
  if (delta != nullptr) current->bytesDelta += *delta;
  ++current->rowCalls;
}

}  // namespace

const Engine& LoadEngine() {
  // A static local is initialised once, even when several threads arrive together. If loading
  // fails, the early return leaves all the function pointers null.
  static const Engine engine = [] {
    Engine e;
    e.module = os::LoadModuleFromPath(Utf8ToUtf16(SALVOR_TSK_ENGINE));
    if (e.module == nullptr) return e;
    auto sym = [&](const char* name) { return os::FindSymbol(e.module, name); };
    e.setSearchOrphanedFolders = reinterpret_cast<SetSearchOrphanedFoldersFn>(sym(kExportSetSearchOrphanedFolders));
    e.useExternStatusStrings = reinterpret_cast<UseExternStatusStringsFn>(sym(kExportUseExternStatusStrings));
    e.runUGParse = reinterpret_cast<RunUGParseFn>(sym(kExportRunUGParse));
    e.saveUGFile = reinterpret_cast<SaveUGFileFn>(sym(kExportSaveUGFile));
    e.getAssociatedFiles = reinterpret_cast<GetAssociatedFilesFn>(sym(kExportGetAssociatedFiles));
    e.getProductCode = reinterpret_cast<GetProductCodeFn>(sym(kExportGetProductCode));
    e.getDrvList = reinterpret_cast<GetDrvListFn>(sym(kExportGetDrvList));
    e.lastSave = reinterpret_cast<KqLastSaveFn>(sym(kExportKqLastSave));
    e.lastSaveSha256 = reinterpret_cast<KqLastSaveSha256Fn>(sym(kExportKqLastSaveSha256));
    e.setProblemSink = reinterpret_cast<KqSetProblemSinkFn>(sym(kExportKqSetProblemSink));
    e.setCutSink = reinterpret_cast<KqSetCutSinkFn>(sym(kExportKqSetCutSink));
    e.setRepairSink = reinterpret_cast<KqSetRepairSinkFn>(sym(kExportKqSetRepairSink));
    e.setCarving = reinterpret_cast<KqSetCarvingFn>(sym(kExportKqSetCarving));
    e.setSaveHashing = reinterpret_cast<KqSetSaveHashingFn>(sym(kExportKqSetSaveHashing));
    return e;
  }();
  return engine;
}

ParseLog Parse(const std::string& source, const ParseOptions& options) {
  const Engine& engine = LoadEngine();
  ParseLog log;
  current = &log;
  currentOptions = options;
  cancelByte = 0;
  // These settings are not arguments of the run, so both are set for each parse; otherwise one
  // test's choice could carry over to the next.
  engine.setSearchOrphanedFolders(options.searchOrphans ? 1 : 0);
  engine.setCarving(options.carve ? 1 : 0);
  engine.useExternStatusStrings(0);
  const std::u16string path = U16(source);
  engine.setProblemSink(OnProblem);
  engine.setCutSink(OnCut);
  engine.setRepairSink(options.repairSink ? OnRepair : nullptr);
  // The engine takes a plain byte pointer, so the cast relies on the atomic byte having the same
  // layout as a uint8_t.
  log.result = engine.runUGParse(path.c_str(), u"key", OnElement, reinterpret_cast<const uint8_t*>(&cancelByte), 0,
                                 OnPercent, OnStatus, OnRows);
  // The sinks go before current is cleared, because a late report would otherwise write through a
  // null pointer.
  engine.setProblemSink(nullptr);
  engine.setCutSink(nullptr);
  engine.setRepairSink(nullptr);
  current = nullptr;
  return log;
}

// The element points into this record's own name and data, so the record must outlive the call
// that uses it. Type, ids and attributes are not carried over and stay as InitUGElement left them.
SaveRecord::SaveRecord(const Recorded& r) : name(r.name), data(r.data) {
  InitUGElement(element);
  element.name = name.c_str();
  std::copy(r.created.begin(), r.created.end(), element.created);
  std::copy(r.modified.begin(), r.modified.end(), element.modified);
  element.size = r.size;
  element.engineValueA = r.valueA;
  element.engineValueB = r.valueB;
  element.engineValueC = r.valueC;
  element.engineData = data.empty() ? nullptr : data.data();
  element.engineDataLength = static_cast<uint32_t>(data.size());
}

int32_t SaveInto(const std::string& image, const Recorded& r, const std::string& folder, uint8_t cancel) {
  SaveRecord record(r);
  const std::u16string source = U16(image);
  std::u16string directory = u"\\\\?\\" + U16(folder);
  for (char16_t& c : directory) {
    if (c == u'/') c = u'\\';
  }
  directory += u"\\";
  return LoadEngine().saveUGFile(source.c_str(), &record.element, directory.c_str(), &cancel);
}

LastSave LastSaveOfThread() {
  char16_t path[4096], reason[1024];
  const int32_t length = LoadEngine().lastSave(path, 4096, reason, 1024);
  LastSave last{path, reason, {}};
  // The returned length is compared with the text that arrived, so a path cut to fit the buffer
  // fails here.
  EXPECT_EQ(static_cast<size_t>(length), last.path.size()) << "the full length, when it fits";
  os::Sha256Digest digest{};
  if (LoadEngine().lastSaveSha256 == nullptr)
    ADD_FAILURE() << "the engine has no " << kExportKqLastSaveSha256;
  else if (LoadEngine().lastSaveSha256(digest.data()) != 0)
    last.sha256 = os::HexDigest(digest);
  return last;
}

std::string Sha256Of(const std::string& bytes) {
  os::Sha256 hash;
  EXPECT_TRUE(hash.Update(bytes.data(), bytes.size()));
  const std::optional<os::Sha256Digest> digest = hash.Finish();
  return digest ? os::HexDigest(*digest) : std::string();
}

ScratchFolder::ScratchFolder(const std::string& name) {
  // The process id keeps test processes running side by side apart. Within one process the name
  // must be unique among live folders, since a second one would wipe the first.
  path_ = (std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()))).string();
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The overload with an error code is used because an exception leaving a destructor would end
  // the process.
  std::filesystem::remove_all(path_, ignored);
}

std::string ImagePath(const std::string& name) { return std::string(SALVOR_TSK_IMAGES) + "/" + name; }
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
std::u16string U16(const std::string& utf8) { return Utf8ToUtf16(utf8); }
std::string U8(const std::u16string& utf16) { return Utf16ToUtf8(utf16); }

}  // namespace salvor::tsk_test
