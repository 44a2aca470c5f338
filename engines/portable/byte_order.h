// The image's numbers as the portable engine reads them: the shared readers, by their names.
#pragma once
#include "shared/byte_order.h"

namespace salvor::portable {

using engine::Be32;
using engine::Be64;
using engine::BigEndian;
using engine::Le16;
using engine::Le32;
using engine::Le64;
using engine::LittleEndian;
using engine::PutLe;

}  // namespace salvor::portable
