// The record objects a host posts, as the plug-in's factory reads them: it copies a
// posted record member by member into the query (strings shared by reference, arrays
// element by element) and never calls the posted object's operations. A host therefore
// builds an object of exactly this layout: the table pointer of each record base, then
// the members in declaration order, with the compiler's natural alignment.
//
// A growable array is three pointers: the first element, the end of the elements and
// the end of the room (the plug-in reads the first two). Strings are reference-counted
// wide strings, held as the pointer to their first character (base/wstring.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/callconv.h"

namespace salvor::abi {

template <typename T>
struct GrowableArray {
  T* first;
  T* last;
  T* endOfRoom;
};

using RecordTable = const void* const*;

struct BaseIDObject {
  RecordTable operations;      //  0
  alignas(8) uint64_t id;      //  8
  alignas(8) uint64_t root_id; // 16
  alignas(8) uint64_t sub_id;  // 24
  uint32_t type;               // 32
  uint32_t tail;               // 36: fills the identifier to a multiple of 8
};

// sObjID: the own identifier, the table of its mObjID form, the parent.
struct ObjIDObject {
  BaseIDObject own;            //  0
  RecordTable objIDOperations; // 40
  BaseIDObject parent;         // 48
};

struct InitObject {
  RecordTable operations;       //  0
  GrowableArray<uint8_t> data;  //  4
  char16_t* fname;              // 16
  uint8_t inContainer;          // 20
  uint8_t openExisting;         // 21
  uint8_t passValue;            // 22
  uint8_t silentMode;           // 23
  uint8_t lastFlag;             // 24
};

struct CancelObject {
  RecordTable operations;  // 0
  uint8_t stopRecover;     // 4
  uint8_t stopParse;       // 5
};

struct RecoverObject {
  RecordTable operations;             //  0
  char16_t* fname;                    //  4
  GrowableArray<ObjIDObject> objects; //  8
  GrowableArray<uint8_t> data;        // 20
};

struct SimpleFieldObject {
  RecordTable operations;         //  0
  int32_t value;                  //  4
  char16_t* text;                 //  8
  uint32_t flags;                 // 12
  alignas(8) uint64_t date;       // 16
  uint32_t size;                  // 24
  GrowableArray<int32_t> kinds;   // 28
};

// sTableEx: an sFieldTable (table, header, rows), the table of its mTableEx form, mark
// and selection.
struct TableExObject {
  RecordTable operations;                                //  0
  GrowableArray<char16_t*> header;                       //  4
  GrowableArray<GrowableArray<SimpleFieldObject>> rows;  // 16
  RecordTable tableExOperations;                         // 28
  int32_t mark;                                          // 32
  int32_t selection;                                     // 36
};

struct ControlObject {
  RecordTable operations;  //  0
  TableExObject table;     //  4
  char16_t* text;          // 44
  uint8_t option;          // 48
  int32_t type;            // 52
  int32_t cmd;             // 56
  int32_t cmdGUI;          // 60
  uint8_t defaultButton;   // 64
};

struct UserFormObject {
  RecordTable operations;                 //  0
  uint32_t idDialog;                      //  4
  uint32_t auxValue;                      //  8
  GrowableArray<ControlObject> controls;  // 12
  char16_t* stringParam;                  // 24
  alignas(8) uint64_t numParam;           // 32
};

#if SALVOR_I686_LAYOUT
static_assert(sizeof(GrowableArray<uint8_t>) == 12);
static_assert(sizeof(BaseIDObject) == 40 && offsetof(BaseIDObject, id) == 8 && offsetof(BaseIDObject, type) == 32);
static_assert(sizeof(ObjIDObject) == 88 && offsetof(ObjIDObject, objIDOperations) == 40 &&
              offsetof(ObjIDObject, parent) == 48);
static_assert(sizeof(InitObject) == 28 && offsetof(InitObject, data) == 4 && offsetof(InitObject, fname) == 16 &&
              offsetof(InitObject, inContainer) == 20 && offsetof(InitObject, lastFlag) == 24);
static_assert(sizeof(CancelObject) == 8 && offsetof(CancelObject, stopRecover) == 4 &&
              offsetof(CancelObject, stopParse) == 5);
static_assert(sizeof(RecoverObject) == 32 && offsetof(RecoverObject, fname) == 4 &&
              offsetof(RecoverObject, objects) == 8 && offsetof(RecoverObject, data) == 20);
static_assert(sizeof(SimpleFieldObject) == 40 && offsetof(SimpleFieldObject, value) == 4 &&
              offsetof(SimpleFieldObject, text) == 8 && offsetof(SimpleFieldObject, flags) == 12 &&
              offsetof(SimpleFieldObject, date) == 16 && offsetof(SimpleFieldObject, size) == 24 &&
              offsetof(SimpleFieldObject, kinds) == 28);
static_assert(sizeof(TableExObject) == 40 && offsetof(TableExObject, header) == 4 &&
              offsetof(TableExObject, rows) == 16 && offsetof(TableExObject, tableExOperations) == 28 &&
              offsetof(TableExObject, mark) == 32 && offsetof(TableExObject, selection) == 36);
static_assert(sizeof(ControlObject) == 68 && offsetof(ControlObject, table) == 4 &&
              offsetof(ControlObject, text) == 44 && offsetof(ControlObject, option) == 48 &&
              offsetof(ControlObject, type) == 52 && offsetof(ControlObject, cmd) == 56 &&
              offsetof(ControlObject, cmdGUI) == 60 && offsetof(ControlObject, defaultButton) == 64);
static_assert(sizeof(UserFormObject) == 40 && offsetof(UserFormObject, idDialog) == 4 &&
              offsetof(UserFormObject, controls) == 12 && offsetof(UserFormObject, stringParam) == 24 &&
              offsetof(UserFormObject, numParam) == 32);
#endif

}  // namespace salvor::abi
