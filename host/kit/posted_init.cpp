/*
 * Copies the plain values into the view and the bytes and name into the store, so the caller's
 * Init may go afterwards.
 */
#include "kit/posted_init.h"

namespace salvor::kit {

PostedInit::PostedInit(const Init& init) {
  view_.ops = PostedRecordTable();
  view_.data = store_->Bytes(init.data);
  view_.fname = store_->Text(init.fname);
  view_.inContainer = init.inContainer;
  view_.openExisting = init.openExisting;
  view_.passValue = init.passValue;
  view_.silentMode = init.silentMode;
  view_.lastFlag = init.lastFlag;
}

}  // namespace salvor::kit
