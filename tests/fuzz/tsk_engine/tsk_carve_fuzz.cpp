// libFuzzer target: the carvers on (mutated) bytes. The first byte picks the carver when
// the bytes carry no signature, so every carver sees every input. A crash, a sanitizer
// report, a hang, or a carved length past the input is a finding.
#include <cstdint>
#include <cstdlib>

#include "carve/carvers.h"

namespace {

constexpr salvor::tsk::Carver kCarvers[] = {
    salvor::tsk::CarveJpeg, salvor::tsk::CarvePng,    salvor::tsk::CarveGif,  salvor::tsk::CarveBmp,
    salvor::tsk::CarvePdf,  salvor::tsk::CarveZip,    salvor::tsk::CarveSqlite, salvor::tsk::CarveRiff,
    salvor::tsk::CarveMp4,  salvor::tsk::CarveMp3,    salvor::tsk::CarveMatroska, salvor::tsk::CarveOgg,
    salvor::tsk::Carve7z,   salvor::tsk::CarveGzip,   salvor::tsk::CarveXz,   salvor::tsk::CarveBzip2,
    salvor::tsk::CarveIco,  salvor::tsk::CarvePsd,  salvor::tsk::CarveFlac,
    salvor::tsk::CarveTiff, salvor::tsk::CarveRaf,  salvor::tsk::CarveOle2,  salvor::tsk::CarveRtf};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < salvor::tsk::kSignatureBytes) return 0;
  salvor::tsk::Carver carver = salvor::tsk::CarverForSignature(data);
  if (carver == nullptr) carver = kCarvers[data[0] % (sizeof kCarvers / sizeof kCarvers[0])];
  salvor::tsk::MemoryCarveInput in(data, size);
  const auto file = carver(in);
  if (file && (file->length > size || file->length == 0 || file->extension.empty())) std::abort();
  return 0;
}
