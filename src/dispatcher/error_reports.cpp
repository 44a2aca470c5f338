// Ending a failed query and telling the user why.
#include "base/wformat.h"
#include "dispatcher/dispetcher.h"
#include "dispatcher/system_services.h"

namespace salvor {
namespace {
constexpr int32_t kMaxReportedChars = 4096;
}

void xDispetcher::FailQuery(ExecutionContext& context) {
  if (context.engine != nullptr) {
    context.query->Finish(context.engine, abi::kDone);
  } else {
    context.query->SetState(abi::kDone);
  }
  Post(4, nullptr);
}

int32_t xDispetcher::ReportStdException(ExecutionContext& context, const std::exception& failure) {
  WString text = dispatch::AnsiToWide(failure.what());
  const WString systemMessage = dispatch::LastErrorMessage();
  if (text.empty()) text = systemMessage;
  FailQuery(context);
  ShowError(context.query->Identify() + u": " + text + u"\nGetLastError = " + systemMessage);
  return -1;
}

int32_t xDispetcher::ReportException(ExecutionContext& context, const CommonException& failure) {
  WString text = failure.text().Left(kMaxReportedChars);
  if (text.empty()) text = dispatch::LastErrorMessage();
  FailQuery(context);
  ShowError(context.query->Identify() + u": " + text);
  return -1;
}

void xDispetcher::ShowError(const WString& text) {
  dispatch::ShowMessageBox(WString(), WFormat(u"An error occured while program execution\n%s", text));
}

}  // namespace salvor
