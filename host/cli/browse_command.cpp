// salvor browse SOURCE: the interactive protocol as a host's user interface drives it.
// Opens the source, answers the orphaned-folder question, waits for the parse and walks
// the tree; then, if asked, shows one object's properties and preview, or recovers a
// selection. --drive lists the drive form instead and, with --pick, opens that drive.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "abi/protocol_numbers.h"
#include "abi/query_types.h"
#include "browse_tree.h"
#include "browse_command.h"
#include "browse_output.h"
#include "command_start.h"
#include "commands.h"
#include "image_map.h"
#include "interrupt_escalation.h"
#include "kit/drive_form_answer.h"
#include "kit/posted_cancel.h"
#include "kit/posted_ids.h"
#include "platform/console.h"
#include "progress_display.h"
#include "run_account.h"
#include "run_summary.h"
#include "source_kind.h"
#include "tree_paths.h"

namespace salvor::cli {
namespace {

namespace fs = std::filesystem;

// The second usage line is spelled out because SOURCE and --drive exclude each other, a rule that
// RunBrowse checks itself and the option declarations do not express.
constexpr const char* kDescription =
    "Opens SOURCE (a disk image) the way a host's user interface does, waits for the parse and "
    "lists its volumes, folders and files with their ids, sizes and dates, deleted and carved ones marked. "
    "--info shows one object, --recover recovers some; --drive opens a drive of this machine "
    "instead:\n"
    "  salvor browse --drive [--pick NAME] [OPTIONS]";

// Shares its number with kSourceFailure, so a script cannot tell a source with nothing to recover
// from one that failed to open; only the words that OpenFailure prints differ.
constexpr int kNothingToRecover = kSourceFailure;
constexpr int kCannotWrite = kOutputFailure;
// The exit status of a run the user (or the system) interrupted.
int Interrupted() { return InterruptEscalation::Cause().exitStatus; }

// At file scope because OnInterrupt is a plain function with no context to carry it. The browse
// session gets its address and the functions here read it after each long wait; nothing here sets
// it back to false.
std::atomic<bool> interrupted{false};
// Only raises the flag. The cancelling is done by CancelAll on the main path, once the call that
// was waiting has returned.
void OnInterrupt() { interrupted.store(true); }

// The parse and the recovery run for a while: a bar on a terminal.
struct Progress {
  // The column count is asked for only on a terminal; elsewhere the display gets 0.
  Progress(bool shown, bool terminal, Chattiness chattiness)
      : shown(shown), display(terminal, chattiness, terminal ? os::TerminalColumns() : 0) {}
  // The session calls this through a std::ref, for the parse and the recovery alike. The action
  // text is noted even when nothing is shown, so the interrupt handling knows it in a --json run
  // too.
  void operator()(uint32_t percent, const std::u16string& action) {
    InterruptEscalation::NoteProgressText(Utf8(action));
    if (shown) display.Progress(action, percent);
  }
  void Account(const abi::AccountEvent& event) {
    if (shown) display.Account(event);
  }
  // Reached more than once in a run: after the parse, after a recovery and on the failure path. It
  // comes before other output, so that the answer does not land on the progress line.
  void Finish() {
    if (shown) display.Finish();
  }
  bool shown;
  ProgressDisplay display;
};

// Builds the whole table as one string for --drive without --pick. The name column is the one to
// copy from: --pick is matched against the same form by AnswerDriveForm.
std::string DriveTable(const kit::UserForm& form) {
  std::string out = "drives:\n";
  char line[512];
  std::snprintf(line, sizeof line, "  %-24s %-8s %-12s %s\n", "name", "kind", "file system", "size (MB)");
  out += line;
  for (const kit::DriveRow& row : kit::DriveRows(form)) {
    // The temporary strings from Shown live until the end of this full expression, so their c_str
    // pointers hold for the call. A row is bounded by the buffer, at most 511 characters.
    std::snprintf(line, sizeof line, "  %-24s %-8s %-12s %s\n", Shown(row.name).c_str(),
                  row.typeCell == abi::kDriveIconCdRom ? "CD-ROM" : "drive", Shown(row.fileSystem).c_str(), Shown(row.sizeMb).c_str());
    out += line;
  }
  return out;
}

int OpenFailure(kit::Phase outcome) {
  return Fail(outcome == kit::Phase::NothingToRecover ? kNothingToRecover : kSourceFailure, kit::PhaseWords(outcome));
}

// The objects the user named, by id or by path, as the walk found them; "root" is the
// top-layer marker.
std::optional<std::vector<uint64_t>> Selection(const BrowseTree& tree, const std::vector<std::string>& words,
                                               std::string* error) {
  // One id for each word, in the order given and with repeats kept. The first word that names
  // nothing, or more than one object, ends the whole selection, so a recovery never starts with
  // part of what was asked.
  std::vector<uint64_t> ids;
  for (const std::string& word : words) {
    if (word == "root") {
      ids.push_back(abi::kListingTopLevel);
      continue;
    }
    // The word counts as a number only if strtoull used at least one digit and stopped at its end:
    // "42" is an id, "42/a.txt" stops at the slash and is a path, and "abc" leaves `end` at the
    // start.
    char* end = nullptr;
    const unsigned long long id = std::strtoull(word.c_str(), &end, 10);
    const bool number = !word.empty() && end != word.c_str() && *end == '\0';
    // An id wins over a name, but a number that is no id falls through to the path lookup: with no
    // object 2024 in the tree, "2024" can still name a volume called that.
    if (const BrowseNode* node = number ? tree.Find(id) : nullptr) {
      ids.push_back(node->entry->id.own.id);
      continue;
    }
    // A path need not be unique, since entries of one folder can share a name. Only a single match
    // is taken; with two or more the user is asked for an id instead of getting an arbitrary one.
    const std::vector<const BrowseNode*> named = NodesAtPath(tree, word);
    if (named.size() == 1) {
      ids.push_back(named.front()->entry->id.own.id);
      continue;
    }
    const std::string shown = Shown(Utf16(word));
    *error = named.empty() ? (number ? "no object with id '" + shown + "' in the source (the listing shows each one's id)"
                                     : "nothing at '" + shown + "' in the source (a path starts with the volume's name)")
                           : "'" + shown + "' names " + std::to_string(named.size()) +
                                 " objects of the source: give the id of one (the listing shows them)";
    return std::nullopt;
  }
  return ids;
}

// The upper bound of what is shown from a file's start, in the hex dump and in the JSON's
// "first_bytes" alike; a shorter file gives fewer bytes.
constexpr size_t kDumpBytes = 256;
// 64 << 20 is 67,108,864 bytes, or 64 MiB. ShowInfo compares with "greater than", so a file of
// exactly this size is still copied.
constexpr uint64_t kLargestCopied = 64ull << 20;

// The first bytes of a file, read from a copy that the plug-in recovers into `folder`, a
// private one of this run (the text preview stops at the first zero byte). Empty with the
// reason in `*why` when no copy was written.
std::vector<uint8_t> FirstBytes(kit::BrowseSession& session, uint64_t id, const fs::path& folder, std::string* why) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  const auto form = session.Recover(folder.u16string(), {id});
  if (!form) {
    *why = form.why();
    return {};
  }
  // The copy may lie in a subfolder, hence the recursive walk. A single id was recovered, so the
  // first regular file found is taken as the copy. The error-code forms end the loop on a missing
  // or unreadable folder instead of throwing, and the run then reports that no copy was written.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::vector<uint8_t> bytes(kDumpBytes);
    // A file shorter than the buffer makes this read fail at its end, so the stream state says
    // nothing useful; gcount does. For a 10-byte file it is 10 and the buffer shrinks from 256 to
    // 10.
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    // The result is empty here as well, so a caller testing for an empty vector finds a reason in
    // `*why` in either case.
    if (bytes.empty()) *why = "the file is empty";
    return bytes;
  }
  *why = "the plug-in wrote no copy: " + FormTexts(*form);
  while (!why->empty() && why->back() == '\n') why->pop_back();
  return {};
}

