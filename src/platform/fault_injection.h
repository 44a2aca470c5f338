// Tests make the n-th file-system call of one kind fail with an error they choose, as a
// database's test file layer does, so that every error path of what writes files can be
// run. Nothing arms it outside tests; unarmed, a call pays one relaxed atomic load.
// Counts and faults belong to the module this layer is linked into.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/fs_result.h"

namespace salvor::os {

enum class FileCall { Open, Read, Write, Flush, Close, SetTimes, MakeDirectory, Remove, Rename };
inline constexpr int kFileCallKinds = 9;

enum class InjectedError { NoSpace, IoError, AccessDenied };  // ENOSPC, EIO, EACCES and their Windows twins

// From now on every call is counted, and the `n`-th call of `call` (1: the next) fails
// with `error`, once. Several kinds may be armed together.
void FailNthCall(FileCall call, uint32_t n, InjectedError error);
// Disarms every kind and forgets the counts.
void ClearInjectedFaults();
// Calls of that kind made since the first FailNthCall after a clear.
uint32_t CountedCalls(FileCall call);
// Whether an armed fault of that kind has failed its call.
bool InjectedFaultFired(FileCall call);

// While one lives, calls of this thread are neither counted nor failed (a test's own
// bookkeeping files, which are no part of what is under test).
class UncountedCalls {
 public:
  UncountedCalls();
  ~UncountedCalls();
  UncountedCalls(const UncountedCalls&) = delete;
  UncountedCalls& operator=(const UncountedCalls&) = delete;
};

// For the backends, first thing in a call of that kind: the error to fail it with.
std::optional<FsError> InjectedFault(FileCall call);

}  // namespace salvor::os
