#include <map>

#include "base/wstring.h"
#include "exports/product_info_points.h"

using namespace salvor;

namespace {

// Built on first use; the host asks from one thread.
const std::map<std::u16string_view, std::u16string_view>& ProductStrings() {
  static const std::map<std::u16string_view, std::u16string_view> table = {
      {u"S_FILE_OPEN", u"&Open Image...\tCtrl+O"},
      {u"S_FILE_OPEN_CANCEL", u"Ca&ncel Image Opening\tCtrl+N"},
      {u"S_FILE_SAVE", u"&Save Selected Items...\tCtrl+S"},
      {u"S_FILE_SAVE_CANCEL", u"Cance&l Saving Selected Items\tCtrl+L"},
      {u"S_STATUS_CANCEL", u"Ready (Action cancelled, drive is scanned only partially)"},
      {u"S_FILE_SAVE_CANCEL_CONFIRM_BODY", u"Cancel saving selected items?"},
      {u"S_FILE_SAVE_CANCEL_CONFIRM_CAPTION", u"Confirm cancellation"},
      {u"S_FILE_OPEN_CANCEL_CONFIRM_BODY", u"Are you sure to cancel?"},
      {u"S_FILE_OPEN_CANCEL_CONFIRM_CAPTION", u"Confirm cancellation"},
      {u"S_FILE_OPEN_PARTITION", u"Op&en Partition...\tCtrl+E"},
      {u"S_FILE_OPEN_PARTITION_CANCEL", u"Cancel Pa&rtition Opening\tCtrl+R"},
  };
  return table;
}

}  // namespace

uint8_t SALVOR_CDECL GetProductString(char16_t* key, char16_t** text) {
  try {
    // The key's reference is ours now: it is released on every way out.
    const WString keyText = key != nullptr ? WString::Attach(key) : WString();
    const auto& table = ProductStrings();
    const auto found = table.find(keyText.view());
    if (found == table.end() || text == nullptr) return 0;
    WString answer(found->second);
    // Assigning to the host's handle: its old block goes back to the manager that made it.
    if (*text != nullptr) WString::ReleaseRaw(*text);
    *text = answer.Detach();
    return 1;
  } catch (...) {
    return 0;
  }
}
