// Names compared as FAT, exFAT and NTFS compare them: unit by unit through an upper-case
// table, so "Case.txt" and "case.txt" are one name there. The table is Unicode's simple
// upper-case mapping of the Basic Multilingual Plane; surrogates map to themselves, as
// those file systems' tables have it. It folds a little more than some of them do (the
// dotless i, the long s): a name it takes for taken only costs a numbered variant.
#pragma once
#include <string>
#include <string_view>

namespace salvor {

char16_t UpcaseUnit(char16_t c);

// The name with every unit upper-cased: two names are one on those file systems when
// their upcased forms are equal.
std::u16string UpcasedName(std::u16string_view name);

}  // namespace salvor
