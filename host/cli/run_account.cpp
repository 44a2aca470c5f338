#include "run_account.h"

#include <fstream>

#include "output_words.h"
#include "platform/escaped_names.h"
#include "platform/path.h"
#include "platform/sha256.h"
#include "plugin_session.h"
#include "shown_text.h"

namespace salvor::cli {

namespace fs = std::filesystem;

namespace {

constexpr size_t kHashBufferSize = 1 << 20;

std::u16string_view TextOf(const char16_t* text) { return text != nullptr ? std::u16string_view(text) : u""; }

const char* KindWord(int32_t kind) {
  switch (kind) {
    case abi::kAccountFile: return "file";
    case abi::kAccountLink: return "link";
    case abi::kAccountFolder: return "folder";
    case abi::kAccountProblem: return "source part";
    default: return "other";
  }
}

const char* StatusWord(int32_t status) {
  switch (status) {
    case abi::kAccountRecovered: return "recovered";
    case abi::kAccountPartial: return "partial";
    case abi::kAccountNotRecovered: return "not recovered";
    case abi::kAccountSkipped: return "skipped";
    default: return "unknown";
  }
}

// A path as the report and the summary show it: without the long-path prefix, which
// only the Windows calls need.
std::u16string_view OnDisk(std::u16string_view path) { return os::WithoutLongPathPrefix(path); }

fs::path Normal(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path()) normal = normal.parent_path();
  return normal;
}

}  // namespace

uint64_t AccountTally::Unaccounted() const {
  return filesToRecover && *filesToRecover > FilesTold() ? *filesToRecover - FilesTold() : 0;
}

bool AccountTally::AllWhole() const {
  return partial == 0 && notRecovered == 0 && foldersNotMade == 0 && skipped.empty() && Unaccounted() == 0 &&
         lostEvents == 0;
}

fs::path FolderBelow(const fs::path& outDir, std::u16string_view written) {
  fs::path path;
  try {
    path = Normal(fs::path(std::u16string(OnDisk(written))));
  } catch (const std::exception&) {
    return {};  // not a path this system can spell
  }
  const fs::path base = Normal(outDir);
  const fs::path relative = path.lexically_relative(base);
  if (relative.empty() || *relative.begin() == "." || *relative.begin() == "..") return {};
  return base / *relative.begin();
}

const std::vector<std::string>& RunAccount::ReportHeader() {
  static const std::vector<std::string> header = {"kind",   "source_path", "output_path", "size",
                                                  "deleted", "status",     "reason",      "sha256"};
  return header;
}

RunAccount::RunAccount(fs::path outDir, bool hash) : outDir_(std::move(outDir)), hash_(hash) {}

RunAccount::~RunAccount() { Detach(); }

bool RunAccount::Prepare(std::string* why) {
  std::error_code made;
  fs::create_directories(outDir_, made);
  std::error_code looked;
  if (!fs::is_directory(outDir_, looked)) {
    // The reason is the refused creation's, not the missing folder's that follows from it.
    const bool taken = fs::exists(fs::symlink_status(outDir_, looked));
    const std::error_code& ec = made ? made : looked;
    *why = "cannot make the output folder " + Utf8(outDir_.u16string()) + ": " +
           (taken || !ec ? "a file has its name" : ErrorWords(ec));
    return false;
  }
  return report_.Open(outDir_, ReportHeader(), why);
}

bool RunAccount::Attach(const PluginSession& session) {
  setAccount_ = session.Export<abi::SetRecoveryAccountFn>(abi::kExportSetRecoveryAccount);
  if (setAccount_ == nullptr) {
    report_.Discard();
    return false;
  }
  setAccount_(&RunAccount::OnEvent, this);
  accounted_ = true;
  return true;
}

void RunAccount::Detach() {
  if (setAccount_ == nullptr) return;
  setAccount_(nullptr, nullptr);
  setAccount_ = nullptr;
  // A call that was already under way finishes under the lock before the account is read.
  std::lock_guard lock(mutex_);
}

