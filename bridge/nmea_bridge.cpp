#include "bridge/nmea_bridge.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>

#include "bridge/gpx_writer.h"
#include "common/sim_folder.h"
#include "common/simpath.h"
#include "geodata/track_file.h"
#include "plugin/host_interface.h"

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// DATA/flights (or the folder given), created when missing; empty with the reason
// in *error when it cannot be.
std::string flightsFolder(const std::string& given, std::string* error) {
  const std::string folder = given.empty() ? simpath::resolve(SimFolder::kFlightsFolder) : given;
  // Only one level is created, and EEXIST counts as success.
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    *error = "cannot create " + folder + ": " + std::strerror(errno);
    return "";
  }
  return folder;
}

// The stamp, then stamp-2, stamp-3 ...: names of earlier flights are not reused.
std::string flightNameCandidate(const std::string& stamp, int n) {
  // For example, n 1 gives the stamp itself and n 3 gives "stamp-3".
  return n == 1 ? stamp : stamp + "-" + std::to_string(n);
}

// A name is taken when any of a flight's three files exists, so the .dat, .gpx and .fixes.gpx of
// one flight share a name.
bool flightNameTaken(const std::string& folder, const std::string& name) {
  return exists(folder + "/" + name + ".dat") || exists(folder + "/" + name + ".gpx") ||
         exists(folder + "/" + name + ".fixes.gpx");
}

}  // namespace

// ---- track line counter ----

TrackLineCounter::~TrackLineCounter() {
  if (file_) std::fclose(file_);
}

bool TrackLineCounter::open(const std::string& path) {
  if (file_) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "rb");
  // Both counts restart for the newly opened file; after a failed open, file_ is null and poll
  // returns 0.
  newlines_ = lines_ = 0;
  return file_ != nullptr;
}

long TrackLineCounter::poll() {
  if (!file_) return 0;
  const long before = lines_;
  char buffer[8192];
  size_t n;
  // Reads to the current end of file; the file stays open, so the next poll continues from where
  // this one stopped.
  while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
    for (size_t i = 0; i < n; ++i)
      if (buffer[i] == '\n') ++newlines_;
  std::clearerr(file_);  // at the end for now; the plug-in appends more
  // The count is one less than the newlines seen, so the first complete line is not counted. For
  // example, a first poll that sees 3 newlines sets lines_ to 2 and returns 2; a later poll that
  // sees 2 more returns 2 again.
  lines_ = newlines_ > 0 ? newlines_ - 1 : 0;
  return lines_ - before;
}

// ---- bridge ----

NmeaBridge::NmeaBridge(StandInHost& host, int mode, int64_t fallbackDate)
    : host_(host), mode_(mode), timeline_(fallbackDate) {
  host_.keepCalls = false;
}

bool NmeaBridge::addEpoch(const NmeaEpoch& e) {
  // Nothing is taken once finish has run or a failure has been set.
  if (finished_ || failed()) return false;
  epoch(e);
  return !failed();
}

bool NmeaBridge::line(const std::string& text) {
  if (finished_ || failed()) return false;
  NmeaFix fix;
  const NmeaOutcome outcome = parseNmeaLine(text, &fix);
  ++counts_.outcomes[static_cast<int>(outcome)];
  // Sentences whose outcome is not Used are only counted, and the call still returns true; false
  // means only that the bridge failed or finished.
  if (outcome != NmeaOutcome::Used) return true;
  ++counts_.sentencesUsed;
  NmeaEpoch done;
  // The assembler hands out an epoch once one is complete; the one still pending is flushed by
  // finish.
  if (assembler_.add(fix, &done)) epoch(done);
  return !failed();
}

void NmeaBridge::epoch(const NmeaEpoch& e) {
  const TimelineStep step = timeline_.next(e);
  // beforeEpoch runs before the host is touched, so a pacing callback delays the step itself.
  if (beforeEpoch) beforeEpoch(step);
  lastUtc_ = step.utcSeconds;
  switch (step.kind) {
    case TimelineStep::Start: {
      host_.aircraft = step.sample;
      // Mode 5 presses the mode-5 start control; every other mode starts as mode 1.
      host_.pressControl(mode_ == 5 ? tags::startMode5 : tags::startMode1);
      ++counts_.epochsUsed;
      // Resolved now: the plug-in has just created the file under whichever case
      // the simulator folder spells "DATA" with.
      trackPath_ = simpath::resolve(SimFolder::kRecordedTrackFile);
      // A missing track file sets failure_, and the break skips opening the fixes file, so no fix
      // is recorded.
      if (!counter_.open(trackPath_)) {
        failure_ = "the plug-in wrote no track file (" + trackPath_ + "); the simulator folder needs a data folder";
        break;
      }
      openFixes(step.utcSeconds);
      recordFix(e, step.utcSeconds);
      break;
    }
    case TimelineStep::Tick:
      host_.fly(step.sample);
      ++counts_.epochsUsed;
      collectLines(step.utcSeconds);
      recordFix(e, step.utcSeconds);
      break;
    case TimelineStep::Skip:
      // Skip reasons share the outcomes array with the sentence outcomes and are counted once per
      // epoch.
      ++counts_.outcomes[static_cast<int>(step.reason)];
      host_.aircraft = step.sample;  // where the aircraft is, should the recording stop now
      // After a gap the aircraft really was there; a time that went back is no fix of the flight.
      if (step.reason == NmeaOutcome::Jump) recordFix(e, step.utcSeconds);
      break;
  }
}

