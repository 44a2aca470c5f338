/*
 * Collects named statistics and a result code under one lock, then copies them into column arrays
 * whose raw pointers go to the caller. Each build owns its own arrays and texts and is kept until
 * destruction, so later rows or builds never disturb pointers already handed out.
 */
#include "support/br_report.h"

#include <algorithm>
#include <mutex>

namespace salvor::BrUtils {

namespace {
// Built when the module is loaded, before any export can be called.
BrReport theReport;
}  // namespace

BrReport& BrReport::Instance() { return theReport; }

BrReport::BrReport() = default;

BrReport::~BrReport() {
  std::lock_guard guard(lock_);
  builds_.clear();
  std::fill(std::begin(columns_), std::end(columns_), nullptr);
  rows_.clear();
  result_ = kInitialResult;
}

void BrReport::AddRow(const char16_t* value, const char16_t* name) {
  Row row{WString(name), WString(u" "), WString(value)};
  std::lock_guard guard(lock_);
  rows_.push_back(std::move(row));
}

void BrReport::SetResult(int32_t result) {
  std::lock_guard guard(lock_);
  result_ = result;
}

int32_t BrReport::result() {
  std::lock_guard guard(lock_);
  return result_;
}

char16_t* BrReport::Keep(Build& build, std::u16string_view text) {
  auto copy = std::make_unique<char16_t[]>(text.size() + 1);
  std::copy(text.begin(), text.end(), copy.get());
  copy[text.size()] = u'\0';
  build.texts.push_back(std::move(copy));
  // The characters have their own heap block, so this pointer survives growth of the texts vector.
  return build.texts.back().get();
}

int32_t BrReport::BuildColumns(char16_t*** first, char16_t*** second, char16_t*** third, char16_t*** fourth) {
  std::lock_guard guard(lock_);
  const size_t n = rows_.size();
  auto build = std::make_unique<Build>();
  // With two statistics each array has four entries: the result at 0, statistics at 1 and 2, and a
  // null at 3 that ends the column; the call returns 3.
  for (auto& column : build->columns) column = std::make_unique<char16_t*[]>(n + 2);  // all null

  // Every result other than kFilesRecovered is shown as "1".
  const std::u16string_view resultText = result_ == kFilesRecovered ? u"3" : u"1";
  const std::u16string_view resultRow[4] = {u"", u"", resultText, u""};
  for (int c = 0; c < 4; ++c) build->columns[c][0] = Keep(*build, resultRow[c]);
  for (size_t r = 0; r < n; ++r) {
    const Row& row = rows_[r];
    const std::u16string_view cells[4] = {row.name.view(), row.value.view(), u"", row.spare.view()};
    for (int c = 0; c < 4; ++c) build->columns[c][r + 1] = Keep(*build, cells[c]);
  }

  for (int c = 0; c < 4; ++c) columns_[c] = build->columns[c].get();
  // Moving the owner leaves the heap arrays in place, so the addresses just stored in columns_
  // remain valid.
  builds_.push_back(std::move(build));
  char16_t*** out[4] = {first, second, third, fourth};
  for (int c = 0; c < 4; ++c)
    if (out[c] != nullptr) *out[c] = columns_[c];
  return static_cast<int32_t>(n + 1);
}

}  // namespace salvor::BrUtils
