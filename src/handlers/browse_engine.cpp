#include "handlers/browse_engine.h"

#include "base/failures.h"
#include "source/bak_engine.h"
#include "source/dll_connector.h"

namespace salvor {

namespace {

// The browse side of the plug-in's own engine.
class BakBrowseEngine final : public IBrowseEngine {
 public:
  explicit BakBrowseEngine(xBakEngine& engine) : engine_(engine) {}

  xTree* BrowseTreeRoot() override { return engine_.TreeRoot(); }
  WString BrowseSourcePath() override { return engine_.source; }
  bool SourceIsFile() override { return salvor::SourceIsFile(); }

  DriveSourceTexts DriveTexts() override {
    const SourceDriveTexts kept = CurrentSourceDriveTexts();
    // A drive is named by its letter; one without a letter by its type text.
    const WString& path = engine_.source;
    const bool hasLetter = path.length() >= 2 && path[1] == u':' &&
                           ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
    return {hasLetter ? path.Left(1) : kept.type, kept.type, kept.device, kept.fileSystem, kept.size};
  }

  std::optional<int32_t> SavePreviewFile(const xTree& node, const WString& directory) override {
    // A connector of the preview's own, released on every way out.
    xDllConnector connector;
    if (!connector.Load(engine_.source)) return std::nullopt;
    return engine_.RecoverItem(&connector, const_cast<xTree*>(&node), directory);
  }

 private:
  xBakEngine& engine_;
};

}  // namespace

std::shared_ptr<IBrowseEngine> BrowseEngineOf(xEngine* engine) {
  if (auto* browse = dynamic_cast<IBrowseEngine*>(engine)) return std::shared_ptr<IBrowseEngine>(browse, [](IBrowseEngine*) {});
  if (auto* bak = dynamic_cast<xBakEngine*>(engine)) return std::make_shared<BakBrowseEngine>(*bak);
  throw CommonException(WString(u"the engine cannot browse a tree"));
}

}  // namespace salvor
