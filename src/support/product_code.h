// The product code: 0 at load, set by the start-up initialisation from the parse
// engine (41 when the engine cannot tell). The exports report it; the parse run reads it.
#pragma once
#include <cstdint>

namespace salvor {

int32_t ProductCode();
void SetProductCode(int32_t code);

}  // namespace salvor
