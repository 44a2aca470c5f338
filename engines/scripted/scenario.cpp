/*
 * Turns a scenario's text into the Scenario that the scripted engine plays back. ReadScenario
 * loads the file and hands its text to ParseScenario, which takes it line by line: SplitLine cuts
 * a line into tokens, and ParseLine picks the branch for the keyword and reads the rest through a
 * LineReader. Steps and save rules pile up in file order, while a repeated setting such as a
 * result replaces the earlier one. The first bad line ends the parse with its number and reason,
 * and no partial Scenario is returned. IndexSaveRules runs once all lines are in, because
 * SaveRuleFor answers from the index it builds.
 */
#include "scenario.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/file.h"
#include "platform/utf8.h"

namespace scripted {
namespace {

struct Token {
  std::string key;  // empty for a positional value
  std::string value;
  bool quoted = false;
};

// Quoted values know \\ \" \n \t \r and \uXXXX (one UTF-16 unit, lone surrogates too),
// so any name can be written; the result is kept as UTF-8 with \u units marked.
bool SplitLine(const std::string& line, std::vector<Token>& out, std::string& error) {
  // Each round reads one token: an optional key up to '=', then a quoted or bare value. A '\r'
  // counts as a blank, so lines that end in CRLF parse like the others.
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    // A '#' starts a comment only where a token would begin: in name=a#b it belongs to the value.
    if (i >= line.size() || line[i] == '#') break;
    Token t;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '=' && line[i] != '"') ++i;
    // The first '=' ends the key, so x=a=b gives key x and value a=b. Without one, the scan goes
    // back to the start and reads the same characters as a value. A quote also stops the scan,
    // which keeps "a=b" in quotes a positional value.
    if (i < line.size() && line[i] == '=') {
      t.key = line.substr(start, i - start);
      ++i;
      start = i;
    } else {
      i = start;
    }
    if (i < line.size() && line[i] == '"') {
      t.quoted = true;
      ++i;
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size()) {
          const char e = line[++i];
          if (e == 'n') t.value += '\n';
          else if (e == 't') t.value += '\t';
          else if (e == 'r') t.value += '\r';
          else if (e == 'u' && i + 4 < line.size()) {
            t.value += '\x01';  // marks a UTF-16 unit: four hex digits follow
            t.value += line.substr(i + 1, 4);
            // Passes the four digits; the step below then passes the 'u' itself.
            i += 4;
          } else t.value += e;
          ++i;
        } else {
          t.value += line[i++];
        }
      }
      // The loop above ends at the closing quote or at the end of the line, and only the first is
      // a finished value.
      if (i >= line.size()) {
        error = "unterminated quote";
        return false;
      }
      ++i;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') t.value += line[i++];
    }
    out.push_back(std::move(t));
  }
  return true;
}

std::u16string Wide(const std::string& marked) {
  std::u16string out;
  size_t i = 0;
  while (i < marked.size()) {
    const size_t mark = marked.find('\x01', i);
    out += salvor::Utf8ToUtf16(marked.substr(i, mark == std::string::npos ? std::string::npos : mark - i));
    if (mark == std::string::npos) break;
    out += static_cast<char16_t>(std::strtoul(marked.substr(mark + 1, 4).c_str(), nullptr, 16));
    i = mark + 5;
  }
  return out;
}

// Base 0 lets the prefix choose: 16, 0x10 and 020 are the same number. An empty string, trailing
// characters and a value out of range are refused.
bool Number(const std::string& s, uint64_t& out) {
  if (s.empty()) return false;
  // The conversions set errno on a range error but do not clear it on success, so an old error
  // would make a good number fail.
  errno = 0;
  char* end = nullptr;
  if (s[0] == '-') {
    // A negative number travels as its two's complement: -5 becomes 2^64 - 5, and the caller's
    // cast to int32_t makes it -5 again.
    out = static_cast<uint64_t>(std::strtoll(s.c_str(), &end, 0));
  } else {
    out = std::strtoull(s.c_str(), &end, 0);
  }
  return errno == 0 && end != nullptr && *end == 0;
}

