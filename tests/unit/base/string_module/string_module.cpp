// A second module for the string tests: it makes strings with its own managers and
// releases, copies and writes strings made by the test executable.
#include "abi/callconv.h"
#include "base/wstring.h"
#include "counting_string_manager.h"

namespace {

salvor::test::CountingWStringManager& ModuleManager() {
  static salvor::test::CountingWStringManager manager;
  return manager;
}

}  // namespace

extern "C" {

// A string of the module's counting manager; the caller owns one reference.
SALVOR_CDECL char16_t* StringModuleMake(const char16_t* text, int32_t length) {
  return salvor::test::MakeStringWith(&ModuleManager(), std::u16string_view(text, length)).Detach();
}

// A string of the module's default manager (the heap of this module).
SALVOR_CDECL char16_t* StringModuleMakeDefault(const char16_t* text, int32_t length) {
  return salvor::WString(std::u16string_view(text, length)).Detach();
}

SALVOR_CDECL char16_t* StringModuleEmpty() { return salvor::WString().Detach(); }

SALVOR_CDECL void* StringModuleDefaultManager() { return salvor::DefaultWStringManager(); }

SALVOR_CDECL int32_t StringModuleLiveBlocks() { return ModuleManager().live(); }

SALVOR_CDECL void StringModuleRelease(char16_t* s) { salvor::WString::ReleaseRaw(s); }

// One more reference to the same block.
SALVOR_CDECL char16_t* StringModuleCopy(char16_t* s) {
  salvor::WString borrowed = salvor::WString::Attach(s);
  salvor::WString copy = borrowed;
  borrowed.Detach();
  return copy.Detach();
}

// Takes over one reference, appends (copying first when the block is shared) and
// returns the reference to the result.
SALVOR_CDECL char16_t* StringModuleAppend(char16_t* s, const char16_t* text) {
  salvor::WString owned = salvor::WString::Attach(s);
  owned += text;
  return owned.Detach();
}

// Copies and drops copies of a borrowed string, `rounds` times.
SALVOR_CDECL void StringModuleChurn(char16_t* s, int32_t rounds) {
  salvor::WString borrowed = salvor::WString::Attach(s);
  for (int32_t i = 0; i < rounds; ++i) {
    salvor::WString a = borrowed;
    salvor::WString b = a;
  }
  borrowed.Detach();
}

}  // extern "C"
