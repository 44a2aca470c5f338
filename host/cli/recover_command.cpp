// salvor recover SOURCE OUTDIR: the whole source in one FileRecover call, with a
// progress display, Ctrl-C as the host's break byte, and a summary from the report.
#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "abi/plugin_exports.h"
#include "abi/product_exports.h"
#include "browse_command.h"
#include "command_start.h"
#include "commands.h"
#include "image_map.h"
#include "interrupt_escalation.h"
#include "platform/console.h"
#include "platform/file.h"
#include "plugin_session.h"
#include "progress_display.h"
#include "output_words.h"
#include "result_words.h"
#include "run_account.h"
#include "run_summary.h"
#include "source_kind.h"

namespace salvor::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDescription =
    "Recovers everything SOURCE (a disk image or a drive) holds into a new folder \"Recovered ...\" "
    "below OUTDIR, deleted and orphaned files included; nothing is written into SOURCE. Shows "
    "the progress of the whole run; Ctrl-C stops it and keeps the files written so far (a "
    "second Ctrl-C ends it at once).\n"
    "The run ends with what it recovered whole, partial and not at all (with the reasons), "
    "and writes salvor-report.csv into the new folder: a row per file, folder not made and "
    "part of the source skipped, with the SHA-256 of each file written. Its log goes to "
    "OUTDIR/salvor-DATE-TIME.log ('salvor log' prints it) unless --log says where.";

// Filled by the command-line parser through references to its fields. An optional left empty means
// the user did not give that option, and RunRecover then picks its own default.
struct RecoverOptions {
  std::string source, outDir;
  std::optional<std::string> log, engine, partition, map;
  bool noHash = false, carve = false, allowSameDisk = false;
  Chattiness chattiness = Chattiness::Normal;
};

// The last character of the source argument carries the pass-through value plus one.
constexpr char16_t kPassThroughZero = u'\u0001';

// The break byte the plug-in reads (never writes); Ctrl-C sets it.
std::atomic<uint8_t> breakByte{0};
// The plug-in is handed this flag as a plain uint8_t pointer, so the atomic must be exactly one
// byte with no lock stored beside it.
static_assert(sizeof(std::atomic<uint8_t>) == 1 && std::atomic<uint8_t>::is_always_lock_free);

// The plug-in's callbacks are plain function pointers without a context argument, so they find the
// display here. It is null outside the recovery call, and both callbacks test for that.
ProgressDisplay* display = nullptr;

