// salvor browse SOURCE: the interactive protocol as a host's user interface drives it.
// Opens the source, answers the orphaned-folder question, waits for the parse and walks
// the tree; then, if asked, shows one object's properties and preview, or recovers a
// selection. --drive lists the drive form instead and, with --pick, opens that drive.
#include <atomic>
#include <cstdio>
#include <filesystem>

#include "abi/query_types.h"
#include "browse_client.h"
#include "browse_output.h"
#include "command_start.h"
#include "commands.h"
#include "interrupt_escalation.h"
#include "kit/drive_form_answer.h"
#include "kit/posted_cancel.h"
#include "kit/posted_ids.h"
#include "platform/console.h"
#include "progress_display.h"
#include "run_account.h"
#include "run_summary.h"
#include "source_kind.h"

namespace salvor::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHelp =
    "usage: salvor browse SOURCE [--orphaned yes|no] [--carve] [--json]\n"
    "                            [--info ID | --recover ID... --out DIR [--no-hash]] [--engine PATH]\n"
    "       salvor browse --drive [--pick NAME] [--orphaned yes|no] [--json] ...\n"
    "\n"
    "Opens SOURCE (a disk image, or a scenario for a test engine) the way a host's user\n"
    "interface does, waits for the parse and prints the tree of volumes, folders and files\n"
    "with their ids, sizes and dates (--json: the same as JSON).\n"
    "\n"
    "  --orphaned yes|no   answer to \"search for orphaned folders?\" (default no)\n"
    "  --info ID           the property table and preview of the object with that id\n"
    "                      (\"root\": the source itself)\n"
    "  --recover ID...     recover these objects (\"root\": everything) into a new folder\n"
    "  --out DIR           below DIR; the run ends with what it recovered whole, partial and\n"
    "                      not at all, and writes salvor-report.csv into the new folder\n"
    "  --no-hash           the report leaves the SHA-256 column empty\n"
    "  --carve             also look for files by their content in the space no file holds\n"
    "                      (\"Carved files\" in each volume; reads all that space)\n"
    "  --drive             show the drive form instead of opening SOURCE; with --pick NAME,\n"
    "                      open the drive of that name\n";

constexpr int kNothingToRecover = kSourceFailure;
constexpr int kCannotWrite = kOutputFailure;
constexpr int kInterrupted = kCancelled;

std::atomic<bool> interrupted{false};
void OnInterrupt() { interrupted.store(true); }

// The parse and the recovery run for a while: a bar on a terminal, nothing otherwise
// (standard output then carries only the answer, e.g. the JSON).
struct Progress {
  explicit Progress(bool shown) : shown(shown), display(true) {}
  void operator()(uint32_t percent, const std::u16string& action) {
    InterruptEscalation::NoteProgressText(Utf8(action));
    if (shown) display.Progress(action, percent);
  }
  void Finish() {
    if (shown) display.Finish();
  }
  bool shown;
  ProgressDisplay display;
};

std::string DriveTable(const kit::UserForm& form) {
  std::string out = "drives:\n";
  char line[512];
  std::snprintf(line, sizeof line, "  %-24s %-8s %-12s %s\n", "name", "kind", "file system", "size (MB)");
  out += line;
  for (const kit::DriveRow& row : kit::DriveRows(form)) {
    std::snprintf(line, sizeof line, "  %-24s %-8s %-12s %s\n", Shown(row.name).c_str(),
                  row.typeCell == 22 ? "CD-ROM" : "drive", Shown(row.fileSystem).c_str(), Shown(row.sizeMb).c_str());
    out += line;
  }
  return out;
}

int OpenFailure(OpenOutcome outcome) {
  if (outcome == OpenOutcome::NothingToRecover)
    return Fail(kNothingToRecover, "nothing to recover: the parse found no data in the source");
  return Fail(kSourceFailure, "the parse engine could not be loaded, or it does not recognise the source");
}

