/*
 * Records a classroom session. The parent reads multiplayer datagrams, sorts them into students
 * through the roster, and forks recorder processes. It forks one recorder per multiplayer flight
 * and one per student with a source of its own; each recorder loads the plug-in afresh in that
 * student's folder. Fixes go to a recorder as 64-byte messages down a nonblocking pipe, and the
 * parent queues them while the pipe is full. Recorders answer on a second pipe with one-letter
 * lines: S for counts, F when a flight is named, D when one is saved, and X for a message. The
 * parent parses these lines into the student's row. run() sets up the folders and recovers flights
 * left by a killed session before it spawns any recorder, starts the source students before it
 * opens the port, and at the end flushes, closes and reaps every recorder before it prints the
 * summary.
 */
#include "bridge/class_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "bridge/class_roster.h"
#include "bridge/datagram_source.h"
#include "bridge/gpx_writer.h"
#include "bridge/nmea_bridge.h"
#include "common/sim_folder.h"
#include "common/simpath.h"
#include "geodata/track_file.h"

namespace {

// ---- what goes down a student's pipe ----

// One fix, fixed size (well under PIPE_BUF, so a write is never split).
struct FixMessage {
  int64_t utcBase;
  double clock, latitudeDeg, longitudeDeg, heightFt, speedKnots, courseDegTrue;
  // hasMotion is 1 or 0. The unused field pads the message to 64 bytes: 8 + 6 × 8 + 4 + 4.
  int32_t hasMotion, unused;
};
// The recorder reads in multiples of this size and carries a partial message over to its next
// read, so parent and child must agree on this exact layout.
static_assert(sizeof(FixMessage) == 64, "a fix message is 64 bytes");

FixMessage messageOf(const StudentFix& f) {
  return {f.utcBase, f.clock, f.latitudeDeg, f.longitudeDeg, f.heightFt, f.speedKnots, f.courseDegTrue, f.hasMotion ? 1 : 0, 0};
}

// A multiplayer fix as the epoch an NMEA receiver would have given.
NmeaEpoch epochOf(const FixMessage& m) {
  NmeaEpoch e;
  // Milliseconds from the clock alone, so the same packets give the same times
  // whatever the anchor (a live session's arrival, a capture's).
  const int64_t ms = m.utcBase * 1000 + std::llround(m.clock * 1000.0);
  // The day and the time of day come from one millisecond count. For example, utcBase 176400 and
  // clock 0.25 give ms 176,400,250, which is date 2 and timeMs 3,600,250.
  e.date = ms / 86400000;
  e.timeMs = ms % 86400000;
  e.latitude = m.latitudeDeg;
  e.longitude = m.longitudeDeg;
  e.hasAltitude = true;
  e.altitudeMetres = m.heightFt / kFeetPerMetre;
  // Without motion, the speed and course values are still copied but flagged absent.
  e.hasSpeed = e.hasCourse = m.hasMotion != 0;
  e.speedKnots = m.speedKnots;
  e.courseDegrees = m.courseDegTrue;
  e.sentences = 1;
  return e;
}

// Wall time is used only as the roster's clock for idle ends on a live port.
double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}
// Ages and rate limits use the steady clock, so a change to the system clock does not upset them.
double monotonic() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Loops over short writes and retries after EINTR. It returns false on any other error, including
// EAGAIN, or on a write of zero bytes.
bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool readWhole(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  // Fails only when the file cannot be opened.
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

// Written under another name and renamed, so it is whole or absent.
bool writeFileAtomically(const std::string& path, const std::string& text) {
  // The temporary file sits beside the target, so the rename stays within one filesystem and
  // replaces the target in one step.
  const std::string part = path + ".part";
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  // fsync before the rename, so the name never points at content that is not yet on disk.
  bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
  // close always runs, and a failed close fails the whole write too.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(part.c_str(), path.c_str()) == 0;
  // On any failure only the .part file is removed, and an existing file at path is left as it was.
  if (!ok) ::unlink(part.c_str());
  return ok;
}

bool exists(const std::string& path) {
  struct stat st;
  // lstat, so a link that is already there counts as existing even when its target is missing, and
  // the DATA link is not made twice.
  return ::lstat(path.c_str(), &st) == 0;
}

// ---- the recorder, in the student's own process ----

struct Recorder {
  std::string name;           // the student's folder name
  std::string studentFolder;  // absolute DATA/class/<NAME>
  std::string flightsFolder;  // absolute DATA/flights
  std::string pluginPath;
  // Passed unchanged to NmeaBridge.
  int mode = 1;
  // The write end of the status pipe, set in the child after the fork.
  int statusFd = -1;
};

// Every descriptor but the ones named is closed: a recorder must not hold the
// class's port, nor another student's pipes, open after the bridge is gone.
void closeAllBut(std::initializer_list<int> keep) {
  // The numbers are collected first and closed only after closedir. Closing while the listing is
  // being read would also close the directory's own descriptor.
  std::vector<int> fds;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      fds.push_back(std::atoi(e->d_name));
    }
    ::closedir(d);
  }
  for (int fd : fds) {
    // Standard input, output and error are always kept.
    bool kept = fd <= 2;
    for (int k : keep) kept = kept || fd == k;
    if (!kept) ::close(fd);
  }
}

