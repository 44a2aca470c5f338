// libFuzzer target: the carvers on (mutated) bytes. The first byte picks the carver when
// the bytes carry no signature, so every carver sees every input. A crash, a sanitizer
// report, a hang, or a carved length past the input is a finding.
#include <cstdint>
#include <cstdlib>

#include "carve/carvers.h"

namespace {

constexpr salvor::carve::Carver kCarvers[] = {
    salvor::carve::CarveJpeg, salvor::carve::CarvePng,    salvor::carve::CarveGif,  salvor::carve::CarveBmp,
    salvor::carve::CarvePdf,  salvor::carve::CarveZip,    salvor::carve::CarveSqlite, salvor::carve::CarveRiff,
    salvor::carve::CarveMp4,  salvor::carve::CarveMp3,    salvor::carve::CarveMatroska, salvor::carve::CarveOgg,
    salvor::carve::Carve7z,   salvor::carve::CarveGzip,   salvor::carve::CarveXz,   salvor::carve::CarveBzip2,
    salvor::carve::CarveIco,  salvor::carve::CarvePsd,  salvor::carve::CarveFlac,
    salvor::carve::CarveTiff, salvor::carve::CarveRaf,  salvor::carve::CarveOle2,  salvor::carve::CarveRtf};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < salvor::carve::kSignatureBytes) return 0;
  salvor::carve::Carver carver = salvor::carve::CarverForSignature(data);
  if (carver == nullptr) carver = kCarvers[data[0] % (sizeof kCarvers / sizeof kCarvers[0])];
  salvor::carve::MemoryCarveInput in(data, size);
  const auto file = carver(in);
  if (file && (file->length > size || file->length == 0 || file->extension.empty())) std::abort();
  return 0;
}
