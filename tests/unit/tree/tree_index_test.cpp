// The indexed tree against the plain walks of the design, on random element streams:
// same tree, same written-back ids, same answers.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <thread>

#include "tree/order_list.h"
#include "tree/tree.h"
#include "tree_test_support.h"

namespace salvor::treetest {
namespace {

// The kq rules as linear walks and recursion, the design's words and the duplicate rule
// for files (a file never merges).
struct Model {
  // Volumes keep kind 0 and a null parent, and carry -100 as parentId. A container is a node that
  // FindFolderById may return.
  struct Node {
    std::u16string name;
    int64_t id = 0, parentId = 0;
    int32_t kind = 0;
    bool container = false;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
  };
  Node root;
  // The volume that takes elements with parent id 0 or an unknown one. It is null until the first
  // element arrives, and points into root.children, whose nodes stay put because they are held by
  // unique_ptr.
  Node* current = nullptr;

  // Pre-order search in which the first hit wins, so with repeated ids the order of children
  // decides the answer. The start node itself is not tested, and a matching id on a file or a
  // sized volume is passed over.
  Node* FindFolderById(int64_t id, Node* below) {
    for (auto& c : below->children) {
      if (c->container && c->id == id) return c.get();
      if (Node* hit = FindFolderById(id, c.get())) return hit;
    }
    return nullptr;
  }
  // Same order as FindFolderById, but both ids must match and containers play no part. Kind 0
  // accepts every node; any other kind leaves out the volumes, whose own kind is 0.
  Node* FindNode(Node* n, int64_t parentId, int64_t id, int32_t kind) {
    for (auto& c : n->children) {
      if (c->id == id && c->parentId == parentId && (kind == 0 || kind == c->kind)) return c.get();
      if (Node* hit = FindNode(c.get(), parentId, id, kind)) return hit;
    }
    return nullptr;
  }
  // A volume named again only becomes current: the node keeps its first id and size class, and the
  // new id is dropped.
  void AddVolume(const std::u16string& name, int64_t id, uint64_t size) {
    for (auto& v : root.children) {
      if (v->name == name) {
        current = v.get();
        return;
      }
    }
    auto v = std::make_unique<Node>();
    v->name = name;
    v->id = id;
    v->parentId = -100;
    // A volume with a size cannot be found as a parent by id, yet elements still land in it while
    // it is current.
    v->container = size == 0;
    current = v.get();
    root.children.push_back(std::move(v));
  }
  void Add(Elem& el, FolderNameProbe& probe) {
    // The ids are copied before any return, so an element that is dropped, ignored or given a new
    // node reports its own ids. Only a merge overwrites them.
    el.idAfter = el.id;
    el.parentIdAfter = el.parentId;
    if (el.type == UGVolume) return AddVolume(el.name, el.id, el.size);
    // Comes before the type check, so even an element of an ignored type makes the volume Root
    // when it is the first one.
    if (current == nullptr) AddVolume(u"Root", 1, 0);
    if (el.type != UGFolder && el.type != UGFile) return;
    // Only the current volume is searched, so an id that exists in another volume counts as
    // unknown and the element goes directly into the current one.
    Node* parent = el.parentId == 0 ? current : FindFolderById(el.parentId, current);
    if (parent == nullptr) parent = current;
    // The ends are trimmed before the last component is taken: "\b\" gives "b" and "d\a" gives
    // "a". Without the trimming, a closing separator would leave an empty last component.
    std::u16string name = el.name;
    while (!name.empty() && name.front() == u'\\') name.erase(0, 1);
    while (!name.empty() && name.back() == u'\\') name.pop_back();
    if (auto cut = name.rfind(u'\\'); cut != std::u16string::npos) name = name.substr(cut + 1);
    const int32_t kind = el.type == UGFolder ? kTreeFolder : kTreeFile;
    // The probe sees the name after the cut, and only for folders. Later elements that name a
    // dropped folder as parent fall back to the current volume unless another folder has that id.
    if (kind == kTreeFolder && !probe.IsValidFolderName(name)) return;
    // A folder merges into a folder of its name; a file never merges.
    for (auto& c : parent->children) {
      // The comparison is exact, so "a" and "A" stay apart. The ids written back are those of the
      // existing node, which lets a caller attach later children to it.
      if (kind == kTreeFolder && c->kind == kTreeFolder && c->name == name) {
        el.idAfter = c->id;
        el.parentIdAfter = c->parentId;
        return;
      }
    }
    auto n = std::make_unique<Node>();
    n->name = name;
    n->id = el.id;
    // Taken from the node found, not from the element: with parent id 99 unknown in volume 1 the
    // node gets 1, while parentIdAfter stays 99.
    n->parentId = parent->id;
    n->kind = kind;
    n->container = el.type != UGFile;
    n->parent = parent;
    if (kind == kTreeFolder) {
      // Folders go to the front and files to the end, so folders precede files and the latest
      // folder comes first. Every pre-order answer and number depends on this.
      parent->children.insert(parent->children.begin(), std::move(n));
    } else {
      parent->children.push_back(std::move(n));
    }
  }
  // A node gets its new id before its children are visited, so they copy the new one. Volumes have
  // no parent pointer and keep -100. The counter is passed by reference and runs on across
  // subtrees.
  void Renumber(Node* n, int64_t& counter) {
    for (auto& c : n->children) {
      if (c->parent != nullptr) c->parentId = c->parent->id;
      c->id = counter++;
      Renumber(c.get(), counter);
    }
  }
  // Has to produce the same text as Dump(tree, true), for example "[V]#1^-100{d/#2^1}": id after
  // '#', parent id after '^', children in braces.
  std::string Dump(const Node& n) const {
    std::string out;
    for (size_t i = 0; i < n.children.size(); ++i) {
      const Node& c = *n.children[i];
      if (i) out += ' ';
      std::string name = WString(c.name).ToUtf8();
      out += c.kind == kTreeVolume ? "[" + name + "]" : c.kind == kTreeFolder ? name + "/" : name;
      out += "#" + std::to_string(c.id) + "^" + std::to_string(c.parentId);
      if (!c.children.empty()) out += "{" + Dump(c) + "}";
    }
    return out;
  }
};

// Pre-order positions, so that answers of the two trees can be compared.
template <typename NodeT, typename Children>
void Positions(const NodeT* n, Children children, std::vector<const NodeT*>& out) {
  for (const NodeT* c : children(n)) {
    out.push_back(c);
    Positions(c, children, out);
  }
}

std::vector<Elem> RandomStream(std::mt19937& random, int count) {
  // Several names become equal once cut: "a" and "d\a", "b" and "\b\". With "a" and "A" the list
  // also holds a pair that differs only in case.
  const std::u16string names[] = {u"a", u"b", u"A", u"c*", u"d\\a", u"\\b\\", u"e"};
  const std::u16string volumes[] = {u"C", u"D", u"Root"};
  std::vector<Elem> out;
  for (int i = 0; i < count; ++i) {
    // Of 20 values, 0 gives a volume, 1 to 9 a folder, 10 to 18 a file and 19 an element of
    // another type.
    const int pick = random() % 20;
    const int64_t id = 1 + random() % 12;  // few ids: many repeats
    // 0 to 12, where 0 means the current volume. The other values may name an id that comes later,
    // is a file's or never occurs.
    const int64_t parent = random() % 13;
    const std::u16string& name = names[random() % 7];
    if (pick == 0) {
      out.push_back(Vol(id, volumes[random() % 3], random() % 4 == 0 ? 10 : 0));
    } else if (pick < 10) {
      out.push_back(Dir(id, parent, name));
    } else if (pick < 19) {
      out.push_back(File(id, parent, name));
    } else {
      Elem other = File(id, parent, name);
      other.type = 3;
      out.push_back(other);
    }
  }
  return out;
}

TEST(TreeIndex, MatchesThePlainWalksOnRandomStreams) {
  // The fixed seed makes a failing round fail again on the next run.
  std::mt19937 random(20261222);
  StarRefusingProbe probe;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // Lengths run from 5 to 64. The lookups below try every pair of ids with four kinds, so the
    // work grows at least with the square of the length.
    std::vector<Elem> stream = RandomStream(random, 5 + round % 60);
    // Copied before feeding, because both trees write their answers into the elements they are
    // given.
    std::vector<Elem> copy = stream;
    auto tree = CreateTreeRoot(1);
    tree->SetFolderNameProbe(&probe);
    Model model;
    FeedAll(*tree, stream);
    for (Elem& el : copy) model.Add(el, probe);
    for (size_t i = 0; i < stream.size(); ++i) {
      ASSERT_EQ(stream[i].idAfter, copy[i].idAfter) << i;
      ASSERT_EQ(stream[i].parentIdAfter, copy[i].parentIdAfter) << i;
    }
    ASSERT_EQ(Dump(*tree, true), model.Dump(model.root));

    // Phases: as built; renumbered; with more elements added after the renumbering.
    for (int phase = 0; phase < 3; ++phase) {
      // Collected anew in each phase, since the last one has more nodes and new folders shift the
      // positions of old ones.
      std::vector<const xTree*> treeOrder;
      Positions(tree.get(), [](const xTree* n) { return n->children(); }, treeOrder);
      std::vector<const Model::Node*> modelOrder;
      Positions(&model.root,
                [](const Model::Node* n) {
                  std::vector<const Model::Node*> c;
                  for (auto& x : n->children) c.push_back(x.get());
                  return c;
                },
                modelOrder);
      ASSERT_EQ(treeOrder.size(), modelOrder.size());
      // Nodes of the two trees cannot be compared by pointer, so each answer becomes its pre-order
      // index, with -1 for no node.
      auto treePos = [&](const xTree* n) { return n ? std::find(treeOrder.begin(), treeOrder.end(), n) - treeOrder.begin() : -1; };
      auto modelPos = [&](const Model::Node* n) {
        return n ? std::find(modelOrder.begin(), modelOrder.end(), n) - modelOrder.begin() : -1;
      };
      // -100 is the parent id of volumes, so the pairs include those that find a volume. The ids
      // of all nodes follow, repeats included.
      std::vector<int64_t> ids{-100, 0, 1};
      for (const xTree* n : treeOrder) ids.push_back(n->id());
      for (int64_t parentId : ids) {
        for (int64_t id : ids) {
          for (int32_t kind : {0, 1, 2, 3}) {
            ASSERT_EQ(treePos(tree->FindNode(parentId, id, kind)), modelPos(model.FindNode(&model.root, parentId, id, kind)))
                << parentId << " " << id << " " << kind;
          }
        }
        // Every subtree, including the root object and leaves.
        ASSERT_EQ(treePos(tree->FindFolderById(parentId, tree.get())),
                  modelPos(model.FindFolderById(parentId, &model.root)));
        // The same index means the same node in both trees, because their dumps were equal before
        // this phase's lookups.
        for (size_t s = 0; s < treeOrder.size(); ++s) {
          ASSERT_EQ(treePos(tree->FindFolderById(parentId, const_cast<xTree*>(treeOrder[s]))),
                    modelPos(model.FindFolderById(parentId, const_cast<Model::Node*>(modelOrder[s]))));
        }
      }
      if (phase == 0) {
        // Read before Renumber moves the shared counter on. The model counts in its own copy from
        // the same start.
        int64_t counter = PeekRenumberCounter();
        tree->Renumber();
        model.Renumber(&model.root, counter);
        ASSERT_EQ(Dump(*tree, true), model.Dump(model.root));
      } else if (phase == 1) {
        // Ids of late elements may repeat renumbered ones.
        std::vector<Elem> late = RandomStream(random, 20);
        // Each late element gets one value as both id and parent id, drawn from the last eight
        // numbers handed out. It may thus repeat a node's id or, in a tree of fewer than eight
        // nodes, name one that this tree does not have.
        for (Elem& el : late) el.id = el.parentId = PeekRenumberCounter() - 1 - static_cast<int64_t>(random() % 8);
        std::vector<Elem> lateCopy = late;
        FeedAll(*tree, late);
        for (Elem& el : lateCopy) model.Add(el, probe);
        for (size_t i = 0; i < late.size(); ++i) ASSERT_EQ(late[i].idAfter, lateCopy[i].idAfter) << i;
        ASSERT_EQ(Dump(*tree, true), model.Dump(model.root));
      }
    }
  }
}

TEST(TreeIndex, FindNodeFromSeveralThreadsAtOnce) {
  // Lookups only read the tree, so query threads need no lock (the thread sanitizer
  // run checks that no write hides in them).
  std::mt19937 random(7);
  StarRefusingProbe probe;
  auto tree = CreateTreeRoot(1);
  tree->SetFolderNameProbe(&probe);
  std::vector<Elem> stream = RandomStream(random, 3000);
  FeedAll(*tree, stream);
  tree->Renumber();
  std::vector<const xTree*> all;
  Positions(tree.get(), [](const xTree* n) { return n->children(); }, all);
  // Guards against a stream that leaves the tree nearly empty, in which case the threads would
  // prove little.
  ASSERT_GT(all.size(), 100u);
  // One counter for each thread, so the test itself writes nothing shared. The sums are compared
  // after the joins, on the main thread.
  std::vector<size_t> wrong(4, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        // Renumbering made the ids unique, so the node itself is the only right answer and
        // pointers can be compared.
        for (const xTree* n : all) wrong[t] += tree->FindNode(n->parentId(), n->id(), n->kind()) != n;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<size_t>(4, 0));
}

// Past the few children read in a row, names are found through the index: files of a
// name are not in it, so a folder of that name is a node of its own and the next folder
// of that name merges into it.
TEST(TreeIndex, ManyFilesOfOneNameLeaveTheFolderOfThatNameToBeFound) {
  std::vector<Elem> stream{Vol(1, u"V"), Dir(2, 0, u"d")};
  for (int64_t i = 0; i < 40; ++i) stream.push_back(File(100 + i, 2, u"x"));
  stream.push_back(Dir(3, 2, u"x"));
  stream.push_back(Dir(4, 2, u"x"));
  stream.push_back(File(5, 3, u"inner"));  // the id the merge wrote back
  auto tree = CreateTreeRoot(1);
  FeedAll(*tree, stream);
  // The stream has 45 elements: volume, folder d, 40 files, the two folders x, the inner file. 45
  // - 3 = 42 is the first folder x.
  const size_t folderX = stream.size() - 3;
  EXPECT_EQ(stream[folderX].idAfter, 3);
  EXPECT_EQ(stream[folderX + 1].idAfter, 3) << "merged into the first folder x";
  const xTree* d = tree->children()[0]->children()[0];
  // 40 files and one folder: the second folder x added no node.
  ASSERT_EQ(d->children().size(), 41u);
  EXPECT_EQ(d->fileCount(), 40u);
  const xTree* x = d->children()[0];
  EXPECT_EQ(x->kind(), kTreeFolder);
  ASSERT_EQ(x->children().size(), 1u);
  EXPECT_EQ(x->children()[0]->name().ToUtf8(), "inner");
}

TEST(TreeIndex, OrderLabelsStayOrderedUnderHostileInsertion) {
  // Always inserting right after the same token is the worst case for labels.
  OrderToken head, tail;
  OrderList::Init(&head, &tail);
  // Held by pointer because the list links the tokens by address, which must not change when the
  // vector grows.
  std::vector<std::unique_ptr<OrderToken>> tokens;
  OrderToken* anchor = &head;
  for (int i = 0; i < 200000; ++i) {
    tokens.push_back(std::make_unique<OrderToken>());
    // Every third token goes right after the anchor, the others after one near the middle of the
    // vector: with 101 tokens that is tokens[49]. The target is older than the new token, so it is
    // already linked.
    OrderList::InsertAfter(i % 3 == 0 ? anchor : tokens.back().get() == tokens.front().get() ? &head : tokens[tokens.size() / 2 - 1].get(),
                           tokens.back().get());
    // The anchor is the head up to here. From the next step on it is a token inside the list, so
    // the crowding happens between two neighbours.
    if (i == 10) anchor = tokens[5].get();
  }
  size_t seen = 0;
  for (OrderToken* t = &head; t->next != nullptr; t = t->next) {
    ASSERT_LT(t->label, t->next->label);
    ++seen;
  }
  // The walk counts links, not tokens: n tokens between head and tail make n + 1 links. A lost
  // token would give fewer.
  EXPECT_EQ(seen, tokens.size() + 1);
}

}  // namespace
}  // namespace salvor::treetest
