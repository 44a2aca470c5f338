// Facts about record objects that the host kit needs besides their plain structures:
// where the second table of an identifier sits, and how many bytes an identifier record
// takes in a query (answer fields that follow one start after it). Every record object's
// whole layout, for hosts, is include/salvor/records.h (byte buffers: pointer and 32-bit
// length; growable arrays: pointer, 32-bit count, 32-bit capacity).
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
