// The three operations of IMarshalable<M> for a record class, built from what the class
// says about its plain structure:
//   void MarshalInto(M&)            fills a zero-filled structure (may throw std::bad_alloc)
//   static void FreeContent(M&)     frees every string and array the structure owns
//   void UnmarshalFrom(const M&)    takes the structure's content
// The slots stay IMarshalable's three; this class adds none.
#pragma once
#include "records/marshalable.h"
#include "records/plain_memory.h"

namespace salvor {

template <typename Record, typename M>
class MarshalableRecord : public IMarshalable<M> {
 public:
  bool Marshal(M** out) override {
    *out = MarshalNew<M>([this](M& plain) { self().MarshalInto(plain); },
                         [](M& plain) { Record::FreeContent(plain); });
    return *out != nullptr;
  }

  bool FreeMarshaled(M* plain) override {
    if (plain == nullptr) return true;
    Record::FreeContent(*plain);
    FreePlain(plain);
    return true;
  }

  bool Unmarshal(const M* plain) override {
    if (plain != nullptr) self().UnmarshalFrom(*plain);
    return true;
  }

 protected:
  MarshalableRecord() = default;
  MarshalableRecord(const MarshalableRecord&) = default;
  MarshalableRecord& operator=(const MarshalableRecord&) = default;
  ~MarshalableRecord() = default;

 private:
  Record& self() { return static_cast<Record&>(*this); }
};

}  // namespace salvor
