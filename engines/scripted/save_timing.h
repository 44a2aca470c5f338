// The time the engine spends in its saves, for a benchmark that runs it inside another
// process (the `salvor` command): with SALVOR_SCRIPTED_SAVE_TIMES naming a file, every
// save is timed and the totals are written to that file when the engine is unloaded.
#pragma once

namespace scripted {

// Times one save from its construction to its destruction; does nothing when unwanted.
class SaveTimer {
 public:
  SaveTimer();
  ~SaveTimer();

 private:
  long long startNs_ = -1;
};

}  // namespace scripted