void NmeaBridge::openFixes(double startUtc) {
  // A fixes file that cannot be created only sets fixesError_. The recording goes on without it,
  // because recordFix returns while the file is closed.
  const std::string folder = flightsFolder(archiveFolder_, &fixesError_);
  if (folder.empty()) return;
  const std::string stamp = flightStamp(startUtc) + archiveSuffix_;
  // Up to 9999 candidate names are tried. A name that passes the check but is created meanwhile
  // fails with EEXIST, and the next one is tried.
  for (int n = 1; n < 10000; ++n) {
    const std::string name = flightNameCandidate(stamp, n);
    if (flightNameTaken(folder, name)) continue;
    const std::string path = folder + "/" + name + ".fixes.gpx";
    if (fixes_.create(path, name)) {
      flightName_ = name;
      fixesPath_ = path;
      return;
    }
    if (errno != EEXIST) {
      fixesError_ = "cannot create " + path + ": " + std::strerror(errno);
      return;
    }
  }
  fixesError_ = "no free flight name for " + stamp + " in " + folder;
}

void NmeaBridge::recordFix(const NmeaEpoch& e, double utc) {
  if (!fixes_.isOpen()) return;
  // After the first point, a fix is kept only when its time is later than the last one kept; equal
  // times are dropped too.
  if (fixes_.points() > 0 && !(utc > lastFixUtc_)) return;  // the record runs forward in time
  GpxFix fix;
  fix.time = utcFromSeconds(utc);
  fix.latitude = e.latitude;
  fix.longitude = e.longitude;
  fix.hasElevation = e.hasAltitude;
  fix.elevationMetres = e.altitudeMetres;
  fix.hasSpeed = e.hasSpeed;
  // Knots to metres per second: 10 kn gives about 5.14 m/s.
  fix.speedMetresPerSecond = e.speedKnots * 1852.0 / 3600.0;
  fix.hasCourse = e.hasCourse;
  fix.courseDegrees = e.courseDegrees;
  if (!fixes_.append(fix)) {
    fixesError_ = "cannot write " + fixesPath_ + ": " + std::strerror(errno) + " (the points before stay)";
    // After a failed append, the file gets its closing tags if it can and is closed. Later fixes
    // are then skipped because the file is no longer open, and fixesRecorded keeps the last count.
    fixes_.finish();
    return;
  }
  lastFixUtc_ = utc;
  counts_.fixesRecorded = fixes_.points();
}

void NmeaBridge::collectLines(double utc) {
  // Every line that appeared since the last poll gets the current epoch's time, so lineTimes_
  // holds one time per counted line, in order.
  for (long n = counter_.poll(); n > 0; --n) lineTimes_.push_back(utc);
  counts_.linesWritten = counter_.lines();
}

void NmeaBridge::finish() {
  // Repeated calls do nothing.
  if (finished_) return;
  NmeaEpoch done;
  // The assembler's unfinished epoch is still applied unless the bridge has failed.
  if (!failed() && assembler_.finish(&done)) epoch(done);
  finished_ = true;
  if (started()) {
    host_.pressControl(tags::stop);
    // Lines the plug-in writes on stop are stamped with the last epoch's time.
    collectLines(lastUtc_);
  }
  host_.kill();
  // Only the first error is reported; an earlier fixes error keeps its text.
  if (fixes_.isOpen() && !fixes_.finish() && fixesError_.empty())
    fixesError_ = "cannot finish " + fixesPath_ + ": " + std::strerror(errno);
}

// ---- signals ----

