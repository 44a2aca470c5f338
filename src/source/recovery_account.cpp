#include "source/recovery_account.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "base/wformat.h"
#include "contract/engine_extensions.h"
#include "platform/path.h"
#include "source/recovery_paths.h"
#include "abi/attribute_words.h"
#include "tree/tree.h"

namespace salvor::account {
namespace {

// One call at a time, and Set waits for a call under way: a host that stops the calls
// may free its cookie as soon as Set returns. Recursive, so the host may call Set from
// inside its own function.
std::recursive_mutex& Lock() {
  static std::recursive_mutex lock;
  return lock;
}
abi::AccountFn g_fn = nullptr;
void* g_cookie = nullptr;

struct Event {
  abi::AccountKind kind = abi::kAccountFile;
  int32_t status = abi::kAccountRecovered;  // an AccountStatus, or for kAccountEnded an AccountEnding
  int32_t saveResult = 0;
  WString sourcePath;
  std::u16string_view outputPath;
  std::u16string_view reason;
  uint64_t size = 0;
  uint32_t count = 0;
  bool deleted = false;
  SavedDigest digest;
  uint64_t unreadBytes = 0;
};

void Tell(const Event& e) {
  std::lock_guard guard(Lock());
  if (g_fn == nullptr) return;
  // The texts must be zero-terminated for the call.
  const WString output(e.outputPath);
  const WString reason(e.reason);
  abi::AccountEvent event{};
  event.structSize = sizeof event;
  event.kind = e.kind;
  event.status = e.status;
  event.saveResult = e.saveResult;
  event.sourcePath = e.sourcePath.c_str();
  event.outputPath = output.c_str();
  event.reason = reason.c_str();
  event.size = e.size;
  event.count = e.count;
  event.deleted = e.deleted ? 1 : 0;
  event.unreadBytes = e.unreadBytes;
  if (e.digest) {
    std::copy(e.digest->begin(), e.digest->end(), event.sha256);
    event.sha256Known = 1;
  }
  g_fn(g_cookie, &event);
}

WString ReasonOfSave(int32_t result) {
  if (result == kSavePartial) return WString(u"its content stops short");
  if (result > 0) return WString();
  if (result == 0) return WString(u"the engine could not save it");
  return WFormat(u"the engine could not save it (result %d)", result);
}

// Tenths of a MiB: "10.5". A need is rounded up and a free space down, so that a refusal
// never reads "1.1 MiB needed, 1.1 MiB free".
enum class Rounding { kUp, kDown };
WString MiBText(uint64_t bytes, Rounding rounding) {
  constexpr uint64_t kMiB = 1048576;
  const uint64_t rest = (bytes % kMiB) * 10;
  const uint64_t tenths = bytes / kMiB * 10 + rest / kMiB + (rounding == Rounding::kUp && rest % kMiB != 0 ? 1 : 0);
  return WFormat(u"%llu.%u", tenths / 10, static_cast<uint32_t>(tenths % 10));
}

// A directory as the user knows it, without the '\' that ends it.
WString Shown(const WString& directory) {
  std::u16string shown = os::DisplayPath(directory.view());
  while (shown.size() > 1 && (shown.back() == u'/' || shown.back() == u'\\')) shown.pop_back();
  return WString(std::u16string_view(shown));
}

// The system's words as the end of a sentence: "Permission denied" becomes "permission
// denied", Windows' "Access is denied." loses its full stop.
WString SystemWords(std::u16string_view text) {
  std::u16string words(text);
  while (!words.empty() && (words.back() == u'.' || words.back() == u' ')) words.pop_back();
  if (words.size() > 1 && words[0] >= u'A' && words[0] <= u'Z' && !(words[1] >= u'A' && words[1] <= u'Z'))
    words[0] = static_cast<char16_t>(words[0] - u'A' + u'a');
  return WString(std::u16string_view(words));
}

}  // namespace

WString NotEnoughSpaceReason(const WString& directory, uint64_t needed, uint64_t free) {
  return WFormat(u"not enough free space in %s: %s MiB needed, %s MiB free", Shown(directory), MiBText(needed, Rounding::kUp),
                 MiBText(free, Rounding::kDown));
}

WString CannotWriteReason(const WString& directory, std::u16string_view systemText) {
  if (systemText.empty()) return WFormat(u"cannot write into %s", Shown(directory));
  return WFormat(u"cannot write into %s: %s", Shown(directory), SystemWords(systemText));
}

WString CannotMakeFolderReason(const WString& directory, std::u16string_view systemText) {
  if (systemText.empty()) return WFormat(u"cannot make the folder %s", Shown(directory));
  return WFormat(u"cannot make the folder %s: %s", Shown(directory), SystemWords(systemText));
}

WString PathTooLongReason(const WString& path) {
  return WFormat(u"the output path is too long for this system: %s", Shown(path));
}

void Set(abi::AccountFn fn, void* cookie) {
  std::lock_guard guard(Lock());
  g_fn = fn;
  g_cookie = fn == nullptr ? nullptr : cookie;
}

bool Listening() {
  std::lock_guard guard(Lock());
  return g_fn != nullptr;
}

abi::AccountStatus StatusOfSave(int32_t result) {
  if (result == kSavePartial) return abi::kAccountPartial;
  return result > 0 ? abi::kAccountRecovered : abi::kAccountNotRecovered;
}

WString SourcePathOf(const xTree& node) {
  std::vector<const xTree*> chain;
  // Volumes have no parent node: the chain ends with the volume.
  for (const xTree* p = &node; p != nullptr; p = p->parent()) chain.push_back(p);
  WString path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty()) path += u'/';
    // Another recovery may be renaming a volume meanwhile: each name as one whole value.
    const WString name = (*it)->NameCopy();
    path += it == chain.rbegin() ? WithoutEdgeColons(name).view() : name.view();
  }
  return path;
}

