/*
 * Finds and loads the plug-in and its parse engine, and asks the engine for optional abilities
 * through exports looked up by name. Open comes first: it records the plug-in's path, from which
 * LoadEngineBesidePlugin takes the folder to search. The methods that question or set up the
 * engine start with that loader, so the first of them may load an engine as a side effect. An
 * engine without the export in question is an ordinary case, answered with an empty text, nullopt,
 * false, a refusal or no action.
 */
#include "plugin_session.h"

#include <algorithm>
#include <filesystem>

#include "base/wstring.h"
#include "exit_status.h"
#include "platform/device_names.h"
#include "platform/module.h"
#include "platform/process.h"

namespace salvor::cli {

std::string Utf8(std::u16string_view text) { return WString(text).ToUtf8(); }
std::u16string Utf16(const std::string& text) { return std::u16string(WString::FromUtf8(text).view()); }

std::u16string AbsolutePath(const std::string& path) {
  // "\\.\PhysicalDrive0" names no file of the current folder.
  if (os::ParseDeviceName(Utf16(path))) return Utf16(path);
  // With an error code absolute() does not throw; on failure it returns an empty path, and the
  // typed path is then handed back unchanged.
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(Utf16(path)), ignored);
  // "Z:/out" is a path Windows users type; the plug-in's "\\?\" paths take no "/".
  return absolute.empty() ? Utf16(path) : absolute.make_preferred().u16string();
}

bool PluginSession::Open(const std::optional<std::string>& enginePath, std::string* error) {
  if (enginePath) {
    const std::u16string engine = AbsolutePath(*enginePath);
    // An engine named by the user that fails to load ends the attempt here: no other engine is
    // tried in its place, and the plug-in is not loaded.
    if (!host_.LoadEngine(engine)) {
      *error = "cannot load the parse engine " + Utf8(engine) + ": " + Utf8(host_.lastError());
      return false;
    }
  }
  std::u16string directory = os::ExecutablePath();
  // Keeps the last separator, so a file name can be appended directly: "/opt/s/salvor" becomes
  // "/opt/s/". Without a separator, npos + 1 wraps to 0 and the whole text goes, leaving names
  // relative to the current folder.
  directory.erase(directory.find_last_of(u"/\\") + 1);
  std::u16string reasons;
  // The plug-in carries its Windows name beside salvor.exe, its shared-object name on ELF systems.
  for (std::u16string_view name : {u"salvor.dll", u"libsalvor.so"}) {
    const std::u16string path = directory + std::u16string(name);
    // An absent file adds no reason, which lets the final message tell a plug-in that is not
    // installed from one that would not load.
    if (!std::filesystem::exists(std::filesystem::path(path))) continue;
    if (host_.LoadPlugin(path)) {
      pluginPath_ = Utf8(path);
      return true;
    }
    reasons += host_.lastError();
  }
  *error = "cannot load the salvor plug-in from " + Utf8(directory) +
           (reasons.empty() ? std::string(" (it is not installed there)") : ": " + Utf8(reasons));
  return false;
}

bool PluginSession::LoadEngineBesidePlugin() {
  // An engine already loaded is kept, so repeated calls cost little. Before Open has succeeded the
  // path is empty and there is no folder to look in.
  if (!host_.HasEngine() && !pluginPath_.empty()) {
    std::u16string directory = Utf16(pluginPath_);
    directory.erase(directory.find_last_of(u"/\\") + 1);
    for (std::u16string_view name : {u"kqdemo.dll", u"libkqdemo.so"}) {
      const std::u16string path = directory + std::u16string(name);
      if (std::filesystem::exists(std::filesystem::path(path)) && host_.LoadEngine(path)) break;
    }
    // The result is dropped because HasEngine below gives the answer for all the ways an engine
    // can have been loaded.
    if (!host_.HasEngine()) (void)host_.LoadEngineByName(u"kqdemo.dll");
  }
  return host_.HasEngine();
}

std::string PluginSession::EngineFormats() {
  if (!LoadEngineBesidePlugin()) return std::string();
  // The engines' extension: int32_t KqReadableFormats(char16_t* text, int32_t chars), cdecl.
  using ReadableFormatsFn = int32_t(SALVOR_CDECL*)(char16_t*, int32_t);
  const auto formats = reinterpret_cast<ReadableFormatsFn>(host_.EngineExport("KqReadableFormats"));
  if (formats == nullptr) return std::string();
  std::u16string text(1024, u'\0');
  const int32_t length = formats(text.data(), static_cast<int32_t>(text.size()));
  // The returned length is not taken on trust: a negative one gives an empty text, and one of 2000
  // is cut to 1023, within the 1024 characters of the buffer.
  text.resize(static_cast<size_t>(std::clamp<int32_t>(length, 0, static_cast<int32_t>(text.size()) - 1)));
  return Utf8(text);
}

std::optional<bool> PluginSession::EngineRecognises(const std::u16string& source) {
  if (!LoadEngineBesidePlugin()) return std::nullopt;
  // The engines' extension: int32_t KqRecognisesSource(const char16_t* source), cdecl.
  using RecognisesSourceFn = int32_t(SALVOR_CDECL*)(const char16_t*);
  const auto recognises = reinterpret_cast<RecognisesSourceFn>(host_.EngineExport("KqRecognisesSource"));
  if (recognises == nullptr) return std::nullopt;
  const int32_t answer = recognises(source.c_str());
  // Three answers come back as one number: negative is "cannot tell", 0 is no, anything above is
  // yes.
  if (answer < 0) return std::nullopt;
  return answer != 0;
}

std::optional<PluginSession::Refusal> PluginSession::AskEngineToCarve(bool on) {
  // No engine at all and an engine that cannot carve earn different exit statuses, so the two
  // cases are kept apart.
  if (!LoadEngineBesidePlugin()) return Refusal{kPluginError, kNoEngine};
  // void KqSetCarving(int32_t on), cdecl; the engine keeps it for its parses.
  using SetCarvingFn = void(SALVOR_CDECL*)(int32_t);
  const auto setCarving = reinterpret_cast<SetCarvingFn>(host_.EngineExport("KqSetCarving"));
  if (setCarving == nullptr) return Refusal{kUsageError, "the parse engine cannot carve"};
  setCarving(on ? 1 : 0);
  return std::nullopt;
}

void PluginSession::AskEngineNotToHash() {
  if (!LoadEngineBesidePlugin()) return;
  // void KqSetSaveHashing(int32_t on), cdecl; the engine keeps it for its saves.
  using SetSaveHashingFn = void(SALVOR_CDECL*)(int32_t);
  if (const auto setHashing = reinterpret_cast<SetSaveHashingFn>(host_.EngineExport("KqSetSaveHashing")))
    setHashing(0);
}

bool PluginSession::EngineReadsFolders() {
  LoadEngineBesidePlugin();
  // The engines' extension of their contract: int32_t KqReadsFolders(void), cdecl.
  using ReadsFoldersFn = int32_t(SALVOR_CDECL*)();
  const auto readsFolders = reinterpret_cast<ReadsFoldersFn>(host_.EngineExport("KqReadsFolders"));
  return readsFolders != nullptr && readsFolders() != 0;
}

}  // namespace salvor::cli
