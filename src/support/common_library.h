// The start-up initialisation run at every registration: when the product family's
// common library (brcmn.dll beside the plug-in) is there with its "Initialize", the log
// handle becomes "kqd", the product code is asked of the parse engine, and the library
// is initialised with that code + 256. Without the library nothing changes. The library
// stays loaded for the life of the process.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace salvor {

inline constexpr int32_t kDefaultProductCode = 41;

// Loads the parse engine for a moment and asks its product code; none when the engine
// cannot be loaded or has no "GetProductCode".
using EngineProductCodeProbe = std::optional<int32_t> (*)();
std::optional<int32_t> AskEngineForProductCode();

// For the plug-in's own directory and the parse engine.
void LoadCommonLibrary();
// For a library in `directory` (ending in a separator) and any engine probe.
void LoadCommonLibraryFrom(std::u16string_view directory, EngineProductCodeProbe probe);

}  // namespace salvor