namespace {

volatile std::sig_atomic_t stopSignals = 0;

void onStopSignal(int) {
  // The first signal only sets the flag the loop polls. A second ends the process with _exit,
  // which may be called from a handler, and exit code 130.
  if (stopSignals > 0) ::_exit(130);  // asked twice: at once; the lines written stay
  stopSignals = 1;
}

double monotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string clockText(double utc) {
  const std::time_t t = static_cast<std::time_t>(std::floor(utc));
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%H:%M:%S", &tm);
  return text;
}

std::string statusText(const NmeaBridge& bridge) {
  const BridgeCounts& c = bridge.counts();
  char text[200];
  if (!bridge.started()) {
    long read = 0;
    // Before the start, every parsed sentence counts as read, whatever its outcome.
    for (long n : c.outcomes) read += n;
    return "waiting for a valid fix (" + countOf(read, "line", "lines") + " read)";
  }
  const FlightSample& s = bridge.lastSample();
  const double lat = latitudeDegrees(s.latitude);
  const double lon = longitudeDegrees(s.longitude);
  // Coordinates print unsigned with a hemisphere letter; the altitude is the sample's own, in
  // feet.
  std::snprintf(text, sizeof text, ", last fix %sZ %.5f%c %.5f%c %.0f ft, ", clockText(bridge.lastUtc()).c_str(),
                std::fabs(lat), lat < 0 ? 'S' : 'N', std::fabs(lon), lon < 0 ? 'W' : 'E', s.altitude);
  return countOf(c.epochsUsed, "epoch", "epochs") + text + countOf(c.linesWritten, "line", "lines") + " written";
}

}  // namespace

void installStopSignals() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  // Without SA_RESTART, a read blocked in the source returns with EINTR when the signal arrives,
  // so the loop sees the flag at once.
  sa.sa_flags = 0;  // no SA_RESTART: a waiting read returns at once
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

bool stopRequested() { return stopSignals != 0; }

