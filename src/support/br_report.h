// The recovery report: a result code and named statistics that command-line recovery
// adds, laid out on request as four parallel columns of wide texts for the host.
// One instance lives for the module's life (Instance()).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "base/wstring.h"
#include "platform/sync.h"

namespace salvor::BrUtils {

class BrReport {
 public:
  static constexpr int32_t kInitialResult = 1;
  static constexpr int32_t kFilesRecovered = 3;

  BrReport();
  // Unload: frees what the builds handed out, empties the rows, result back to 1.
  virtual ~BrReport();
  BrReport(const BrReport&) = delete;
  BrReport& operator=(const BrReport&) = delete;

  static BrReport& Instance();

  void AddRow(const char16_t* value, const char16_t* name);
  void SetResult(int32_t result);
  int32_t result();

  // Four fresh null-terminated columns of n + 2 entries (the result row, one row per
  // statistic, the end); each location receives one column's address. Columns of
  // earlier builds stay valid and unchanged. Returns n + 1.
  int32_t BuildColumns(char16_t*** first, char16_t*** second, char16_t*** third, char16_t*** fourth);

 private:
  struct Row {
    WString name;
    WString spare;
    WString value;
  };
  // The texts and arrays of one build, owned until unload.
  struct Build {
    std::vector<std::unique_ptr<char16_t[]>> texts;
    std::unique_ptr<char16_t*[]> columns[4];
  };
  static char16_t* Keep(Build& build, std::u16string_view text);

  os::RecursiveLock lock_;
  int32_t result_ = kInitialResult;
  std::vector<Row> rows_;
  std::vector<std::unique_ptr<Build>> builds_;
  char16_t** columns_[4] = {nullptr, nullptr, nullptr, nullptr};
};

}  // namespace salvor::BrUtils
