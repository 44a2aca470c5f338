#include "dispatcher/host_callback.h"

#include <atomic>

namespace salvor {
namespace {
std::atomic<abi::HostQueryCallback> g_hostCallback{nullptr};
}

void SetHostCallback(abi::HostQueryCallback callback) { g_hostCallback.store(callback); }
abi::HostQueryCallback CurrentHostCallback() { return g_hostCallback.load(); }
bool HostCallbackRegistered() { return g_hostCallback.load() != nullptr; }

}  // namespace salvor
