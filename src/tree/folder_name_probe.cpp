#include "tree/folder_name_probe.h"

#include <mutex>
#include <random>
#include <string>

#include "base/safe_component.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/system.h"
#include "support/xglobal.h"

namespace salvor {

bool IsLexicallyValidFolderName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  return name.find_first_of(u"\\/") == std::u16string_view::npos;
}

namespace {

std::u16string WithSeparator(std::u16string path) {
  if (!path.empty() && !os::IsPathSeparator(path.back())) path += u'\\';
  return path;
}

class PrivateDirectoryProbe final : public FolderNameProbe {
 public:
  explicit PrivateDirectoryProbe(const std::u16string& base) : base_(base) { MakeDirectory(); }
  ~PrivateDirectoryProbe() override {
    // Empty when every probe removed its name; one that is not stays, as nothing but the
    // probe's own folders is removed.
    if (!dir_.empty()) (void)os::RemoveDirectory(dir_);
  }

  bool IsValidFolderName(std::u16string_view name) override {
    if (!IsLexicallyValidFolderName(name)) return false;
    std::lock_guard<std::mutex> hold(lock_);
    if (Probe(name) == Answer::Valid) return true;
    // A recovery writes the folder in its safe spelling: a name this system refuses
    // (Windows refuses "dir:with?colon"; NTFS allows 255 UTF-16 units, Linux 255 bytes)
    // is valid when that spelling, shortened where too long, is.
    const std::u16string written = SafeComponent(name, ComponentRules::Windows);
    return written != name && Probe(written) == Answer::Valid;
  }

  const std::u16string& directory() const { return dir_; }

 private:
  enum class Answer { Valid, Refused };

  Answer Probe(std::u16string_view name) {
    // Two attempts: the first may meet something a failed removal left behind, or find
    // our directory gone.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (dir_.empty()) return Answer::Valid;  // no probe directory: the lexical rules are all we have
      // The name has no separator, so the joined path is one level inside our directory;
      // in its long form, as a recovery writes, so that only the name itself can be too long.
      const std::u16string candidate = os::WithLongPathPrefix(WithSeparator(dir_) + std::u16string(name));
      if (os::CreateDirectory(candidate)) {
        // One left behind answers the next probe of the name the same way (below).
        (void)os::RemoveDirectory(candidate);
        return Answer::Valid;
      }
      if (!os::PathExists(candidate)) {
        if (os::IsDirectory(dir_)) return Answer::Refused;  // the file system refuses the name
        // Removed under us (with the working directory it sat in): a new one, or the
        // lexical rules, rather than every folder refused from now on.
        dir_.clear();
        MakeDirectory();
        continue;
      }
      // Only ever left by this probe: a directory means the name was valid; anything
      // else there is cleared and the name tried again.
      if (os::IsDirectory(candidate)) {
        (void)os::RemoveDirectory(candidate);  // valid either way, as above
        return Answer::Valid;
      }
      if (!os::RemoveFile(candidate)) return Answer::Refused;
    }
    return Answer::Refused;
  }

  void MakeDirectory() {
    const std::u16string& base = base_;
    if (base.empty()) return;
    std::random_device seed;
    std::mt19937_64 random((uint64_t(seed()) << 32) ^ seed());
    for (int attempt = 0; attempt < 16; ++attempt) {
      const std::string suffix = std::to_string(random());
      const std::u16string dir = WithSeparator(base) + u"salvor-names-" + std::u16string(suffix.begin(), suffix.end());
      // Fails when the name exists: never a directory someone else made.
      if (os::CreatePrivateDirectory(dir)) {
        dir_ = dir;
        return;
      }
      if (!os::IsDirectory(base)) return;
    }
  }

  const std::u16string base_;
  std::u16string dir_;
  std::mutex lock_;
};

std::u16string ProbeBase() {
  try {
    const WString temp = xGlobal::GetTempDirectory();  // where the design probes names
    if (!temp.empty()) return std::u16string(temp.view());
  } catch (...) {
  }
  return os::TempDirectory().value_or(std::u16string());
}

}  // namespace

FolderNameProbe& DefaultFolderNameProbe() {
  static PrivateDirectoryProbe probe(ProbeBase());
  return probe;
}

std::unique_ptr<FolderNameProbe> MakeFolderNameProbe(std::u16string_view baseDirectory) {
  return std::make_unique<PrivateDirectoryProbe>(std::u16string(baseDirectory));
}

std::u16string ProbeDirectoryOf(const FolderNameProbe& probe) {
  const auto* own = dynamic_cast<const PrivateDirectoryProbe*>(&probe);
  return own == nullptr ? std::u16string() : own->directory();
}

}  // namespace salvor
