// A record converts to and from its plain structure M with three operations, in this
// slot order (a host calls them through the table).
#pragma once

namespace salvor {

template <typename M>
class IMarshalable {
 public:
  // Allocates a new plain structure filled from the record; true when *out is not null.
  virtual bool Marshal(M** out) = 0;
  // Releases a structure made by Marshal of the same class; accepts null; true.
  virtual bool FreeMarshaled(M* plain) = 0;
  // Replaces the record's content by the structure's (which stays the caller's); true.
  virtual bool Unmarshal(const M* plain) = 0;

 protected:
  ~IMarshalable() = default;
};

}  // namespace salvor