namespace {

// A symbolic link is told as one: what was written is the link, not what it points at.
abi::AccountKind KindOfFile(const xTree& file) {
  return abi::HasAttributeWord(file.attributes().view(), abi::kAttributeLink) ? abi::kAccountLink : abi::kAccountFile;
}

}  // namespace

bool IsDeleted(const xTree& node) { return abi::HasAttributeWord(node.attributes().view(), abi::kAttributeDeleted); }

void Totals(uint32_t files, uint64_t bytes, std::u16string_view outputFolder) {
  if (!Listening()) return;
  Event e;
  e.kind = abi::kAccountTotals;
  e.size = bytes;
  e.count = files;
  const WString shown = outputFolder.empty() ? WString() : Shown(WString(outputFolder));
  e.outputPath = shown.view();
  Tell(e);
}

void Ended(abi::AccountEnding ending) {
  if (!Listening()) return;
  Event e;
  e.kind = abi::kAccountEnded;
  e.status = ending;
  Tell(e);
}

void FileSaved(const xTree& file, int32_t result, std::u16string_view outputPath, std::u16string_view reason,
               const SavedDigest& digest, uint64_t unreadBytes) {
  if (!Listening()) return;
  Event e;
  e.kind = KindOfFile(file);
  e.status = StatusOfSave(result);
  e.saveResult = result;
  e.sourcePath = SourcePathOf(file);
  e.outputPath = outputPath;
  const WString fallback = reason.empty() ? ReasonOfSave(result) : WString();
  e.reason = reason.empty() ? fallback.view() : reason;
  e.size = file.size();
  e.deleted = IsDeleted(file);
  // Only a file written has a hash: a link's content is no file of its own.
  if (e.kind == abi::kAccountFile && e.status != abi::kAccountNotRecovered) e.digest = digest;
  if (e.status == abi::kAccountPartial) e.unreadBytes = unreadBytes;
  Tell(e);
}

void FileNotSaved(const xTree& file, std::u16string_view outputPath, std::u16string_view reason) {
  if (!Listening()) return;
  Event e;
  e.kind = KindOfFile(file);
  e.status = abi::kAccountNotRecovered;
  e.sourcePath = SourcePathOf(file);
  e.outputPath = outputPath;
  e.reason = reason;
  e.size = file.size();
  e.deleted = IsDeleted(file);
  Tell(e);
}

void FilesNotSaved(const xTree& node, std::u16string_view reason) {
  if (!Listening()) return;
  std::vector<const xTree*> pending{&node};
  while (!pending.empty()) {
    const xTree* n = pending.back();
    pending.pop_back();
    if (n->kind() == kTreeFile) {
      FileNotSaved(*n, {}, reason);
      continue;
    }
    // Reversed onto the stack, so the files are told in tree order.
    const xTreeChildren& children = n->children();
    for (size_t i = children.size(); i-- > 0;) pending.push_back(children[i]);
  }
}

void FolderNotMade(const xTree* folder, std::u16string_view outputPath, std::u16string_view reason) {
  if (!Listening()) return;
  Event e;
  e.kind = abi::kAccountFolder;
  e.status = abi::kAccountNotRecovered;
  if (folder != nullptr) {
    e.sourcePath = SourcePathOf(*folder);
    e.deleted = IsDeleted(*folder);
  }
  const WString shown = outputPath.empty() ? WString() : Shown(WString(outputPath));
  e.outputPath = shown.view();
  e.reason = reason;
  Tell(e);
}

namespace {

void TellProblem(std::u16string_view where, std::u16string_view reason, abi::AccountStatus status) {
  if (!Listening()) return;
  Event e;
  e.kind = abi::kAccountProblem;
  e.status = status;
  e.sourcePath = WString(where);
  e.reason = reason;
  Tell(e);
}

}  // namespace

void Problem(std::u16string_view where, std::u16string_view reason) {
  TellProblem(where, reason, abi::kAccountSkipped);
}

void PartCut(std::u16string_view where, std::u16string_view reason) {
  TellProblem(where, reason, abi::kAccountPartial);
}

void PartRepaired(std::u16string_view where, std::u16string_view reason) {
  TellProblem(where, reason, abi::kAccountRepaired);
}

}  // namespace salvor::account
