// The two log lines of an element that fails to be added.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "support/xglobal.h"
#include "tree_test_support.h"

namespace salvor::treetest {
namespace {
namespace fs = std::filesystem;

// Fails for every folder name, while files are added without asking it, so one stream shows both
// outcomes.
class FailingProbe : public FolderNameProbe {
 public:
  bool IsValidFolderName(std::u16string_view) override { throw std::bad_alloc(); }
};

// Joins byte pairs with the low byte first and drops an odd last byte. A byte order mark would
// stay in the text, which does not disturb the searches.
std::u16string ReadUtf16File(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Without the casts a byte of 0x80 or more could be sign-extended and spoil the high half.
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return text;
}

TEST(TreeLog, AFailedElementWritesTheExceptionAndTheElementLine) {
  const fs::path dir = fs::temp_directory_path() / ("salvor-tree-log-" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  const fs::path log = dir / "tree.log";
  FailingProbe probe;
  auto root = CreateTreeRoot(1);
  root->SetFolderNameProbe(&probe);
  xGlobal::InitUpdater(WString(log.u16string()), nullptr, nullptr, 0);
  std::vector<Elem> elems{Vol(1, u"V"), Dir(2, 0, u"boom"), File(3, 0, u"fine")};
  FeedAll(*root, elems);
  // Closes the log before it is read back below.
  xGlobal::DeinitUpdater();
  EXPECT_EQ(Dump(*root), "[V]{fine}");

  const std::u16string text = ReadUtf16File(log);
  // The text is already in memory. Removing the directory before the assertions cleans up even
  // when one of them ends the test.
  fs::remove_all(dir);
  const size_t exception = text.find(u"Exception while adding element to the tree.");
  const size_t element =
      text.find(u"[ERROR] Element parametres during exception. Element type is -> 2, element name is -> boom");
  ASSERT_NE(exception, std::u16string::npos);
  ASSERT_NE(element, std::u16string::npos);
  EXPECT_LT(exception, element);
}

}  // namespace
}  // namespace salvor::treetest
