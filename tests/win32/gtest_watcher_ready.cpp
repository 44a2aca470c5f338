// GoogleTest on Windows follows each thread that uses its thread-local state (SCOPED_TRACE,
// for one) from a watcher thread of its own, started at the first use. When a test binary
// ends while that watcher is still being set up, Wine 8 dies of SIGSEGV as the process
// exits (seen in tests of a millisecond that use SCOPED_TRACE). So the main thread's
// watcher is started here, before the first test, and the tests begin once it runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

namespace {

std::atomic<long> attachedThreads{0};

// A new thread reaches its attach notifications only once the system has set it up.
void NTAPI CountAttach(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_ATTACH) attachedThreads.fetch_add(1);
}

class WatcherReady : public testing::Environment {
 public:
  void SetUp() override {
    // Once: with --gtest_repeat the environment is set up again, and the watcher is there.
    if (started_) return;
    started_ = true;
    const long before = attachedThreads.load();
    { SCOPED_TRACE("starts the watcher of this thread"); }
    // Bounded: a GoogleTest without the watcher must not hold the tests up for long.
    for (int waited = 0; waited < 5000 && attachedThreads.load() == before; ++waited) Sleep(1);
  }

 private:
  bool started_ = false;
};

[[maybe_unused]] testing::Environment* const registered = testing::AddGlobalTestEnvironment(new WatcherReady);

}  // namespace

extern "C" __attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK salvor_count_thread_attach = CountAttach;