// Gathers everything first (the properties, then the first bytes) and prints only after the last
// wait, so an interrupted run leaves no half answer on standard output. The result is the exit
// status.
int ShowInfo(kit::BrowseSession& session, const BrowseTree& tree, const std::string& word, bool json,
             const fs::path& privateFolder) {
  std::string error;
  const auto ids = Selection(tree, {word}, &error);
  if (!ids) return Fail(kUsageError, error);
  // One word went in, so a successful Selection holds exactly one id.
  const uint64_t id = ids->front();
  // Null for "root": the source itself has properties, but no name in the tree and no content to
  // copy. The tests of `node` below keep that case apart.
  const BrowseNode* node = word == "root" ? nullptr : tree.Find(id);
  const auto answer = session.Describe(id);
  if (!answer)
    return Fail(answer.error() == kit::BrowseError::Interrupted ? Interrupted() : kPluginError, "no properties: " + answer.why());
  std::vector<uint8_t> first;
  std::string noCopy;
  // The copy is the whole file: a large one is not copied for a look at its start.
  if (node != nullptr && node->entry->kind == kit::EntryKind::File && node->entry->size > kLargestCopied)
    noCopy = "the file is larger than " + HumanSize(kLargestCopied) + "; recover it to look inside";
  else if (node != nullptr && node->entry->kind == kit::EntryKind::File)
    first = FirstBytes(session, id, privateFolder, &noCopy);
  // FirstBytes gives an interruption back as just another reason for having no copy. Without this
  // check the run would go on and end with status 0.
  if (interrupted.load()) return Fail(Interrupted(), "interrupted");
  // The plug-in's text preview is its reading of the file as text: none for binary bytes.
  const bool binary = first.empty() ? TextPreviewLooksBinary(*answer) : LooksBinary(first);
  if (json) {
    // The id and name go in first and the description's fields after them; a field of the same key
    // would replace the value set here.
    Json out = {{"id", id}};
    if (node != nullptr) out["name"] = JsonText(node->entry->name);
    const Json description = DescriptionJson(*answer, binary);
    for (const auto& [key, value] : description.items()) out[key] = value;
    if (!first.empty()) {
      std::string hex;
      // Two hex digits and the terminating zero need three of the four characters; the byte 10
      // becomes "0a", so each byte takes exactly two characters of `hex`.
      char pair[4];
      for (uint8_t b : first) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        hex += pair;
      }
      out["first_bytes"] = {{"length", first.size()}, {"hex", hex}};
    }
    std::fputs(JsonDump(out).c_str(), stdout);
    return 0;
  }
  std::fputs(DescriptionListing(*answer, binary).c_str(), stdout);
  // Asks about the bytes again instead of using `binary`, which may rest on the text preview alone
  // when there are no bytes to dump.
  if (!first.empty() && LooksBinary(first))
    std::printf("first %zu bytes:\n%s", first.size(), HexDump(first).c_str());
  else if (first.empty() && !noCopy.empty() && node != nullptr && node->entry->size != 0)
    std::printf("(no hex dump: %s)\n", noCopy.c_str());
  return 0;
}

