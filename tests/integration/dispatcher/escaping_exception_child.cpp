// A process whose request lets an exception escape Execute, other than the two kinds
// the dispatcher catches: it must end through the crash handler that the dispatcher's
// construction installed. Message boxes go to standard error as "MESSAGE <style>: <text>"
// lines ending in "|END".
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "abi/query_types.h"
#include "platform/message_box.h"
#include "platform/sync.h"
#include "queries/standard_factory.h"
#include "platform/module.h"
#include "records/s_init.h"
#include "source/bak_dispetcher.h"

namespace {

void CaptureMessage(void*, std::u16string_view text, std::u16string_view, uint32_t style) {
  char line[8192];
  size_t n = static_cast<size_t>(std::snprintf(line, sizeof line, "MESSAGE %u: ", style));
  for (char16_t c : text)
    if (n + 8 < sizeof line) line[n++] = c < 0x80 ? static_cast<char>(c) : '?';
  std::memcpy(line + n, "|END\n", 5);
  std::fwrite(line, 1, n + 5, stderr);
  std::fflush(stderr);
}

struct EscapingRequest : salvor::xBaseQuery {
  EscapingRequest() : xBaseQuery(200) {}
  void Destroy(bool freeMemory) override { salvor::DestroyQueryAs(this, freeMemory); }
  void Execute(salvor::xEngine*) override { throw std::runtime_error("nobody catches this"); }
};

}  // namespace

int main() {
  salvor::os::SetMessageBoxHook(&CaptureMessage, nullptr);
  // Opening a source needs the parse engine: the scripted one, loaded first by full path.
  std::filesystem::path engines =
      std::filesystem::path(salvor::os::ExecutablePath()).parent_path().parent_path().parent_path() / "engines" /
      "scripted" / (std::filesystem::path::preferred_separator == L'\\' ? "kqdemo.dll" : "libkqdemo.so");
  if (salvor::os::LoadModuleFromPath(engines.u16string()) == nullptr) {
    std::fputs("the scripted engine does not load\n", stderr);
    return 3;
  }
  auto* dispatcher = new salvor::xBakDispetcher(new salvor::StandardFactory(), nullptr, 0);
  dispatcher->Start();
  salvor::sInit init;
  init.silentMode = 1;  // no questions: the engines are built at once
  dispatcher->Post(salvor::query_type::kInit, &init);
  dispatcher->AddQuery(new EscapingRequest());
  salvor::os::SleepMs(10000);
  std::fputs("still running\n", stderr);
  return 0;
}
