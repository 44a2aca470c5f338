// The query object as a host sees it: the fields of the query base at their offsets.
// The plug-in's query base declares the same fields in the same order after its table of
// operations, so the two agree on both targets; on i686 the offsets are the contract.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"

namespace salvor::abi {

// Query states (the `flag` byte).
enum QueryState : uint8_t {
  kRunning = 1,
  kWaiting = 2,
  kAnswered = 4,
  kDone = 5,
  kGenerate = 6,
  kDelivered = 7,
  kPostponed = 8,
  kControlAnswered = 254,
  kControlOnly = 255,
};

// A whole query object: the operations-table pointer, then the base fields; subclass
// data follows at offset 72 (80 for the follow-up-posting queries). The plug-in's query
// base declares the same members in the same order after its table pointer.
struct QueryView {
  const void* const* operations;  //  0
  uint32_t hostWord;              //  4: not used by the plug-in
  void* engine;                   //  8
  char16_t* extraText;            // 12: reference-counted wide string
  char16_t* name;                 // 16: reference-counted wide string
  alignas(8) uint64_t color;      // 24
  uint32_t stamp;                 // 32
  uint32_t id;                    // 36
  uint8_t priority;               // 40
  void* thread;                   // 44
  uint8_t urgent;                 // 48
  uint8_t alwaysZero;             // 49
  uint8_t replaceSameType;        // 50
  uint8_t oneAtATime;             // 51
  uint8_t checkSupersede;         // 52
  int32_t type;                   // 56
  uint8_t flag;                   // 60
  int32_t deliveries;             // 64
};

// The follow-up-posting queries add the type and the record (a pointer, or a plain
// number for the types whose record is one) of the query they post.
struct GenerateQueryView {
  QueryView base;
  int32_t generateType;         // 72
  const void* generateRecord;   // 76
};

inline constexpr std::size_t kSubclassDataOffset = sizeof(QueryView);
inline constexpr std::size_t kGenerateSubclassDataOffset = sizeof(GenerateQueryView);

#if SALVOR_I686_LAYOUT
static_assert(offsetof(QueryView, engine) == 8);
static_assert(offsetof(QueryView, extraText) == 12);
static_assert(offsetof(QueryView, name) == 16);
static_assert(offsetof(QueryView, color) == 24);
static_assert(offsetof(QueryView, stamp) == 32);
static_assert(offsetof(QueryView, id) == 36);
static_assert(offsetof(QueryView, priority) == 40);
static_assert(offsetof(QueryView, thread) == 44);
static_assert(offsetof(QueryView, urgent) == 48);
static_assert(offsetof(QueryView, alwaysZero) == 49);
static_assert(offsetof(QueryView, replaceSameType) == 50);
static_assert(offsetof(QueryView, oneAtATime) == 51);
static_assert(offsetof(QueryView, checkSupersede) == 52);
static_assert(offsetof(QueryView, type) == 56);
static_assert(offsetof(QueryView, flag) == 60);
static_assert(offsetof(QueryView, deliveries) == 64);
static_assert(sizeof(QueryView) == 72);
static_assert(offsetof(GenerateQueryView, generateType) == 72);
static_assert(offsetof(GenerateQueryView, generateRecord) == 76);
static_assert(sizeof(GenerateQueryView) == 80);
#endif

}  // namespace salvor::abi