// Ends in one of two ways: with the account's summary and exit status when the plug-in kept an
// account, otherwise with the words of the closing form. A form can be missing after an
// interruption, so each step below has to allow for that.
int RecoverSelection(kit::BrowseSession& session, Progress& progress, const BrowseTree& tree,
                     const std::vector<std::string>& words, const fs::path& outDir, RunAccount& account) {
  std::string error;
  const auto ids = Selection(tree, words, &error);
  if (!ids) return Fail(kUsageError, error);
  auto form = session.Recover(outDir.u16string(), *ids);
  progress.Finish();
  // The jobs are cancelled and the account detached before the account is read for the summary.
  if (interrupted.load()) session.CancelAll();
  account.Detach();
  if (!form && !interrupted.load()) return Fail(kPluginError, "the recovery did not end: " + form.why());
  const std::string texts = form ? FormTexts(*form) : std::string();
  // No form counts as Other, which leaves both flags below false.
  const kit::RecoveryEnding ending = form ? kit::EndingOf(*form) : kit::RecoveryEnding::Other;
  const bool finished = ending == kit::RecoveryEnding::Recovered;
  const bool cannotWrite = ending == kit::RecoveryEnding::CannotWrite;
  // From here on a missing form can only mean an interruption, because the other case has already
  // returned.
  if (!account.accounted()) {
    // A plug-in without an account: its own words.
    if (!form) return Fail(Interrupted(), "interrupted");
    std::fputs(texts.c_str(), stdout);
    return finished ? kComplete : cannotWrite ? kCannotWrite : kPluginError;
  }
  // An interruption still gets the full summary of what was written up to then, under the
  // Cancelled ending.
  if (!form) return EndRecovery(account, RunEnding::Cancelled, Utf8(outDir.u16string()));
  // Any other form ends a recovery that did not start (an output path too long, for one).
  std::string said = texts;
  // The summary takes the form's words as one line: "path too long\nchoose another\n" becomes
  // "path too long choose another". After a completed recovery they are dropped and an empty
  // string is passed.
  for (char& c : said)
    if (c == '\n') c = ' ';
  while (!said.empty() && said.back() == ' ') said.pop_back();
  return EndRecovery(account, cannotWrite ? RunEnding::OutputFailed : RunEnding::Finished, Utf8(outDir.u16string()),
                     finished ? std::string() : said);
}

