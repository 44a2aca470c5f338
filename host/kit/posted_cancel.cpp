/*
 * Copies the two stop values into the view; nothing needs the store.
 */
#include "kit/posted_cancel.h"

namespace salvor::kit {

PostedCancel::PostedCancel(const Cancel& cancel) {
  view_.ops = PostedRecordTable();
  view_.stopRecover = cancel.stopRecover;
  view_.stopParse = cancel.stopParse;
}

}  // namespace salvor::kit