void SALVOR_CDECL RunAccount::OnEvent(void* cookie, const abi::AccountEvent* event) {
  auto* account = static_cast<RunAccount*>(cookie);
  if (account == nullptr) return;
  // The layout grows only by appending: an event smaller than ours is not one we can read.
  if (event == nullptr || event->structSize < sizeof(abi::AccountEvent)) {
    ++account->lost_;
    return;
  }
  try {
    account->Take(*event);
  } catch (...) {
    ++account->lost_;  // nothing may cross back into the plug-in
  }
}

void RunAccount::NoteOutputFolder(std::u16string_view outputPath) {
  if (!tally_.outputFolder.empty() || outputPath.empty()) return;
  tally_.outputFolder = FolderBelow(outDir_, outputPath);
}

std::string RunAccount::HashOf(std::u16string_view outputPath) {
  std::ifstream in;
  try {
    in.open(fs::path(std::u16string(outputPath)), std::ios::binary);
  } catch (const std::exception&) {
  }
  if (!in) return {};
  if (hashBuffer_.empty()) hashBuffer_.resize(kHashBufferSize);
  os::Sha256 hash;
  while (in) {
    in.read(hashBuffer_.data(), static_cast<std::streamsize>(hashBuffer_.size()));
    if (in.gcount() > 0 && !hash.Update(hashBuffer_.data(), static_cast<size_t>(in.gcount()))) return {};
  }
  if (in.bad()) return {};
  const auto digest = hash.Finish();
  return digest ? os::HexDigest(*digest) : std::string();
}

void RunAccount::Take(const abi::AccountEvent& event) {
  const std::u16string_view source = TextOf(event.sourcePath);
  const std::u16string_view output = TextOf(event.outputPath);
  const std::u16string_view reason = TextOf(event.reason);
  std::lock_guard lock(mutex_);
  tally_.heard = true;
  NoteOutputFolder(output);
  if (event.kind == abi::kAccountTotals) {
    tally_.filesToRecover = event.count;
    return;
  }
  const bool written = event.status == abi::kAccountRecovered || event.status == abi::kAccountPartial;
  const bool isFile = event.kind == abi::kAccountFile || event.kind == abi::kAccountLink;
  std::string digest;
  if (hash_ && written && event.kind == abi::kAccountFile && !output.empty()) {
    digest = HashOf(output);
    if (digest.empty()) ++tally_.hashFailures;
  }
  const std::string shownReason = Shown(reason);
  const std::string where = Shown(source.empty() ? OnDisk(output) : source);
  if (isFile) {
    if (event.status == abi::kAccountRecovered) {
      ++tally_.recovered;
    } else if (event.status == abi::kAccountPartial) {
      ++tally_.partial;
      ++tally_.partialReasons[shownReason];
    } else {
      ++tally_.notRecovered;
      ++tally_.notRecoveredReasons[shownReason];
    }
  } else if (event.kind == abi::kAccountFolder && !written) {
    ++tally_.foldersNotMade;
    ++tally_.folderReasons[shownReason];
  } else if (event.kind == abi::kAccountProblem) {
    tally_.skipped.emplace_back(where, shownReason);
  }
  if (!written && event.kind != abi::kAccountProblem) {
    tally_.lastFailureWhere = Shown(OnDisk(output).empty() ? source : OnDisk(output));
    tally_.lastFailureReason = shownReason;
    tally_.lastFailureWasFolder = event.kind == abi::kAccountFolder;
  }
  if (report_.IsOpen() &&
      !report_.Append({KindWord(event.kind), Utf8(os::UnescapeText(source)), Utf8(OnDisk(output)),
                       std::to_string(event.size), event.deleted != 0 ? "yes" : "no", StatusWord(event.status),
                       Utf8(os::UnescapeText(reason)), digest}) &&
      tally_.reportFailure.empty())
    tally_.reportFailure = "a row of the report could not be written";
}

AccountTally RunAccount::Tally() const {
  std::lock_guard lock(mutex_);
  AccountTally tally = tally_;
  tally.lostEvents = lost_.load();
  return tally;
}

std::optional<fs::path> RunAccount::FinishReport(std::string* why) {
  std::lock_guard lock(mutex_);
  return report_.Place(tally_.outputFolder.empty() ? outDir_ : tally_.outputFolder, why);
}

void RunAccount::DiscardReport() {
  std::lock_guard lock(mutex_);
  report_.Discard();
}

}  // namespace salvor::cli
