// A plain copy of a query object as the host kit saw it at hand-over. The object itself
// belongs to the plug-in; only the copy outlives the hand-over.
#pragma once
#include <any>
#include <cstdint>
#include <string>

#include "abi/query_layout.h"

namespace salvor::kit {

struct QuerySnapshot {
  uint64_t sequence = 0;         // order of hand-over in this host, from 1
  const void* object = nullptr;  // the query; valid only while the plug-in keeps it (held)
  int32_t type = 0;
  uint8_t state = 0;             // the `flag` byte at hand-over (normally Delivered)
  uint8_t priority = 0;
  int32_t deliveries = 0;
  uint32_t id = 0;
  uint32_t stamp = 0;
  uint64_t color = 0;
  bool urgent = false;
  bool replaceSameType = false;
  bool oneAtATime = false;
  bool checkSupersede = false;
  std::u16string name;           // the class name, e.g. u"qSubLayer"
  std::u16string extraText;
  bool held = false;             // left Delivered for the caller to finish
  std::any record;               // what the decoder registered for the type made of it
};

// Reads the base fields of a query object.
QuerySnapshot DecodeQuery(const void* query);

// The text of a reference-counted wide string, read through its header; a null pointer
// or a header whose length does not fit its room gives an empty text.
std::u16string ReadSharedString(const char16_t* chars);

}  // namespace salvor::kit
