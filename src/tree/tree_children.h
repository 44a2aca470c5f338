// A node's children in list order: folders first, the most recently added first, then
// files (and, at the root, volumes) in the order they arrived.
//
// One buffer that grows at both ends: folders are put in front, files at the back, so
// the list order is the buffer's order and a parent's children sit together in memory.
// Beside each child the buffer keeps the hash of its name, so that the duplicate check
// of a parent with few children reads this buffer (which the attach writes anyway)
// instead of a far-away table.
#pragma once
#include <cstdint>
#include <memory>

namespace salvor {

class xTree;

class xTreeChildren {
 public:
  xTreeChildren() = default;
  // A copy is a list of the same children (the nodes are shared, not copied).
  xTreeChildren(const xTreeChildren& other);
  xTreeChildren& operator=(const xTreeChildren& other);

  uint32_t size() const { return hi_ - lo_; }
  bool empty() const { return hi_ == lo_; }
  xTree* operator[](uint32_t i) const { return slots_[lo_ + i].node; }

  class iterator {
   public:
    iterator(const xTreeChildren* c, uint32_t i) : c_(c), i_(i) {}
    xTree* operator*() const { return (*c_)[i_]; }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const iterator& o) const { return i_ != o.i_; }

   private:
    const xTreeChildren* c_;
    uint32_t i_;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size()); }

  // Children put at the back so far (the position the next one there gets).
  uint32_t appended() const { return hi_ - mid_; }
  // The last child put at the back, or null.
  xTree* lastAppended() const { return hi_ > mid_ ? slots_[hi_ - 1].node : nullptr; }
  // The name hash kept beside child i.
  uint64_t nameHash(uint32_t i) const { return slots_[lo_ + i].nameHash; }

  // Room for one more child at that end; the only step that allocates.
  void Reserve(bool atFront);
  // After Reserve.
  void Put(xTree* node, uint64_t nameHash, bool atFront) noexcept;
  // Takes back the child put last at that end.
  void Unput(bool atFront) noexcept;
  // Empties the list (the children themselves are not touched).
  void Clear() noexcept;

 private:
  struct Slot {
    xTree* node;
    uint64_t nameHash;
  };
  // Slots [lo_, mid_) were put in front, [mid_, hi_) at the back.
  std::unique_ptr<Slot[]> slots_;
  uint32_t lo_ = 0;
  uint32_t mid_ = 0;
  uint32_t hi_ = 0;
  uint32_t capacity_ = 0;
};

}  // namespace salvor
