// The boundary every browse handler's Execute has: the cancellation is logged and passed
// on to the dispatcher; any other failure is logged and the query finishes in the
// handler's failure state.
#pragma once
#include <cstdint>

#include "base/failures.h"
#include "base/wstring.h"
#include "queries/base_query.h"
#include "support/xglobal.h"

namespace salvor {

template <typename Body>
void RunHandlerBody(xBaseQuery& query, xEngine* engine, const char16_t* className, int32_t failState, Body&& body) {
  try {
    body();
  } catch (const UserCancelException&) {
    xGlobal::WriteException(WString(className) + u"::Execute - User exception was thrown");
    throw;
  } catch (...) {
    xGlobal::WriteException(WString(className) + u"::Execute - Exception was thrown");
    query.Finish(engine, failState);
  }
}

}  // namespace salvor
