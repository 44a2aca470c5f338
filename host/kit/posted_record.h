// A record as a host posts it: an object in the layout the plug-in's factory copies
// (the record objects of salvor/records.h), with the texts and arrays it points to kept alive for
// as long as the posted record lives. The plug-in copies what it needs while PostQuery
// runs and shares the texts by reference, so a posted record may go as soon as
// PostQuery has returned.
//
//   kit::PostedObjID folder(node.info.id);
//   host.Post(query_type::kSubLayer, folder);
#pragma once
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "base/wstring.h"
#include "salvor/records.h"

namespace salvor::kit {

// The table every posted record carries. The plug-in never calls a posted record's
// operations; should anything ask one to marshal, it refuses (Marshal gives false and a
// null structure, Unmarshal false) instead of running off the end of a table.
salvor_ops_ptr PostedRecordTable();

// The texts and arrays a posted record points into.
class PostedStore {
 public:
  char16_t* Text(std::u16string_view text);
  // A growable array (Array: one of the header's array types) over `elements`, which
  // the store keeps: room equal to the count; empty gives a null pointer and zeros.
  template <typename Array, typename T>
  Array ArrayOf(std::vector<T> elements) {
    Array array{};
    if (elements.empty()) return array;
    auto kept = std::make_shared<std::vector<T>>(std::move(elements));
    arrays_.push_back(kept);
    array.items = kept->data();
    array.count = static_cast<int32_t>(kept->size());
    array.capacity = array.count;
    return array;
  }
  // A byte buffer over a copy of `bytes`, which the store keeps.
  salvor_bytes Bytes(const std::vector<uint8_t>& bytes);

 private:
  std::deque<WString> texts_;
  std::vector<std::shared_ptr<void>> arrays_;
};

class PostedRecordBase {
 public:
  virtual ~PostedRecordBase() = default;
  // What PostQuery receives.
  virtual const void* record() const = 0;
};

template <typename View>
class PostedRecord : public PostedRecordBase {
 public:
  const void* record() const override { return &view_; }
  const View& view() const { return view_; }

 protected:
  PostedRecord() : store_(std::make_unique<PostedStore>()) {}
  View view_{};
  // Held by pointer, so a moved record keeps pointing into the same texts and arrays.
  std::unique_ptr<PostedStore> store_;
};

}  // namespace salvor::kit
