// The crash handler. Everything it needs at the crash is prepared when it is installed
// (directory, DBGHELP path beside the executable), and the handler itself only formats
// into fixed buffers and calls the platform's crash-safe file output and message box:
// on POSIX it runs inside a signal handler.
//
// The POSIX text dump, one "name: value" line each, ASCII, line feeds:
//   salvor crash dump
//   time: yyyy.mm.dd hh.mm.ss           local time of the crash
//   signal: <number>
//   code: 0x<hex>                       the Windows code nearest the signal
//   flags: 0x<hex>                      the signal's si_code
//   instruction: 0x<hex>                address of the failing instruction
//   fault address: 0x<hex>              data address of an access fault, else 0
//   process: <id>
//   thread: <id>
// then the failing thread's general registers, the instruction pointer first, in the
// architecture's own names (x86-64: rip rsp rbp rax rbx rcx rdx rsi rdi r8-r15 eflags;
// aarch64: pc sp x0-x30 pstate):
//   registers:
//   <name>: 0x<hex>                     one line each
// then its stack from the stack pointer upward, up to 16 KiB, cut at the first
// unreadable page:
//   stack: 0x<hex>                      the stack pointer
//   0x<hex>: <hh> <hh> ...              an address and the 16 bytes from it (fewer last)
//   stack bytes: <count>
// Hex numbers in upper case without leading zeros; the bytes two digits each.
#include "support/crash_handler.h"

#include <atomic>
#include <exception>
#include <string>

#include "platform/crash_context.h"
#include "platform/crash_hook.h"
#include "platform/crash_io.h"
#include "platform/error.h"
#include "platform/message_box.h"
#include "platform/module.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "support/crash_text.h"
#include "support/dbghelp_contract.h"
#include "support/log_directory.h"
#include "support/xbrcmn.h"

namespace salvor {
namespace {

// The code std::terminate raises: the one C++ runtimes on Windows give their exceptions.
constexpr uint32_t kUncaughtCppException = 0xE06D7363;

CrashPath g_directory;          // with its trailing separator
CrashPath g_dbghelpBesideHost;  // the executable's directory + "DBGHELP.DLL"
std::atomic<bool> g_failDumps{false};
std::terminate_handler g_previousTerminate = nullptr;
std::atomic<bool> g_installed{false};

void Show(std::u16string_view text, uint32_t style = 0) { os::ShowMessageBox(text, u"", style); }

void ShowWithError(std::u16string_view what, uint32_t error, const CrashMessage& description) {
  CrashMessage text;
  text.Append(what);
  text.Append(u" (");
  text.AppendDecimal(error);
  text.Append(u")\n");
  text.Append(description.view());
  Show(text.view());
}

void WriteDescriptionFile(const CrashMessage& description) {
  CrashPath path;
  ComposeDescriptionPath(g_directory.view(), path);
  const os::CrashFile file = os::CrashCreateFile(path.c_str());
  if (file == os::kNoCrashFile) return;
  // A crashing process has no one to tell of a short file: the message follows either way.
  (void)os::CrashWriteFile(file, description.c_str(), description.length() * sizeof(char16_t));
  os::CrashCloseFile(file);
}

// Step 7's two outcomes, the same for both dump kinds.
void Report(bool written, uint32_t error, const CrashPath& dump, const CrashMessage& description) {
  if (written) {
    CrashMessage text;
    text.Append(u"Fatal error during program execution\nCrash dump saved to ");
    text.Append(dump.view());
    Show(text.view(), os::kMessageBoxIconError);
  } else {
    ShowWithError(u"Error while saving temp dump file", error, description);
    WriteDescriptionFile(description);
  }
}

bool WriteRegisters(os::CrashFile file, const os::CrashInfo& info) {
  os::CrashRegister registers[os::kMaxCrashRegisters];
  const size_t count = os::CrashRegisters(info, registers);
  BasicFixedText<char, 1024> text;
  text.Append("registers:\n");
  for (size_t i = 0; i < count; ++i) {
    text.Append(registers[i].name);
    text.Append(": 0x");
    text.AppendHex(registers[i].value, true);
    text.Append("\n");
  }
  return os::CrashWriteFile(file, text.c_str(), text.length());
}

constexpr size_t kStackBytes = 16 * 1024;
constexpr size_t kBytesPerLine = 16;
// Read and written a piece at a time: the handler may run on a small alternate stack.
constexpr size_t kStackPiece = 256;

void AppendStackLines(BasicFixedText<char, 2048>& text, uintptr_t address, const unsigned char* bytes,
                      size_t count) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (size_t line = 0; line < count; line += kBytesPerLine) {
    text.Append("0x");
    text.AppendHex(address + line, true);
    text.Append(":");
    for (size_t i = line; i < count && i < line + kBytesPerLine; ++i) {
      const char hex[] = {' ', kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15]};
      text.Append(std::string_view(hex, sizeof hex));
    }
    text.Append("\n");
  }
}

bool WriteStack(os::CrashFile file, const os::CrashInfo& info) {
  const uintptr_t sp = os::CrashStackPointer(info);
  BasicFixedText<char, 64> text;
  text.Append("stack: 0x");
  text.AppendHex(sp, true);
  text.Append("\n");
  if (!os::CrashWriteFile(file, text.c_str(), text.length())) return false;
  size_t total = 0;
  while (sp != 0 && total < kStackBytes) {
    unsigned char bytes[kStackPiece];
    const size_t got = os::CrashReadMemory(sp + total, bytes, kStackPiece);
    BasicFixedText<char, 2048> lines;
    AppendStackLines(lines, sp + total, bytes, got);
    if (!os::CrashWriteFile(file, lines.c_str(), lines.length())) return false;
    total += got;
    if (got < kStackPiece) break;
  }
  BasicFixedText<char, 64> end;
  end.Append("stack bytes: ");
  end.AppendDecimal(total);
  end.Append("\n");
  return os::CrashWriteFile(file, end.c_str(), end.length());
}

