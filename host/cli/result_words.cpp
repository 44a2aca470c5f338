/*
 * Maps a recovery's result code to an exit status and a sentence for the user, in one switch
 * without state.
 */
#include "abi/plugin_exports.h"
#include "result_words.h"

#include "exit_status.h"

namespace salvor::cli {

Outcome RecoverOutcome(int32_t code) {
  switch (code) {
    case abi::kFileRecoverDone:
      return {kComplete, "recovery finished"};
    case abi::kFileRecoverFailed:
      return {kSourceFailure, "the source could not be opened: the parse engine could not be loaded for it, or the "
                              "plug-in was not set up (see the log)"};
    // Shares its exit status with the failure to open the source, so only the words tell the two
    // apart.
    case abi::kFileRecoverNoData:
      return {kSourceFailure, "nothing to recover: the parse found no data in the source"};
    case abi::kFileRecoverCannotWrite:
      return {kOutputFailure, "unable to write files into the output folder (is the disk full or read-only?); the "
                              "files written before are kept"};
    case abi::kFileRecoverCancelled:
      return {kCancelled, "cancelled; the files written so far are kept"};
    // The number goes into the words because the exit status alone would lose it.
    default:
      return {kPluginError, "the recovery failed in an unexpected way (result " + std::to_string(code) + ", see the log)"};
  }
}

}  // namespace salvor::cli