// The partition a recovery named by its number (1 for the first) or its name.
std::optional<std::string> PartitionSelection(const BrowseTree& tree, const std::string& wanted, std::string* error) {
  // Returns the volume's id as decimal text, not as a number, because RunBrowse puts it into the
  // word list that Selection reads.
  char* end = nullptr;
  const unsigned long long number = std::strtoull(wanted.c_str(), &end, 10);
  // Testing the end alone is enough for a non-empty word: without digits strtoull leaves `end` on
  // the first character, which is not the terminating zero.
  const bool isNumber = !wanted.empty() && *end == '\0';
  // A number is never looked up as a name here, unlike in Selection: "2" is always the second
  // partition, even if a volume is called "2".
  const std::vector<const BrowseNode*> named = isNumber ? std::vector<const BrowseNode*>() : NodesAtPath(tree, wanted);
  for (size_t i = 0; i < tree.volumes.size(); ++i) {
    const BrowseNode& volume = tree.nodes[tree.volumes[i]];
    // Numbers start at 1, so "2" matches at i = 1 and "0" matches nothing. A name has to lead to
    // the volume's own node, which the address comparison checks: a path to a folder inside it is
    // refused, and so is a name that two volumes share, which leaves the number to tell them
    // apart.
    if ((isNumber && number == i + 1) || (named.size() == 1 && named.front() == &volume))
      return std::to_string(volume.entry->id.own.id);
  }
  // The error lists the choices in the form the option accepts, for example: 1 "System", 2 "Data".
  std::string known;
  for (size_t i = 0; i < tree.volumes.size(); ++i)
    known += (i == 0 ? "" : ", ") + std::to_string(i + 1) + " \"" + Shown(tree.nodes[tree.volumes[i]].entry->name) + "\"";
  *error = "the source has no partition '" + Shown(Utf16(wanted)) + "'" +
           (known.empty() ? std::string(" (it has none)") : " (it has " + known + ")");
  return std::nullopt;
}

}  // namespace