// Two digits a byte: 0aff gives 0x0a, 0xff. Empty input is valid and adds nothing.
bool Hex(const std::string& s, std::vector<uint8_t>& out) {
  if (s.size() % 2 != 0) return false;
  for (size_t i = 0; i < s.size(); i += 2) {
    char* end = nullptr;
    const std::string pair = s.substr(i, 2);
    out.push_back(static_cast<uint8_t>(std::strtoul(pair.c_str(), &end, 16)));
    if (*end != 0) return false;
  }
  return true;
}

// Looks up the tokens of one line by key or by position. Its loops start at 1 because token 0 is
// the keyword. The pointers it returns point into its own tokens and last only as long as the
// reader does.
class LineReader {
 public:
  LineReader(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}
  std::string error;
  const Token* Positional(size_t n) const {
    size_t seen = 0;
    for (size_t i = 1; i < tokens_.size(); ++i) {
      // The key test comes first, so seen counts positional tokens alone and n = 0 means the first
      // of them.
      if (tokens_[i].key.empty() && seen++ == n) return &tokens_[i];
    }
    return nullptr;
  }
  std::vector<const Token*> All(const std::string& key) const {
    std::vector<const Token*> out;
    for (size_t i = 1; i < tokens_.size(); ++i) {
      if (tokens_[i].key == key) out.push_back(&tokens_[i]);
    }
    return out;
  }
  const Token* Get(const std::string& key) const {
    auto all = All(key);
    // When a key is repeated the last one wins: size=1 size=2 gives 2. Keys meant to repeat are
    // read with All.
    return all.empty() ? nullptr : all.back();
  }
  template <typename T>
  bool Num(const std::string& key, T& out) {
    const Token* t = Get(key);
    // A missing key is no error: out keeps what the caller put there, which is how defaults
    // survive.
    if (t == nullptr) return true;
    uint64_t v = 0;
    if (!Number(t->value, v)) {
      error = "bad number for " + key;
      return false;
    }
    out = static_cast<T>(v);
    return true;
  }
  bool Text(const std::string& key, std::u16string& out) {
    if (const Token* t = Get(key)) out = Wide(t->value);
    return true;
  }
  // Keys the keyword does not know are errors, so a typo never passes silently.
  bool OnlyKeys(std::initializer_list<const char*> known) {
    for (size_t i = 1; i < tokens_.size(); ++i) {
      if (tokens_[i].key.empty()) continue;
      bool ok = false;
      for (const char* k : known) ok = ok || tokens_[i].key == k;
      if (!ok) {
        error = "unknown key " + tokens_[i].key;
        return false;
      }
    }
    return true;
  }

 private:
  std::vector<Token> tokens_;
};

// Fields whose keys are absent keep the defaults of ElementStep.
bool ParseElement(LineReader& r, ElementStep& e) {
  if (!r.OnlyKeys({"type", "id", "parent", "volume", "size", "a", "b", "c", "name", "attributes", "created",
                   "modified", "data", "data-length"}))
    return false;
  if (!r.Num("type", e.type) || !r.Num("id", e.id) || !r.Num("parent", e.parentId) || !r.Num("volume", e.volumeId) ||
      !r.Num("size", e.size) || !r.Num("a", e.valueA) || !r.Num("b", e.valueB) || !r.Num("c", e.valueC))
    return false;
  if (const Token* n = r.Get("name")) e.name = Wide(n->value);
  r.Text("attributes", e.attributes);
  r.Text("created", e.created);
  r.Text("modified", e.modified);
  if (const Token* d = r.Get("data")) {
    // Created before the digits are read, so an empty data= still differs from no data key at all.
    e.data.emplace();
    if (!Hex(d->value, *e.data)) {
      r.error = "bad hex data";
      return false;
    }
  }
  // Taken as written and not compared with the bytes in data: data=0aff data-length=8 is two bytes
  // with a stated length of 8.
  if (r.Get("data-length")) {
    uint32_t length = 0;
    if (!r.Num("data-length", length)) return false;
    e.dataLength = length;
  }
  return true;
}

