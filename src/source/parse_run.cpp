// The parse run of an engine: one RunUGParse from start to end, the single-runner guard,
// the parse state and the host messages for what the parse found.
#include <exception>
#include <mutex>
#include <shared_mutex>

#include "abi/query_types.h"
#include "base/failures.h"
#include "base/wformat.h"
#include "dispatcher/plugin_state.h"
#include "dispatcher/post_query_internal.h"
#include "platform/clock.h"
#include "platform/path.h"
#include "source/bak_engine.h"
#include "source/dll_connector.h"
#include "source/parse_state.h"
#include "source/parse_texts.h"
#include "source/recover_run.h"
#include "source/recovery_account.h"
#include "source/status_text.h"
#include "support/product_code.h"
#include "support/xglobal.h"
#include "tree/bak_hierarchy.h"
#include "tree/progress.h"
#include "tree/tree.h"

namespace salvor {
namespace {

// The callbacks arrive on the parsing thread: they find their engine here.
thread_local xBakEngine* tParsingEngine = nullptr;

class ParsingEngineScope {
 public:
  explicit ParsingEngineScope(xBakEngine* engine) : previous_(tParsingEngine) { tParsingEngine = engine; }
  ~ParsingEngineScope() { tParsingEngine = previous_; }

 private:
  xBakEngine* previous_;
};

int32_t SALVOR_CDECL ElementAdded(UGElement* element) {
  xBakEngine* engine = tParsingEngine;
  if (engine == nullptr || engine->hierarchy == nullptr || element == nullptr) return 0;
  return engine->hierarchy->AddElement(element);
}

enum class PartTold { kLeftOut, kCut, kRepaired };

// A part of the source the engine could not read, read only as far as the image goes, or
// read through a copy of its own: logged, and told to the host's account.
void TellPart(const char16_t* where, const char16_t* reason, PartTold told) {
  try {
    const WString place(where);
    const WString why(reason);
    if (told == PartTold::kCut) {
      xGlobal::WriteFormat(u"Parse problem: %s is cut short: %s", place, why);
      account::PartCut(place.view(), why.view());
    } else if (told == PartTold::kRepaired) {
      xGlobal::WriteFormat(u"Parse repair: %s: %s", place, why);
      account::PartRepaired(place.view(), why.view());
    } else {
      xGlobal::WriteFormat(u"Parse problem: %s was left out: %s", place, why);
      account::Problem(place.view(), why.view());
    }
  } catch (...) {
    // Nothing may cross back into the engine.
  }
}

void SALVOR_CDECL ParseProblem(const char16_t* where, const char16_t* reason) {
  TellPart(where, reason, PartTold::kLeftOut);
}

void SALVOR_CDECL ParseCut(const char16_t* where, const char16_t* reason) {
  TellPart(where, reason, PartTold::kCut);
}

void SALVOR_CDECL ParseRepair(const char16_t* where, const char16_t* reason) {
  TellPart(where, reason, PartTold::kRepaired);
}

// The problem sinks are set for the run of one parse only.
class ProblemSinkScope {
 public:
  explicit ProblemSinkScope(const xDllConnector& connector)
      : setProblems_(connector.KqSetProblemSink),
        setCuts_(connector.KqSetCutSink),
        setRepairs_(connector.KqSetRepairSink) {
    if (setProblems_ != nullptr) setProblems_(&ParseProblem);
    if (setCuts_ != nullptr) setCuts_(&ParseCut);
    if (setRepairs_ != nullptr) setRepairs_(&ParseRepair);
  }
  ~ProblemSinkScope() {
    if (setProblems_ != nullptr) setProblems_(nullptr);
    if (setCuts_ != nullptr) setCuts_(nullptr);
    if (setRepairs_ != nullptr) setRepairs_(nullptr);
  }
  ProblemSinkScope(const ProblemSinkScope&) = delete;
  ProblemSinkScope& operator=(const ProblemSinkScope&) = delete;

