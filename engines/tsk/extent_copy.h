// A file's default data copied straight from a raw (or split raw) image file, run by run,
// where libtsk describes it as plain blocks: no pass through libtsk's read and its cache,
// and the kernel copies the bytes (copy_file_range) where it can. Holes, filler runs, bytes
// past the initialized size and runs libtsk marks sparse (ext4's unwritten extents among
// them) stay holes, which read as the zeros libtsk gives for them.
#pragma once
#include <tsk/libtsk.h>

#include <cstdint>
#include <optional>

#include "platform/sha256.h"

namespace salvor::tsk {

struct ExtentCopyResult {
  enum Kind {
    Copied,         // all `size` bytes are in `out`
    NotApplicable,  // nothing was written: read it through libtsk
    Cancelled,
    WriteFailed,    // `error` holds the system's error of the output
  } kind;
  int error = 0;
};

// Copies `size` bytes of `attribute` (a file's default data) into `out`, a new and empty
// file. Anything but uncompressed, unencrypted non-resident data of a raw image, or runs
// that do not lie wholly in the image, is NotApplicable.
// Files under 1 MiB are NotApplicable too: libtsk's cached read is cheaper for them.
// With `digest`, a file Copied gets there the SHA-256 of its bytes as written, read back
// from `out` (open for reading too) while the copy goes on; nullopt when that failed.
[[nodiscard]] ExtentCopyResult CopyExtents(TSK_FS_INFO* fs, const TSK_FS_ATTR* attribute, uint64_t size, int out,
                                           const uint8_t* cancel,
                                           std::optional<os::Sha256Digest>* digest = nullptr);

// The same for the attribute a save names (type 0: the default data), when it is the
// file's default data; anything else is NotApplicable.
[[nodiscard]] ExtentCopyResult CopyDefaultData(TSK_FS_INFO* fs, TSK_FS_FILE* file, uint32_t attributeType,
                                               uint16_t attributeId, uint64_t size, int out, const uint8_t* cancel,
                                               std::optional<os::Sha256Digest>* digest = nullptr);

}  // namespace salvor::tsk
