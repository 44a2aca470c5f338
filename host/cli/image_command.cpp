// salvor image: copies a failing source into an image once, gently, with a map of what
// could be read, so that everything after reads the image and not the drive.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "commands.h"
#include "platform/console.h"
#include "platform/rescue_io.h"
#include "platform/same_disk.h"
#include "plugin_session.h"
#include "progress_display.h"
#include "rescue_map.h"
#include "rescue_phases.h"

namespace salvor::cli {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct ImageOptions {
  std::string source;
  std::string image;
  std::string map;
  int retries = 1;
  bool reverse = false;
  int saveEvery = 30;
};

// Globals, because the interrupt handler is a plain function without a context argument; RunRescue
// gets g_stop as its stop flag, and g_cause is -1 until an interrupt comes.
std::atomic<bool> g_stop{false};
std::atomic<int> g_cause{-1};

// Keeps the first cause only: the exchange succeeds just while g_cause is -1, so a Ctrl-C after a
// SIGTERM still ends with 143. The cause is stored before the flag, so whoever sees the flag set
// finds the cause too.
void AskToStop(os::Interrupt interrupt) {
  int none = -1;
  g_cause.compare_exchange_strong(none, static_cast<int>(interrupt));
  g_stop.store(true);
}

int StoppedStatus() {
  switch (static_cast<os::Interrupt>(g_cause.load())) {
    case os::Interrupt::Terminate: return 143;
    case os::Interrupt::HangUp: return 129;
    case os::Interrupt::CtrlC: break;
  }
  return kCancelled;
}

std::string Words(const os::FsError& error) { return Utf8(error.systemText); }
std::string Shown(const fs::path& path) { return Utf8(path.u16string()); }

const char* PhaseWord(RescuePhase phase) {
  switch (phase) {
    case RescuePhase::Copying: return "copying";
    case RescuePhase::Trimming: return "trimming";
    case RescuePhase::Scraping: return "scraping";
    case RescuePhase::Retrying: return "retrying";
    case RescuePhase::Finished: break;
  }
  return "finished";
}

// The folder a file lies in, as the same-disk check takes it.
fs::path FolderOf(const fs::path& file) {
  // A bare name such as disk.img has an empty parent path; made absolute first, it gives the
  // working folder.
  const fs::path absolute = fs::absolute(file);
  return absolute.parent_path();
}

// Why the image or the map may not be written where asked; empty when it may.
std::string OnTheSource(const fs::path& file, const fs::path& source, const char* what) {
  std::error_code ec;
  // Compares the files themselves, not their spelling, so a link or a relative path to the source
  // is caught. It needs an existing file; one still to be created is judged by its folder below.
  if (fs::exists(file, ec) && fs::equivalent(file, source, ec))
    return std::string("the ") + what + " " + Shown(file) + " is the source itself";
  if (os::FolderLiesOnSource(FolderOf(file).u16string(), source.u16string()))
    return std::string("the ") + what + " " + Shown(file) + " would lie on the source " + Shown(source) +
           ": write it to another disk";
  return std::string();
}

// Shows progress in one of two ways, chosen once at construction: a single line redrawn in place
// on a terminal, or separate lines elsewhere, so a redirected log holds no carriage returns.
class ProgressLine {
 public:
  ProgressLine(uint64_t rescuedAtStart, Clock::time_point start)
      : terminal_(os::StandardOutputIsTerminal()), columns_(os::TerminalColumns()), rescuedAtStart_(rescuedAtStart),
        start_(start) {}

  void Show(const RescueMap& map, Clock::time_point lastGood, Clock::time_point now, bool force) {
    if (terminal_) {
      if (!force && now - lastDraw_ < std::chrono::milliseconds(500)) return;
      lastDraw_ = now;
      std::string line = Line(map, lastGood, now);
      // One column stays free so the cursor does not wrap to the next line, where the carriage
      // return could no longer reach this one: 80 columns give 79 characters. A width of 1 or less
      // also counts as 79.
      const size_t width = columns_ > 1 ? static_cast<size_t>(columns_) - 1 : 79;
      if (line.size() > width) line.resize(width);
      // Blanks cover the rest of a longer earlier line: after 70 characters, a text of 62 is
      // padded with 8.
      line.resize(std::max(line.size(), shown_), ' ');
      shown_ = line.size();
      std::printf("\r%s", line.c_str());
      std::fflush(stdout);
      return;
    }
    // Off a terminal: a line at each phase and every 30 s.
    if (!force && map.phase == lastPhase_ && now - lastDraw_ < std::chrono::seconds(30)) return;
    lastPhase_ = map.phase;
    lastDraw_ = now;
    std::printf("%s\n", Line(map, lastGood, now).c_str());
    std::fflush(stdout);
  }

  void Finish() {
    if (terminal_ && shown_ > 0) std::printf("\n");
    shown_ = 0;
  }

