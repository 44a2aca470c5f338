#include "platform/message_box.h"

#include <atomic>
#include <forward_list>
#include <mutex>

#include "platform/message_box_backend.h"

namespace salvor::os {
namespace {

struct Hook {
  MessageBoxHook hook;
  void* context;
};

// Swapped as one pointer, so a crash handler never sees half a hook. Replaced hooks
// are kept (a box may be in flight on another thread) in a list that lives for ever.
std::atomic<const Hook*> installed{nullptr};
std::mutex keptLock;

std::forward_list<Hook>& Kept() {
  static auto* kept = new std::forward_list<Hook>;
  return *kept;
}

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook, void* context) {
  if (hook == nullptr) {
    installed = nullptr;
    return;
  }
  std::lock_guard guard(keptLock);
  Kept().push_front(Hook{hook, context});
  installed = &Kept().front();
}

void ShowMessageBox(std::u16string_view text, std::u16string_view caption, uint32_t style) {
  if (const Hook* hook = installed.load()) {
    hook->hook(hook->context, text, caption, style);
    return;
  }
  ShowSystemMessageBox(text, caption, style);
}

}  // namespace salvor::os
