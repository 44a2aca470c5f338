// Arrays of texts in plain structures (table headers and rows).
#pragma once
#include <cstdint>
#include <span>

#include "base/wstring.h"
#include "platform/bstr.h"
#include "records/record_array.h"

namespace salvor {

// A new array of texts; count set as soon as the zeroed array exists, so a failure
// part-way leaves it freeable by FreeTextArray.
void MarshalTextArray(std::span<const WString> texts, BSTR*& array, int32_t& count);
void FreeTextArray(BSTR*& array, int32_t& count);
// Texts of a plain array with the string-resource rule of field and table records.
RecordArray<WString> UnmarshalResourceTextArray(const BSTR* array, int32_t count);

}  // namespace salvor
