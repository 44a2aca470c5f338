// Many threads posting through PostQuery while the host finishes what it is handed on
// a thread of its own: every query is handed over once or freed, nothing leaks (address
// sanitizer), nothing races (thread sanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "abi/plugin_exports.h"
#include "../../beside_the_test.h"
#include "abi/query_layout.h"
#include "platform/clock.h"
#include "records/s_init.h"
#include "platform/module.h"
#include "platform/sync.h"
#include "records/s_notify.h"

namespace salvor {
namespace {

using testing_support::BesideTheTest;

// A host that only counts hand-overs and sets each query Done later, from its own thread.
struct CountingHost {
  std::atomic<uint64_t> handOvers{0};
  std::atomic<uint64_t> byType[256] = {};
  std::mutex lock;
  std::condition_variable pending;
  std::deque<abi::QueryView*> toFinish;
  bool stop = false;

  void Receive(void* query) {
    auto* view = static_cast<abi::QueryView*>(query);
    ++handOvers;
    ++byType[static_cast<uint8_t>(view->type)];
    std::lock_guard guard(lock);
    toFinish.push_back(view);
    pending.notify_one();
  }
  void FinishLoop() {
    std::unique_lock guard(lock);
    for (;;) {
      pending.wait(guard, [&] { return stop || !toFinish.empty(); });
      if (toFinish.empty()) return;
      abi::QueryView* view = toFinish.front();
      toFinish.pop_front();
      __atomic_store_n(&view->flag, abi::kDone, __ATOMIC_RELEASE);
    }
  }
};
CountingHost* g_host = nullptr;
void SALVOR_CDECL OnQuery(uint32_t, void* query) { g_host->Receive(query); }

TEST(Stress, EightThreadsPostAHundredThousandQueriesOfMixedKinds) {
  os::ModuleHandle plugin = os::LoadModuleFromPath(BesideTheTest(u"" SALVOR_PLUGIN_FILE));
  ASSERT_NE(plugin, nullptr);
  auto registerServer = reinterpret_cast<abi::RegisterServerFn>(os::FindSymbol(plugin, abi::kExportRegisterServer));
  auto postQuery = reinterpret_cast<abi::PostQueryFn>(os::FindSymbol(plugin, abi::kExportPostQuery));
  auto unregisterServer =
      reinterpret_cast<abi::UnRegisterServerFn>(os::FindSymbol(plugin, abi::kExportUnRegisterServer));
  ASSERT_TRUE(registerServer && postQuery && unregisterServer);

  CountingHost host;
  g_host = &host;
  std::thread finisher([&] { host.FinishLoop(); });
  ASSERT_EQ(registerServer(&OnQuery, 1), 0);
  // Engines, so requests run: opening a source loads the parse engine, the scripted one
  // loaded first by full path. Silent, it asks nothing; its source names no scenario.
  std::u16string engine = os::ExecutablePath();
  engine.erase(engine.find_last_of(u"/\\"));
  engine.erase(engine.find_last_of(u"/\\") + 1);
  engine += std::filesystem::path::preferred_separator == L'\\' ? u"engines\\scripted\\kqdemo.dll"
                                                                : u"engines/scripted/libkqdemo.so";
  const os::ModuleHandle scripted = os::LoadModuleFromPath(engine);
  ASSERT_NE(scripted, nullptr);
  sInit silent;
  silent.silentMode = 1;
  ASSERT_EQ(postQuery(1, &silent), 0);
  // What the opening and its parse hand over is counted before the stress begins.
  {
    const uint32_t start = os::TickCount();
    while (host.byType[128].load() == 0 && os::TickCount() - start < 20000) os::SleepMs(10);
    os::SleepMs(500);
  }

  constexpr int kThreads = 8;
  constexpr int kPerThread = 12500;
  std::atomic<int> failures{0};
  std::atomic<uint64_t> expected{host.handOvers.load()};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      uint64_t handedOver = 0;
      for (int i = 0; i < kPerThread; ++i) {
        const int kind = (i + t) % 100;
        int32_t result;
        if (kind == 0) {
          result = postQuery(70, nullptr);  // a request, run on an engine
          ++handedOver;
        } else if (kind < 4) {
          result = postQuery(43, reinterpret_cast<void*>(uintptr_t{4096}));  // control, answered
          ++handedOver;
        } else if (kind < 8) {
          result = postQuery(300, nullptr);  // nothing
        } else if (kind < 40) {
          result = postQuery(6, nullptr);  // unknown: a notice
          ++handedOver;
        } else {
          sNotify notice(WString(u"stress"), i, t);
          result = postQuery(66, &notice);
          ++handedOver;
        }
        if (result != 0) ++failures;
      }
      expected += handedOver;
    });
  }
  for (std::thread& p : posters) p.join();
  EXPECT_EQ(failures.load(), 0);
  const uint32_t start = os::TickCount();
  while (host.handOvers.load() < expected.load() && os::TickCount() - start < 300000) os::SleepMs(10);
  os::SleepMs(200);  // anything handed over twice would show now
  EXPECT_EQ(host.handOvers.load(), expected.load());
  EXPECT_EQ(host.byType[70].load(), static_cast<uint64_t>(kThreads * kPerThread / 100));
  // The host lets go of what it holds before the plug-in frees it on closing.
  {
    std::unique_lock guard(host.lock);
    host.stop = true;
    host.pending.notify_one();
  }
  finisher.join();
  EXPECT_EQ(unregisterServer(), 0);
  g_host = nullptr;
  os::UnloadModule(scripted);
}

}  // namespace
}  // namespace salvor
