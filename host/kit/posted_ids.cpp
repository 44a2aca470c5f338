/*
 * Lays out identifiers for posting; the table pointer goes in three times, once inside each base
 * identifier and once between the own and the parent.
 */
#include "kit/posted_ids.h"

namespace salvor::kit {
namespace {

salvor_sBaseID BaseIDObjectOf(const BaseID& id) {
  return {PostedRecordTable(), id.id, id.root_id, id.sub_id, id.type, 0};
}

}  // namespace

ObjID TopLayerMarker() { return {{1, ~uint64_t{0}, 0, 0}, {}}; }

salvor_sObjID ObjIDObjectOf(const ObjID& id) {
  return {BaseIDObjectOf(id.own), PostedRecordTable(), BaseIDObjectOf(id.parent)};
}

PostedObjID::PostedObjID(const ObjID& id) { view_ = ObjIDObjectOf(id); }

}  // namespace salvor::kit
