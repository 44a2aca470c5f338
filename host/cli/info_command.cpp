// salvor info: the plug-in's texts, feature flags, icons, file patterns and version,
// and the product code it finds at a registration.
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

constexpr const char* kHelp =
    "usage: salvor info [--engine PATH]\n"
    "\n"
    "Prints what the plug-in tells a host about itself: its menu and status texts, feature\n"
    "flags, icon identifiers, file patterns, version, and the product code that a\n"
    "registration finds with the parse engine.\n";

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

void PrintProductStrings(PluginSession& session) {
  const auto get = session.Export<abi::GetProductStringFn>(abi::kExportGetProductString);
  if (get == nullptr) return;
  std::printf("texts:\n");
  for (const char16_t* key : kProductKeys) {
    char16_t* text = WString().Detach();
    // The plug-in takes over the key's reference.
    const uint8_t found = get(WString(key).Detach(), &text);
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
  for (size_t i = 0; i < 8; ++i) std::printf(" %u", memory[sizeof(void*) + i]);
  std::printf("\n");
}

void PrintIcons(PluginSession& session) {
  const auto list = session.Export<abi::GetIconListFn>(abi::kExportGetIconList);
  if (list == nullptr) return;
  const int32_t count = list(nullptr, 0);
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
    const int32_t copied = filter(&pointer, sizeof buffer - 1);
    buffer[copied >= 0 && copied < static_cast<int32_t>(sizeof buffer) ? copied : 0] = '\0';
    std::printf("open filter: %s\n", buffer);
  }
  if (const auto pattern = session.Export<abi::GetSupportedExtensionsFn>(abi::kExportGetSupportedExtensions)) {
    char16_t buffer[260] = {};
    pattern(buffer);
    buffer[259] = u'\0';
    std::printf("supported: %s\n", Utf8(buffer).c_str());
  }
}

void PrintVersionAndCode(PluginSession& session) {
  if (const auto version = session.Export<abi::GetDllVersionFn>(abi::kExportGetDllVersion))
    std::printf("version: %d\n", version());
  const auto code = session.Export<abi::GetProductCodeFn>(abi::kExportGetProductCode);
  if (code == nullptr) return;
  // The code is found at a registration; one without a callback does nothing else.
  const std::filesystem::path workDir = std::filesystem::temp_directory_path();
  session.host().DllInitialize(workDir.u16string());
  if (session.host().Register() && session.host().Unregister())
    std::printf("product code: %d\n", code());
}

}  // namespace

int RunInfo(const std::vector<std::string>& words) {
  int status = 0;
  const auto line = StartCommand({"info", kHelp, {}, 0, 0}, words, &status);
  if (!line) return status;
  PluginSession session;
  if (!OpenSession(session, *line, &status)) return status;
  std::printf("plug-in: %s\n", session.pluginPath().c_str());
  PrintProductStrings(session);
  PrintFeatures(session);
  PrintIcons(session);
  PrintExtensions(session);
  PrintVersionAndCode(session);
  return 0;
}

}  // namespace salvor::cli
