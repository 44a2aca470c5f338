// A host (the kit) with the built plug-in and the scripted engine loaded first: opens a
// scenario as the source and waits for what the plug-in hands over.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../beside_the_test.h"
#include "../unit/source/scripted_engine_fixture.h"
#include "abi/query_types.h"
#include "kit/plugin_host.h"
#include "kit/query_records.h"
#include "platform/module.h"
#include "records/s_init.h"
#include "records/s_obj_id.h"
#include "records/s_recover.h"
#include "records/s_user_form.h"

namespace salvor::testing_support {

inline bool Named(const kit::QuerySnapshot& q, std::u16string_view name) { return q.name == name; }

inline std::optional<kit::UserForm> FormOf(const kit::QuerySnapshot& q) {
  if (q.type != query_type::kUserForm || !q.record.has_value()) return std::nullopt;
  if (const auto* form = std::any_cast<kit::UserForm>(&q.record)) return *form;
  return std::nullopt;
}

// How many of the forms handed over start with `text`.
inline size_t FormsStartingWith(const std::vector<kit::QuerySnapshot>& all, std::u16string_view text) {
  size_t n = 0;
  for (const kit::QuerySnapshot& q : all)
    if (auto form = FormOf(q); form && !form->controls.empty() && form->controls[0].text.starts_with(text)) ++n;
  return n;
}

class PluginHostTest : public ::testing::Test {
 protected:
  // The scripted engine's variant this test loads ("" for the full engine).
  virtual std::string EngineVariant() const { return ""; }
  void SetUp() override {
    ASSERT_TRUE(host_.LoadEngine(ScriptedEngineFile(EngineVariant()).u16string()));
    ASSERT_TRUE(host_.LoadPlugin(BesideTheTest(u"" SALVOR_PLUGIN_FILE))) << WString(host_.lastError()).ToUtf8();
    kit::InstallRecordDecoders(host_);
    host_.DllInitialize(folder_.path().u16string());
    ASSERT_EQ(host_.Register(), 0);
  }
  void TearDown() override { host_.Unregister(); }

  void Open(const std::string& scenario) {
    sInit init;
    init.fname = WString(folder_.Write("backup.scn", scenario).u16string());
    ASSERT_EQ(host_.Post(query_type::kInit, &init), 0);
  }
  // Waits for a form whose first text starts with `text`.
  std::optional<kit::UserForm> WaitForForm(std::u16string_view text, uint32_t ms = 20000) {
    std::optional<kit::UserForm> found;
    host_.WaitUntil(
        [&](const std::vector<kit::QuerySnapshot>& all) {
          for (const kit::QuerySnapshot& q : all)
            if (auto form = FormOf(q); form && !form->controls.empty() && form->controls[0].text.starts_with(text)) {
              found = form;
              return true;
            }
          return false;
        },
        ms);
    return found;
  }
  // Opens `scenario`, declines the orphaned-folder search and waits for the parse's end.
  void OpenAndParse(const std::string& scenario) {
    Open(scenario);
    ASSERT_TRUE(WaitForForm(u"Do you want to search"));
    ASSERT_EQ(host_.Post(query_type::kNoSearchOrphaned, nullptr), 0);
    ASSERT_TRUE(WaitForName(u"qParseCompleate"));
  }
  // Asks for `objects` (the whole source by default) to be recovered into `out`.
  void PostRecovery(const std::filesystem::path& out, std::vector<sObjID> objects = {sObjID(kTopLayerMarker)}) {
    std::filesystem::create_directories(out);
    sRecover recover;
    recover.fname = WString(out.u16string());
    recover.objects = std::move(objects);
    ASSERT_EQ(host_.Post(query_type::kRecover, &recover), 0);
  }
  // Where a test's recoveries go.
  std::filesystem::path Out() const { return folder_.path() / "out"; }
  // Recovers the whole source into Out() and waits for the form that ends the recovery:
  // its text, or "" when none came.
  std::string RecoverAll() {
    PostRecovery(Out());
    const std::optional<kit::UserForm> done = WaitForForm(u"Recovered ");
    return done ? WString(done->controls[0].text).ToUtf8() : std::string();
  }
  bool WaitForName(std::u16string_view name, uint32_t ms = 20000) {
    return host_.WaitUntil(
        [&](const std::vector<kit::QuerySnapshot>& all) {
          for (const kit::QuerySnapshot& q : all)
            if (Named(q, name)) return true;
          return false;
        },
        ms);
  }

  ScratchFolder folder_;
  kit::PluginHost host_;
};

}  // namespace salvor::testing_support