// A new log for each run beside what it recovers: "salvor-20261225-130102.log", local time.
fs::path NewRunLog(const fs::path& outDir) {
  const std::time_t now = std::time(nullptr);
  // "run" stays as the stamp if the local time cannot be had.
  char stamp[32] = "run";
  if (const std::tm* local = std::localtime(&now)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", local);
  fs::path log = outDir / ("salvor-" + std::string(stamp) + ".log");
  std::error_code ec;
  // Two runs within one second would share a name, so the second gets "-2" before ".log", then
  // "-3" and so on up to "-999". An error from exists reads as not there and ends the search.
  for (int n = 2; fs::exists(log, ec) && n < 1000; ++n) log = outDir / ("salvor-" + std::string(stamp) + "-" + std::to_string(n) + ".log");
  return log;
}

std::string PathText(const fs::path& path) { return Utf8(path.u16string()); }

void OnInterrupt() { breakByte.store(1); }

void SALVOR_CDECL OnStatusText(const char16_t* text) {
  if (display != nullptr && text != nullptr) display->Status(text);
}

// The text also goes to InterruptEscalation, whether or not a display is set; a null text counts
// as empty, so its percent still reaches the bar.
void SALVOR_CDECL OnProgress(const char16_t* text, uint32_t percent) {
  const std::u16string_view words = text != nullptr ? std::u16string_view(text) : u"";
  InterruptEscalation::NoteProgressText(Utf8(words));
  if (display != nullptr) display->Progress(words, percent);
}

// Why the log cannot be written there, or nothing: asked before the plug-in is loaded,
// which would only say that it could not start. The output folder counts as there: the
// command makes it.
std::optional<std::string> CannotWriteLog(const fs::path& log, const fs::path& outDir) {
  std::error_code ec;
  const auto folderOf = [](const fs::path& path) {
    // A path such as "out/" has no file name after normalising, so its parent is taken; "out" and
    // "out/" then compare equal.
    const fs::path normal = path.lexically_normal();
    return normal.has_filename() ? normal : normal.parent_path();
  };
  // The default log lies in the output folder and leaves here, since that folder may not exist yet
  // and the checks below would refuse it.
  if (folderOf(log.parent_path()) == folderOf(outDir)) return std::nullopt;
  if (!fs::is_directory(log.parent_path(), ec))
    return "cannot write the log " + PathText(log) + ": " + (ec ? ErrorWords(ec) : "no such folder");
  // Noted before the open, which creates a file that is not there. Without it the trial could not
  // tell its own empty file from an older log, and would remove that log.
  const bool existed = fs::exists(log, ec);
  os::Result<os::File> file = os::File::Open(log.u16string(), os::FileAccess::Write, os::FileCreation::OpenAlways);
  // A failed open and a failed close both end up in one result, so either is reported as the
  // reason.
  const os::Result<> closed = file ? file->Close() : os::Result<>(file.error());
  if (!closed) return "cannot write the log " + PathText(log) + ": " + ErrorWords(closed.error());
  if (!existed) fs::remove(log, ec);  // the plug-in makes it
  return std::nullopt;
}

// The counts of the latest run: the last "Folders count" and "Files count" rows.
struct Counts {
  std::string folders = "0", files = "0";
};
// The fallback for a plug-in that gives no account. A missing export or null columns leave both
// counts at "0".
Counts ReportedCounts(PluginSession& session) {
  Counts counts;
  const auto report = session.Export<abi::RecoveryReportFn>(abi::kExportRecoveryReport);
  if (report == nullptr) return counts;
  char16_t** columns[4] = {nullptr, nullptr, nullptr, nullptr};
  report(&columns[0], &columns[1], &columns[2], &columns[3]);
  if (columns[0] == nullptr || columns[1] == nullptr) return counts;
  // The rows end at the first null in either column. Each match overwrites the one before, so the
  // last such rows win.
  for (size_t row = 0; columns[0][row] != nullptr && columns[1][row] != nullptr; ++row) {
    const std::u16string_view name = columns[0][row];
    if (name == u"Folders count") counts.folders = Utf8(columns[1][row]);
    if (name == u"Files count") counts.files = Utf8(columns[1][row]);
  }
  return counts;
}

// Checks the paths and the source first, then loads the plug-in, wires up log, display and
// interrupts, makes the one blocking recovery call, and turns its code into words and an exit
// status. Each check returns before the steps that depend on it, so their order matters.
int RunRecover(const RecoverOptions& options) {
  if (options.partition) {
    // One volume: a selection through the host protocol, as browse --recover makes it.
    if (options.log) return Fail(kUsageError, "--log goes with a whole-source recovery, not --partition");
    BrowseOptions browse;
    browse.source = options.source;
    browse.out = options.outDir;
    browse.partition = options.partition;
    browse.engine = options.engine;
    browse.noHash = options.noHash;
    browse.carve = options.carve;
    browse.map = options.map;
    browse.allowSameDisk = options.allowSameDisk;
    browse.chattiness = options.chattiness;
    browse.progressLines = true;
    return RunBrowse(browse);
  }
  int status = 0;
  const fs::path source(AbsolutePath(options.source));
  const fs::path outDir(AbsolutePath(options.outDir));
  const fs::path logPath = options.log ? fs::path(AbsolutePath(*options.log)) : NewRunLog(outDir);
  if (const auto why = CannotWriteLog(logPath, outDir)) return Fail(kOutputFailure, *why);
  // Looked at before the plug-in is loaded, so a mistyped path gets a plain message.
  if (KindOfSource(source) == SourceKind::Missing)
    return Fail(kSourceFailure, "the source " + PathText(source) + " does not exist");
  // Before anything is written: the output folder is not even made on the source.
  const std::string onSource = OutputOnSource(outDir, source, options.allowSameDisk);
  if (!onSource.empty()) return Fail(kUsageError, onSource);
  // Before the session: the plug-in may call into the account until it is unloaded.
  RunAccount account(outDir, !options.noHash);
  std::string error;
  if (!account.Prepare(&error)) return Fail(kOutputFailure, error);

  PluginSession session;
  // OpenSession leaves the exit status in its third argument when it fails, and that is passed on
  // unchanged.
  if (!OpenSession(session, options.engine, &status)) return status;
  // Without one the plug-in would only say that the source could not be opened.
  if (!session.LoadEngineBesidePlugin()) return Fail(kPluginError, kNoEngine);
  const std::string refusal = SourceRefusal(source, [&] { return session.EngineReadsFolders(); });
  if (!refusal.empty()) return Fail(kSourceFailure, refusal);
  // Carving was asked for by the user, so a refusal ends the run instead of quietly recovering
  // less.
  if (options.carve) {
    if (const auto refusal = session.AskEngineToCarve()) return Fail(refusal->status, refusal->why);
  }
  const ImageMapUse map = TellEngineTheImageMap(session, source, options.map);
  if (map.refusal) return Fail(map.refusal->status, map.refusal->why);
  if (!map.note.empty()) std::printf("%s\n", map.note.c_str());
  // The result is not looked at here, unlike that of carving: the run goes on either way.
  if (options.noHash) session.AskEngineNotToHash();
  const auto initialize = session.Export<abi::DllInitializeFn>(abi::kExportDllInitialize);
  const auto setLogPath = session.Export<abi::SetLogPathFn>(abi::kExportSetLogPath);
  const auto setBreakFlag = session.Export<abi::SetBreakFlagFn>(abi::kExportSetBreakFlag);
  const auto fileRecover = session.Export<abi::FileRecoverFn>(abi::kExportFileRecover);
  // The break-flag export is left out of this test on purpose of the call below, which is skipped
  // when it is null; the other three are called without a further check.
  if (initialize == nullptr || setLogPath == nullptr || fileRecover == nullptr)
    return Fail(kPluginError, "this salvor plug-in cannot recover a whole source (it lacks FileRecover)");

  const fs::path runDir = session.runDirectory().Make(&error);
  if (runDir.empty()) return Fail(kPluginError, error);

  const bool terminal = os::StandardOutputIsTerminal();
  ProgressDisplay progress(terminal, options.chattiness, terminal ? os::TerminalColumns() : 0);
  // Set before initialize hands over the callbacks, so a text sent from then on finds the display.
  display = &progress;
  // The account's events go straight to the bar. The totals among them move it from the parse to
  // the copying.
  account.Watch([&progress](const abi::AccountEvent& event) { progress.Account(event); });
  initialize(runDir.u16string().c_str(), &OnStatusText, &OnProgress);
  setLogPath(logPath.u16string().c_str());
  if (setBreakFlag != nullptr) setBreakFlag(reinterpret_cast<const uint8_t*>(&breakByte));
  InterruptEscalation interrupts(&OnInterrupt, PathText(outDir));
  // The settlements and the log's path are captured up front, so the handler does not have to work
  // them out from this function's variables when the run is cut short. The folder is settled
  // first, then the report gets its last row, then the log is named.
  interrupts.OnForcedEnd([settle = session.runDirectory().ForcedEndSettlement(), log = PathText(logPath),
                          report = account.ForcedEndSettlement()](const std::string& file) {
    settle();
    report(InterruptEscalation::StoppedAtOnceWords(file));
    std::fprintf(stderr, "log: %s\n", log.c_str());
  });
  // False means the plug-in gives no account; the run still goes ahead, and its ending is then
  // told from the code and the plug-in's own counts.
  const bool accounted = account.Attach(session);

  // The marker is one rather than zero because a zero character would end the string at c_str()
  // and be lost.
  const std::u16string sourceArgument = source.u16string() + kPassThroughZero;
  const int32_t code = fileRecover(sourceArgument.c_str(), outDir.u16string().c_str(), "");
  account.Detach();
  progress.Finish();
  // The display is a local object while the plug-in stays loaded until the session ends, so the
  // pointer is cleared to make later callbacks do nothing.
  display = nullptr;

  const Outcome outcome = RecoverOutcome(code);
  int exitStatus = outcome.exitStatus;
  // These three codes mean the recovery got far enough to have an ending to account for. Other
  // codes are told in words further down.
  const bool ran = code == abi::kFileRecoverDone || code == abi::kFileRecoverCannotWrite || code == abi::kFileRecoverCancelled;
  if (accounted && ran) {
    const RunEnding ending = code == abi::kFileRecoverDone          ? RunEnding::Finished
                             : code == abi::kFileRecoverCannotWrite ? RunEnding::OutputFailed
                                                                    : RunEnding::Cancelled;
    // The status that EndRecovery works out from the account replaces the one derived from the
    // code alone.
    exitStatus = EndRecovery(account, ending, PathText(outDir));
  } else if (code == abi::kFileRecoverDone) {
    // A plug-in without an account: its own counts, as its report gives them.
    const Counts counts = ReportedCounts(session);
    std::printf("done: recovered %s folders and %s files (this plug-in gives no account of its run: no report)\n",
                counts.folders.c_str(), counts.files.c_str());
  } else {
    // NotAnImage is asked only for this code and only without --carve. An empty answer keeps the
    // outcome's general words.
    const std::string notAnImage = code == -3 && !options.carve ? NotAnImage(session, source) : std::string();
    std::fprintf(stderr, "salvor: %s\n", notAnImage.empty() ? outcome.words.c_str() : notAnImage.c_str());
    // What the parse left out says why it found nothing, or less than expected.
    std::fputs(SkippedLines(account.Tally()).c_str(), stderr);
  }
  // Reached after success and failure alike, so the user learns where the log is in both cases.
  std::printf("log: %s\n", PathText(logPath).c_str());
  return exitStatus;
}

}  // namespace

