/*
 * Registers one callback with the plug-in and passes its account events to the current sink, while
 * copies of the problem events stay for later replay. mutex_ guards the sink and the kept
 * problems; set_ is non-null just while attached.
 */
#include "account_relay.h"

namespace salvor::web {

AccountRelay::~AccountRelay() { Detach(); }

bool AccountRelay::Attach(const kit::PluginHost& host) {
  set_ = host.ExportAs<abi::SetRecoveryAccountFn>(abi::kExportSetRecoveryAccount);
  if (set_ == nullptr) return false;
  set_(&AccountRelay::OnEvent, this);
  return true;
}

void AccountRelay::Detach() {
  if (set_ == nullptr) return;
  set_(nullptr, nullptr);
  set_ = nullptr;
  std::lock_guard lock(mutex_);  // a call under way finishes first
}

void AccountRelay::SetSink(Sink sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

void AccountRelay::ReplayProblems(const Sink& sink) const {
  std::vector<KeptEvent> problems;
  {
    std::lock_guard lock(mutex_);
    problems = problems_;
  }
  for (KeptEvent& kept : problems) {
    // The copied event still holds the plug-in's pointers, so they are set to this copy's own
    // strings before the sink sees them. A null text arrives as an empty one.
    kept.event.sourcePath = kept.sourcePath.c_str();
    kept.event.outputPath = kept.outputPath.c_str();
    kept.event.reason = kept.reason.c_str();
    sink(kept.event);
  }
}

void AccountRelay::ForgetProblems() {
  std::lock_guard lock(mutex_);
  problems_.clear();
}

void SALVOR_CDECL AccountRelay::OnEvent(void* cookie, const abi::AccountEvent* event) {
  auto* relay = static_cast<AccountRelay*>(cookie);
  // The layout grows only by appending: an event smaller than ours is not one we can read.
  if (relay == nullptr || event == nullptr || event->structSize < sizeof(abi::AccountEvent)) return;
  std::lock_guard lock(relay->mutex_);
  if (event->kind == abi::kAccountProblem) {
    const auto text = [](const char16_t* t) { return t != nullptr ? std::u16string(t) : std::u16string(); };
    relay->problems_.push_back({*event, text(event->sourcePath), text(event->outputPath), text(event->reason)});
  }
  // The sink runs with the mutex held, so it must not call SetSink, ForgetProblems or
  // ReplayProblems on this relay: the mutex is not recursive.
  if (relay->sink_) relay->sink_(*event);
}

}  // namespace salvor::web
