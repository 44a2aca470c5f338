#include "queries/notice_queries.h"

#include "abi/protocol_numbers.h"
#include "abi/query_types.h"
#include "queries/root_layer_query.h"

namespace salvor {

namespace {

constexpr int32_t kNoticeTypeOutcome = abi::kNoticeOutcome;

sNotify Outcome(int32_t code) { return sNotify(WString(), code, kNoticeTypeOutcome); }

}  // namespace

qParseCompleate::qParseCompleate() : qNotify(nullptr) {
  name = WString(abi::kClassParseComplete);
  record = Outcome(abi::kNoticeParse);
  priority = abi::kPriorityRequest;
  if (RootLayerHandshake::pending.load()) {
    // The retry delay drops to 0 ms first, so the notice is retried at once.
    SetState(abi::kGenerate);
    generateType = query_type::kSetTimeout;
    generateRecord = nullptr;
  } else {
    SetState(abi::kAnswered);
  }
}

void qParseCompleate::Execute(xEngine* executingEngine) {
  (void)Describe();
  if (RootLayerHandshake::answered.load()) {
    // Cleared so that a later Execute doesn't take the same root-layer answer again.
    RootLayerHandshake::answered.store(false);
    Finish(executingEngine, abi::kAnswered);
  } else {
    Finish(executingEngine, abi::kPostponed);
  }
}

xMessageNotice::xMessageNotice(const char16_t* className, int32_t code, const WString& text)
    : qNotify(nullptr), message(text) {
  name = WString(className);
  record = Outcome(code);
  priority = abi::kPriorityRequest;
}

qNodataToRecover::qNodataToRecover(const WString& text) : xMessageNotice(abi::kClassNothingToRecover, abi::kNoticeParse, text) {
  SetState(abi::kGenerate);
  generateType = query_type::kNdrWithForm;
  generateRecord = &message;
}

qNdrWithForm::qNdrWithForm(const WString& text) : xMessageNotice(abi::kClassNothingWithForm, abi::kNoticeNothingShown, text) {
  SetState(abi::kAnswered);
}

qSilentNdr::qSilentNdr() : xBaseQuery(query_type::kSilentNdr) {
  name = WString(u"qSilentNdr");
  SetState(abi::kAnswered);
  priority = abi::kPriorityRequest;
}

}  // namespace salvor
