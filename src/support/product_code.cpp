/*
 * Keeps one number for the module, atomic so that threads can read it while another sets it.
 */
#include "support/product_code.h"

#include <atomic>

namespace salvor {
namespace {
std::atomic<int32_t> g_productCode{0};
}  // namespace

int32_t ProductCode() { return g_productCode.load(); }
void SetProductCode(int32_t code) { g_productCode.store(code); }

}  // namespace salvor
