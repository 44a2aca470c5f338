// The machine's drives as the parse engine lists them (GetDrvList), kept process-wide
// for the source set-up of a drive, and turned into the display records of GetDrives.
// Engine data is untrusted: the count is clamped to 0…30, narrow texts are read only
// within their fields, and the floating size goes through a 64-bit integer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/drive_record.h"
#include "base/wstring.h"
#include "contract/drive_entry.h"

namespace salvor {

// The process-wide drive list: `count` valid entries from the first one on.
struct DriveList {
  int32_t count = 0;
  DriveEntry entries[kMaxDriveEntries] = {};
};
DriveList& ProcessDriveList();

// The plug-in's own table of 30 records, created with empty handles at load and kept for
// the life of the process.
DriveRecord* PluginDriveTable();

// Asks the engine for the drives and fills records[0 … count-1] (null: the list only).
// 1 when listed (also after a failure part-way), 0 when the engine has no GetDrvList.
uint8_t ListDrives(DriveRecord* records);

// A narrow text of a field, read up to its zero or its end: from the ANSI code page, or
// as UTF-16 when it has an even length, passes the Unicode-text test and is 64 bytes or
// longer or holds a byte below 0x20 or above 0x80.
WString DriveFieldText(const char* field, size_t fieldSize);

// The size truncated toward zero through a 64-bit integer (NaN, negatives and values
// beyond it give 0), kept as 32 bits, digits grouped by three with single spaces.
WString DriveSizeText(double size);

// The display record of one entry.
void FillDriveRecord(const DriveEntry& entry, DriveRecord& record);

}  // namespace salvor
