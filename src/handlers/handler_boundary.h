// The boundary every browse handler's Execute has: the cancellation is logged and passed
// on to the dispatcher; any other failure is logged and the query finishes in the
// handler's failure state.
#pragma once
#include <cstdint>

#include "base/failures.h"
#include "base/wstring.h"
#include "queries/base_query.h"
#include "source/parse_state.h"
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

// The parse-state rule of the tree-walking requests: after a cancelled parse they answer
// at once with nothing; while a parse runs they wait. True when the query was finished.
inline bool FinishedByParseState(xBaseQuery& query, xEngine* engine) {
  if (ParseCancelled()) {
    query.Finish(engine, abi::kAnswered);
    return true;
  }
  if (ParseRunning()) {
    query.Finish(engine, abi::kPostponed);
    return true;
  }
  return false;
}

}  // namespace salvor
