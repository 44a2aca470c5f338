// A text posted as a record (type 33, the tree root, takes the source path): the
// plug-in receives the address of a reference-counted wide string.
#pragma once
#include <string_view>

#include "kit/posted_record.h"

namespace salvor::kit {

class PostedText : public PostedRecord<char16_t*> {
 public:
  explicit PostedText(std::u16string_view text) { view_ = store_->Text(text); }
};

}  // namespace salvor::kit