// The ids the user named, as the walk found them; "root" is the top-layer marker.
std::optional<std::vector<kit::ObjID>> Selection(const BrowseTree& tree, const std::vector<std::string>& words,
                                                 std::string* error) {
  std::vector<kit::ObjID> ids;
  for (const std::string& word : words) {
    if (word == "root") {
      ids.push_back(kit::TopLayerMarker());
      continue;
    }
    char* end = nullptr;
    const unsigned long long id = std::strtoull(word.c_str(), &end, 10);
    const BrowseNode* node = (end != word.c_str() && *end == '\0') ? tree.Find(id) : nullptr;
    if (node == nullptr) {
      *error = "no object with id '" + word + "' in the source (the listing shows each one's id)";
      return std::nullopt;
    }
    ids.push_back(node->id);
  }
  return ids;
}

int ShowInfo(BrowseClient& client, const BrowseTree& tree, const std::string& word) {
  std::string error;
  const auto ids = Selection(tree, {word}, &error);
  if (!ids) return Fail(kUsageError, error);
  const kit::ObjID& id = ids->front();
  // Volumes have a node's table (22); the top-layer marker with a parent of 0 describes
  // the source itself. Files and folders have a property table and previews (23).
  const bool volume = word == "root" || tree.Find(id.own.id)->kind == kVolume;
  const auto answer = client.Describe(volume ? query_type::kDataNode : query_type::kDataItem, id, &error);
  if (!answer) return Fail(client.interrupted() ? kInterrupted : kPluginError, "no properties: " + error);
  std::fputs(DescriptionListing(*answer).c_str(), stdout);
  return 0;
}

int RecoverSelection(BrowseClient& client, kit::PluginHost& host, Progress& progress, const BrowseTree& tree,
                     const std::vector<std::string>& words, const fs::path& outDir, RunAccount& account) {
  std::string error;
  const auto ids = Selection(tree, words, &error);
  if (!ids) return Fail(kUsageError, error);
  const auto form = client.Recover(outDir.u16string(), *ids, &error);
  progress.Finish();
  if (client.interrupted()) host.Post(query_type::kCancel, kit::PostedCancel({1, 1}));
  account.Detach();
  if (!form && !client.interrupted()) return Fail(kPluginError, "the recovery did not end: " + error);
  const std::string texts = form ? FormTexts(*form) : std::string();
  const bool finished = texts.rfind("Recovered ", 0) == 0;
  const bool cannotWrite = texts.find("cannot be written") != std::string::npos;
  if (!account.accounted()) {
    // A plug-in without an account: its own words.
    if (!form) return Fail(kInterrupted, "interrupted");
    std::fputs(texts.c_str(), stdout);
    return finished ? kComplete : cannotWrite ? kCannotWrite : kPluginError;
  }
  if (!form) return EndRecovery(account, RunEnding::Cancelled, Utf8(outDir.u16string()));
  // Any other form ends a recovery that did not start (an output path too long, for one).
  std::string said = texts;
  for (char& c : said)
    if (c == '\n') c = ' ';
  while (!said.empty() && said.back() == ' ') said.pop_back();
  return EndRecovery(account, cannotWrite ? RunEnding::OutputFailed : RunEnding::Finished, Utf8(outDir.u16string()),
                     finished ? std::string() : said);
}

}  // namespace

