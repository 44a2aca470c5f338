// A record's growable array as hosts lay it out: a pointer to the first element, the
// number of elements and the number of elements there is room for, both signed 32-bit
// (include/salvor/records.h). The elements are record objects (or strings, or numbers)
// in their own layout, one after another. A host builds one with room equal to count; the
// plug-in reads only the pointer and the count of an array it did not make (a copy takes
// the elements one by one), and a negative count or a null pointer reads as empty.
#pragma once
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace salvor {

template <typename T>
class RecordArray {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;
  using size_type = size_t;

  RecordArray() noexcept = default;
  RecordArray(std::initializer_list<T> items) { assign(items.begin(), items.end()); }
  template <typename It>
  RecordArray(It first, It last) {
    assign(first, last);
  }
  RecordArray(const std::vector<T>& items) { assign(items.begin(), items.end()); }
  RecordArray(std::vector<T>&& items) {
    reserve(items.size());
    for (T& item : items) push_back(std::move(item));
  }
  RecordArray(const RecordArray& other) { assign(other.begin(), other.end()); }
  RecordArray(RecordArray&& other) noexcept
      : items_(std::exchange(other.items_, nullptr)),
        count_(std::exchange(other.count_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  RecordArray& operator=(const RecordArray& other) {
    if (this != &other) {
      RecordArray copy(other);
      swap(copy);
    }
    return *this;
  }
  RecordArray& operator=(RecordArray&& other) noexcept {
    if (this != &other) {
      RecordArray taken(std::move(other));
      swap(taken);
    }
    return *this;
  }
  ~RecordArray() { Release(); }

  size_t size() const { return (items_ == nullptr || count_ <= 0) ? 0 : static_cast<size_t>(count_); }
  size_t capacity() const { return capacity_ <= 0 ? 0 : static_cast<size_t>(capacity_); }
  bool empty() const { return size() == 0; }
  T* data() { return items_; }
  const T* data() const { return items_; }
  T* begin() { return items_; }
  T* end() { return items_ + size(); }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + size(); }
  T& operator[](size_t i) { return items_[i]; }
  const T& operator[](size_t i) const { return items_[i]; }
  T& front() { return items_[0]; }
  const T& front() const { return items_[0]; }
  T& back() { return items_[size() - 1]; }
  const T& back() const { return items_[size() - 1]; }

  void reserve(size_t wanted) {
    if (wanted > capacity()) Regrow(wanted);
  }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size() == capacity()) {
      // Built before the move, so an argument that refers into this array stays valid.
      T item(std::forward<Args>(args)...);
      Regrow(Grown(size() + 1));
      return *new (items_ + count_++) T(std::move(item));
    }
    T* slot = new (items_ + size()) T(std::forward<Args>(args)...);
    ++count_;
    return *slot;
  }
  void push_back(const T& item) { emplace_back(item); }
  void push_back(T&& item) { emplace_back(std::move(item)); }
  void pop_back() {
    items_[--count_].~T();
  }

  // New elements are value-initialised (records get their defaults).
  void resize(size_t n) {
    if (n < size()) {
      Shrink(n);
      return;
    }
    reserve(n);
    while (size() < n) {
      new (items_ + size()) T();
      ++count_;
    }
  }
  void resize(size_t n, const T& value) {
    if (n < size()) {
      Shrink(n);
      return;
    }
    reserve(n);
    while (size() < n) {
      new (items_ + size()) T(value);
      ++count_;
    }
  }

  template <typename It>
  void assign(It first, It last) {
    clear();
    if constexpr (std::is_base_of_v<std::forward_iterator_tag, typename std::iterator_traits<It>::iterator_category>)
      reserve(static_cast<size_t>(std::distance(first, last)));
    for (; first != last; ++first) emplace_back(*first);
  }
  void clear() noexcept { Shrink(0); }

  T* erase(T* first, T* last) {
    T* to = first;
    for (T* from = last; from != end(); ++from, ++to) *to = std::move(*from);
    Shrink(static_cast<size_t>(to - items_));
    return first;
  }
  T* erase(T* at) { return erase(at, at + 1); }

  void swap(RecordArray& other) noexcept {
    std::swap(items_, other.items_);
    std::swap(count_, other.count_);
    std::swap(capacity_, other.capacity_);
  }

  std::vector<T> ToVector() const { return {begin(), end()}; }

  friend bool operator==(const RecordArray& a, const RecordArray& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }

 private:
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  static constexpr size_t kMaxCount = static_cast<size_t>(std::numeric_limits<int32_t>::max()) / sizeof(T);

  size_t Grown(size_t needed) const {
    const size_t doubled = capacity() < kMaxCount / 2 ? capacity() * 2 : kMaxCount;
    return std::max({needed, doubled, size_t{4}});
  }

  void Regrow(size_t room) {
    if (room > kMaxCount) throw std::bad_alloc();
    T* grown = static_cast<T*>(::operator new(room * sizeof(T)));
    size_t moved = 0;
    try {
      for (; moved < size(); ++moved) new (grown + moved) T(std::move_if_noexcept(items_[moved]));
    } catch (...) {
      std::destroy_n(grown, moved);
      ::operator delete(grown);
      throw;
    }
    const int32_t count = static_cast<int32_t>(size());
    Release();
    items_ = grown;
    count_ = count;
    capacity_ = static_cast<int32_t>(room);
  }

  void Shrink(size_t n) noexcept {
    while (size() > n) items_[--count_].~T();
  }

  void Release() noexcept {
    clear();
    ::operator delete(items_);
    items_ = nullptr;
    count_ = 0;
    capacity_ = 0;
  }

  T* items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace salvor