void DeclareRecover(CLI::App& command, CommandRun& run) {
  // Shared ownership keeps the options alive after this function returns: the parser writes into
  // them later, and the lambda stored in run holds the pointer until the command is run.
  auto options = std::make_shared<RecoverOptions>();
  command.description(kDescription);
  command.add_option("SOURCE", options->source, "a disk image or a drive")->required();
  command.add_option("OUTDIR", options->outDir, "the folder that gets the new folder \"Recovered ...\"")->required();
  command.add_option("--log", options->log, "the log goes there instead")->type_name("FILE");
  command.add_option("--partition", options->partition,
                     "only this partition: its number (1 for the first) or its name, as 'salvor browse' lists them")
      ->type_name("NAME|N");
  command.add_flag("--no-hash", options->noHash, "the report leaves the SHA-256 column empty (a faster run)");
  command.add_flag("--allow-same-disk", options->allowSameDisk,
                   "recover even into a folder on the source itself (it may overwrite what is to be recovered)");
  command.add_flag("--carve", options->carve,
                   "also look for files by their content in the space no file holds (\"Carved files\" in "
                   "each volume; reads all that space)");
  AddMapOption(command, options->map);
  AddChattinessOptions(command, options->chattiness);
  AddEngineOption(command, options->engine);
  run = [options] { return RunRecover(*options); };
}

}  // namespace salvor::cli
