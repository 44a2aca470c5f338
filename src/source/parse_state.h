// The process-wide parse state every query consults: whether a parse runs, was cancelled
// or has finished. The three flags change together under the parse lock; readers that
// only look at one flag read it without the lock.
#pragma once

namespace salvor {

struct ParseFlags {
  bool running = false;
  bool cancelled = false;
  bool finished = false;
};

ParseFlags CurrentParseFlags();
bool ParseRunning();
bool ParseCancelled();
bool ParseFinished();

// All three false: a source is being opened.
void ClearParseFlags();
// Sets running unless it is set already; false when another parse runs.
bool TryBeginParse();
// The parse has ended: running cleared, finished set, cancelled when asked.
void EndParse(bool cancelled);

}  // namespace salvor