// Runs in a fixed order: the options are checked, the output folder prepared, the plug-in loaded
// and its engine set up, the host registered, the source opened and parsed, the tree walked, and
// the answer given last. The objects are declared in the order they depend on each other, since
// they are destroyed in reverse; moving a declaration can leave a callback with a dead target.
int RunBrowse(const BrowseOptions& options) {
  int status = 0;
  const bool drive = options.drive;
  // A partition is a recovery too: it becomes the selection once the tree is known.
  const bool recovering = !options.recover.empty() || options.partition.has_value();
  if (!drive && !options.source) return Fail(kUsageError, "'browse' needs SOURCE (see salvor browse --help)");
  if (drive && options.source) return Fail(kUsageError, "'browse --drive' takes no SOURCE: --pick names the drive");
  if (options.pick && !drive) return Fail(kUsageError, "--pick chooses a drive of --drive");
  const std::string orphaned = options.orphaned.value_or("no");
  if (orphaned != "yes" && orphaned != "no") return Fail(kUsageError, "--orphaned takes yes or no");
  // True when just one of the two sides is given: a recovery without a folder, or a folder without
  // a recovery.
  if (recovering != options.out.has_value()) return Fail(kUsageError, "--recover ID... and --out DIR go together");
  if (recovering && options.info) return Fail(kUsageError, "--info and --recover are separate runs");
  if (options.noHash && !recovering) return Fail(kUsageError, "--no-hash goes with --recover");

  std::u16string source;
  if (!drive) {
    source = AbsolutePath(*options.source);
    if (KindOfSource(fs::path(source)) == SourceKind::Missing)
      return Fail(kSourceFailure, "the source " + Utf8(source) + " does not exist");
  }

  // Made before the session: the plug-in may call into the account until it is unloaded.
  std::optional<RunAccount> account;
  const fs::path outDir = options.out ? fs::path(AbsolutePath(*options.out)) : fs::path();
  if (options.allowSameDisk && !recovering) return Fail(kUsageError, "--allow-same-disk goes with --recover");
  // A drive cannot be checked here: `source` is still empty and gets its name from --pick only
  // after the drive form has arrived.
  if (recovering && !drive) {
    // Before anything is written: the output folder is not even made on the source.
    const std::string refusal = OutputOnSource(outDir, fs::path(source), options.allowSameDisk);
    if (!refusal.empty()) return Fail(kUsageError, refusal);
  }
  if (recovering) {
    std::string why;
    account.emplace(outDir, !options.noHash);
    if (!account->Prepare(&why)) return Fail(kOutputFailure, why);
  }

  PluginSession session;
  if (!OpenSession(session, options.engine, &status)) return status;
  // Without one the plug-in would only say that the source could not be opened.
  if (!session.LoadEngineBesidePlugin()) return Fail(kPluginError, kNoEngine);
  if (!drive) {
    const std::string refusal = SourceRefusal(fs::path(source), [&] { return session.EngineReadsFolders(); });
    if (!refusal.empty()) return Fail(kSourceFailure, refusal);
  }
  // The engine's settings (carving, the image map, no hashing) are all made before the source is
  // opened, because opening it starts the parse they apply to.
  if (options.carve) {
    if (const auto refusal = session.AskEngineToCarve()) return Fail(refusal->status, refusal->why);
  }
  if (!drive) {
    const ImageMapUse map = TellEngineTheImageMap(session, fs::path(source), options.map);
    if (map.refusal) return Fail(map.refusal->status, map.refusal->why);
    // Standard output may carry only the answer.
    if (!map.note.empty()) std::fprintf(stderr, "%s\n", map.note.c_str());
  }
  if (recovering && options.noHash) session.AskEngineNotToHash();
  kit::PluginHost& host = session.host();
  std::string error;
  // Also the parent of the "copy" folder from which ShowInfo reads a file's first bytes.
  const fs::path runDir = session.runDirectory().Make(&error);
  if (runDir.empty()) return Fail(kPluginError, error);

  // Off a terminal, standard output carries only the answer (the listing, the JSON), unless
  // the run is a recovery of salvor recover, which prints its progress in lines there too.
  const bool terminal = os::StandardOutputIsTerminal();
  Progress progress((terminal && !options.json) || options.progressLines, terminal, options.chattiness);
  kit::BrowseSessionOptions browsing;
  browsing.searchOrphaned = orphaned == "yes";
  // The flag has static storage, so the pointer stays valid for as long as the session polls it.
  browsing.interrupted = &interrupted;
  browsing.modifiedDates = true;
  browsing.markedFolders = 0;  // the listing marks files only
  // By reference, so the session's reports and the Finish calls here act on the same display.
  // `progress` therefore has to be declared before `browse` and outlive it.
  browsing.onProgress = std::ref(progress);
  kit::BrowseSession browse(host, std::move(browsing));
  // DllInitialize has to succeed before Register is tried; the || stops at the first failure. The
  // browse session exists by then.
  if (!host.DllInitialize(runDir.u16string()) || host.Register() != 0)
    return Fail(kPluginError, "the plug-in did not accept a host (DllInitialize or RegisterServer failed)");
  InterruptEscalation interrupts(&OnInterrupt, options.out ? Utf8(outDir.u16string()) : "");
  // Both callbacks are captured by value, so they do not reach through this function's locals for
  // the session or the account. `report` is empty when nothing is being recovered, hence the test
  // before the call.
  interrupts.OnForcedEnd([settle = session.runDirectory().ForcedEndSettlement(),
                          report = account ? account->ForcedEndSettlement() : nullptr](const std::string& file) {
    settle();
    if (report) report(InterruptEscalation::StoppedAtOnceWords(file));
  });
  if (account) account->Attach(session);  // before the parse: it tells what the parse left out
  if (account) account->Watch([&progress](const abi::AccountEvent& event) { progress.Account(event); });
  // The way out for failures while the plug-in is at work. An interrupted wait comes back as an
  // ordinary failure, so the flag is asked first and overrides the code and words passed in.
  const auto stop = [&](int code, const std::string& why) {
    progress.Finish();
    if (interrupted.load()) {
      browse.CancelAll();
      return Fail(Interrupted(), "interrupted");
    }
    return Fail(code, why);
  };

  // Starts as a success only to have a value; both branches below assign it, except where they
  // return.
  kit::BrowseResult<kit::Done> opening = kit::Done{};
  if (drive) {
    const auto form = browse.DriveForm();
    if (!form) return stop(kPluginError, "no drive form: " + form.why());
    // Without --pick the table is the whole answer and nothing is opened.
    if (!options.pick) {
      std::fputs(DriveTable(*form).c_str(), stdout);
      return 0;
    }
    // From here the drive's name stands in for the image path, in the heading of the listing and
    // in the JSON.
    source = Utf16(*options.pick);
    const auto answer = kit::AnswerDriveForm(*form, source);
    if (!answer) return stop(kUsageError, "the drive form has no drive named '" + *options.pick + "'");
    opening = browse.OpenDrive(*answer);
  } else {
    opening = browse.OpenSource(source);
  }
  if (!opening) return stop(kPluginError, "the source was not opened: " + opening.why());
  // Opening only starts the work. The outcome is known when the parse ends, and a parse that ended
  // without trouble may still have found nothing, so the phase is checked separately.
  const auto opened = browse.AwaitParse();
  if (!opened) return stop(kPluginError, "the source was not opened: " + opened.why());
  progress.Finish();
  // The question whether the file is an image at all is asked only where it could explain the
  // outcome: nothing found, no drive and no carving. An empty answer falls back to the phase's own
  // words.
  if (*opened != kit::Phase::Ready) {
    const std::string notAnImage = *opened == kit::Phase::NothingToRecover && !drive && !options.carve
                                       ? NotAnImage(session, fs::path(source))
                                       : std::string();
    // Fail runs before the skipped lines are written, so the reason comes first and what the parse
    // left out follows it.
    const int failed = notAnImage.empty() ? OpenFailure(*opened) : Fail(kSourceFailure, notAnImage);
    if (account) std::fputs(SkippedLines(account->Tally()).c_str(), stderr);
    return failed;
  }

  const auto tree = WalkTree(browse);
  if (!tree) return stop(kPluginError, "the tree could not be read: " + tree.why());
  // The words of --recover, unless a partition is given: its id then replaces them all.
  std::vector<std::string> selection = options.recover;
  if (options.partition) {
    const auto volume = PartitionSelection(*tree, *options.partition, &error);
    if (!volume) return Fail(kUsageError, error);
    selection = {*volume};
  }
  // `account` is dereferenced only when `recovering` holds, which is when it was made; --info
  // together with a recovery was refused above.
  if (options.info || recovering) {
    const int result = options.info ? ShowInfo(browse, *tree, *options.info, options.json, runDir / "copy")
                                    : RecoverSelection(browse, progress, *tree, selection, outDir, *account);
    progress.Finish();
    // Covers an interruption during --info as well; after a recovery it may be the second call.
    if (interrupted.load()) browse.CancelAll();
    return result;
  }
  if (options.json) WriteTreeJson(*tree, source, stdout);
  else std::fputs(TreeListing(*tree, source, ListingStyle{options.longListing}).c_str(), stdout);
  std::fflush(stdout);  // the listing is whole now; closing the plug-in follows
  return 0;
}

