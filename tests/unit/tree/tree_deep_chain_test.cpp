// A hostile chain of 100,000 nested folders: built, renumbered, searched and deleted
// without recursion. The executable runs with a 1 MiB stack as well (see CMakeLists).
#include <gtest/gtest.h>

#include "tree/tree.h"
#include "tree_test_support.h"

namespace salvor::treetest {
namespace {

TEST(TreeDeepChain, HundredThousandNestedFolders) {
  constexpr int64_t kDepth = 100000;
  StarRefusingProbe probe;  // the probe is not what is tested here
  auto root = CreateTreeRoot(1);
  root->SetFolderNameProbe(&probe);
  Elem volume = Vol(1, u"V");
  Feed(*root, volume);
  for (int64_t id = 2; id < 2 + kDepth; ++id) {
    Elem d = Dir(id, id == 2 ? 0 : id - 1, u"d");
    Feed(*root, d);
  }
  Elem leaf = File(kDepth + 2, kDepth + 1, u"leaf");
  Feed(*root, leaf);

  const xTree* deepest = root->FindFolderById(kDepth + 1, root->children()[0]);
  ASSERT_NE(deepest, nullptr);
  EXPECT_EQ(deepest->children()[0]->name().ToUtf8(), "leaf");
  uint32_t folders = 0;
  root->CountDescendants(folders, kTreeFolder);
  EXPECT_EQ(folders, static_cast<uint32_t>(kDepth));

  const int64_t first = PeekRenumberCounter();
  root->Renumber();
  // Pre-order numbering: the leaf is the last node, below the last folder.
  const xTree* found = root->FindNode(first + kDepth, first + kDepth + 1, kTreeFile);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name().ToUtf8(), "leaf");
  EXPECT_EQ(found->parent()->id(), first + kDepth);
  root.reset();  // deletes the chain
}

}  // namespace
}  // namespace salvor::treetest