 private:
  KqSetProblemSinkFn setProblems_;
  KqSetCutSinkFn setCuts_;
  KqSetRepairSinkFn setRepairs_;
};

void PostText(uint32_t type, const WString& text) { PostQueryInternal(type, &text); }

// "d:Recovered  dd-mmm-yy hh.mm.ss": what the dated output folder adds to the name.
constexpr size_t kOutputPatternLength = 31;

// Whether the dated folder for this source passes the system's limits: as a path (on
// Windows the binding one) or as one component (on POSIX a name of NAME_MAX bytes).
bool OutputPathTooLong(const WString& source) {
  const os::PathParts parts = os::SplitPath(source.view());
  const os::PathLimits limits = os::OutputPathLimits();
  if (os::PathUnits(parts.name + parts.extension) + kOutputPatternLength > limits.path) return true;
  // The longest the date and time can be; without the two '\' around the name.
  const WString dated = DatedOutputFolder(source, 28, 12, 2099, 23, 59, 59);
  return os::PathUnits(dated.view().substr(1, dated.view().size() - 2)) > limits.component;
}

}  // namespace

int32_t xBakEngine::RunParse() {
  xGlobal::Write(u"RunParse was started");
  if (!TryBeginParse()) {
    xGlobal::Write(u"Another thread uses RunParse. Exit.");
    return 0;
  }
  try {
    if (IsCancelled()) throw UserCancelException();
    ReportProgress(WFormat(u"Scanning... (%u%%)", 0u), 0);
    if (connector != nullptr && connector->SetSearchOrphanedFolders != nullptr)
      connector->SetSearchOrphanedFolders(searchOrphaned ? 1 : 0);
    if (connector != nullptr && connector->UseExternStatusStrings != nullptr)
      connector->UseExternStatusStrings(plugin::ExternStatusStrings() ? 1 : 0);
    xGlobal::Write(u"RunParse - All Export functions were initted. Start parsing...");
    if (ProductCode() == 24) xGlobal::SetLogHandle(u"qvt");

    if (OutputPathTooLong(source)) {
      PostText(silent ? query_type::kSilentNoDataToRecover : query_type::kNdrForm,
               silent ? WString(kSilentPathTooLongText) : WString(kPathTooLongText));
      const os::SystemTime now = os::LocalNow();
      const WString dated = DatedOutputFolder(source, now.day, now.month, now.year, now.hour, now.minute, now.second);
      const WString reason = account::PathTooLongReason(WString(dated.view().substr(1)));
      xGlobal::WriteError(reason);
      account::FolderNotMade(nullptr, {}, reason.view());
      EndParse(false);
      return 0;
    }
    if (connector == nullptr || connector->RunUGParse == nullptr) throw CommonException(u"no parse engine");

    int32_t result = 0;
    // The tree changes only inside this lock: a reader outside the dispatcher waits or turns away.
    std::unique_lock<std::shared_mutex> building;
    if (hierarchy != nullptr) building = std::unique_lock(hierarchy->changeLock());
    {
      ParsingEngineScope scope(this);
      ProblemSinkScope problems(*connector);
      SetStatusTextForwarded(silent != 0);
      ForgetProgressRows();
      const WString key = xGlobal::LogHandle();
      result = connector->RunUGParse(source.c_str(), key.c_str(), &ElementAdded, CancelByteAddress(),
                                     static_cast<int32_t>(option), &ReportParsePercent, &ReportStatusText,
                                     &ReportProgressRows);
    }
    SetProgressStatusText(WString(u"Ready"));
    ReportFinalProgress();
    if (result < 1) xGlobal::WriteFormat(u"Parse process finished with problems, return code is -> %d", result);
    if (result == kParseNoAccess) {
      PostText(query_type::kNdrForm, WString(kNoAccessText));
      EndParse(false);
      return 0;
    }
    xGlobal::Write(u"RunParse - Parse ended");
    if (IsCancelled()) throw UserCancelException();
    if (xTree* root = TreeRoot()) root->Renumber();
    if (building.owns_lock()) building.unlock();
    EndParse(false);

    if (result != 0 && CountVolumes() != 0) {
      PostQueryInternal(query_type::kParseCompleate, nullptr);
      xGlobal::Write(u"RunParse was finished");
      return 1;
    }
    xGlobal::WriteError(u"RunParse --- no data to recover detected in the file");
    if (silent)
      PostText(query_type::kSilentNoDataToRecover, WString(kSilentNoDataText));
    else
      PostText(query_type::kNodataToRecover, WString(kNoDataText) + kMakerWebAddress);
    xGlobal::Write(u"RunParse was finished");
    return 0;
  } catch (const UserCancelException&) {
    EndParse(true);
    xGlobal::WriteException(u"RunParse - User exception was thrown");
    throw;
  } catch (const std::exception&) {
    EndParse(false);
    xGlobal::WriteException(u"RunParse - Exception was thrown");
    return 0;
  }
}

}  // namespace salvor
