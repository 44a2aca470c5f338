/*
 * Trims each incoming status line, drops completion words and lines the plugin state declines,
 * then sends the rest down one of two routes. A shared counter tells whether an earlier line is
 * still waiting for its completion text.
 */
#include "source/status_text.h"

#include <string_view>

#include "base/wstring.h"
#include "dispatcher/plugin_state.h"
#include "support/xglobal.h"
#include "tree/progress.h"

namespace salvor {
namespace {

std::u16string_view TrimDots(std::u16string_view t) {
  while (!t.empty() && t.front() == u'.') t.remove_prefix(1);
  while (!t.empty() && t.back() == u'.') t.remove_suffix(1);
  return t;
}

bool IsDoneWord(std::u16string_view t) {
  return t == u"done" || t == u"App/Resources/DllStrings/kqv/Done" || t == u"App/Resources/DllStrings/pn/Done" ||
         t == u"App/Resources/DllStrings/wel/Done";
}

// Per thread, so forwarding switched on for one thread doesn't affect callbacks arriving on
// another.
thread_local bool tForwarded = false;

}  // namespace

void SetStatusTextForwarded(bool forwarded) { tForwarded = forwarded; }

void SALVOR_CDECL ReportStatusText(const char16_t* text) {
  const WString t(TrimDots(text == nullptr ? std::u16string_view() : std::u16string_view(text)));
  if (IsDoneWord(t.view())) return;
  if (!plugin::AddReportedStatusLine(t)) return;
  std::atomic<uint32_t>& counter = xGlobal::StatusLineCounter();
  const bool first = counter.load() == 0;
  if (xGlobal::HasTextCallback()) {
    if (!first)
      xGlobal::UpdateStatus(plugin::ExternStatusStrings() ? WString(u"App/Resources/DllStrings/kqv/Done")
                                                           : WString(u"done"));
    xGlobal::UpdateStatus(t);
  } else if (tForwarded) {
    // A line is closed only when the next arrives: "A" then "B" sends "<br>A", " done<br>", "B".
    if (!first) ReportShortStatus(u" done<br>");
    ReportShortStatus(first ? WString(u"<br>") + t.view() : t);
  }
  // Counts accepted lines even when neither route took them.
  counter.fetch_add(1);
}

}  // namespace salvor