bool ParseRows(LineReader& r, RowsStep& rows) {
  if (!r.OnlyKeys({"text", "percent", "bytes", "row"})) return false;
  r.Text("text", rows.text);
  if (!r.Num("percent", rows.percent)) return false;
  if (r.Get("bytes")) {
    uint64_t b = 0;
    if (!r.Num("bytes", b)) return false;
    rows.bytes = b;
  }
  for (const Token* t : r.All("row")) {
    // row="name:value:threshold"; the name is everything before the last two colons.
    const std::u16string rowText = Wide(t->value);
    // Searching from the end leaves colons in the name alone: in a:b:5:10 the colons found are at
    // 5 and 3, giving name a:b, value 5 and threshold 10.
    const size_t second = rowText.rfind(u':');
    // With the last colon at 0, second - 1 would wrap round and the search would find the same
    // colon again; :5 would then pass as a row with value and threshold both 5.
    const size_t first = second == std::u16string::npos || second == 0 ? std::u16string::npos : rowText.rfind(u':', second - 1);
    uint64_t value = 0, threshold = 0;
    if (first == std::u16string::npos || !Number(salvor::Utf16ToUtf8(rowText.substr(first + 1, second - first - 1)), value) ||
        !Number(salvor::Utf16ToUtf8(rowText.substr(second + 1)), threshold)) {
      r.error = "bad row";
      return false;
    }
    rows.rows.push_back(ScenarioRow{rowText.substr(0, first), value, static_cast<uint32_t>(threshold)});
  }
  return true;
}

// With named false, for save-default, the rule's name stays unset, and that is how IndexSaveRules
// tells a default from a rule for one file.
bool ParseSave(LineReader& r, SaveRule& s, bool named) {
  if (!r.OnlyKeys({"name", "result", "size", "pattern", "write", "delay", "wait-cancel", "reason", "reported-path",
                   "hold", "overwrite"}))
    return false;
  r.Text("reason", s.reason);
  if (const Token* p = r.Get("reported-path")) s.reportedPath = Wide(p->value);
  if (named) {
    const Token* n = r.Get("name");
    if (n == nullptr) {
      r.error = "save needs a name";
      return false;
    }
    s.name = Wide(n->value);
  }
  if (!r.Num("result", s.result) || !r.Num("delay", s.delayMs) || !r.Num("hold", s.holdMs)) return false;
  if (r.Get("size")) {
    uint64_t size = 0;
    if (!r.Num("size", size)) return false;
    s.size = size;
  }
  // Has to stand after result is read and before the write key, which may override it either way.
  s.write = s.result > 0;  // a failed save writes nothing unless asked to
  if (const Token* w = r.Get("write")) s.write = w->value == "1";
  if (const Token* w = r.Get("wait-cancel")) s.waitCancel = w->value == "1";
  if (const Token* o = r.Get("overwrite")) s.overwrite = o->value == "1";
  if (const Token* p = r.Get("pattern")) {
    const std::string& v = p->value;
    if (v == "zero") {
      s.pattern = SaveRule::Zero;
    } else if (v == "counter") {
      s.pattern = SaveRule::Counter;
    } else if (v.rfind("byte:", 0) == 0) {
      // The digits after the prefix are hexadecimal: byte:ff fills with 255.
      s.pattern = SaveRule::Byte;
      // The + 5 skips the five characters of the prefix.
      s.byte = static_cast<uint8_t>(std::strtoul(v.c_str() + 5, nullptr, 16));
    } else if (v.rfind("text:", 0) == 0 && v.size() > 5) {
      // The length test above refuses an empty text, since FillChunk takes the offset modulo the
      // text's length.
      s.pattern = SaveRule::Text;
      s.text = salvor::Utf16ToUtf8(Wide(v.substr(5)));
    } else {
      r.error = "bad pattern";
      return false;
    }
  }
  return true;
}

bool ParseDrive(LineReader& r, DriveSpec& d) {
  if (!r.OnlyKeys({"letter", "type", "device", "fs", "size"})) return false;
  if (const Token* l = r.Get("letter")) d.letter = l->value.empty() ? 0 : l->value[0];
  if (const Token* t = r.Get("type")) d.type = t->value;
  if (const Token* t = r.Get("device")) d.device = t->value;
  if (const Token* t = r.Get("fs")) d.fileSystem = t->value;
  // A floating-point size, so fractions and exponents are accepted: 1.5e3 is 1500.
  if (const Token* t = r.Get("size")) d.size = std::strtod(t->value.c_str(), nullptr);
  return true;
}

