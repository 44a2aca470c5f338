/*
 * Converts each chosen identifier to its object form, then moves the finished list into the store,
 * which owns the array the view points to.
 */
#include "kit/posted_recover.h"

#include "kit/posted_ids.h"

namespace salvor::kit {

PostedRecover::PostedRecover(const Recover& recover) {
  view_.ops = PostedRecordTable();
  view_.fname = store_->Text(recover.fname);
  std::vector<salvor_sObjID> objects;
  objects.reserve(recover.objects.size());
  for (const ObjID& id : recover.objects) objects.push_back(ObjIDObjectOf(id));
  view_.objects = store_->ArrayOf<salvor_objid_array>(std::move(objects));
  view_.data = store_->Bytes(recover.data);
}

}  // namespace salvor::kit
