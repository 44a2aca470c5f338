#include "queries/user_form_queries.h"

#include "abi/protocol_numbers.h"
#include "abi/query_types.h"

namespace salvor {

qUserForm::qUserForm(const sUserForm* posted) : qUserForm(query_type::kUserForm, u"qUserForm", posted) {}

qUserForm::qUserForm(int32_t queryType, const char16_t* className, const sUserForm* posted)
    : xBaseQuery(queryType) {
  name = WString(className);
  SetState(abi::kAnswered);
  // A null form keeps the record's defaults; qNdrForm relies on this and fills in the controls
  // itself.
  if (posted != nullptr) record = *posted;
}

WString qUserForm::Describe() { return xBaseQuery::Describe() + u"\nParams:" + record.ToString(); }

qUserFormDeffered::qUserFormDeffered(const sUserForm* posted)
    : qUserForm(query_type::kUserFormDeffered, u"qUserFormDeffered", posted) {
  urgent = 1;
}

qNdrForm::qNdrForm(const WString& message) : qUserForm(query_type::kUserForm, u"qNdrForm", nullptr) {
  sControl text(kControlMessage);
  text.text = message;
  sControl ok(kControlButton);
  ok.text = WString(u"&Ok");
  ok.cmdGUI = abi::kGuiCommandAcknowledge;
  ok.defaultButton = 1;
  record.controls = {text, ok};
}

// Carries the kOpenDisc type, so the type alone does not tell it from xOpenDisc.
qFormAnswer::qFormAnswer(const sUserForm* posted) : xBaseQuery(query_type::kOpenDisc) {
  name = WString(u"qFormAnswer");
  SetState(abi::kControlOnly);
  if (posted != nullptr) record = *posted;
}

}  // namespace salvor