// The value of `key` that `table` names; false when the key is missing or unknown.
template <class T, size_t N>
bool Named(LineReader& r, const char* key, const std::pair<const char*, T> (&table)[N], T& out) {
  const Token* t = r.Get(key);
  if (t == nullptr) return false;
  for (const auto& [name, value] : table) {
    if (t->value == name) {
      out = value;
      return true;
    }
  }
  return false;
}

bool ParseFault(LineReader& r, FaultSpec& f) {
  using salvor::os::FileCall;
  using salvor::os::InjectedError;
  static const std::pair<const char*, FileCall> kCalls[] = {
      {"open", FileCall::Open},   {"read", FileCall::Read},          {"write", FileCall::Write},
      {"flush", FileCall::Flush}, {"close", FileCall::Close},        {"set-times", FileCall::SetTimes},
      {"mkdir", FileCall::MakeDirectory}, {"remove", FileCall::Remove}, {"rename", FileCall::Rename}};
  static const std::pair<const char*, InjectedError> kErrors[] = {
      {"nospace", InjectedError::NoSpace}, {"io", InjectedError::IoError}, {"access", InjectedError::AccessDenied}};
  if (!r.OnlyKeys({"call", "n", "error"})) return false;
  // A count of 0 is refused like a missing call or error. The usage text below replaces whatever
  // message Num had set.
  if (!Named(r, "call", kCalls, f.call) || !Named(r, "error", kErrors, f.error) || !r.Num("n", f.n) || f.n == 0) {
    r.error = "fault needs call=open|read|write|flush|close|set-times|mkdir|remove|rename n=N error=nospace|io|access";
    return false;
  }
  return true;
}

// Needs at least one token; ParseScenario skips lines that have none. Errors reach the caller in
// two ways: the early returns write error themselves, and the parsers leave theirs in r.error,
// copied at the end.
bool ParseLine(const std::vector<Token>& tokens, Scenario& s, std::string& error) {
  const std::string keyword = tokens[0].value;
  LineReader r(tokens);
  auto positionalNumber = [&](uint64_t& out) {
    const Token* t = r.Positional(0);
    if (t == nullptr || !Number(t->value, out)) {
      error = "needs a number";
      return false;
    }
    return true;
  };
  bool ok = true;
  uint64_t n = 0;
  if (keyword == "element") {
    Step step;
    step.kind = Step::Element;
    ok = ParseElement(r, step.element);
    // Added even when its parse failed, which does no harm because ParseScenario then discards the
    // whole Scenario.
    s.steps.push_back(std::move(step));
  } else if (keyword == "percent") {
    const Token* t = r.Positional(0);
    if (t == nullptr) {
      error = "needs a value";
      return false;
    }
    Step step;
    step.kind = Step::Percent;
    // strtod knows nan and inf as well.
    step.percent = std::strtod(t->value.c_str(), nullptr);
    s.steps.push_back(step);
  } else if (keyword == "status") {
    const Token* t = r.Positional(0);
    Step step;
    step.kind = Step::Status;
    step.text = t ? Wide(t->value) : std::u16string();
    s.steps.push_back(std::move(step));
  } else if (keyword == "rows") {
    Step step;
    step.kind = Step::Rows;
    ok = ParseRows(r, step.rows);
    s.steps.push_back(std::move(step));
  } else if (keyword == "delay") {
    if (!positionalNumber(n)) return false;
    Step step;
    step.kind = Step::Delay;
    step.ms = static_cast<uint32_t>(n);
    s.steps.push_back(step);
  } else if (keyword == "wait-cancel") {
    Step step;
    step.kind = Step::WaitCancel;
    // The default has to be set before Num runs, which changes it only when timeout is given.
    step.ms = 60000;
    if (!r.OnlyKeys({"timeout"}) || !r.Num("timeout", step.ms)) ok = false;
    s.steps.push_back(step);
  } else if (keyword == "problem") {
    Step step;
    step.kind = Step::Problem;
    ok = r.OnlyKeys({"where", "reason"});
    r.Text("where", step.text);
    r.Text("reason", step.reason);
    s.steps.push_back(std::move(step));
  } else if (keyword == "result") {
    if (!positionalNumber(n)) return false;
    s.result = static_cast<int32_t>(n);
  } else if (keyword == "save" || keyword == "save-default") {
    SaveRule rule;
    ok = ParseSave(r, rule, keyword == "save");
    // File order matters here: IndexSaveRules lets the earlier of two rules for one name win.
    s.saves.push_back(std::move(rule));
  } else if (keyword == "product-code") {
    if (!positionalNumber(n)) return false;
    s.productCode = static_cast<int32_t>(n);
  } else if (keyword == "drive") {
    DriveSpec d;
    ok = ParseDrive(r, d);
    s.drives.push_back(d);
  } else if (keyword == "drive-count") {
    if (!positionalNumber(n)) return false;
    s.driveCount = static_cast<int32_t>(n);
  } else if (keyword == "associated") {
    if (!positionalNumber(n)) return false;
    s.associated = static_cast<uint8_t>(n);
  } else if (keyword == "reads-folders") {
    if (!positionalNumber(n)) return false;
    s.readsFolders = static_cast<int32_t>(n);
  } else if (keyword == "fault") {
    FaultSpec f;
    ok = ParseFault(r, f);
    s.faults.push_back(f);
  } else if (keyword == "calls") {
    const Token* t = r.Positional(0);
    if (t == nullptr) {
      error = "needs a path";
      return false;
    }
    s.callLog = Wide(t->value);
  } else {
    error = "unknown keyword " + keyword;
    return false;
  }
  if (!ok) error = r.error;
  return ok;
}

}  // namespace

