#include <atomic>
#include <optional>

#include "base/failures.h"
#include "base/wformat.h"
#include "dispatcher/plugin_state.h"
#include "exports/break_watcher.h"
#include "exports/entry_points.h"
#include "exports/product_info_points.h"
#include "exports/source_argument.h"
#include "queries/recover_queries.h"
#include "records/s_init.h"
#include "records/s_obj_id.h"
#include "records/s_recover.h"
#include "source/bak_dispetcher.h"
#include "source/bak_engine.h"
#include "support/br_report.h"
#include "support/xglobal.h"
#include "tree/progress.h"

using namespace salvor;

namespace {

// Set when a call ends; the break watcher stops looking then.
std::atomic<uint8_t> finished{0};

// The downcast holds because RegisterServer registers an xBakDispetcher; null stays null.
xBakDispetcher* Registered() { return static_cast<xBakDispetcher*>(plugin::RegisteredDispetcher()); }

// Every way out after the registration: the watcher first (it calls into the
// dispatcher), then the dispatcher.
void EndRun(BreakWatcher& watcher) {
  finished.store(1);
  watcher.Finish(os::kInfinite);
  UnRegisterServer();
}

// The closing lines go to the log before unregistering: closing the dispatcher closes
// the log, and a line written after it would be lost.
int32_t FailRun(BreakWatcher& watcher, const char16_t* message, int32_t code) {
  xGlobal::WriteError(message);
  EndRun(watcher);
  return code;
}

}  // namespace

int32_t SALVOR_CDECL FileRecover(const char16_t* sourceArgument, const char16_t* outputFolder, const char*) {
  if (!plugin::WorkingDirectory().given || !plugin::LogPath().given) return abi::kFileRecoverFailed;
  try {
    const std::optional<SourceArgument> source = SplitSourceArgument(sourceArgument);
    if (!source || source->path.empty()) return abi::kFileRecoverFailed;
    plugin::ClearReportedStatusLines();
    finished.store(0);

    sInit init;
    init.fname = source->path;
    init.passValue = static_cast<uint8_t>(source->passThrough & 0xFF);
    init.silentMode = 1;

    xGlobal::InitUpdater(plugin::LogPath().value, plugin::TextCallback().value, plugin::ProgressCallback().value, 0);
    xGlobal::Write(u"FileRecover - Start working.");
    RegisterServer(nullptr, 0);
    xBakDispetcher* dispatcher = Registered();
    if (dispatcher == nullptr) {
      xGlobal::WriteError(u"FileRecover - out of memory. Unable to allocate xEngine object.");
      return abi::kFileRecoverFailed;
    }
    const uint8_t* breakByte = plugin::BreakFlag();
    BreakWatcher watcher(breakByte, [dispatcher] { dispatcher->RequestCancel(1); });
    try {
      xBakEngine* engine = dispatcher->InitCommandLine(init);
      SetProgressScale(0.3, 0);
      if (engine == nullptr)
        return FailRun(watcher, u"FileRecover - out of memory. Unable to allocate xEngine object.", abi::kFileRecoverFailed);

      xGlobal::Write(u"Starting parsing process");
      const int32_t parsed = engine->RunParse();
      xGlobal::Write(u"Parsing process ended");
      if (parsed == 0) return FailRun(watcher, u"FileRecover - no data to recover detected.", abi::kFileRecoverNoData);
      if (breakByte != nullptr && __atomic_load_n(breakByte, __ATOMIC_RELAXED) != 0) throw UserCancelException();

      SetProgressScale(0.7, 30);
      sRecover record;
      record.fname = WString(outputFolder);
      record.objects.push_back(sObjID(kTopLayerMarker));
      xGlobal::Write(u"Starting recover process");
      xRecoverQuery query(&record);
      query.passFailures = true;
      query.Execute(engine);

      auto& report = BrUtils::BrReport::Instance();
      report.AddRow(WFormat(u"%u", query.foldersRecovered).c_str(), u"Folders count");
      report.AddRow(WFormat(u"%u", query.filesRecovered).c_str(), u"Files count");
      if (query.filesRecovered > 0) report.SetResult(BrUtils::BrReport::kFilesRecovered);
      xGlobal::Write(u"Recover process ended");
      xGlobal::UpdateStatus(u"done");

      xGlobal::Write(u"FileRecover - finished working.");
      EndRun(watcher);
      return abi::kFileRecoverDone;
    } catch (const UserCancelException&) {
      xGlobal::Write(u"FileRecover - Canceled by user. Exit.");
      EndRun(watcher);
      return abi::kFileRecoverCancelled;
    } catch (const FileErrorException&) {
      xGlobal::Write(u"FileRecover - Unable to write files. Exit.");
      EndRun(watcher);
      return abi::kFileRecoverCannotWrite;
    } catch (...) {
      xGlobal::WriteError(u"FileRecover - Unhandled exception");
      EndRun(watcher);
      return abi::kFileRecoverFailed;
    }
  } catch (...) {
    // Before the registration: the log could not be opened, or memory ran out.
    return abi::kFileRecoverFailed;
  }
}
