// A host's side of the recovery account: the plug-in's SetRecoveryAccount given a
// function that keeps a copy of every event.
#pragma once
#include <cstdint>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "abi/recovery_account.h"
#include "kit/plugin_host.h"

namespace salvor::testing_support {

struct AccountRecord {
  int32_t kind = 0;
  int32_t status = 0;
  int32_t saveResult = 0;
  std::u16string source, output, reason;
  uint64_t size = 0;
  uint32_t count = 0;
  bool deleted = false;
  std::thread::id thread;  // the one the plug-in called on
  std::vector<uint8_t> sha256;  // the engine's hash of what it wrote; empty when it gave none
};

class AccountEvents {
 public:
  // False when the plug-in lacks the export.
  bool Listen(const kit::PluginHost& host) {
    set_ = host.ExportAs<abi::SetRecoveryAccountFn>(abi::kExportSetRecoveryAccount);
    if (set_ == nullptr) return false;
    set_(&OnEvent, this);
    return true;
  }
  ~AccountEvents() {
    if (set_ != nullptr) set_(nullptr, nullptr);
  }

  std::vector<AccountRecord> All() const {
    std::lock_guard guard(lock_);
    return events_;
  }
  std::vector<AccountRecord> OfKind(int32_t kind) const {
    std::vector<AccountRecord> out;
    for (const AccountRecord& e : All())
      if (e.kind == kind) out.push_back(e);
    return out;
  }
  // The file or folder event whose source path ends with `tail`.
  const AccountRecord* Find(const std::vector<AccountRecord>& events, std::u16string_view tail) const {
    for (const AccountRecord& e : events)
      if (e.source.ends_with(tail)) return &e;
    return nullptr;
  }

 private:
  static void SALVOR_CDECL OnEvent(void* cookie, const abi::AccountEvent* e) {
    auto* self = static_cast<AccountEvents*>(cookie);
    AccountRecord r{e->kind, e->status, e->saveResult, e->sourcePath, e->outputPath,
                    e->reason, e->size, e->count, e->deleted != 0, std::this_thread::get_id(), {}};
    if (e->structSize >= sizeof *e && e->sha256Known == 1) r.sha256.assign(std::begin(e->sha256), std::end(e->sha256));
    std::lock_guard guard(self->lock_);
    self->events_.push_back(std::move(r));
  }

  abi::SetRecoveryAccountFn set_ = nullptr;
  mutable std::mutex lock_;
  std::vector<AccountRecord> events_;
};

}  // namespace salvor::testing_support
