#include "tree/tree_children.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace salvor {

xTreeChildren::xTreeChildren(const xTreeChildren& other)
    : slots_(other.capacity_ != 0 ? new Slot[other.capacity_] : nullptr),
      lo_(other.lo_),
      mid_(other.mid_),
      hi_(other.hi_),
      capacity_(other.capacity_) {
  if (size() != 0) std::memcpy(slots_.get() + lo_, other.slots_.get() + lo_, size() * sizeof(Slot));
}

xTreeChildren& xTreeChildren::operator=(const xTreeChildren& other) {
  if (this != &other) {
    xTreeChildren copy(other);
    std::swap(slots_, copy.slots_);
    lo_ = copy.lo_;
    mid_ = copy.mid_;
    hi_ = copy.hi_;
    capacity_ = copy.capacity_;
  }
  return *this;
}

void xTreeChildren::Reserve(bool atFront) {
  if (atFront ? lo_ > 0 : hi_ < capacity_) return;
  const uint32_t count = size();
  if (capacity_ > UINT32_MAX / 2) throw std::bad_alloc();
  const uint32_t capacity = std::max<uint32_t>(4, 2 * std::max(count, capacity_ / 2));
  // Most of the new room goes to the end that grows, some to the other: a folder of
  // files only, or of folders only, then grows with few copies, a mixed one too.
  const uint32_t room = capacity - count;
  const uint32_t frontRoom = atFront ? room - room / 4 : room / 4;
  std::unique_ptr<Slot[]> slots(new Slot[capacity]);
  if (count != 0) std::memcpy(slots.get() + frontRoom, slots_.get() + lo_, count * sizeof(Slot));
  mid_ = frontRoom + (mid_ - lo_);
  lo_ = frontRoom;
  hi_ = frontRoom + count;
  capacity_ = capacity;
  slots_ = std::move(slots);
}

void xTreeChildren::Put(xTree* node, uint64_t nameHash, bool atFront) noexcept {
  if (atFront) {
    slots_[--lo_] = Slot{node, nameHash};
  } else {
    slots_[hi_++] = Slot{node, nameHash};
  }
}

void xTreeChildren::Unput(bool atFront) noexcept {
  if (atFront) {
    ++lo_;
  } else {
    --hi_;
  }
}

void xTreeChildren::Clear() noexcept {
  slots_.reset();
  lo_ = mid_ = hi_ = capacity_ = 0;
}

}  // namespace salvor