std::string countOf(long n, const char* singular, const char* plural) {
  return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

// ---- loop ----

namespace {

// The status line on standard error: rewritten in place on a terminal, a line
// every 10 s otherwise.
class ProgressLine {
 public:
  // last_ starts at construction, so the first unforced show waits a full interval.
  ProgressLine(const NmeaBridge& bridge, bool enabled)
      : bridge_(bridge), enabled_(enabled), terminal_(::isatty(2) != 0), last_(monotonicSeconds()) {}
  // Only a terminal sets shown_. There the last state is drawn once more and the line is ended;
  // elsewhere nothing is added.
  ~ProgressLine() {
    if (!shown_) return;
    show(true);
    std::fputc('\n', stderr);
  }
  void show(bool force) {
    if (!enabled_) return;
    const double now = monotonicSeconds();
    // At most four updates a second on a terminal and one per 10 s elsewhere; force skips the
    // wait.
    if (!force && now - last_ < (terminal_ ? 0.25 : 10.0)) return;
    last_ = now;
    const std::string text = "orvandel-host: " + statusText(bridge_);
    if (terminal_) {
      // "\r" returns to the start of the line, and "\033[K" erases whatever a longer earlier text
      // left.
      std::fprintf(stderr, "\r%s\033[K", text.c_str());
      shown_ = true;
    } else {
      std::fprintf(stderr, "%s\n", text.c_str());
    }
    std::fflush(stderr);
  }

 private:
  const NmeaBridge& bridge_;
  bool enabled_, terminal_, shown_ = false;
  double last_;
};

// --realtime: epoch k is applied at (its UTC - the pacing base's UTC) after the
// base's wall time; a skipped epoch (a gap or a step back) becomes the new base.
// The wait shows the progress too: a log's batch of lines takes minutes to play.
void paceEpochs(NmeaBridge& bridge, ProgressLine& progress) {
  struct Base {
    bool set = false;
    double wall = 0, utc = 0;
  };
  // The base is held by a shared_ptr copied into the callback, so it outlives this function.
  // progress is taken by reference, so it must outlive the callback, which runNmeaBridge clears
  // before returning.
  auto base = std::make_shared<Base>();
  bridge.beforeEpoch = [base, &progress](const TimelineStep& step) {
    // The first step, and every Start or Skip, sets the base and runs at once.
    if (!base->set || step.kind != TimelineStep::Tick) {
      *base = {true, monotonicSeconds(), step.utcSeconds};
      return;
    }
    // For example, with the base at utc 100 and wall 5.0, a tick at utc 103 is due at wall 8.0.
    const double due = base->wall + (step.utcSeconds - base->utc);
    for (double now = monotonicSeconds(); now < due && !stopRequested(); now = monotonicSeconds()) {
      progress.show(false);
      // Sleeps in slices of at most 0.1 s, so a stop request is noticed and the progress line
      // updated in time.
      std::this_thread::sleep_for(std::chrono::duration<double>(std::min(0.1, due - now)));
    }
  };
}

}  // namespace

BridgeEnd runNmeaBridge(NmeaSource& source, NmeaBridge& bridge, const BridgeOptions& options,
                        std::string* error) {
  ProgressLine progress(bridge, options.progress);
  // Only a log is paced; a live source arrives at its own speed.
  const bool pacing = options.realtime && source.isLog();
  if (pacing) paceEpochs(bridge, progress);
  double lastInput = monotonicSeconds();
  BridgeEnd end = BridgeEnd::SourceEnded;
  std::vector<std::string> lines;
  for (;;) {
    if (stopRequested()) {
      end = BridgeEnd::Signal;
      break;
    }
    lines.clear();
    // Waits at most 200 ms, so signals, idle time and progress are checked at least that often.
    const NmeaSource::Status status = source.read(&lines, 200);
    // A live batch is whole also after a signal: what arrived is part of the
    // flight. A paced log's batch is only read ahead: the flight ends where the
    // replay stood.
    for (const std::string& l : lines) {
      // bridge.line returns false once the bridge has failed or finished, and the rest of the
      // batch is dropped.
      if (!bridge.line(l) || (pacing && stopRequested())) break;
      progress.show(false);
    }
    if (bridge.failed()) {
      end = BridgeEnd::RecorderFailed;
      *error = bridge.failure();
      break;
    }
    const double now = monotonicSeconds();
    // Idle time counts from the last batch that held any line, not from the last sentence used.
    if (!lines.empty()) lastInput = now;
    if (status == NmeaSource::Ended) break;
    if (status == NmeaSource::Failed) {
      end = BridgeEnd::ReadError;
      *error = source.error();
      break;
    }
    // A zero or negative idleEndSeconds turns the idle end off.
    if (options.idleEndSeconds > 0 && now - lastInput >= options.idleEndSeconds) {
      end = BridgeEnd::Idle;
      break;
    }
    progress.show(false);
  }
  // A failed recorder is not finished here, so this call neither stops nor kills its host nor
  // closes its fixes file.
  if (end != BridgeEnd::RecorderFailed) bridge.finish();
  // The callback may hold a reference to progress, which is destroyed on return.
  bridge.beforeEpoch = nullptr;
  return end;
}

// ---- the saved flight ----

std::string flightStamp(double utcSeconds) {
  // Formats UTC as YYYY-MM-DDTHHMMSSZ, with no colons in the time part, for use in file names.
  const std::time_t t = static_cast<std::time_t>(std::floor(utcSeconds));
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H%M%SZ", &tm);
  return text;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // releases the lock
}

bool FolderLock::acquire(std::string* error, bool* noDataFolder) {
  // The lock file is resolved through simpath in the simulator's data folder, like the other
  // simulator paths.
  const std::string path = simpath::resolve("DATA\\orvandel-host.lock");
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  *noDataFolder = fd_ < 0 && errno == ENOENT;
  if (fd_ < 0) {
    *error = "cannot create the lock file " + path + ": " + std::strerror(errno) +
             (*noDataFolder ? " (the simulator folder needs a data folder)" : "");
    return false;
  }
  // The lock is exclusive and non-blocking: a second process fails at once with EWOULDBLOCK
  // instead of waiting. The lock lasts as long as this descriptor stays open.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int why = errno;
    char pid[32] = {0};
    // The holder's pid is read from the start of the file and trimmed of trailing newlines and
    // spaces; if nothing is read, the message says "unknown".
    const ssize_t n = ::pread(fd_, pid, sizeof pid - 1, 0);
    std::string holder = n > 0 ? std::string(pid, static_cast<size_t>(n)) : "";
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
    ::close(fd_);
    fd_ = -1;
    if (why == EWOULDBLOCK)
      *error = "another orvandel-host (pid " + (holder.empty() ? std::string("unknown") : holder) +
               ") is recording in this simulator folder (lock " + path + ")";
    else
      *error = "cannot lock " + path + ": " + std::strerror(why);
    return false;
  }
  // This process's pid replaces whatever text an earlier holder left.
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Should this fail, a refusal says "pid unknown"; the lock holds all the same.
  const bool noted = ::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, pid.data(), pid.size(), 0) > 0;
  (void)noted;
  return true;
}

