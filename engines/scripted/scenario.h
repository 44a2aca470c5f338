// A scenario: what the scripted engine does when the plug-in calls it. It is read from
// a small line-based text file (see README.md in this folder).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/fault_injection.h"

namespace scripted {

struct ElementStep {
  uint32_t type = 0;
  uint64_t id = 0, parentId = 0, volumeId = 0, size = 0, valueA = 0;
  uint32_t valueB = 0, valueC = 0;
  std::optional<std::u16string> name;  // absent: a null name pointer
  std::u16string attributes, created, modified;
  std::optional<std::vector<uint8_t>> data;  // absent: a null data pointer
  std::optional<uint32_t> dataLength;        // overrides the data's own length
};

struct ScenarioRow {
  std::u16string name;
  uint64_t value = 0;
  uint32_t threshold = 0;
};

struct RowsStep {
  std::u16string text;
  uint32_t percent = 0;
  std::optional<uint64_t> bytes;  // absent: a null byte-count pointer
  std::vector<ScenarioRow> rows;
};

struct Step {
  enum Kind { Element, Percent, Status, Rows, Delay, WaitCancel, Problem } kind = Element;
  ElementStep element;
  double percent = 0;
  std::u16string text;    // Status; Problem's place
  std::u16string reason;  // Problem
  RowsStep rows;
  uint32_t ms = 0;  // Delay; WaitCancel's longest wait
};

// How a save of one file (or of every file without a rule of its own) goes.
struct SaveRule {
  std::optional<std::u16string> name;  // absent: the default rule
  int32_t result = 1;
  std::optional<uint64_t> size;  // absent: the element's size
  enum Pattern { Zero, Byte, Text, Counter } pattern = Zero;
  uint8_t byte = 0;
  std::string text;  // UTF-8 bytes repeated
  bool write = true;
  uint32_t delayMs = 0;
  bool waitCancel = false;
  // What KqLastSave tells of this save: the reason, and a path in place of the one written.
  std::u16string reason;
  std::optional<std::u16string> reportedPath;
  uint32_t holdMs = 0;  // after writing, sleeps without looking at the cancel byte
  // Writes under the element's name, replacing what is there, as an engine that knows
  // nothing but the contract does.
  bool overwrite = false;
};

// A failure the engine's own file calls meet: the n-th call of a kind, from the parse on.
struct FaultSpec {
  salvor::os::FileCall call = salvor::os::FileCall::Write;
  uint32_t n = 1;
  salvor::os::InjectedError error = salvor::os::InjectedError::IoError;
};

struct DriveSpec {
  char letter = 0;
  std::string type, device, fileSystem;
  double size = 0;
};

struct Scenario {
  int32_t result = 1;
  std::vector<Step> steps;
  std::vector<SaveRule> saves;
  // The environment scenario's part (exports that receive no source path).
  int32_t productCode = 0;
  std::vector<DriveSpec> drives;
  std::optional<int32_t> driveCount;  // reported instead of the number of drives
  uint8_t associated = 0;
  int32_t readsFolders = 0;  // what KqReadsFolders answers
  std::u16string callLog;  // where every call is written down; empty: nowhere
  std::vector<FaultSpec> faults;

  // The first rule for the name, else the first default rule, else null. Found through
  // an index that ParseScenario builds: a scenario may hold a rule for each of many files.
  const SaveRule* SaveRuleFor(std::u16string_view name) const;
  void IndexSaveRules();

 private:
  std::unordered_map<std::u16string, size_t> saveByName_;
  std::optional<size_t> defaultSave_;
};

// Reads a scenario file; an error names the line. Lines it does not know are errors.
std::optional<Scenario> ReadScenario(const std::u16string& path, std::string* error);
std::optional<Scenario> ParseScenario(const std::string& text, std::string* error);

}  // namespace scripted