 private:
  std::string Line(const RescueMap& map, Clock::time_point lastGood, Clock::time_point now) const {
    const uint64_t rescued = map.BytesWith(AreaStatus::Finished);
    // Everything tried but not rescued, areas still waiting for a later phase included, so this
    // can fall again during a run. Of 100 GB with 90 rescued and 8 not tried, 2 are bad.
    const uint64_t bad = map.Size() - rescued - map.BytesWith(AreaStatus::NotTried);
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // Counts this run's bytes alone: a run resumed at 40 GB that stands at 46 GB after 60 s works
    // out to about 100 MB/s, not 767. The test keeps the first call from dividing by zero.
    const double rate = seconds > 0 ? static_cast<double>(rescued - rescuedAtStart_) / seconds : 0;
    const double sinceGood = std::chrono::duration<double>(now - lastGood).count();
    return std::string(PhaseWord(map.phase)) + ": rescued " + HumanSize(rescued) + ", bad " + HumanSize(bad) +
           ", not tried " + HumanSize(map.BytesWith(AreaStatus::NotTried)) + ", " +
           HumanSize(static_cast<uint64_t>(rate)) + "/s, last good read " + Duration(sinceGood) + " ago";
  }

  const bool terminal_;
  const int columns_;
  const uint64_t rescuedAtStart_;
  const Clock::time_point start_;
  Clock::time_point lastDraw_{};
  // Differs from the phases still at work, so the first line off a terminal comes without the 30 s
  // wait.
  RescuePhase lastPhase_ = RescuePhase::Finished;
  size_t shown_ = 0;
};

// Makes its checks of source, paths and old map before it creates or changes a file, then copies
// with RunRescue and saves the map a last time. The source is opened first because its size
// decides whether an old map fits.
int RunImage(const ImageOptions& options) {
  const fs::path source = fs::u8path(options.source);
  const fs::path image = fs::u8path(options.image);
  // The suffix goes after the whole name: disk.img gets disk.img.map.
  const fs::path mapPath = options.map.empty() ? fs::path(image).concat(".map") : fs::u8path(options.map);

  os::Result<os::RescueSource> opened = os::RescueSource::Open(source.u16string());
  if (!opened) return Fail(kSourceFailure, "cannot read the source " + Shown(source) + ": " + Words(opened.error()));
  os::RescueSource& device = *opened;
  if (device.Size() == 0) return Fail(kSourceFailure, "the source " + Shown(source) + " is empty");

  // Must come before the target is opened, which may create the image: writing to a failing source
  // could destroy what is still to be read.
  for (const auto& [file, what] : {std::pair{image, "image"}, std::pair{mapPath, "map"}})
    if (const std::string refusal = OnTheSource(file, source, what); !refusal.empty())
      return Fail(kUsageError, refusal);

  std::error_code ec;
  const bool imageThere = fs::exists(image, ec);
  const bool mapThere = fs::exists(mapPath, ec);
  // Image and map count only as a pair: neither means a new run, both mean one to go on with.
  // Without the map nothing tells which parts of the image were read, and holes would look like
  // data.
  if (imageThere && !mapThere)
    return Fail(kOutputFailure, "the image " + Shown(image) + " is there without its map " + Shown(mapPath) +
                                    ": give a new image a new name, or name its map with --map");
  if (!imageThere && mapThere)
    return Fail(kOutputFailure, "the map " + Shown(mapPath) + " is there without its image " + Shown(image));

  RescueMap map(device.Size());
  if (mapThere) {
    RescueMap::Parsed parsed = LoadRescueMap(mapPath);
    if (!parsed.map) return Fail(kOutputFailure, "the map " + Shown(mapPath) + " " + parsed.error);
    // A shorter map is taken and extended: one of 600 bytes on a source of 1000 is brought to
    // 1000. A longer one describes bytes this source does not have.
    if (parsed.map->Size() > device.Size())
      return Fail(kOutputFailure, "the map " + Shown(mapPath) + " is of another source: it covers " +
                                      std::to_string(parsed.map->Size()) + " bytes, the source has " +
                                      std::to_string(device.Size()));
    map = std::move(*parsed.map);
    map.Extend(device.Size());
  }

  os::Result<os::ImageTarget> target = os::ImageTarget::Open(image.u16string(), !imageThere);
  if (!target) return Fail(kOutputFailure, "cannot write the image " + Shown(image) + ": " + Words(target.error()));
  // Its full length from the start: what is never read stays a hole.
  if (os::Result<> sized = target->SetSize(device.Size()); !sized)
    return Fail(kOutputFailure, "cannot write the image " + Shown(image) + ": " + Words(sized.error()));
  // Written before the first read: an unwritable map shows up before hours of copying, and a run
  // killed early leaves a pair that the checks above accept.
  if (os::Result<> saved = SaveRescueMap(mapPath, map); !saved)
    return Fail(kOutputFailure, "cannot write the map " + Shown(mapPath) + ": " + Words(saved.error()));

  // Cleared before the handler is installed; done afterwards, this could wipe out an interrupt
  // that had just come.
  g_stop.store(false);
  g_cause.store(-1);
  os::OnInterrupt(&AskToStop);

  RescueOptions rescue;
  rescue.sectorSize = device.SectorSize();
  rescue.retries = options.retries;
  rescue.reverse = options.reverse;
  const Clock::time_point start = Clock::now();
  ProgressLine progress(map.BytesWith(AreaStatus::Finished), start);
  Clock::time_point lastSave = start;
  // `step` can only answer true or false, so the words for a failed save wait here until RunRescue
  // has returned.
  std::string saveFailure;

  // The image reaches the disk before the map that says it holds those bytes.
  auto save = [&]() -> bool {
    os::Result<> synced = target->Sync();
    os::Result<> saved = synced ? SaveRescueMap(mapPath, map) : synced;
    if (!saved) saveFailure = "cannot write the map " + Shown(mapPath) + ": " + Words(saved.error());
    return saved.ok();
  };
  RescueIo io;
  io.read = [&](uint64_t offset, uint8_t* buffer, uint32_t size) { return device.ReadAt(offset, buffer, size); };
  io.write = [&](uint64_t offset, const uint8_t* data, uint32_t size) { return target->WriteAt(offset, data, size); };
  Clock::time_point lastGoodRead = start;
  // A false answer ends the run with RescueEnd::StepFailed, which is how a failed save gets out.
  // `lastGood` is kept for the final progress line.
  io.step = [&](const RescueMap& now, Clock::time_point lastGood) {
    lastGoodRead = lastGood;
    const Clock::time_point t = Clock::now();
    progress.Show(now, lastGood, t, false);
    if (t - lastSave < std::chrono::seconds(options.saveEvery)) return true;
    lastSave = t;
    return save();
  };
  const RescueOutcome outcome = RunRescue(map, rescue, io, g_stop);
  progress.Show(map, lastGoodRead, Clock::now(), true);
  progress.Finish();

  if (outcome.end == RescueEnd::StepFailed) return Fail(kOutputFailure, saveFailure);
  // Saved and closed before the other outcomes are looked at, so a stopped run or one whose write
  // failed can still leave a map to go on from.
  const bool saved = save();
  os::Result<> closed = target->Close();
  if (outcome.end == RescueEnd::WriteFailed)
    return Fail(kOutputFailure, "cannot write the image " + Shown(image) + ": " + Words(outcome.writeError) +
                                    (saved ? "; the map " + Shown(mapPath) + " tells what it holds" : ""));
  if (!saved) return Fail(kOutputFailure, saveFailure);
  if (!closed) return Fail(kOutputFailure, "cannot write the image " + Shown(image) + ": " + Words(closed.error()));

  const uint64_t rescued = map.BytesWith(AreaStatus::Finished);
  const std::string of = HumanSize(rescued) + " of " + HumanSize(map.Size());
  if (outcome.end == RescueEnd::Stopped) {
    std::printf("stopped: rescued %s into %s so far; the same command goes on where it stopped (map: %s)\n",
                of.c_str(), Shown(image).c_str(), Shown(mapPath).c_str());
    return StoppedStatus();
  }
  if (rescued == map.Size()) {
    std::printf("done: rescued all %s into %s (map: %s)\n", HumanSize(map.Size()).c_str(), Shown(image).c_str(),
                Shown(mapPath).c_str());
    return kComplete;
  }
  // Narrower than the bad figure of the progress line: only areas with the BadSector status count
  // here.
  const uint64_t bad = map.BytesWith(AreaStatus::BadSector);
  std::printf("incomplete: rescued %s into %s; %s in %llu bad areas could not be read, left as holes (map: %s)\n",
              of.c_str(), Shown(image).c_str(), HumanSize(bad).c_str(),
              static_cast<unsigned long long>(map.AreasWith(AreaStatus::BadSector)), Shown(mapPath).c_str());
  return kIncomplete;
}

}  // namespace

void DeclareImage(CLI::App& command, CommandRun& run) {
  // Shared, because CLI11 fills the fields while it parses, after this function has returned, and
  // `run` reads them later still; a plain local would be gone by then.
  auto options = std::make_shared<ImageOptions>();
  command.add_option("SOURCE", options->source, "the failing drive (or an image of one) to read")->required();
  command.add_option("IMAGE", options->image, "the image to write: a new file, or one a stopped run left with its map")
      ->required();
  command.add_option("--map", options->map, "the map of what was read (default: IMAGE.map)")->type_name("MAP");
  command.add_option("--retries", options->retries, "passes over the bad sectors after the first tries (default: 1)")
      ->type_name("N")
      ->check(CLI::Range(0, 1000));
  command.add_flag("--reverse", options->reverse, "read from the end of the source to its start");
  command.add_option("--save-every", options->saveEvery, "seconds between writes of the map (default: 30)")
      ->type_name("SECONDS")
      ->check(CLI::Range(1, 30));
  run = [options] { return RunImage(*options); };
}

}  // namespace salvor::cli
