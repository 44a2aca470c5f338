// The plug-in's account of its recoveries (the extension SetRecoveryAccount), taken once
// for the whole session and handed to whoever runs the current recovery: the user's run,
// or the private one of a preview. What the parse left out (the problem events, told
// before any recovery) is kept and told again to each user run.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "abi/recovery_account.h"
#include "kit/plugin_host.h"

namespace salvor::web {

class AccountRelay {
 public:
  using Sink = std::function<void(const abi::AccountEvent&)>;

  AccountRelay() = default;
  AccountRelay(const AccountRelay&) = delete;
  AccountRelay& operator=(const AccountRelay&) = delete;
  ~AccountRelay();

  // False when the plug-in gives no account.
  bool Attach(const kit::PluginHost& host);
  void Detach();
  bool attached() const { return set_ != nullptr; }

  // The sink of the current recovery (null: none). Returns when no call is under way.
  void SetSink(Sink sink);
  // Tells `sink` the problem events the parse reported.
  void ReplayProblems(const Sink& sink) const;
  // Another source is opened: its parse reports its own.
  void ForgetProblems();

 private:
  struct KeptEvent {
    abi::AccountEvent event;
    std::u16string sourcePath, outputPath, reason;
  };
  static void SALVOR_CDECL OnEvent(void* cookie, const abi::AccountEvent* event);

  abi::SetRecoveryAccountFn set_ = nullptr;
  mutable std::mutex mutex_;
  Sink sink_;
  std::vector<KeptEvent> problems_;
};

}  // namespace salvor::web
