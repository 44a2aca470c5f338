// The recovery's plan, asked before it starts: what the selection holds and where it goes.
#include <httplib.h>

#include "http_answers.h"
#include "plugin_session.h"
#include "recovery_plan.h"
#include "web_server.h"

namespace salvor::web {

void WebServer::RoutePlanning(httplib::Server& s) {
  s.Post("/api/recover/plan", [this](const httplib::Request& req, httplib::Response& res) {
    const auto body = Body(req);
    const auto out = body ? body->Text("out") : std::nullopt;
    const Json* given = body ? body->Field("ids") : nullptr;
    if (!out || given == nullptr)
      return SendError(res, 400, "send {\"ids\": [N…] or \"all\", \"out\": \"…\"}: what to recover, and into which folder");
    const SelectedObjects selected = ReadSelection(given, *session_);
    if (selected.status != 0) return SendError(res, selected.status, selected.why);
    const std::filesystem::path outDir(cli::Utf16(*out));
    // The same refusals as the recovery's own, before anything is counted.
    if (const std::string refusal = OutputFolderRefusal(outDir, session_->sourceName()); !refusal.empty())
      return SendJson(res, Json{{"ok", false}, {"words", refusal}});
    const auto plan = PlanRecovery(*session_, selected.ids, outDir);
    if (!plan) return SendFailure(res, plan.failure());
    Json answer = PlanJson(*plan, outDir);
    answer["ok"] = true;
    SendJson(res, answer);
  });
}

}  // namespace salvor::web
