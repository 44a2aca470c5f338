// Ending a failed query and telling the user why.
#include "abi/query_types.h"
#include "base/wformat.h"
#include "dispatcher/dispetcher.h"
#include "platform/error.h"
#include "platform/message_box.h"
#include "platform/text.h"

namespace salvor {
namespace {
// The longest exception text ReportException passes on; a longer one is cut to its first 4096
// characters.
constexpr int32_t kMaxReportedChars = 4096;

// The system has no message table here: the code itself tells what failed.
WString LastErrorMessage() { return WFormat(u"system error %u", os::LastSystemError()); }
}

// With an engine, Finish receives both it and the final state; without one there is only the state
// to set. Both report methods call this before ShowError, so the query has ended before the
// message box appears.
void xDispetcher::FailQuery(ExecutionContext& context) {
  if (context.engine != nullptr) {
    context.query->Finish(context.engine, abi::kDone);
  } else {
    context.query->SetState(abi::kDone);
  }
  Post(query_type::kCancelInternal, nullptr);
}

int32_t xDispetcher::ReportStdException(ExecutionContext& context, const std::exception& failure) {
  WString text = WString(os::AnsiToUtf16(failure.what()));
  // Read before FailQuery, whose own calls could replace the last error code. With an empty what()
  // and code 5, the box shows "system error 5" twice: as the text and after GetLastError.
  const WString systemMessage = LastErrorMessage();
  if (text.empty()) text = systemMessage;
  FailQuery(context);
  ShowError(context.query->Identify() + u": " + text + u"\nGetLastError = " + systemMessage);
  return -1;
}

int32_t xDispetcher::ReportException(ExecutionContext& context, const CommonException& failure) {
  WString text = failure.text().Left(kMaxReportedChars);
  if (text.empty()) text = LastErrorMessage();
  FailQuery(context);
  ShowError(context.query->Identify() + u": " + text);
  return -1;
}

void xDispetcher::ShowError(const WString& text) {
  const WString message = WFormat(u"An error occured while program execution\n%s", text);
  os::ShowMessageBox(message.view(), std::u16string_view(), os::kMessageBoxIconError);
}

}  // namespace salvor
