/*
 * Makes or reuses one directory and sorts a refusal into two ends: an exception that stops the
 * recovery, or Refused, after which the recovery goes on without that folder. Either way the log
 * and the account hear the reason before control leaves.
 */
#include "source/output_folder.h"

#include "base/failures.h"
#include "platform/file.h"
#include "source/recovery_account.h"
#include "support/xglobal.h"

namespace salvor {
namespace {

// Refusals after which nothing else could be written either.
bool StopsTheRecovery(os::FsErrorKind kind) {
  return kind == os::FsErrorKind::AccessDenied || kind == os::FsErrorKind::ReadOnly ||
         kind == os::FsErrorKind::NoSpace;
}

}  // namespace

FolderOutcome MakeOutputFolder(const WString& directory, const WString& parent, const xTree* folder,
                               const xTree* filesBelow) {
  const os::DirectoryUse use = os::UseOrCreateDirectory(directory.view());
  if (use.ok()) return use.made ? FolderOutcome::Made : FolderOutcome::Used;
  const os::FsResult& refused = use.result;
  if (folder == nullptr || StopsTheRecovery(refused.error)) {
    // A refusal that would meet every write is told of the parent directory. Another error gets
    // here only with a null folder, and its reason names the directory itself.
    const WString reason = StopsTheRecovery(refused.error)
                               ? account::CannotWriteReason(parent, refused.systemText)
                               : account::CannotMakeFolderReason(directory, refused.systemText);
    xGlobal::WriteFormat(u"Unable to create the directory %s: %s", directory, reason);
    account::FolderNotMade(folder, directory.view(), reason.view());
    throw FileErrorException(directory, refused.systemCode, reason);
  }
  const WString reason = account::CannotMakeFolderReason(directory, refused.systemText);
  xGlobal::WriteFormat(u"Unable to create the directory %s: %s", directory, reason);
  account::FolderNotMade(folder, directory.view(), reason.view());
  // With a null filesBelow the account hears of the folder alone.
  if (filesBelow != nullptr) account::FilesNotSaved(*filesBelow, reason.view());
  return FolderOutcome::Refused;
}

}  // namespace salvor
