#include "tree/folder_name_probe.h"

#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <system_error>

namespace salvor {
namespace fs = std::filesystem;

bool IsLexicallyValidFolderName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  return name.find_first_of(u"\\/") == std::u16string_view::npos;
}

namespace {

class PrivateDirectoryProbe final : public FolderNameProbe {
 public:
  explicit PrivateDirectoryProbe(const fs::path& base) { MakeDirectory(base); }
  ~PrivateDirectoryProbe() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);  // only ours: a random name we created
  }

  bool IsValidFolderName(std::u16string_view name) override {
    if (!IsLexicallyValidFolderName(name)) return false;
    if (dir_.empty()) return true;  // no probe directory: the lexical rules are all we have
    fs::path leaf;
    try {
      leaf = fs::path(std::u16string(name));
    } catch (const std::exception&) {
      return false;  // not representable as a name of this file system
    }
    // A drive or root part ("C:" on Windows) would make the joined path leave the
    // probe directory: such a name is no single component.
    if (leaf.has_root_path() || leaf.has_parent_path()) return false;
    const fs::path candidate = dir_ / leaf;
    if (candidate.parent_path() != dir_) return false;
    std::lock_guard<std::mutex> hold(lock_);
    // Two attempts: the first may meet something a failed removal left behind.
    for (int attempt = 0; attempt < 2; ++attempt) {
      std::error_code ec;
      const bool created = fs::create_directory(candidate, ec);
      if (!ec) {
        // Created now, or a directory of exactly this name was left here earlier: both
        // mean the name is valid. Either way it goes again.
        (void)created;
        fs::remove(candidate, ec);
        return true;
      }
      std::error_code statEc;
      if (!fs::exists(fs::symlink_status(candidate, statEc)) || !ClearLeftover(candidate)) return false;
    }
    return false;
  }

  const fs::path& directory() const { return dir_; }

 private:
  void MakeDirectory(const fs::path& base) {
    std::error_code ec;
    if (base.empty()) return;
    std::random_device seed;
    std::mt19937_64 random((uint64_t(seed()) << 32) ^ seed());
    for (int attempt = 0; attempt < 16; ++attempt) {
      const fs::path dir = base / ("salvor-names-" + std::to_string(random()));
      // Fails when the name exists: never reuse a directory someone else made.
      if (fs::create_directory(dir, ec) && !ec) {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
        dir_ = dir;
        return;
      }
    }
  }

  // Something at the candidate's place that the probe did not leave as a directory
  // (a file, say): the candidate lies directly in our directory, so it is ours to clear.
  bool ClearLeftover(const fs::path& candidate) {
    std::error_code ec;
    fs::remove_all(candidate, ec);
    return !ec;
  }

  fs::path dir_;
  std::mutex lock_;
};

fs::path TemporaryDirectory() {
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  return ec ? fs::path() : temp;
}

}  // namespace

FolderNameProbe& DefaultFolderNameProbe() {
  static PrivateDirectoryProbe probe(TemporaryDirectory());
  return probe;
}

std::unique_ptr<FolderNameProbe> MakeFolderNameProbe(std::u16string_view baseDirectory) {
  return std::make_unique<PrivateDirectoryProbe>(fs::path(std::u16string(baseDirectory)));
}

std::u16string ProbeDirectoryOf(const FolderNameProbe& probe) {
  const auto* own = dynamic_cast<const PrivateDirectoryProbe*>(&probe);
  return own == nullptr ? std::u16string() : own->directory().u16string();
}

}  // namespace salvor
