// What the catalogue classes share: the Execute of a request this plug-in does not
// answer (the host gets the query back unchanged), and reading a posted text record.
#pragma once
#include "base/wstring.h"
#include "queries/base_query.h"

namespace salvor {

// Computes the trace text, as every request does first, then hands the query back.
void FinishUnanswered(xBaseQuery& query, xEngine* executingEngine);

// A wide-string record: the address of a reference-counted string; null gives "".
WString PostedText(const void* record);

}  // namespace salvor