void report(const Recorder& r, const std::string& line) { writeAll(r.statusFd, line + "\n"); }

// The student's simulator root: DATA/class/<NAME>/.sim with DATA linked back to
// DATA/class/<NAME>, so the plug-in's own path lands in the student's folder.
bool enterStudentRoot(const Recorder& r, std::string* error) {
  const std::string root = r.studentFolder + "/.sim";
  // EEXIST is accepted, so each later flight reuses the same root.
  if (::mkdir(root.c_str(), 0777) != 0 && errno != EEXIST) {
    *error = "cannot create " + root + ": " + std::strerror(errno);
    return false;
  }
  const std::string link = root + "/DATA";
  // The relative target ".." makes DATA inside .sim resolve to the student's folder.
  if (!exists(link) && ::symlink("..", link.c_str()) != 0) {
    *error = "cannot link " + link + ": " + std::strerror(errno);
    return false;
  }
  // After this, the plug-in's relative paths, and the "DATA" that status() checks, resolve inside
  // the student's folder.
  if (::chdir(root.c_str()) != 0) {
    *error = "cannot enter " + root + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// The marker holds the flight name on one line and its start UTC on the next, the two values
// recoverUnfinishedFlights reads back.
std::string markerPath(const Recorder& r) { return r.studentFolder + "/recording"; }

// One flight of the student: a fresh plug-in instance, as a pilot starting it.
class StudentFlight {
 public:
  // On failure error_ is set and bridge_ stays null, so callers must check ok() before calling
  // bridge().
  StudentFlight(const Recorder& r) : r_(r), host_(r.pluginPath) {
    host_.keepCalls = false;
    if (!host_.loaded || !host_.startUp()) {
      error_ = "the plug-in did not start: " + (host_.loaded ? std::string("bad answers") : host_.error);
      return;
    }
    host_.installMenu();
    host_.chooseMenuItem();
    // The last argument is today's day number since the Unix epoch.
    bridge_.reset(new NmeaBridge(host_, r.mode, static_cast<int64_t>(std::time(nullptr) / 86400)));
    // Archived flights are named after the flight with "-NAME" appended.
    bridge_->setArchive(r.flightsFolder, "-" + r.name);
  }
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  NmeaBridge& bridge() { return *bridge_; }

  // After each batch: the marker once the flight has a name, and the status.
  void afterBatch(double now) {
    NmeaBridge& b = *bridge_;
    // marked_ becomes true only if the marker write succeeds, so a failed write is tried again on
    // the next batch.
    if (b.started() && !marked_ && !b.flightName().empty()) {
      marked_ = writeFileAtomically(markerPath(r_), b.flightName() + "\n" + std::to_string(b.startUtc()) + "\n");
      report(r_, "F " + b.flightName());
    }
    // Status lines go out at most four times a second.
    if (now - lastStatus_ < 0.25) return;
    lastStatus_ = now;
    status();
  }
  void status() {
    NmeaBridge& b = *bridge_;
    // The student's folder (or the archive's) has no room left: the plug-in's
    // next line, or the record's next point, cannot be written.
    struct statvfs fs;
    // The disk counts as full if the fix record's error carries the ENOSPC text, or if either the
    // student's folder or the archive folder has no free blocks.
    bool diskFull = b.fixesError().find(std::strerror(ENOSPC)) != std::string::npos;
    for (const std::string& f : {std::string("DATA"), r_.flightsFolder})
      diskFull = diskFull || (::statvfs(f.c_str(), &fs) == 0 && fs.f_bavail == 0);
    char line[160];
    // The format "S epochs lines lastUtc full" must match the sscanf in drainStatus.
    std::snprintf(line, sizeof line, "S %ld %ld %.3f %d", b.counts().epochsUsed, b.counts().linesWritten,
                  b.lastUtc(), diskFull ? 1 : 0);
    report(r_, line);
  }

  // The flight is over: the plug-in stops, the flight is archived, the marker goes.
  bool end() {
    NmeaBridge& b = *bridge_;
    b.finish();
    host_.unload();
    // The last status comes after finish(), so the parent sees the final counts.
    status();
    // A flight that never started has no marker and nothing to archive, and it counts as a
    // success.
    if (!b.started()) return true;
    std::string dat, gpx, error;
    if (b.failed()) report(r_, "X " + b.failure());
    // If archiving fails, the marker stays, so the next start's recoverUnfinishedFlights archives
    // the track instead.
    if (!saveFlight(b, &dat, &gpx, &error)) {
      report(r_, "X the flight was not archived: " + error + " (DATA/class/" + r_.name + " keeps it)");
      return false;
    }
    ::unlink(markerPath(r_).c_str());
    report(r_, "D " + dat);
    if (!b.fixesError().empty()) report(r_, "X " + b.fixesError());
    // The flight succeeds only with no fix-record error and no bridge failure.
    return b.fixesError().empty() && !b.failed();
  }

 private:
  // A reference: the Recorder built in the child must outlive the flight.
  const Recorder& r_;
  StandInHost host_;
  std::unique_ptr<NmeaBridge> bridge_;
  std::string error_;
  bool marked_ = false;
  double lastStatus_ = 0;
};

// A multiplayer student: fixes from the pipe until the bridge closes it.
int recordFromPipe(const Recorder& r, int fixFd) {
  StudentFlight flight(r);
  if (!flight.ok()) {
    report(r, "X " + flight.error());
    return 1;
  }
  std::string pending;
  // Room for 64 whole messages per read.
  char buffer[64 * sizeof(FixMessage)];
  for (;;) {
    const ssize_t n = ::read(fixFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of file, when the parent closes its write end, ends the flight; so does any read error
    // other than EINTR.
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    size_t at = 0;
    // Only whole messages are decoded. A trailing partial one stays in pending until the next read
    // completes it.
    for (; at + sizeof(FixMessage) <= pending.size(); at += sizeof(FixMessage)) {
      FixMessage m;
      std::memcpy(&m, pending.data() + at, sizeof m);
      // A rejected message and those after it are not erased, since at does not move past them.
      if (!flight.bridge().addEpoch(epochOf(m))) break;
    }
    pending.erase(0, at);
    flight.afterBatch(monotonic());
    if (flight.bridge().failed()) break;
  }
  return flight.end() ? 0 : 1;
}

// An NMEA or gpsd student: its own source, flights ended by silence, a source
// that drops (gpsd restarting) opened again while the flight goes on.
int recordFromSource(const Recorder& r, const std::string& sourceText, double idleEnd) {
  std::string error;
  std::unique_ptr<NmeaSource> source = openNmeaSource(sourceText, &error);
  // A log that cannot be read is an error; a live source not up yet (a gpsd
  // started after the bridge) is asked again, as when it drops.
  if (!source && sourceText.rfind("file:", 0) == 0) {
    report(r, "X " + error);
    return 2;
  }
  if (!source) report(r, "X " + error + ", trying again: reconnecting");
  int status = 0;
  // Each pass of this loop is one flight with a fresh plug-in. It runs until a stop signal or
  // until a log is exhausted.
  while (!stopRequested()) {
    StudentFlight flight(r);
    if (!flight.ok()) {
      report(r, "X " + flight.error());
      return 1;
    }
    double lastInput = monotonic();
    bool sourceDone = false;
    std::vector<std::string> lines;
    while (!stopRequested()) {
      lines.clear();
      // A missing source reads as Ended, which leads to the reconnect path below. A live read
      // waits up to 200 ms.
      const NmeaSource::Status s = source ? source->read(&lines, 200) : NmeaSource::Ended;
      for (const std::string& l : lines)
        if (!flight.bridge().line(l)) break;
      const double now = monotonic();
      // Only lines move the idle clock, so a connected but silent source still ends the flight.
      if (!lines.empty()) lastInput = now;
      flight.afterBatch(now);
      if (flight.bridge().failed()) break;
      if (s == NmeaSource::Ended || s == NmeaSource::Failed) {
        // A log that is read to its end ends both this flight and the session for this student.
        if (source && source->isLog()) {
          sourceDone = true;
          break;
        }
        // A live source that went away is asked again once a second.
        if (source) report(r, "X source lost (" + (s == NmeaSource::Failed ? source->error() : "closed") +
                                  "), reconnecting");
        source.reset();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // If reopening fails, source stays null, so the "source lost" line is not repeated every
        // second; reopening is tried again each second.
        source = openNmeaSource(sourceText, &error);
      }
      // The idle end applies only to a started flight, and an idleEnd of 0 or less disables it.
      // For example, with idleEnd 30, last input at 100.0 and now at 130.2, the flight ends and
      // the next pass starts a new one.
      if (flight.bridge().started() && idleEnd > 0 && now - lastInput >= idleEnd) break;
    }
    // Once any flight fails, the status stays 1.
    if (!flight.end()) status = 1;
    if (sourceDone) break;
  }
  return status;
}

// ---- the bridge's side ----

struct Child {
  pid_t pid = -1;
  int fixFd = -1;     // write end of the fix pipe (multiplayer students)
  int statusFd = -1;  // read end of the status pipe
  std::string partial;
  // Drained by flushQueue, and cleared when the flight ends.
  std::deque<FixMessage> queue;  // fixes the pipe had no room for yet
};

struct Row {
  std::string name, source;
  // fixes and lines are the current recorder's counts. spawn adds them into the "before" totals,
  // so the table's totals keep growing across flights.
  long fixes = 0, lines = 0, fixesBefore = 0, linesBefore = 0;  // before: earlier flights
  double lastFixAt = -1;  // monotonic
  bool diskFull = false, flying = false;
  std::string failure;
  std::vector<std::string> saved, messages;
  Child child;
  // -1 for students with a source of their own; otherwise the student's index in the roster.
  int rosterIndex = -1;
};

class Session {
 public:
  Session(const ClassOptions& o, std::FILE* out) : o_(o), out_(out), roster_(o.idleEndSeconds) {}
  int run();

 private:
  bool prepareFolders();
  bool spawn(Row& row, const std::string& nmeaSource);
  void endFlight(Row& row);
  void waitChild(Row& row, bool block);
  void drainStatus(Row& row);
  void flushQueue(Row& row, bool wait);
  void onDatagram(const UdpDatagram& d);
  void showProgress(bool force);
  std::vector<StudentStatus> statuses() const;
  int summary();

  const ClassOptions& o_;
  std::FILE* out_;
  ClassRoster roster_;
  std::vector<std::unique_ptr<Row>> rows_;
  // Maps a roster index to its row; rows_ owns the rows.
  std::map<int, Row*> byRoster_;
  std::string classFolder_, flightsFolder_;
  std::unique_ptr<DatagramSource> mp_;
  double lastProgress_ = 0;
  bool terminal_ = false;
  // The number of lines drawn last time, used to move the cursor back up before a redraw.
  int tableLines_ = 0;
};

bool Session::prepareFolders() {
  const std::string data = simpath::resolve("DATA");
  struct stat st;
  if (::stat(data.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "orvandel-host: the simulator folder has no DATA folder\n");
    return false;
  }
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return false;
  // The paths are made absolute because recorders change into their student's root and still need
  // to reach these folders.
  const std::string base = std::string(cwd) + "/" + data;
  classFolder_ = base + "/class";
  flightsFolder_ = base + "/flights";
  // Existing folders are accepted.
  for (const std::string& f : {classFolder_, flightsFolder_})
    if (::mkdir(f.c_str(), 0777) != 0 && errno != EEXIST) {
      std::fprintf(stderr, "orvandel-host: cannot create %s: %s\n", f.c_str(), std::strerror(errno));
      return false;
    }
  return true;
}

bool Session::spawn(Row& row, const std::string& nmeaSource) {
  Recorder r;
  r.name = row.name;
  r.studentFolder = classFolder_ + "/" + row.name;
  r.flightsFolder = flightsFolder_;
  r.pluginPath = o_.pluginPath;
  r.mode = o_.mode;
  if (::mkdir(r.studentFolder.c_str(), 0777) != 0 && errno != EEXIST) {
    row.failure = "cannot create " + r.studentFolder + ": " + std::strerror(errno);
    return false;
  }
  // The fix pipe is made only for multiplayer students. Otherwise it stays at -1, and closeAllBut
  // keeps nothing extra for it.
  int fixPipe[2] = {-1, -1}, statusPipe[2];
  if ((nmeaSource.empty() && ::pipe2(fixPipe, O_CLOEXEC) != 0) || ::pipe2(statusPipe, O_CLOEXEC) != 0) {
    row.failure = std::string("no pipe: ") + std::strerror(errno);
    return false;
  }
  // stdio buffers are emptied before the fork, so the child starts with none of the parent's
  // pending output.
  std::fflush(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGINT, SIG_IGN);  // the terminal's ^C is the bridge's to handle
    ::signal(SIGPIPE, SIG_IGN);  // a bridge gone must not kill the recorder before it archives
    // A recorder outlives no bridge: one killed outright sends SIGTERM, which ends
    // the flight and archives it, so no orphan writes on beside the next session.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent's pid is taken before the fork. If the parent died before prctl took effect,
    // getppid differs and the child leaves at once.
    if (::getppid() != parent) ::_exit(1);
    // The child keeps only the read end of the fix pipe and the write end of the status pipe.
    closeAllBut({fixPipe[0], statusPipe[1]});
    r.statusFd = statusPipe[1];
    std::string error;
    if (!enterStudentRoot(r, &error)) {
      report(r, "X " + error);
      ::_exit(1);
    }
    ::_exit(nmeaSource.empty() ? recordFromPipe(r, fixPipe[0]) : recordFromSource(r, nmeaSource, o_.idleEndSeconds));
  }
  // The parent closes the child's ends so that end of file works both ways. The recorder sees it
  // when the parent closes fixFd, and the parent sees it when the recorder exits.
  if (fixPipe[0] >= 0) ::close(fixPipe[0]);
  ::close(statusPipe[1]);
  if (pid < 0) {
    row.failure = std::string("cannot start its recorder: ") + std::strerror(errno);
    if (fixPipe[1] >= 0) ::close(fixPipe[1]);
    ::close(statusPipe[0]);
    return false;
  }
  row.child.pid = pid;
  row.child.fixFd = fixPipe[1];
  row.child.statusFd = statusPipe[0];
  // A nonblocking fix pipe keeps a slow recorder from stalling the datagram loop. The 1 MiB pipe
  // holds 16,384 messages.
  if (row.child.fixFd >= 0) {
    ::fcntl(row.child.fixFd, F_SETFL, O_NONBLOCK);
    ::fcntl(row.child.fixFd, F_SETPIPE_SZ, 1 << 20);
  }
  ::fcntl(row.child.statusFd, F_SETFL, O_NONBLOCK);
  // The counts of the flight just ended move into the "before" totals, and the new recorder starts
  // from zero.
  row.fixesBefore += row.fixes;
  row.linesBefore += row.lines;
  row.fixes = row.lines = 0;
  row.diskFull = false;
  row.flying = true;
  return true;
}

void Session::flushQueue(Row& row, bool wait) {
  Child& c = row.child;
  // Each write is one message, smaller than PIPE_BUF, so it goes through whole or fails with
  // EAGAIN.
  while (!c.queue.empty() && c.fixFd >= 0) {
    const ssize_t n = ::write(c.fixFd, &c.queue.front(), sizeof(FixMessage));
    if (n == static_cast<ssize_t>(sizeof(FixMessage))) {
      c.queue.pop_front();
      continue;
    }
    if (n < 0 && errno == EAGAIN) {
      if (!wait) return;
      pollfd p{c.fixFd, POLLOUT, 0};
      // Waits at most one second per blocked write and then leaves the rest queued.
      if (::poll(&p, 1, 1000) <= 0) return;  // a recorder that takes no fixes holds up no one for long
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The recorder is gone: what it had not taken is not recorded.
    row.failure = row.failure.empty() ? "the recorder stopped taking fixes" : row.failure;
    c.queue.clear();
    ::close(c.fixFd);
    c.fixFd = -1;
  }
}

void Session::drainStatus(Row& row) {
  Child& c = row.child;
  if (c.statusFd < 0) return;
  char buffer[4096];
  for (;;) {
    // Reads until EAGAIN or end of file. End of file closes the descriptor, so later calls return
    // at once.
    const ssize_t n = ::read(c.statusFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {
      ::close(c.statusFd);
      c.statusFd = -1;
    }
    if (n <= 0) break;
    c.partial.append(buffer, static_cast<size_t>(n));
  }
  size_t nl;
  while ((nl = c.partial.find('\n')) != std::string::npos) {
    const std::string line = c.partial.substr(0, nl);
    c.partial.erase(0, nl + 1);
    // A line needs a letter and a space; rest is what follows them.
    if (line.size() < 2) continue;
    const std::string rest = line.substr(2);
    switch (line[0]) {
      case 'S': {
        long fixes = 0, lines = 0;
        double utc = 0;
        int full = 0;
        if (std::sscanf(rest.c_str(), "%ld %ld %lf %d", &fixes, &lines, &utc, &full) == 4) {
          // lastFixAt moves only when the fix count grows.
          if (fixes > row.fixes) row.lastFixAt = monotonic();
          row.fixes = fixes;
          row.lines = lines;
          // Disk full stays set until the next spawn clears it.
          row.diskFull = row.diskFull || full;
        }
        break;
      }
      case 'F': row.messages.push_back("flight " + rest); break;
      case 'D': row.saved.push_back(rest); break;
      case 'X':
        row.messages.push_back(rest);
        // Lines containing "reconnecting" are only messages. Any other X line becomes the row's
        // failure, replacing an earlier one.
        if (rest.find("reconnecting") == std::string::npos) row.failure = rest;
        break;
    }
  }
}

void Session::waitChild(Row& row, bool block) {
  Child& c = row.child;
  if (c.pid < 0) return;
  int status = 0;
  pid_t got;
  if (block) {
    // A recorder finishing its flight takes milliseconds; one that hangs is ended.
    const double until = monotonic() + 10;
    // Polls every 10 ms for up to 10 s. The status pipe is drained meanwhile, so a recorder
    // writing its last lines does not block on a full pipe.
    while ((got = ::waitpid(c.pid, &status, WNOHANG)) == 0 && monotonic() < until) {
      drainStatus(row);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (got == 0) {
      ::kill(c.pid, SIGKILL);
      got = ::waitpid(c.pid, &status, 0);
    }
  } else {
    got = ::waitpid(c.pid, &status, WNOHANG);
  }
  // The child is still running (non-blocking case), or waitpid failed: nothing changes.
  if (got != c.pid) return;
  c.pid = -1;
  // A final drain catches the lines written just before the exit.
  drainStatus(row);
  if (c.statusFd >= 0) {
    ::close(c.statusFd);
    c.statusFd = -1;
  }
  if (c.fixFd >= 0) {
    ::close(c.fixFd);
    c.fixFd = -1;
  }
  row.flying = false;
  // Death by a signal overrides any earlier failure; a nonzero exit sets one only if none is set.
  if (WIFSIGNALED(status))
    row.failure = "recorder failed: " + std::string(strsignal(WTERMSIG(status))) + " (its track file keeps what it wrote)";
  else if (WIFEXITED(status) && WEXITSTATUS(status) != 0 && row.failure.empty())
    row.failure = "recorder ended with status " + std::to_string(WEXITSTATUS(status));
}

void Session::endFlight(Row& row) {
  // Delivers what is queued, then closes the pipe so the recorder sees end of file and archives
  // the flight. Anything undelivered is dropped before the wait.
  flushQueue(row, true);
  if (row.child.fixFd >= 0) {
    ::close(row.child.fixFd);
    row.child.fixFd = -1;
  }
  row.child.queue.clear();
  waitChild(row, true);
}

void Session::onDatagram(const UdpDatagram& d) {
  StudentFix fix;
  const ClassRoster::Result r = roster_.datagram(d.payload.data(), d.payload.size(), d.source, d.captureTime, &fix);
  // A negative index means the datagram was not attributed to any student.
  if (r.student < 0) return;
  // A reference into the map, so a newly created row is stored in it directly.
  Row*& row = byRoster_[r.student];
  if (!row) {
    rows_.emplace_back(new Row);
    row = rows_.back().get();
    row->name = roster_.students()[r.student].name;
    row->rosterIndex = r.student;
  }
  row->source = "mp " + roster_.students()[r.student].address;
  // An ended flight is closed first. A new flight also ends a recorder that is still running, so
  // its archive completes before the next recorder starts.
  if (r.endedFlight) endFlight(*row);
  if (r.newFlight) {
    if (row->child.pid >= 0) endFlight(*row);  // the previous flight's archive first
    spawn(*row, "");
  }
  // Fixes are dropped while the student has no open fix pipe.
  if (r.fix && row->child.fixFd >= 0) {
    row->child.queue.push_back(messageOf(fix));
    // A replayed capture runs ahead of the recorders: it waits for them instead
    // of piling fixes up.
    flushQueue(*row, mp_->isCapture() && row->child.queue.size() > 4096);
  }
}

std::vector<StudentStatus> Session::statuses() const {
  std::vector<StudentStatus> out;
  const double now = monotonic();
  for (const auto& row : rows_) {
    StudentStatus s;
    s.name = row->name;
    s.source = row->source;
    s.fixes = row->fixesBefore + row->fixes;
    s.lines = row->linesBefore + row->lines;
    if (row->rosterIndex >= 0) s.skipped = roster_.students()[row->rosterIndex].skippedTotal();
    s.sinceLastFix = row->lastFixAt < 0 ? -1 : now - row->lastFixAt;
    // The state is chosen in order: disk full, then the failure text, then flying, then ended.
    s.state = row->diskFull ? "disk full" : !row->failure.empty() ? row->failure : row->flying ? "flying" : "ended";
    out.push_back(s);
  }
  return out;
}

void Session::showProgress(bool force) {
  if (!o_.progress) return;
  const double now = monotonic();
  // Redraws at most every 0.5 s on a terminal and every 10 s otherwise; force skips the wait.
  if (!force && now - lastProgress_ < (terminal_ ? 0.5 : 10.0)) return;
  lastProgress_ = now;
  const std::vector<StudentStatus> rows = statuses();
  if (terminal_) {
    // Redrawn in place: up over the last table, then each line cleared as written.
    std::string text = tableLines_ ? "\033[" + std::to_string(tableLines_) + "A" : "";
    const std::string table = classTable(rows);
    std::istringstream in(table);
    tableLines_ = 0;
    for (std::string line; std::getline(in, line); ++tableLines_) text += "\r" + line + "\033[K\n";
    std::fputs(text.c_str(), stderr);
  } else {
    // Without a terminal, one totals line is printed, plus a line for each student whose state is
    // neither flying nor ended.
    long fixes = 0, lines = 0, flying = 0;
    for (const StudentStatus& s : rows) {
      fixes += s.fixes;
      lines += s.lines;
      flying += s.state == "flying";
    }
    std::fprintf(stderr, "orvandel-host: class: %zu students, %ld flying, %s, %s\n", rows.size(), flying,
                 countOf(fixes, "fix", "fixes").c_str(), countOf(lines, "line written", "lines written").c_str());
    for (const StudentStatus& s : rows)
      if (s.state != "flying" && s.state != "ended")
        std::fprintf(stderr, "orvandel-host: %s: %s\n", s.name.c_str(), s.state.c_str());
  }
  std::fflush(stderr);
}

int Session::summary() {
  int status = 0;
  std::fprintf(out_, "class session ended\n");
  std::fputs(classTable(statuses()).c_str(), out_);
  for (const auto& row : rows_) {
    std::fprintf(out_, "%s:\n", row->name.c_str());
    if (row->rosterIndex >= 0) {
      const Student& s = roster_.students()[row->rosterIndex];
      std::fprintf(out_, "  callsign %s from %s, %s, %s\n", s.callsign.c_str(), s.address.c_str(),
                   countOf(s.packets, "packet", "packets").c_str(), countOf(s.flights, "flight", "flights").c_str());
      for (int k = 0; k < kSkipReasons; ++k)
        if (s.skipped[k]) std::fprintf(out_, "  skipped: %ld %s\n", s.skipped[k], skipReasonName(k));
    }
    for (const std::string& m : row->messages) std::fprintf(out_, "  %s\n", m.c_str());
    for (const std::string& f : row->saved) std::fprintf(out_, "  flight saved: %s\n", f.c_str());
    if (row->diskFull) std::fprintf(out_, "  the disk filled: its record stops where the disk was full\n");
    // The exit status is 1 if any student failed or filled the disk.
    if (!row->failure.empty() || row->diskFull) status = 1;
  }
  // Skip counts for datagrams the roster could not attribute to any student.
  const long* lost = roster_.unattributed();
  for (int k = 0; k < kSkipReasons; ++k)
    if (lost[k]) std::fprintf(out_, "unknown senders: %ld %s\n", lost[k], skipReasonName(k));
  std::fflush(out_);
  return status;
}

int Session::run() {
  // Whether stderr is a terminal decides between the redrawn table and periodic lines.
  terminal_ = ::isatty(2) != 0;
  if (!prepareFolders()) return 3;
  // Recovery runs before any recorder starts, so only markers left by an earlier session are
  // archived.
  for (const std::string& line : recoverUnfinishedFlights(classFolder_, flightsFolder_))
    std::fprintf(out_, "%s\n", line.c_str());
  ::signal(SIGPIPE, SIG_IGN);
  installStopSignals();

  // Students with sources of their own start first, so they hold no copy of
  // the class's port.
  for (const auto& [name, source] : o_.students) {
    rows_.emplace_back(new Row);
    Row& row = *rows_.back();
    row.name = name;
    row.source = source;
    spawn(row, source);
  }
  if (!o_.mp.empty()) {
    std::string error;
    mp_ = openDatagramSource(o_.mp, &error);
    if (!mp_) {
      std::fprintf(stderr, "orvandel-host: %s\n", error.c_str());
      // If the port cannot be opened, the recorders already started for source students are
      // stopped and reaped before returning 2.
      for (auto& row : rows_) ::kill(row->child.pid, SIGTERM);
      for (auto& row : rows_) waitChild(*row, true);
      return 2;
    }
  }

  std::vector<UdpDatagram> datagrams;
  // Without a multiplayer source, the loop counts the source as ended from the start and runs
  // until the source students are done.
  bool mpEnded = !mp_;
  while (!stopRequested()) {
    datagrams.clear();
    if (mp_ && !mpEnded) {
      const DatagramSource::Status s = mp_->read(&datagrams, 200);
      if (s == DatagramSource::Ended) mpEnded = true;
      if (s == DatagramSource::Failed) {
        std::fprintf(stderr, "orvandel-host: %s\n", mp_->error().c_str());
        mpEnded = true;
      }
    } else {
      // Paces the loop when there is nothing to read.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (const UdpDatagram& d : datagrams) onDatagram(d);
    if (mp_) {
      // A capture's idle ends use the capture's own clock; a live port uses wall time.
      const double now = mp_->isCapture() ? mp_->now() : wallSeconds();
      for (int i : roster_.endIdle(now))
        if (byRoster_[i]) endFlight(*byRoster_[i]);
    }
    bool sourcesAlive = false;  // students with sources of their own
    for (auto& row : rows_) {
      flushQueue(*row, false);
      drainStatus(*row);
      waitChild(*row, false);
      // Only rows outside the roster count as recorders with sources of their own.
      sourcesAlive = sourcesAlive || (row->rosterIndex < 0 && row->child.pid >= 0);
    }
    showProgress(false);
    // A capture's session is over at its end, once the students with sources of
    // their own are done too; a port goes on until a signal.
    if (mpEnded && !sourcesAlive) break;
  }
  roster_.endAll();
  for (auto& row : rows_) {
    // Multiplayer recorders end on end of file once their pipe is closed; source recorders are
    // sent SIGTERM.
    if (row->child.fixFd >= 0) flushQueue(*row, true);
    if (row->child.fixFd >= 0) {
      ::close(row->child.fixFd);
      row->child.fixFd = -1;
    }
    if (row->child.pid >= 0 && row->rosterIndex < 0) ::kill(row->child.pid, SIGTERM);
  }
  // Each recorder gets up to 10 s to archive before it is killed.
  for (auto& row : rows_) waitChild(*row, true);
  showProgress(true);
  return summary();
}

}  // namespace

std::string classTable(const std::vector<StudentStatus>& rows) {
  char line[512];
  std::snprintf(line, sizeof line, "%-12s %-26s %7s %7s %8s %7s  %s\n", "student", "source", "fixes", "lines",
                "last fix", "skipped", "state");
  std::string text = line;
  for (const StudentStatus& s : rows) {
    // "-" until the student's first fix.
    char since[16] = "-";
    if (s.sinceLastFix >= 0) std::snprintf(since, sizeof since, "%.0f s", s.sinceLastFix);
    // The precisions cut names to 12 characters and sources to 26, so the columns stay aligned.
    std::snprintf(line, sizeof line, "%-12.12s %-26.26s %7ld %7ld %8s %7ld  %s\n", s.name.c_str(), s.source.c_str(),
                  s.fixes, s.lines, since, s.skipped, s.state.c_str());
    text += line;
  }
  return text;
}

bool parseStudentOption(const std::string& text, std::string* name, std::string* source) {
  const size_t eq = text.find('=');
  // Splits at the first '=', so the source may itself contain '='. For example, "ANNA=file:x.log"
  // gives ANNA and file:x.log.
  if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) return false;
  *name = text.substr(0, eq);
  *source = text.substr(eq + 1);
  // The name must already be in the form studentFolderName gives, and it cannot be "." or "..".
  return studentFolderName(*name) == *name && *name != "." && *name != "..";
}

std::vector<std::string> recoverUnfinishedFlights(const std::string& classFolder, const std::string& flightsFolder) {
  std::vector<std::string> log;
  DIR* d = ::opendir(classFolder.c_str());
  // With no class folder there is nothing to recover.
  if (!d) return log;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  ::closedir(d);
  // Sorted, so the log lists students in a stable order.
  std::sort(names.begin(), names.end());
  for (const std::string& student : names) {
    const std::string folder = classFolder + "/" + student;
    std::string marker, track;
    if (!readWhole(folder + "/recording", &marker)) continue;
    std::istringstream in(marker);
    std::string flight;
    double start = 0;
    // The marker must give a name and then a number. A name containing '/' is refused, since it
    // becomes a file name in flightsFolder.
    if (!(in >> flight >> start) || flight.find('/') != std::string::npos) {
      log.push_back(student + ": an unreadable marker of an unfinished flight; its track stays in " + folder);
      continue;
    }
    // With no track file there is nothing to archive, and only the marker goes.
    if (!readWhole(folder + "/" + SimFolder::kTrackFileName, &track)) {
      ::unlink((folder + "/recording").c_str());
      continue;
    }
    // Never over an archived flight: a name that is taken gets a suffix.
    std::string name = flight;
    // For example, if "F.dat" exists, the flight is saved as F-recovered-2, or F-recovered-3 if
    // that is taken too.
    for (int n = 2; exists(flightsFolder + "/" + name + ".dat"); ++n) name = flight + "-recovered-" + std::to_string(n);
    const std::string dat = flightsFolder + "/" + name + ".dat";
    if (!writeFileAtomically(dat, track)) {
      log.push_back(student + ": cannot archive its unfinished flight as " + dat + ": " + std::strerror(errno));
      continue;
    }
    TrackFile saved(dat.c_str());
    // The GPX is written only if the archived track loads, and a failed GPX write is not reported.
    if (saved.loaded) {
      const UtcTime begin = utcFromSeconds(start);
      writeFileAtomically(flightsFolder + "/" + name + ".gpx", trackToGpx(saved.points, name, &begin).document);
    }
    // The full-rate record of a killed recorder lacks its closing tags.
    const std::string fixes = flightsFolder + "/" + flight + ".fixes.gpx";
    std::string record;
    // The closing tags are appended only when they are missing.
    if (readWhole(fixes, &record) && record.find("</gpx>") == std::string::npos) {
      std::ofstream tail(fixes, std::ios::app);
      tail << kGpxFixesTail;
    }
    ::unlink((folder + "/recording").c_str());
    log.push_back(student + ": the unfinished flight of an earlier session archived: " + dat);
  }
  return log;
}

int runClass(const ClassOptions& options, std::FILE* out) {
  Session session(options, out);
  return session.run();
}
