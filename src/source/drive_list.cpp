#include "source/drive_list.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/failures.h"
#include "base/wformat.h"
#include "contract/engine_exports.h"
#include "platform/text.h"
#include "source/dll_connector.h"
#include "support/xglobal.h"

namespace salvor {
namespace {

constexpr char16_t kNotAvailable[] = u"N/A";

// Assigns to a handle the host owns: its old block is released through its own manager.
void AssignHandle(char16_t*& handle, const WString& value) {
  WString slot = WString::Attach(handle);
  slot = value;
  handle = slot.Detach();
}

bool NeedsUnicodeCheck(std::string_view bytes) {
  if (bytes.size() >= 64) return true;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b > 0x80) return true;
  }
  return false;
}

struct DriveTable {
  DriveRecord records[kMaxDriveEntries];
  DriveTable() {
    for (DriveRecord& r : records) {
      r.kind = kDriveOrdinary;
      r.name = WString().Detach();
      r.fileSystem = WString().Detach();
      r.size = WString().Detach();
    }
  }
};

}  // namespace

DriveList& ProcessDriveList() {
  static DriveList list;
  return list;
}

DriveRecord* PluginDriveTable() {
  // Kept for the life of the process: the dispatcher's threads may still read it at exit.
  static DriveTable* table = new DriveTable;
  return table->records;
}

WString DriveFieldText(const char* field, size_t fieldSize) {
  const std::string_view bytes(field, strnlen(field, fieldSize));
  if (!bytes.empty() && bytes.size() % 2 == 0 && NeedsUnicodeCheck(bytes) &&
      os::IsTextUnicode(bytes.data(), bytes.size())) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
      units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    // The text ends at its first zero unit, as a wide text would.
    const size_t end = units.find(u'\0');
    if (end != std::u16string::npos) units.resize(end);
    return WString(units);
  }
  return WString(os::AnsiToUtf16(bytes));
}

WString DriveSizeText(double size) {
  // Engine data is untrusted: a double beyond the range of the integer is undefined
  // behaviour in C++, so NaN, negatives and values from 2^63 on give 0.
  constexpr double kInt64Limit = 9223372036854775808.0;
  const int64_t whole = (std::isnan(size) || size <= 0 || size >= kInt64Limit) ? 0 : static_cast<int64_t>(size);
  const WString digits = WFormat(u"%u", static_cast<uint32_t>(static_cast<uint64_t>(whole)));
  WString grouped;
  const int32_t n = digits.length();
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) grouped += u' ';
    grouped += digits[i];
  }
  return grouped;
}

void FillDriveRecord(const DriveEntry& entry, DriveRecord& record) {
  const WString typeText = DriveFieldText(entry.typeText, sizeof entry.typeText);
  if (entry.letter != 0) {
    AssignHandle(record.name, DriveFieldText(&entry.letter, 1));
    record.kind = typeText.Find(u"CDROM") >= 0 ? kDriveCdRom : typeText.Find(u"Network") >= 0 ? kDriveNetwork : kDriveOrdinary;
    WString fileSystem = DriveFieldText(entry.fileSystem, sizeof entry.fileSystem);
    if (fileSystem.empty()) fileSystem = record.kind == kDriveCdRom ? WString(u"CDFS") : WString(kNotAvailable);
    AssignHandle(record.fileSystem, fileSystem);
    AssignHandle(record.size, DriveSizeText(entry.size));
  } else {
    record.kind = kDriveOrdinary;
    AssignHandle(record.name, typeText);
    AssignHandle(record.fileSystem, kNotAvailable);
    AssignHandle(record.size, kNotAvailable);
  }
  xGlobal::WriteFormat(u"Disk name -> %s", static_cast<const char16_t*>(record.name));
  xGlobal::WriteFormat(u"Disk FS -> %s", static_cast<const char16_t*>(record.fileSystem));
  xGlobal::WriteFormat(u"Disk type -> %s", typeText);
  xGlobal::WriteFormat(u"Disk size -> %s\n", static_cast<const char16_t*>(record.size));
}

uint8_t ListDrives(DriveRecord* records) {
  auto connector = std::make_unique<xDllConnector>();
  connector->Load(WString());
  const auto getDrvList = reinterpret_cast<GetDrvListFn>(connector->FindExport(kExportGetDrvList));
  if (getDrvList == nullptr) return 0;

  DriveList& list = ProcessDriveList();
  try {
    list.count = 0;
    xGlobal::InitUpdater(xGlobal::MakeSourceLogPath(u"DrivesInfo"), nullptr, nullptr, 0);
    xGlobal::Write(u"GetDrives function started");
    xGlobal::Write(u"DriveList function started");
    int32_t reported = 0;
    getDrvList(&reported, list.entries);
    // The engine must not report more than the 30 entries it was given room for.
    list.count = reported < 0 ? 0 : reported > kMaxDriveEntries ? kMaxDriveEntries : reported;
    xGlobal::Write(u"DriveList function finished");
    xGlobal::WriteFormat(u"Drives found -> %d", list.count);
    for (int32_t i = 0; i < list.count; ++i) {
      if (records != nullptr) FillDriveRecord(list.entries[i], records[i]);
    }
    xGlobal::Write(u"GetDrives function finished");
  } catch (...) {
    // Nothing may cross the export: every failure ends the listing with what it filled.
    try {
      xGlobal::WriteException(u"GetDrives - Exception while getting drives information");
      xGlobal::Write(u"GetDrives function finished with error");
    } catch (...) {
    }
  }
  try {
    connector.reset();
    xGlobal::DeinitUpdater();
  } catch (...) {
    // The log could not be closed cleanly; the listing itself is done.
  }
  return 1;
}

}  // namespace salvor
