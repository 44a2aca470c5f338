#include "kit/posted_recover.h"

#include "kit/posted_ids.h"

namespace salvor::kit {

PostedRecover::PostedRecover(const Recover& recover) {
  view_.operations = PostedRecordTable();
  view_.fname = store_->Text(recover.fname);
  std::vector<abi::ObjIDObject> objects;
  objects.reserve(recover.objects.size());
  for (const ObjID& id : recover.objects) objects.push_back(ObjIDObjectOf(id));
  view_.objects = store_->Array(std::move(objects));
  view_.data = store_->Array(recover.data);
}

}  // namespace salvor::kit
