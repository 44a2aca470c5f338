// One control of a form: a text, a button or a list.
#pragma once
#include <cstdint>

#include "abi/m_control.h"
#include "abi/protocol_numbers.h"
#include "base/wstring.h"
#include "records/marshalable_record.h"
#include "records/s_table_ex.h"

namespace salvor {

// Kinds of control that the forms of this system use.
enum ControlType : int32_t {
  kControlText = abi::kControlKindText,
  kControlButton = abi::kControlKindButton,
  kControlMessage = abi::kControlKindMessage,
  kControlTable = abi::kControlKindTable,
};

class sControl : public MarshalableRecord<sControl, mControl> {
 public:
  explicit sControl(int32_t type = kControlText) : type(type) {}
  sControl(const sControl&) = default;
  sControl& operator=(const sControl&) = default;


  WString ToString() const;

  void MarshalInto(mControl& plain);
  static void FreeContent(mControl& plain);
  void UnmarshalFrom(const mControl& plain);

  sTableEx table;
  WString text;
  uint8_t option = 0;
  int32_t type;
  int32_t cmd = 0;     // query type the host posts when the control is chosen; 0 none
  int32_t cmdGUI = 0;  // command for the host's interface
  uint8_t defaultButton = 0;
};

}  // namespace salvor