// Binds the options to a BrowseOptions on the heap, because the parser fills it after this
// function has returned. `partition` and `progressLines` get no option here; they keep their
// defaults unless a caller of RunBrowse sets them.
void DeclareBrowse(CLI::App& command, CommandRun& run) {
  auto options = std::make_shared<BrowseOptions>();
  command.description(kDescription);
  command.add_option("SOURCE", options->source, "a disk image");
  command.add_option("--orphaned", options->orphaned, "answer to \"search for orphaned folders?\" (default no)")
      ->type_name("yes|no");
  command.add_flag("--json", options->json, "the answer as JSON (sizes in bytes, dates also in ISO 8601 UTC)");
  command.add_flag("-l,--long", options->longListing, "the listing with exact sizes and attributes");
  command.add_option("--info", options->info,
                     "the properties and preview of the object with that id or path (\"root\": the source itself)")
      ->type_name("ID|PATH");
  // Takes one or more values, collected in a vector; an empty vector is how RunBrowse sees that no
  // recovery was asked for.
  command.add_option("--recover", options->recover,
                     "recover these objects, by id or path (\"root\": everything), into a new folder of --out")
      ->type_name("ID|PATH")
      ->expected(1, CLI::detail::expected_max_vector_size);
  command.add_option("--out", options->out, "the folder for --recover; the run ends with what it recovered whole, "
                                            "partial and not at all, and writes salvor-report.csv into the new folder")
      ->type_name("DIR");
  command.add_flag("--no-hash", options->noHash, "the report leaves the SHA-256 column empty");
  command.add_flag("--allow-same-disk", options->allowSameDisk,
                   "recover even into a folder on the source itself (it may overwrite what is to be recovered)");
  command.add_flag("--carve", options->carve,
                   "also look for files by their content in the space no file holds (\"Carved files\" in "
                   "each volume; reads all that space)");
  AddMapOption(command, options->map);
  command.add_flag("--drive", options->drive, "show the drive form instead of opening SOURCE");
  command.add_option("--pick", options->pick, "with --drive: open the drive of that name")->type_name("NAME");
  AddChattinessOptions(command, options->chattiness);
  AddEngineOption(command, options->engine);
  // The lambda's copy of the shared pointer keeps the options alive until the command runs.
  run = [options] { return RunBrowse(*options); };
}

}  // namespace salvor::cli