int RunBrowse(const std::vector<std::string>& words) {
  int status = 0;
  const CommandShape shape{"browse",
                           kHelp,
                           {{"orphaned", true}, {"json"}, {"info", true}, {"recover", true, true}, {"out", true},
                            {"drive"}, {"pick", true}, {"no-hash"}, {"carve"}},
                           0,
                           1};
  const auto line = StartCommand(shape, words, &status);
  if (!line) return status;
  const bool drive = line->Has("drive");
  if (!drive && line->positional.empty()) return Fail(kUsageError, "'browse' needs SOURCE (see salvor browse --help)");
  if (drive && !line->positional.empty()) return Fail(kUsageError, "'browse --drive' takes no SOURCE: --pick names the drive");
  if (line->Has("pick") && !drive) return Fail(kUsageError, "--pick chooses a drive of --drive");
  const std::string orphaned = line->Value("orphaned").value_or("no");
  if (orphaned != "yes" && orphaned != "no") return Fail(kUsageError, "--orphaned takes yes or no");
  if (line->Has("recover") != line->Has("out")) return Fail(kUsageError, "--recover ID... and --out DIR go together");
  if (line->Has("recover") && line->Has("info")) return Fail(kUsageError, "--info and --recover are separate runs");
  if (line->Has("no-hash") && !line->Has("recover")) return Fail(kUsageError, "--no-hash goes with --recover");

  std::u16string source;
  if (!drive) {
    source = AbsolutePath(line->positional[0]);
    std::error_code ec;
    if (!fs::exists(fs::path(source), ec)) return Fail(kUsageError, "the source " + Utf8(source) + " does not exist");
  }

  // Made before the session: the plug-in may call into the account until it is unloaded.
  std::optional<RunAccount> account;
  const fs::path outDir = line->Has("out") ? fs::path(AbsolutePath(*line->Value("out"))) : fs::path();
  if (line->Has("recover")) {
    std::string why;
    account.emplace(outDir, !line->Has("no-hash"));
    if (!account->Prepare(&why)) return Fail(kOutputFailure, why);
  }

  PluginSession session;
  if (!OpenSession(session, *line, &status)) return status;
  if (!drive) {
    const std::string refusal = SourceRefusal(fs::path(source), [&] { return session.EngineReadsFolders(); });
    if (!refusal.empty()) return Fail(kUsageError, refusal);
  }
  if (line->Has("carve") && !session.AskEngineToCarve()) return Fail(kUsageError, "the parse engine cannot carve");
  kit::PluginHost& host = session.host();
  std::string error;
  const fs::path runDir = session.runDirectory().Make(&error);
  if (runDir.empty()) return Fail(kPluginError, error);
  kit::InstallRecordDecoders(host);
  if (!host.DllInitialize(runDir.u16string()) || host.Register() != 0)
    return Fail(kPluginError, "the plug-in did not accept a host (DllInitialize or RegisterServer failed)");
  InterruptEscalation interrupts(&OnInterrupt, line->Value("out") ? Utf8(AbsolutePath(*line->Value("out"))) : "");
  interrupts.OnForcedEnd([settle = session.runDirectory().ForcedEndSettlement()](const std::string&) { settle(); });
  if (account) account->Attach(session);  // before the parse: it tells what the parse left out

  Progress progress(os::StandardOutputIsTerminal() && !line->Has("json"));
  BrowseClient client(host, interrupted, std::ref(progress));
  const bool searchOrphaned = orphaned == "yes";
  const auto stop = [&](int code, const std::string& why) {
    progress.Finish();
    if (client.interrupted()) {
      host.Post(query_type::kCancel, kit::PostedCancel({1, 1}));
      return Fail(kInterrupted, "interrupted");
    }
    return Fail(code, why);
  };

  std::optional<OpenOutcome> opened;
  if (drive) {
    const auto form = client.AskDriveForm(&error);
    if (!form) return stop(kPluginError, "no drive form: " + error);
    if (!line->Has("pick")) {
      std::fputs(DriveTable(*form).c_str(), stdout);
      return 0;
    }
    source = Utf16(*line->Value("pick"));
    const auto answer = kit::AnswerDriveForm(*form, source);
    if (!answer) return stop(kUsageError, "the drive form has no drive named '" + *line->Value("pick") + "'");
    opened = client.OpenDrive(*answer, searchOrphaned, &error);
  } else {
    opened = client.OpenSource(source, searchOrphaned, &error);
  }
  if (!opened) return stop(kPluginError, "the source was not opened: " + error);
  progress.Finish();
  if (*opened != OpenOutcome::Parsed) {
    const int failed = OpenFailure(*opened);
    if (account) std::fputs(SkippedLines(account->Tally()).c_str(), stderr);
    return failed;
  }

  const auto tree = client.Walk(&error);
  if (!tree) return stop(kPluginError, "the tree could not be read: " + error);
  if (line->Has("info") || line->Has("recover")) {
    const int result = line->Has("info")
                           ? ShowInfo(client, *tree, *line->Value("info"))
                           : RecoverSelection(client, host, progress, *tree, line->options.at("recover"), outDir, *account);
    progress.Finish();
    if (client.interrupted()) host.Post(query_type::kCancel, kit::PostedCancel({1, 1}));
    return result;
  }
  const std::string listing = line->Has("json") ? TreeJson(*tree, source) : TreeListing(*tree, source);
  std::fputs(listing.c_str(), stdout);
  return 0;
}

}  // namespace salvor::cli
