/*
 * Makes the folders a recovery writes into and turns a refusal by the system into either an
 * exception that ends the run or a Refused outcome that leaves out one branch. In both cases the
 * log and the account are told before control leaves. One entry point accepts a folder that is
 * already there; the other insists on a new one and tries numbered names until one is free.
 */
#include "source/output_folder.h"

#include "base/failures.h"
#include "base/wformat.h"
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

namespace {

[[noreturn]] void StopRecovery(const WString& directory, const WString& parent, const xTree* folder,
                               const os::FsError& refused) {
  // A refusal that blocks all writing is blamed on the parent, any other on the directory itself.
  const WString reason = StopsTheRecovery(refused.kind)
                             ? account::CannotWriteReason(parent, refused.systemText)
                             : account::CannotMakeFolderReason(directory, refused.systemText);
  xGlobal::WriteFormat(u"Unable to create the directory %s: %s", directory, reason);
  account::FolderNotMade(folder, directory.view(), reason.view());
  throw FileErrorException(directory, refused.systemCode, reason);
}

// " (k)" before the '\' that ends the directory.
WString Numbered(const WString& directory, uint32_t k) {
  // With k = 2, "\Recovered x\" becomes "\Recovered x (2)\".
  std::u16string_view base = directory.view();
  const bool ends = !base.empty() && base.back() == u'\\';
  if (ends) base.remove_suffix(1);
  WString numbered(base);
  numbered += WFormat(u" (%u)", k).view();
  if (ends) numbered += u'\\';
  return numbered;
}

// The plain name counts as the first try, so the suffixes run from (2) to (10000).
constexpr uint32_t kMostRunsInOneSecond = 10000;

}  // namespace

FolderOutcome MakeOutputFolder(const WString& directory, const WString& parent, const xTree* folder,
                               const xTree* filesBelow) {
  const os::Result<bool> use = os::UseOrCreateDirectory(directory.view());
  if (use) return *use ? FolderOutcome::Made : FolderOutcome::Used;
  const os::FsError& refused = use.error();
  // Past this line `folder` is not null and the rest of the recovery can go on.
  if (folder == nullptr || StopsTheRecovery(refused.kind)) StopRecovery(directory, parent, folder, refused);
  const WString reason = account::CannotMakeFolderReason(directory, refused.systemText);
  xGlobal::WriteFormat(u"Unable to create the directory %s: %s", directory, reason);
  account::FolderNotMade(folder, directory.view(), reason.view());
  if (filesBelow != nullptr) account::FilesNotSaved(*filesBelow, reason.view());
  return FolderOutcome::Refused;
}

WString MakeNewOutputFolder(const WString& directory, const WString& parent) {
  uint32_t taken = 0;  // the system's code for "exists"
  for (uint32_t k = 1; k <= kMostRunsInOneSecond; ++k) {
    const WString candidate = k == 1 ? directory : Numbered(directory, k);
    // Made, not looked for first: two runs at once never share a folder.
    const os::Result<> made = os::CreateDirectory(candidate.view());
    if (made) return candidate;
    // Only a name already taken is worth another try; the error names the candidate that failed.
    if (made.error().kind != os::FsErrorKind::Exists) StopRecovery(candidate, parent, nullptr, made.error());
    taken = made.error().systemCode;
  }
  StopRecovery(directory, parent, nullptr, os::FsError{os::FsErrorKind::Exists, taken, u"too many folders of that name"});
}

}  // namespace salvor
