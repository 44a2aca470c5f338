#include "dispatcher/host_callback.h"

#include <atomic>

namespace salvor {
namespace {
std::atomic<abi::HostCallback> g_hostCallback{nullptr};
}

void SetHostCallback(abi::HostCallback callback) { g_hostCallback.store(callback); }
abi::HostCallback CurrentHostCallback() { return g_hostCallback.load(); }

}  // namespace salvor
