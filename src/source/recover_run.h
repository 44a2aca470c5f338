// The recovery a recover query (type 19) asks for: a dated folder below the output
// directory, the selected objects' folder paths recreated in it, every file saved
// through the recovery writer, and the user told how many folders and files were
// recovered.
#pragma once
#include <cstdint>

#include "records/s_recover.h"

namespace salvor {

class xBaseQuery;
class xBakEngine;

// Runs the recovery of `record` for `query` on `engine` and finishes the query
// (Postponed while a parse runs). The counts are stored before the query is finished,
// since the host may free it from then on. With `passFailures` (command-line recovery) the file
// error and other failures reach the caller instead of being answered; the cancellation
// always does.
void RunRecovery(xBaseQuery& query, const sRecover& record, uint32_t& foldersOut, uint32_t& filesOut,
                 xBakEngine* engine, bool passFailures);

// "\Recovered <name><ext> <d>-<Mon>-<yy> <hh>.<mm>.<ss>\" for the source at that time.
WString DatedOutputFolder(const WString& sourcePath, uint16_t day, uint16_t month, uint16_t year, uint16_t hour,
                          uint16_t minute, uint16_t second);

}  // namespace salvor
