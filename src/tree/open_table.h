// A hash table for the tree's indexes: one flat array, linear probing, no removal.
// Each slot keeps the full 64-bit hash beside its payload, so a probe compares hashes
// in the array and touches a node only on a real candidate, and growing never reads a
// node. A tree's indexes take one entry per node and ask millions of times: node-based
// tables cost an allocation and a cache miss or two per entry, this costs neither.
//
// Entry: default-constructible (an empty slot), movable, with a member `uint64_t hash`
// that is 0 exactly in empty slots (Hash() never gives 0).
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace salvor {

template <typename Entry>
class OpenTable {
 public:
  // A hash for the table: never 0, so that 0 marks an empty slot.
  static uint64_t Hash(uint64_t mixed) { return mixed == 0 ? 1 : mixed; }

  size_t size() const { return size_; }

  // Makes room so that the next Insert cannot fail; the only step that allocates.
  void ReserveOneMore() { Reserve(size_ + 1); }
  // Room for `count` entries in all.
  void Reserve(size_t count) {
    if (2 * count <= slots_.size()) return;
    size_t capacity = slots_.empty() ? kFirstCapacity : 2 * slots_.size();
    while (2 * count > capacity) capacity *= 2;
    Rehash(capacity);
  }

  // The first entry of this hash, in insertion order, for which `matches` holds; null
  // when none.
  template <typename Match>
  Entry* Find(uint64_t hash, Match&& matches) {
    if (slots_.empty()) return nullptr;
    for (size_t i = Home(hash);; i = (i + 1) & mask_) {
      Entry& slot = slots_[i];
      if (slot.hash == 0) return nullptr;
      if (slot.hash == hash && matches(slot)) return &slot;
    }
  }
  template <typename Match>
  const Entry* Find(uint64_t hash, Match&& matches) const {
    return const_cast<OpenTable*>(this)->Find(hash, std::forward<Match>(matches));
  }

  // A new empty slot marked with `hash`, after every entry of the same hash, for the
  // caller to fill. Needs ReserveOneMore first.
  Entry& Insert(uint64_t hash) noexcept {
    size_t i = Home(hash);
    while (slots_[i].hash != 0) i = (i + 1) & mask_;
    ++size_;
    slots_[i].hash = hash;
    return slots_[i];
  }

  template <typename Visit>
  void ForEach(Visit&& visit) {
    for (Entry& slot : slots_) {
      if (slot.hash != 0) visit(slot);
    }
  }

  // Empty, keeping the room.
  void Clear() {
    for (Entry& slot : slots_) slot = Entry();
    size_ = 0;
  }
  // Empty, and the memory given back.
  void Release() {
    std::vector<Entry>().swap(slots_);
    size_ = 0;
    mask_ = 0;
    shift_ = 64;
  }

  void swap(OpenTable& other) noexcept {
    slots_.swap(other.slots_);
    std::swap(size_, other.size_);
    std::swap(mask_, other.mask_);
    std::swap(shift_, other.shift_);
  }

 private:
  // The top bits of the hash: the hashes given here are mixed over all 64 bits.
  size_t Home(uint64_t hash) const { return static_cast<size_t>(hash >> shift_); }

  // Moves every entry into a table of `capacity` slots (a power of two).
  void Rehash(size_t capacity) {
    std::vector<Entry> old(capacity);
    old.swap(slots_);
    mask_ = capacity - 1;
    shift_ = 64;
    for (size_t c = capacity; c > 1; c >>= 1) --shift_;
    size_ = 0;
    if (old.empty()) return;
    // Start after an empty slot, so that no run of probes wraps around the start: the
    // entries of one hash then move over in their order of insertion.
    size_t start = 0;
    while (old[start].hash != 0) ++start;
    for (size_t n = 0, i = start; n < old.size(); ++n, i = (i + 1) & (old.size() - 1)) {
      if (old[i].hash == 0) continue;
      const uint64_t hash = old[i].hash;
      Insert(hash) = std::move(old[i]);
    }
  }

  static constexpr size_t kFirstCapacity = 64;
  std::vector<Entry> slots_;
  size_t size_ = 0;
  size_t mask_ = 0;
  unsigned shift_ = 64;
};

}  // namespace salvor
