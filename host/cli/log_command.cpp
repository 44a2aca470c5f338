// salvor log FILE: a log the plug-in wrote (UTF-16 with its byte-order mark) as UTF-8
// lines on standard output; --errors keeps only its error and exception lines. Log
// lines may quote names from a source: they are shown escaped.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "command_start.h"
#include "commands.h"
#include "log_text.h"
#include "output_words.h"
#include "plugin_session.h"

namespace salvor::cli {
namespace {

constexpr const char* kDescription =
    "Prints a log that salvor wrote (by default OUTDIR/salvor-DATE-TIME.log of a recovery) as "
    "text, whatever its encoding. With --errors, only its error and exception lines: where a "
    "run went wrong.";

struct LogOptions {
  std::string file;
  bool errors = false;
};

// A log starts with a stamped line, "[hh:mm:ss]" (or is empty): a look at its first bytes
// tells one from any other file before the whole of it is read.
bool LooksLikeLog(const std::string& start) {
  const std::u16string text = LogText(start);
  if (text.empty()) return true;
  constexpr std::u16string_view kStamp = u"[00:00:00]";
  if (text.size() < kStamp.size()) return false;
  for (size_t i = 0; i < kStamp.size(); ++i) {
    const bool digit = kStamp[i] == u'0';
    if (digit ? (text[i] < u'0' || text[i] > u'9') : text[i] != kStamp[i]) return false;
  }
  return true;
}

int RunLog(const LogOptions& options) {
  const std::filesystem::path path(AbsolutePath(options.file));
  const std::string shownPath = Utf8(path.u16string());
  std::error_code ec;
  const auto type = std::filesystem::status(path, ec).type();
  if (type == std::filesystem::file_type::not_found) return Fail(kSourceFailure, "the log " + shownPath + " does not exist");
  if (type != std::filesystem::file_type::regular)
    return Fail(kSourceFailure, "cannot read the log " + shownPath + ": " + (ec ? ErrorWords(ec) : "not a file"));
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(kSourceFailure, "cannot read the log " + shownPath);
  std::string head(32, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  // An odd UTF-16 tail of the look is no reason to refuse.
  if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF && head.size() % 2 != 0) head.pop_back();
  if (!LooksLikeLog(head)) return Fail(kUsageError, shownPath + " is not a salvor log");
  in.clear();
  in.seekg(0);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Fail(kSourceFailure, "cannot read the log " + shownPath);
  const std::string out = LogAsText(bytes, options.errors);
  std::fputs(out.c_str(), stdout);
  return kComplete;
}

}  // namespace

void DeclareLog(CLI::App& command, CommandRun& run) {
  // Shared, because parsing fills the options after this function has returned; the copy in `run`
  // keeps them alive until the command runs.
  auto options = std::make_shared<LogOptions>();
  command.description(kDescription);
  command.add_option("FILE", options->file, "the log file")->required();
  command.add_flag("--errors", options->errors, "only the error and exception lines");
  run = [options] { return RunLog(*options); };
}

}  // namespace salvor::cli
