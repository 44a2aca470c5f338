// salvor info: first what a user asks (the versions, where the plug-in and its engine are,
// what salvor reads); with --host, what the plug-in tells a host's user interface (its
// texts, feature flags, icons, file patterns, and the product code of a registration).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "abi/product_exports.h"
#include "base/wstring.h"
#include "command_start.h"
#include "commands.h"
#include "plugin_session.h"

namespace salvor::cli {
namespace {

constexpr const char* kDescription =
    "Prints salvor's version, the plug-in and parse engine it uses, and the images, partition "
    "tables and file systems it reads. With --host, also what the plug-in tells a host's user "
    "interface: its menu and status texts, feature flags, icon identifiers, file patterns and "
    "the product code that a registration finds with the parse engine.";

constexpr const char16_t* kProductKeys[] = {
    u"S_FILE_OPEN",
    u"S_FILE_OPEN_CANCEL",
    u"S_FILE_SAVE",
    u"S_FILE_SAVE_CANCEL",
    u"S_STATUS_CANCEL",
    u"S_FILE_SAVE_CANCEL_CONFIRM_BODY",
    u"S_FILE_SAVE_CANCEL_CONFIRM_CAPTION",
    u"S_FILE_OPEN_CANCEL_CONFIRM_BODY",
    u"S_FILE_OPEN_CANCEL_CONFIRM_CAPTION",
    u"S_FILE_OPEN_PARTITION",
    u"S_FILE_OPEN_PARTITION_CANCEL",
};

// Tabs separate a menu label from its shortcut.
std::string Shown(std::u16string_view text) {
  std::string shown = Utf8(text);
  for (char& c : shown)
    if (c == '\t') c = ' ';
  return shown;
}

// Prints one line per key, with (none) where the plug-in reports no text. Like the printers below,
// it leaves its section out when the export is missing, so the rest of the output still comes.
void PrintProductStrings(PluginSession& session) {
  const auto get = session.Export<abi::GetProductStringFn>(abi::kExportGetProductString);
  if (get == nullptr) return;
  std::printf("texts:\n");
  for (const char16_t* key : kProductKeys) {
    // The plug-in gets the handle of an empty string to assign to, not an uninitialised pointer.
    char16_t* text = WString().Detach();
    // The plug-in takes over the key's reference.
    const uint8_t found = get(WString(key).Detach(), &text);
    // Takes ownership of whatever handle stands in `text` after the call, so it is released on
    // each turn, found or not.
    const WString answer = WString::Attach(text);
    std::printf("  %-36s %s\n", Utf8(key).c_str(), found ? Shown(answer.view()).c_str() : "(none)");
  }
}

void PrintFeatures(PluginSession& session) {
  const auto get = session.Export<abi::GetProductFeatureFn>(abi::kExportGetProductFeature);
  if (get == nullptr) return;
  // The record: its table of operations, then eight flag bytes.
  alignas(void*) unsigned char memory[sizeof(void*) + 8] = {};
  get(memory);
  std::printf("features:");
  // The flags follow the pointer: with 8-byte pointers they are bytes 8 to 15 of 16. The memory
  // was zeroed, so a flag the plug-in does not write prints as 0.
  for (size_t i = 0; i < 8; ++i) std::printf(" %u", memory[sizeof(void*) + i]);
  std::printf("\n");
}

void PrintIcons(PluginSession& session) {
  const auto list = session.Export<abi::GetIconListFn>(abi::kExportGetIconList);
  if (list == nullptr) return;
  // Asked twice: no buffer and a length of 0 give the count, then the second call fills a buffer
  // of that size.
  const int32_t count = list(nullptr, 0);
  // The upper bound keeps a nonsense count from becoming a huge allocation; it is reported as no
  // icons.
  if (count <= 0 || count > 4096) {
    std::printf("icons: none\n");
    return;
  }
  std::vector<uint32_t> icons(static_cast<size_t>(count));
  list(icons.data(), count);
  std::printf("icons (%d):", count);
  for (uint32_t id : icons) std::printf(" %u", id);
  std::printf("\n");
}

void PrintExtensions(PluginSession& session) {
  if (const auto filter = session.Export<abi::GetFileExtensionsFn>(abi::kExportGetFileExtensions)) {
    char buffer[256];
    char* pointer = buffer;
    // One byte is held back for the terminator, so 255 are offered.
    const int32_t copied = filter(&pointer, sizeof buffer - 1);
    // A count of 40 ends the text at buffer[40]; a negative one or one above 255 ends it at the
    // start, and an empty filter is printed.
    buffer[copied >= 0 && copied < static_cast<int32_t>(sizeof buffer) ? copied : 0] = '\0';
    std::printf("open filter: %s\n", buffer);
  }
  if (const auto pattern = session.Export<abi::GetSupportedExtensionsFn>(abi::kExportGetSupportedExtensions)) {
    char16_t buffer[260] = {};
    pattern(buffer);
    // The call is given no length, so the last of the 260 units is set to zero to end the
    // conversion inside the buffer.
    buffer[259] = u'\0';
    std::printf("supported: %s\n", Utf8(buffer).c_str());
  }
}

void PrintVersionAndCode(PluginSession& session) {
  const auto code = session.Export<abi::GetProductCodeFn>(abi::kExportGetProductCode);
  if (code == nullptr) return;
  // The code is found at a registration; one without a callback does nothing else.
  const std::filesystem::path workDir = std::filesystem::temp_directory_path();
  session.host().DllInitialize(workDir.u16string());
  if (session.host().Register() && session.host().Unregister())
    std::printf("product code: %d\n", code());
}

struct InfoOptions {
  std::optional<std::string> engine;
  bool host = false;
};

// Treats a missing parse engine as a finding to print, not a failure: the status stays 0. Only a
// session that cannot be opened ends the command early with an error, using the status OpenSession
// left.
int RunInfo(const InfoOptions& options) {
  int status = 0;
  PluginSession session;
  if (!OpenSession(session, options.engine, &status)) return status;
  std::printf("salvor %s\n", SALVOR_VERSION);
  if (const auto version = session.Export<abi::GetDllVersionFn>(abi::kExportGetDllVersion))
    std::printf("plug-in: %s (version %d)\n", session.pluginPath().c_str(), version());
  else
    std::printf("plug-in: %s\n", session.pluginPath().c_str());
  // The engine the plug-in will load, and what it says it reads: nothing assumed.
  if (session.LoadEngineBesidePlugin()) {
    std::printf("parse engine: %s\n", Utf8(session.host().EnginePath()).c_str());
    const std::string formats = session.EngineFormats();
    if (!formats.empty()) {
      std::string lines;
      for (size_t at = 0; at < formats.size();) {
        // The last line may lack its line feed: find then gives npos, and min brings it down to
        // the text's length. `at` then lies past the end and the loop stops. A closing line feed
        // adds no empty line.
        const size_t end = std::min(formats.find('\n', at), formats.size());
        lines += "  " + formats.substr(at, end - at) + "\n";
        at = end + 1;
      }
      std::printf("reads:\n%s  deleted and orphaned files included\n", lines.c_str());
    }
  } else {
    std::printf("parse engine: none (%s)\n", kNoEngine);
  }
  if (!options.host) return 0;
  PrintProductStrings(session);
  PrintFeatures(session);
  PrintIcons(session);
  PrintExtensions(session);
  PrintVersionAndCode(session);
  return 0;
}

}  // namespace

void DeclareInfo(CLI::App& command, CommandRun& run) {
  // The copy held by `run` keeps the options alive, since parsing and running both come after this
  // function returns.
  auto options = std::make_shared<InfoOptions>();
  command.description(kDescription);
  command.add_flag("--host", options->host, "also what the plug-in tells a host's user interface");
  AddEngineOption(command, options->engine);
  run = [options] { return RunInfo(*options); };
}

}  // namespace salvor::cli
