// The recovery's plan, asked before it starts: what the selection holds and where it goes.
#include <httplib.h>

#include "http_answers.h"
#include "plugin_session.h"
#include "recovery_plan.h"
#include "web_server.h"

namespace salvor::web {

void WebServer::RoutePlanning(httplib::Server& s) {
  s.Post("/api/recover/plan", [this](const httplib::Request& req, httplib::Response& res) {
    const RecoveryRequest asked = ReadRecoveryRequest(Body(req), *session_);
    if (asked.status != 0) return SendError(res, asked.status, asked.why);
    const std::filesystem::path outDir(cli::Utf16(asked.out));
    // The same refusals as the recovery's own, before anything is counted.
    if (const std::string refusal = OutputFolderRefusal(outDir, session_->sourceName()); !refusal.empty())
      return SendJson(res, Json{{"ok", false}, {"words", refusal}});
    const auto plan = PlanRecovery(*session_, asked.ids, outDir);
    if (!plan) return SendFailure(res, plan.failure());
    Json answer = PlanJson(*plan, outDir);
    answer["ok"] = true;
    SendJson(res, answer);
  });
}

}  // namespace salvor::web