namespace {

// Appends to *out. After a failed fopen, errno is left as fopen set it, for the caller's message.
bool readWhole(const std::string& path, std::string* out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->append(buffer, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Written beside the target and renamed, so a failure never leaves half a file.
bool writeWhole(const std::string& path, const std::string& text) {
  const std::string partial = path + ".part";
  std::FILE* f = std::fopen(partial.c_str(), "wb");
  bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f) ok = std::fclose(f) == 0 && ok;
  // The rename happens only when both the write and the close succeeded; otherwise the partial
  // file is removed.
  ok = ok && std::rename(partial.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(partial.c_str());
  return ok;
}

}  // namespace

bool saveFlight(const NmeaBridge& bridge, std::string* datPath, std::string* gpxPath, std::string* error) {
  std::string track;
  if (!readWhole(bridge.trackPath(), &track)) {
    *error = "cannot read " + bridge.trackPath() + ": " + std::strerror(errno);
    return false;
  }
  const std::string folder = flightsFolder(bridge.archiveFolder(), error);
  if (folder.empty()) return false;
  std::string name = bridge.flightName();
  // With no fixes file there is no name yet, so the first free candidate is taken; the loop runs
  // until one is found.
  for (int n = 1; name.empty(); ++n) {
    const std::string candidate = flightNameCandidate(flightStamp(bridge.startUtc()) + bridge.archiveSuffix(), n);
    if (!flightNameTaken(folder, candidate)) name = candidate;
  }
  *datPath = folder + "/" + name + ".dat";
  *gpxPath = folder + "/" + name + ".gpx";
  if (!writeWhole(*datPath, track)) {
    *error = "cannot write " + *datPath + ": " + std::strerror(errno);
    return false;
  }

  // The GPX is made from the saved copy as TrackFile reads it, so it holds exactly the lines the
  // .dat counts as data.
  TrackFile saved(datPath->c_str());
  if (!saved.loaded) {
    *error = *datPath + " holds no data line; no GPX written";
    return false;
  }
  // Each point's time from the epoch that wrote it, so a gap the recording
  // skipped does not shift the times after it.
  std::vector<TrackPoint> points = saved.points;
  const std::vector<double>& times = bridge.lineTimes();
  // The epoch times are used only when there is one per point; otherwise the elapsed values
  // TrackFile read are kept. For example, a start of 1000 and line times 1000, 1001 and 1005 give
  // elapsed 0, 1 and 5.
  if (times.size() == points.size())
    for (size_t i = 0; i < points.size(); ++i) points[i].elapsed = times[i] - bridge.startUtc();
  const UtcTime start = utcFromSeconds(bridge.startUtc());
  const GpxResult gpx = trackToGpx(points, name, &start);
  if (!writeWhole(*gpxPath, gpx.document)) {
    *error = "cannot write " + *gpxPath + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string bridgeSummary(const NmeaBridge& bridge, BridgeEnd end, const std::string& error) {
  const BridgeCounts& c = bridge.counts();
  std::string s = "recording ended: ";
  switch (end) {
    case BridgeEnd::SourceEnded: s += "end of source"; break;
    case BridgeEnd::Signal: s += "stopped by a signal"; break;
    case BridgeEnd::Idle: s += "the source fell silent"; break;
    case BridgeEnd::ReadError: s += "read error: " + error; break;
    case BridgeEnd::RecorderFailed: s += error; break;
  }
  s += "\nepochs used: " + std::to_string(c.epochsUsed);
  s += "\nsentences used: " + std::to_string(c.sentencesUsed);
  s += "\nsentences not used (other types): " + std::to_string(c.outcomes[static_cast<int>(NmeaOutcome::NotUsed)]);
  std::string skipped;
  // Lists every outcome from Checksum up to Count in enum order and leaves out zero counts.
  // Backwards and Jump are labelled as epoch counts; the rest count sentences.
  for (int i = static_cast<int>(NmeaOutcome::Checksum); i < static_cast<int>(NmeaOutcome::Count); ++i) {
    if (!c.outcomes[i]) continue;
    const bool epochRule = i == static_cast<int>(NmeaOutcome::Backwards) || i == static_cast<int>(NmeaOutcome::Jump);
    skipped += (skipped.empty() ? "" : ", ") + std::to_string(c.outcomes[i]) + " " +
               nmeaOutcomeName(static_cast<NmeaOutcome>(i)) + (epochRule ? " (epochs)" : "");
  }
  s += "\nskipped: " + (skipped.empty() ? std::string("none") : skipped);
  s += "\nlines written: " + std::to_string(c.linesWritten);
  s += "\nfixes recorded: " + std::to_string(c.fixesRecorded);
  if (!bridge.fixesError().empty()) s += " (" + bridge.fixesError() + ")";
  return s + "\n";
}
