#include "queries/engine.h"

namespace salvor {

bool xEngine::Cancel(sCancel) {
  cancel.store(1);
  return true;
}

bool xEngine::ResetCancel() {
  cancel.store(0);
  return false;
}

}  // namespace salvor