// Keeps positions in saves rather than pointers, so the index still fits after the Scenario is
// copied or moved. A change to saves needs another call, which starts from a cleared index. Among
// unnamed rules, too, the first one wins.
void Scenario::IndexSaveRules() {
  saveByName_.clear();
  defaultSave_.reset();
  for (size_t i = 0; i < saves.size(); ++i) {
    if (saves[i].name)
      saveByName_.try_emplace(*saves[i].name, i);  // the first rule for a name wins
    else if (!defaultSave_)
      defaultSave_ = i;
  }
}

// An exact match on the name comes first, then the default rule, then null when there is neither.
// The pointer leads into saves and is good only while that vector stays unchanged.
const SaveRule* Scenario::SaveRuleFor(std::u16string_view name) const {
  if (const auto it = saveByName_.find(std::u16string(name)); it != saveByName_.end()) return &saves[it->second];
  return defaultSave_ ? &saves[*defaultSave_] : nullptr;
}

std::optional<Scenario> ParseScenario(const std::string& text, std::string* error) {
  Scenario s;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before anything is skipped, so blank and comment lines count too and the number in
    // an error matches the text.
    ++number;
    std::vector<Token> tokens;
    std::string why;
    if (!SplitLine(line, tokens, why) || (!tokens.empty() && !ParseLine(tokens, s, why))) {
      if (error) *error = "line " + std::to_string(number) + ": " + why;
      return std::nullopt;
    }
  }
  s.IndexSaveRules();
  return s;
}

std::optional<Scenario> ReadScenario(const std::u16string& path, std::string* error) {
  // The test's own input: no part of the calls a fault test counts.
  const salvor::os::UncountedCalls apart;
  salvor::os::Result<salvor::os::File> in =
      salvor::os::File::Open(path, salvor::os::FileAccess::Read, salvor::os::FileCreation::OpenExisting);
  if (!in) {
    if (error) *error = "cannot open " + salvor::Utf16ToUtf8(path);
    return std::nullopt;
  }
  std::string all;
  char buffer[1 << 14];
  for (;;) {
    const salvor::os::Result<uint32_t> got = in->Read(buffer, sizeof buffer);
    if (!got) {
      // Half a scenario would run as a different one.
      if (error) *error = "cannot read " + salvor::Utf16ToUtf8(path);
      return std::nullopt;
    }
    // A read of zero bytes is the end of the file; a shorter read than asked for is not, and the
    // loop goes on.
    if (*got == 0) break;
    // The count is passed because the buffer has no terminator and may hold bytes of an earlier,
    // longer read.
    all.append(buffer, *got);
  }
  return ParseScenario(all, error);
}

}  // namespace scripted
