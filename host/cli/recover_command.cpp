// salvor recover SOURCE OUTDIR: the whole source in one FileRecover call, with a
// progress display, Ctrl-C as the host's break byte, and a summary from the report.
#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>

#include "abi/plugin_exports.h"
#include "abi/product_exports.h"
#include "command_start.h"
#include "commands.h"
#include "interrupt_escalation.h"
#include "platform/console.h"
#include "plugin_session.h"
#include "progress_display.h"
#include "result_words.h"
#include "source_kind.h"

namespace salvor::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHelp =
    "usage: salvor recover SOURCE OUTDIR [--log FILE] [--engine PATH]\n"
    "\n"
    "Recovers everything SOURCE holds (a disk image, or a scenario for a test engine) into a\n"
    "new folder \"Recovered ...\" below OUTDIR. Shows progress; Ctrl-C stops the run and keeps\n"
    "the files written so far. Without --log the run writes a log file of its own and says\n"
    "where it is.\n";

// The last character of the source argument carries the pass-through value plus one.
constexpr char16_t kPassThroughZero = u'\u0001';

// The break byte the plug-in reads (never writes); Ctrl-C sets it.
std::atomic<uint8_t> breakByte{0};
static_assert(sizeof(std::atomic<uint8_t>) == 1 && std::atomic<uint8_t>::is_always_lock_free);

ProgressDisplay* display = nullptr;

std::string PathText(const fs::path& path) { return Utf8(path.u16string()); }

void OnInterrupt() { breakByte.store(1); }

void SALVOR_CDECL OnStatusText(const char16_t* text) {
  if (display != nullptr && text != nullptr) display->Status(Utf8(text));
}

void SALVOR_CDECL OnProgress(const char16_t* text, uint32_t percent) {
  const std::string words = text != nullptr ? Utf8(text) : std::string();
  InterruptEscalation::NoteProgressText(words);
  if (display != nullptr) display->Progress(words, percent);
}

std::set<fs::path> RecoveredFolders(const fs::path& outDir) {
  std::set<fs::path> folders;
  std::error_code ec;
  for (fs::directory_iterator it(outDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::u16string name = it->path().filename().u16string();
    if (it->is_directory(ec) && name.rfind(u"Recovered ", 0) == 0) folders.insert(it->path());
  }
  return folders;
}

// The counts of the latest run: the last "Folders count" and "Files count" rows.
struct Counts {
  std::string folders = "0", files = "0";
};
Counts ReportedCounts(PluginSession& session) {
  Counts counts;
  const auto report = session.Export<abi::RecoveryReportFn>(abi::kExportRecoveryReport);
  if (report == nullptr) return counts;
  char16_t** columns[4] = {nullptr, nullptr, nullptr, nullptr};
  report(&columns[0], &columns[1], &columns[2], &columns[3]);
  if (columns[0] == nullptr || columns[1] == nullptr) return counts;
  for (size_t row = 0; columns[0][row] != nullptr && columns[1][row] != nullptr; ++row) {
    const std::u16string_view name = columns[0][row];
    if (name == u"Folders count") counts.folders = Utf8(columns[1][row]);
    if (name == u"Files count") counts.files = Utf8(columns[1][row]);
  }
  return counts;
}

Counts CountOnDisk(const std::string& folder) {
  Counts counts;
  if (folder.empty()) return counts;
  size_t folders = 0, files = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(fs::path(Utf16(folder)), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) ++folders;
    else if (it->is_regular_file(ec)) ++files;
  }
  counts.folders = std::to_string(folders);
  counts.files = std::to_string(files);
  return counts;
}

}  // namespace

int RunRecover(const std::vector<std::string>& words) {
  int status = 0;
  const auto line = StartCommand({"recover", kHelp, {{"log", true}}, 0, 2}, words, &status);
  if (!line) return status;
  if (line->positional.size() != 2) return Fail(kUsageError, "'recover' needs SOURCE and OUTDIR (see salvor recover --help)");

  const fs::path source(AbsolutePath(line->positional[0]));
  const fs::path outDir(AbsolutePath(line->positional[1]));
  std::error_code ec;
  if (!fs::exists(source, ec)) return Fail(kUsageError, "the source " + PathText(source) + " does not exist");
  fs::create_directories(outDir, ec);
  if (!fs::is_directory(outDir, ec)) return Fail(kUsageError, "cannot make the output folder " + PathText(outDir));

  PluginSession session;
  if (!OpenSession(session, *line, &status)) return status;
  const std::string refusal = SourceRefusal(source, [&] { return session.EngineReadsFolders(); });
  if (!refusal.empty()) return Fail(kUsageError, refusal);
  const auto initialize = session.Export<abi::DllInitializeFn>(abi::kExportDllInitialize);
  const auto setLogPath = session.Export<abi::SetLogPathFn>(abi::kExportSetLogPath);
  const auto setBreakFlag = session.Export<abi::SetBreakFlagFn>(abi::kExportSetBreakFlag);
  const auto fileRecover = session.Export<abi::FileRecoverFn>(abi::kExportFileRecover);
  if (initialize == nullptr || setLogPath == nullptr || fileRecover == nullptr)
    return Fail(kPluginError, "this salvor plug-in cannot recover a whole source (it lacks FileRecover)");

  std::string error;
  const fs::path runDir = session.runDirectory().Make(&error);
  if (runDir.empty()) return Fail(kPluginError, error);
  const fs::path logPath = line->Value("log") ? fs::path(AbsolutePath(*line->Value("log"))) : runDir / "recover.log";
  if (!line->Value("log")) session.runDirectory().Keep();  // it holds the log the summary names

  ProgressDisplay progress(os::StandardOutputIsTerminal());
  display = &progress;
  initialize(runDir.u16string().c_str(), &OnStatusText, &OnProgress);
  setLogPath(logPath.u16string().c_str());
  if (setBreakFlag != nullptr) setBreakFlag(reinterpret_cast<const uint8_t*>(&breakByte));
  InterruptEscalation interrupts(&OnInterrupt, PathText(outDir));
  interrupts.OnForcedEnd([settle = session.runDirectory().ForcedEndSettlement(), log = PathText(logPath)](
                             const std::string&) {
    settle();
    std::fprintf(stderr, "log: %s\n", log.c_str());
  });

  const std::set<fs::path> before = RecoveredFolders(outDir);
  const std::u16string sourceArgument = source.u16string() + kPassThroughZero;
  const int32_t code = fileRecover(sourceArgument.c_str(), outDir.u16string().c_str(), "");
  progress.Finish();
  display = nullptr;

  const Outcome outcome = RecoverOutcome(code);
  std::string into;
  for (const fs::path& folder : RecoveredFolders(outDir))
    if (before.count(folder) == 0) into = PathText(folder);
  if (code == 0 || code == -20 || code == -1000) {
    // A run that ended early adds no report rows: what it left on disk is counted instead.
    const Counts counts = code == 0 ? ReportedCounts(session) : CountOnDisk(into);
    std::printf("%s: recovered %s folders and %s files%s\n", code == 0 ? "done" : outcome.words.c_str(),
                counts.folders.c_str(), counts.files.c_str(), into.empty() ? "" : (" into " + into).c_str());
  } else {
    std::fprintf(stderr, "salvor: %s\n", outcome.words.c_str());
  }
  std::printf("log: %s\n", PathText(logPath).c_str());
  return outcome.exitStatus;
}

}  // namespace salvor::cli
