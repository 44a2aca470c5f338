// The bytes of one file for the hex and picture previews. The protocol's own preview is
// a text; for the raw bytes the server recovers that one object through the selective
// recovery into a private folder of its own (mode 0700, below the temporary directory),
// reads it back and removes it. The folder goes when the store does.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "account_relay.h"
#include "kit/browse_session.h"
#include "recovery_gate.h"

namespace salvor::web {

// The plug-in's preview limit: objects of this size or more get no preview.
inline constexpr uint64_t kPreviewLimit = 0xA00000;

class PreviewStore {
 public:
  PreviewStore(kit::BrowseSession& session, AccountRelay& relay, RecoveryGate& recoveryGate);
  ~PreviewStore();
  PreviewStore(const PreviewStore&) = delete;
  PreviewStore& operator=(const PreviewStore&) = delete;

  // Makes the private folder; false with the reason.
  [[nodiscard]] bool Make(std::string* why);
  const std::filesystem::path& folder() const { return root_; }

  enum class Refusal { None, NotAFile, TooBig, Busy, Failed };
  struct Fetched {
    std::vector<uint8_t> bytes;
    Refusal refusal = Refusal::None;
    std::string why;
  };
  Fetched Fetch(uint64_t id);

 private:
  std::optional<std::vector<uint8_t>> Recover(const kit::BrowseEntry& entry, std::string* why);

  kit::BrowseSession& session_;
  AccountRelay& relay_;
  RecoveryGate& gate_;
  std::filesystem::path root_;
  uint64_t runs_ = 0;
  std::mutex turn_;  // one preview's recovery at a time; the others wait for it
  std::mutex cacheMutex_;
  std::list<std::pair<uint64_t, std::vector<uint8_t>>> cache_;  // the latest first
};

}  // namespace salvor::web