bool WriteTextDump(os::CrashFile file, const os::CrashInfo& info, const os::SystemTime& t) {
  BasicFixedText<char, 1024> text;
  text.Append("salvor crash dump\ntime: ");
  text.AppendDecimal(t.year);
  text.Append(".");
  text.AppendDecimal(t.month, 2);
  text.Append(".");
  text.AppendDecimal(t.day, 2);
  text.Append(" ");
  text.AppendDecimal(t.hour, 2);
  text.Append(".");
  text.AppendDecimal(t.minute, 2);
  text.Append(".");
  text.AppendDecimal(t.second, 2);
  text.Append("\nsignal: ");
  text.AppendDecimal(static_cast<uint32_t>(info.signal));
  text.Append("\ncode: 0x");
  text.AppendHex(info.code, true);
  text.Append("\nflags: 0x");
  text.AppendHex(info.flags, true);
  text.Append("\ninstruction: 0x");
  text.AppendHex(info.address, true);
  text.Append("\nfault address: 0x");
  text.AppendHex(info.faultAddress, true);
  text.Append("\nprocess: ");
  text.AppendDecimal(os::CurrentProcessId());
  text.Append("\nthread: ");
  text.AppendDecimal(os::CurrentThreadId());
  text.Append("\n");
  return os::CrashWriteFile(file, text.c_str(), text.length()) && WriteRegisters(file, info) &&
         WriteStack(file, info);
}

// A signal (POSIX): the text dump, written by the handler itself.
void DumpAsText(const os::CrashInfo& info, const os::SystemTime& now, const CrashPath& dump,
                const CrashMessage& description) {
  const os::CrashFile file = os::CrashCreateFile(dump.c_str());
  if (file == os::kNoCrashFile) {
    ShowWithError(u"Error while creating dump file", os::LastSystemError(), description);
    return;
  }
  const bool written = !g_failDumps && WriteTextDump(file, info, now);
  const uint32_t error = written ? 0 : os::LastSystemError();
  os::CrashCloseFile(file);
  Report(written, error, dump, description);
}

// A structured exception (Windows): a minidump through DBGHELP.DLL, the host's first.
void DumpWithDbgHelp(const os::CrashInfo& info, const CrashPath& dump, const CrashMessage& description) {
  os::ModuleHandle dbghelp = os::LoadModuleFromPath(g_dbghelpBesideHost.view());
  if (dbghelp == nullptr) dbghelp = os::LoadModuleByName(u"DBGHELP.DLL");
  if (dbghelp == nullptr) {
    Show(u"DBGHELP.DLL not found");
    return;
  }
  const auto writeDump = reinterpret_cast<MiniDumpWriteDumpFn>(os::FindSymbol(dbghelp, "MiniDumpWriteDump"));
  if (writeDump == nullptr) {
    Show(u"Old DBGHELP.DLL");
    return;
  }
  const os::CrashFile file = os::CrashCreateFile(dump.c_str());
  if (file == os::kNoCrashFile) {
    ShowWithError(u"Error while creating dump file", os::LastSystemError(), description);
    return;
  }
  const MiniDumpExceptionInformation exception{os::CurrentThreadId(), info.exceptionPointers, 0};
  const bool written = !g_failDumps && writeDump(kCurrentProcessPseudoHandle, os::CurrentProcessId(),
                                                 reinterpret_cast<void*>(file),
                                                 kMiniDumpWithIndirectlyReferencedMemory, &exception, nullptr,
                                                 nullptr) != 0;
  const uint32_t error = written ? 0 : os::LastSystemError();
  Report(written, error, dump, description);
  os::CrashCloseFile(file);
}

// Never writes to the log: the logger's state may be what failed.
void OnCrash(const os::CrashInfo& info) {
  // False also when it is there already; one that is missing shows as files not made.
  (void)os::CrashCreateDirectory(g_directory.c_str());
  const os::SystemTime now = os::CrashLocalNow();
  CrashPath dump;
  ComposeCrashDumpPath(g_directory.view(), now, dump);
  CrashMessage description;
  ComposeExceptionDescription(info.code, info.address, info.flags, description);
  if (info.signal != 0) DumpAsText(info, now, dump, description);
  else DumpWithDbgHelp(info, dump, description);
}

[[noreturn]] void OnTerminate() { os::RaiseFatalError(kUncaughtCppException); }

// The directory text with every doubled backslash made single.
std::u16string WithoutDoubledBackslashes(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'\\' && i > 0) ++i;
    out += text[i];
  }
  return out;
}

}  // namespace

void InstallCrashHandler() {
  CrashPath directory;
  directory.Append(WithoutDoubledBackslashes(LogDirectory().view()));
  g_directory = directory;
  CrashPath dbghelp;
  dbghelp.Append(xBrcmn::DirectoryOf(os::ExecutablePath()).view());
  dbghelp.Append(u"DBGHELP.DLL");
  g_dbghelpBesideHost = dbghelp;
  os::InstallCrashHook(&OnCrash);
  const std::terminate_handler previous = std::set_terminate(&OnTerminate);
  if (!g_installed.exchange(true)) g_previousTerminate = previous;
}

void RestoreCrashHandler() {
  if (!g_installed.exchange(false)) return;
  os::RemoveCrashHook();
  std::set_terminate(g_previousTerminate);
}

void FailCrashDumpsForTests(bool fail) { g_failDumps = fail; }

}  // namespace salvor
