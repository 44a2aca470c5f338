// Forms: shown to the host (37, 42, and the message form 77) or answered by it (139).
#pragma once
#include "queries/base_query.h"
#include "records/s_user_form.h"

namespace salvor {

class qUserForm : public xBaseQuery {
 public:
  explicit qUserForm(const sUserForm* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  WString Describe() override;

  sUserForm record;

 protected:
  qUserForm(int32_t queryType, const char16_t* className, const sUserForm* posted);
};

SALVOR_QUERY_FIELD_AT(qUserForm, record, abi::kSubclassDataOffset)

class qUserFormDeffered : public qUserForm {
 public:
  explicit qUserFormDeffered(const sUserForm* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
};

// 77: the posted message as a form with one text and an "&Ok" button; the host sees 37.
class qNdrForm : public qUserForm {
 public:
  explicit qNdrForm(const WString& message);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
};

// 139: the host's answer to a form.
class qFormAnswer : public xBaseQuery {
 public:
  explicit qFormAnswer(const sUserForm* posted);
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
  void* GetControlRecord() override { return &record; }

  sUserForm record;
};

SALVOR_QUERY_FIELD_AT(qFormAnswer, record, abi::kSubclassDataOffset)

class xOpenDisc : public qFormAnswer {
 public:
  using qFormAnswer::qFormAnswer;
  void Destroy(bool freeMemory) override { DestroyQueryAs(this, freeMemory); }
};

}  // namespace salvor
