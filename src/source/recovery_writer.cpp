// The recovery writer: one file node saved through the engine's SaveUGFile, and a folder
// or volume node recreated as a directory with everything below it.
#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/failures.h"
#include "base/wformat.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/sync.h"
#include "source/bak_engine.h"
#include "source/child_directory.h"
#include "source/dll_connector.h"
#include "source/free_space_gauge.h"
#include "source/output_folder.h"
#include "source/recovery_account.h"
#include "source/recovery_paths.h"
#include "support/xglobal.h"
#include "tree/progress.h"
#include "tree/tree.h"

namespace salvor {
namespace {

constexpr uint64_t kFreeSpaceReserve = abi::kOutputFreeSpaceReserve;

// One file save at a time in the process.
os::RecursiveLock& RecoveryLock() {
  static os::RecursiveLock lock;
  return lock;
}

void CopyText(char16_t* field, size_t fieldChars, const WString& text) {
  const size_t n = std::min(static_cast<size_t>(text.length()), fieldChars - 1);
  std::memcpy(field, text.c_str(), n * sizeof(char16_t));
  field[n] = 0;
}

// The element a save receives: what the node holds under the name it is written as,
// attributes, type and ids empty. The buffers live as long as this object.
struct SaveElement {
  SaveElement(const xTree& node, WString written)
      : name(std::move(written)),
        data(node.engineData() == nullptr ? nullptr : new uint8_t[node.engineDataLength()]) {
    InitUGElement(element);
    element.name = name.c_str();
    CopyText(element.created, kUGDateChars, node.created());
    CopyText(element.modified, kUGDateChars, node.modified());
    element.size = node.size();
    element.engineValueA = node.engineValueA();
    element.engineValueB = node.engineValueB();
    element.engineValueC = node.engineValueC();
    if (data) std::memcpy(data.get(), node.engineData(), node.engineDataLength());
    element.engineData = data.get();
    element.engineDataLength = data ? node.engineDataLength() : 0;
  }
  WString name;
  std::unique_ptr<uint8_t[]> data;
  UGElement element;
};

std::u16string_view WithoutLeadingPrefixChars(std::u16string_view dir) {
  while (!dir.empty() && (dir.front() == u'\\' || dir.front() == u'?')) dir.remove_prefix(1);
  return dir;
}

uint32_t SavePercent(uint32_t recovered, uint32_t toRecover) {
  // A preview saves on an engine that never counted files to recover.
  if (toRecover == 0) return 0;
  return static_cast<uint32_t>(recovered * 100u) / toRecover;
}

// What a save wrote, as the engine tells it when it can (it may have chosen another
// name), else where the save was asked to write.
struct SaveOutcome {
  WString path;
  WString reason;
  account::SavedDigest digest;  // of the bytes written, when the engine hashed them
  uint64_t unreadBytes = 0;     // of them, where the image could not be read
};

constexpr int32_t kLastSaveChars = 1024;
constexpr int32_t kLongestLastSave = 1 << 16;  // an engine's length is bounded before use

account::SavedDigest LastDigest(const xDllConnector& saver) {
  std::array<uint8_t, kSha256Bytes> digest{};
  if (saver.KqLastSaveSha256 == nullptr || saver.KqLastSaveSha256(digest.data()) == 0) return std::nullopt;
  return digest;
}

uint64_t LastUnreadBytes(const xDllConnector& saver) {
  return saver.KqLastSaveUnreadBytes != nullptr ? saver.KqLastSaveUnreadBytes() : 0;
}

SaveOutcome LastSave(const xDllConnector& saver, const WString& directory, const WString& name) {
  // A hash belongs to the path the engine names: none without it.
  if (saver.KqLastSave == nullptr) return {WString(std::u16string_view(os::DisplayPath((directory + name.view()).view()))), {}, {}};
  // On the stack: a save is asked for these after every file.
  char16_t path[kLastSaveChars], reason[kLastSaveChars];
  const int32_t length = saver.KqLastSave(path, kLastSaveChars, reason, kLastSaveChars);
  path[kLastSaveChars - 1] = 0;
  reason[kLastSaveChars - 1] = 0;
  if (length >= kLastSaveChars && length < kLongestLastSave) {
    std::vector<char16_t> longer(static_cast<size_t>(length) + 1, 0);
    saver.KqLastSave(longer.data(), length + 1, reason, kLastSaveChars);
    longer.back() = 0;
    reason[kLastSaveChars - 1] = 0;
    return {WString(longer.data()), WString(reason), LastDigest(saver), LastUnreadBytes(saver)};
  }
  return {WString(path), WString(reason), LastDigest(saver), LastUnreadBytes(saver)};
}

}  // namespace

int32_t xBakEngine::RecoverItem(xDllConnector* given, xTree* node, const WString& outputDirectory) {
  xGlobal::Write(u"Before lock");
  std::lock_guard guard(RecoveryLock());
  xGlobal::Write(u"After lock");
  uint64_t freeSpace = 0;
  // A preview (a connector of its own) is no part of the recovery's account.
  const bool accounted = given == nullptr && account::Listening();
  const WString directory(WithoutLeadingPrefixChars(outputDirectory.view()));
  std::optional<int32_t> saved;
  SaveOutcome outcome;
  try {
    if (const std::optional<uint64_t> space = SaveFreeSpaceGauge().BeforeSave(directory.view(), node->size())) {
      freeSpace = *space;
      // Unsigned and without wrap-around, whatever size the source claims.
      if (node->size() > UINT64_MAX - kFreeSpaceReserve || freeSpace < node->size() + kFreeSpaceReserve) {
        const uint64_t needed = node->size() > UINT64_MAX - kFreeSpaceReserve ? UINT64_MAX : node->size() + kFreeSpaceReserve;
        throw FileErrorException(directory, 0, account::NotEnoughSpaceReason(directory, needed, freeSpace));
      }
    }
    // A preview writes one file into a private folder of its own, under the name it reads back.
    SaveElement save(*node, given != nullptr ? SafeNodeComponent(node->name())
                                             : outputNames.Claim(outputDirectory, node, SafeNodeComponent(node->name())));
    if (IsCancelled()) throw UserCancelException();
    const uint32_t percent = SavePercent(filesRecovered.load(), filesToRecover.load());
    ReportProgress(WFormat(u"Saving file: %s... (%u%%) ", node->name(), percent), percent);
    xGlobal::WriteFormat(u"Structure for recover was initted. Start recovering the file -> %s", node->name());
    xDllConnector* saver = given != nullptr ? given : connector;
    if (saver == nullptr || saver->SaveUGFile == nullptr) throw CommonException(u"no save function");
    const int32_t r = saver->SaveUGFile(source.c_str(), &save.element, directory.c_str(), CancelByteAddress());
    saved = r;
    if (accounted) outcome = LastSave(*saver, directory, save.name);
    if (r <= 0) {
      xGlobal::WriteFormat(
          u"An error occured during file recovering process. File name is -> %s, return code is -> %d",
          node->name(), r);
      if (r == kSaveCannotWrite) {
        const WString reason = outcome.reason.empty()
                                   ? account::CannotWriteReason(directory, {})
                                   : outcome.reason;
        throw FileErrorException(directory, 0, reason);
      }
    }
    // Told before a cancellation is looked at: the file is on the disk either way.
    if (accounted) account::FileSaved(*node, r, outcome.path.view(), outcome.reason.view(), outcome.digest,
                                     outcome.unreadBytes);
    xGlobal::Write(u"Recovering file finished");
    if (IsCancelled()) throw UserCancelException();
    // Only a save the engine reports as done is a recovered file.
    if (r > 0) filesRecovered.fetch_add(1);
    return r;
  } catch (const FileErrorException& error) {
    xGlobal::WriteFormat(u"Unable to write file %s, file size is %llu, free space is %llu", node->name(),
                         node->size(), freeSpace);
    if (accounted) {
      if (saved)
        account::FileSaved(*node, *saved, outcome.path.view(), error.reason().view());
      else
        account::FileNotSaved(*node, {}, error.reason().view());
    }
    throw;
  } catch (const UserCancelException&) {
    xGlobal::WriteException(u"RecoverItem - User exception was thrown");
    throw;
  } catch (const std::exception& failure) {
    xGlobal::WriteException(u"RecoverItem - Exception was thrown");
    if (accounted && !saved) account::FileNotSaved(*node, {}, WString::FromUtf8(failure.what()).view());
    return 0;
  }
}

int32_t xBakEngine::RecoverNode(xTree* top, const WString& parentDirectory, uint32_t& folders, uint32_t& files) {
  // A walk with its own stack: a hostile source may nest folders deeper than any thread
  // stack would allow.
  struct Frame {
    xTree* node;
    WString directory;
    uint32_t next = 0;
    uint32_t recovered = 0;
  };
  try {
    std::vector<Frame> stack;
    // False when the folder could not be made: nothing below it is recovered.
    auto enter = [&](xTree* node, const WString& parent) {
      // Another recovery may be renaming the same folder: the name as one whole value.
      const WString name = node->NameCopy();
      const WString trimmed = WithoutEdgeColons(name);
      if (!(trimmed == name)) node->SetName(trimmed);
      const WString component = outputNames.Claim(parent, node, SafeNodeComponent(trimmed));
      const ChildDirectoryMade made = MakeChildDirectory(parent, component, node, node);
      if (made.outcome == FolderOutcome::Refused) return false;
      if (made.outcome == FolderOutcome::Made) outputNames.Made(made.path);
      Frame frame{node, made.path};
      ++folders;
      CountRecoveredFolder();
      stack.push_back(std::move(frame));
      return true;
    };
    if (!enter(top, parentDirectory)) return 0;
    int32_t result = 0;
    while (!stack.empty()) {
      Frame& frame = stack.back();
      const xTreeChildren& children = frame.node->children();
      if (frame.next >= children.size()) {
        const bool any = frame.recovered != 0;
        // Nothing else is written into it: a selection never holds a node inside another.
        outputNames.Forget(frame.directory);
        stack.pop_back();
        if (stack.empty())
          result = any ? 1 : 0;
        else if (any)
          ++stack.back().recovered;
        continue;
      }
      xTree* child = children[frame.next++];
      if (IsCancelled()) throw UserCancelException();
      if (child->kind() == kTreeFile) {
        if (RecoverItem(nullptr, child, frame.directory) > 0) {
          AddRecoveredBytes(child->size());
          CountRecoveredFile();
          ++files;
          ++frame.recovered;
        }
      } else {
        const WString parent = frame.directory;  // the frame moves when the stack grows
        static_cast<void>(enter(child, parent));  // a folder refused leaves out its subtree alone
      }
    }
    return result;
  } catch (const FileErrorException&) {
    throw;
  } catch (const UserCancelException&) {
    xGlobal::WriteException(u"RecoverNode - User exception was thrown");
    throw;
  } catch (const std::exception&) {
    xGlobal::WriteException(u"RecoverNode - Exception was thrown");
    return 0;
  }
}

}  // namespace salvor
