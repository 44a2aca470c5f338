// A record as a host posts it: an object in the layout the plug-in's factory copies
// (abi/posted_record_objects.h), with the texts and arrays it points to kept alive for
// as long as the posted record lives. The plug-in copies what it needs while PostQuery
// runs and shares the texts by reference, so a posted record may go as soon as
// PostQuery has returned.
//
//   kit::PostedObjID folder(node.info.id);
//   host.Post(17, folder);
#pragma once
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "abi/posted_record_objects.h"
#include "base/wstring.h"

namespace salvor::kit {

// The table every posted record carries. The plug-in never calls a posted record's
// operations; should anything ask one to marshal, it refuses (Marshal gives false and a
// null structure, Unmarshal false) instead of running off the end of a table.
abi::RecordTable PostedRecordTable();

// The texts and arrays a posted record points into.
class PostedStore {
 public:
  char16_t* Text(std::u16string_view text);
  // An array over `elements`, which the store keeps; empty gives three null pointers,
  // as an empty growable array of the plug-in has.
  template <typename T>
  abi::GrowableArray<T> Array(std::vector<T> elements) {
    if (elements.empty()) return {nullptr, nullptr, nullptr};
    auto kept = std::make_shared<std::vector<T>>(std::move(elements));
    arrays_.push_back(kept);
    T* first = kept->data();
    return {first, first + kept->size(), first + kept->size()};
  }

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
