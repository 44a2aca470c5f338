// Facts about record objects that a host needs besides their plain structures: where the
// second table of an identifier sits, and how many bytes an identifier record takes in a
// query (answer fields that follow one start after it).
#pragma once
#include <cstddef>

namespace salvor::abi {

// An sObjID record: its own identifier (table, id, root_id, sub_id, type), the table of
// its mObjID form, then the parent identifier. Slot 0 of the record gives mBaseID only;
// slot 0 of the second table gives mObjID, with the parent.
inline constexpr std::size_t kObjIDSecondTableOffset = 40;
inline constexpr std::size_t kObjIDRecordBytes = 88;

// An sNotify record: its table, the description (one string pointer), code and type.
// The nothing-to-recover notices keep their message right after it.
inline constexpr std::size_t kNotifyRecordBytes = 2 * sizeof(void*) + 8;

}  // namespace salvor::abi
