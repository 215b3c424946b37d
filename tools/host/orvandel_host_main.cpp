// orvandel-host: loads the plug-in, records one flight with it in a simulator
// folder, and prints what the plug-in asked of the host. The flight is a script,
// a generated straight line, or live NMEA fixes (--nmea), which turn the stand-in
// host into a bridge from a GPS receiver or a simulator's NMEA output.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifndef ORVANDEL_HOST_NO_CLASS  // the 32-bit test build: no 32-bit GeographicLib or libpcap
#include "bridge/class_session.h"
#endif
#include "bridge/nmea_bridge.h"
#include "bridge/stand_in_host.h"
#include "common/cli.h"
#include "common/installed.h"
#include "common/sim_folder.h"
#include "common/simpath.h"
#include "host/cli_description.h"  // made from orvandel-host.cli

namespace {

// Usage problems after the arguments were read (a script, a missing option).
const cli::Parser* arguments = nullptr;

// Only valid once parseArguments has stored the parser in arguments.
int usage(const char* why) { return arguments->usageError(why ? why : ""); }

// The whole text must be a number: null, empty or "12abc" give false and leave out unchanged.
bool number(const char* text, double* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (*end != '\0') return false;
  *out = v;
  return true;
}

const int kContinue = cli::kContinue;  // a step went well: go on

// The plug-in the package installed beside this program, else the one of its build.
std::string defaultPlugin() {
  const std::string packaged = installed::file(std::string("lib/") + installed::kPackage + "/plugin/OrvandelDLL.so");
  // An empty result means no packaged plug-in, so the path fixed at build time is used.
  return packaged.empty() ? ORVANDEL_DEFAULT_PLUGIN : packaged;
}

// A file source's relative path made absolute now, while the current folder is
// the one the user typed it in (the class's recorders run in other folders).
[[maybe_unused]] std::string absoluteFileSource(const std::string& text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  // Left unchanged without the prefix, with nothing after it, with an absolute path, or for "-";
  // "pcap:cap/a.pcap" typed in /work becomes "pcap:/work/cap/a.pcap". A failed getcwd also leaves
  // it unchanged.
  if (text.compare(0, n, prefix) != 0 || text.size() == n || text[n] == '/' || text.substr(n) == "-") return text;
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return text;
  return std::string(prefix) + cwd + "/" + text.substr(n);
}

struct Options {
  std::string plugin;
  std::string folder, script, nmea, mp;
  std::vector<std::pair<std::string, std::string>> students;
  int mode = 1;
  bool quiet = false, haveTicks = false, realtime = false, classroom = false;
  double ticks = 0, speed = 338, aux = 0, dt = 1, lat = 171000, lon = 30600, alt = 3000, heading = 90;
  double idleEnd = 0;
};

int parseArguments(int argc, char** argv, cli::Parser& args, Options* o) {
  arguments = &args;
  args.unknownMessage("unknown argument ");
  // Guards against a missing value before number reads it.
  auto numberOf = [](const char* v, double* out) { return v && number(v, out); };
  args.flag("--quiet", &o->quiet);
  args.flag("--realtime", &o->realtime);
#ifndef ORVANDEL_HOST_NO_CLASS
  args.flag("--class", &o->classroom);
  args.on("--mp", [o](const char* v) -> std::string {
    if (!v) return "--mp needs udp:[ADDR:]PORT or pcap:FILE";
    o->mp = absoluteFileSource(v, "pcap:");
    return "";
  });
  args.on("--student", [o](const char* v) -> std::string {
    std::string name, source;
    if (!v || !parseStudentOption(v, &name, &source))
      return "--student needs NAME=SOURCE, NAME of letters, digits, '-' and '_'";
    for (const auto& s : o->students)
      if (s.first == name) return "two students named " + name;
    o->students.emplace_back(name, absoluteFileSource(source, "file:"));
    return "";
  });
#endif
  // Each pair is copied into the binding, and target is captured by name with an initializer
  // because C++17 lambdas cannot capture structured bindings.
  for (auto [name, target] : {std::pair<const char*, std::string*>{"--plugin", &o->plugin}, {"--dir", &o->folder},
                              {"--script", &o->script}, {"--nmea", &o->nmea}})
    args.on(name, [target = target](const char* v) { return (*target = v ? v : "", std::string()); });
  args.on("--mode", [o, numberOf](const char* v) -> std::string {
    double m;
    if (!numberOf(v, &m) || (m != 1 && m != 5)) return "--mode is 1 or 5";
    o->mode = static_cast<int>(m);
    return "";
  });
  args.on("--ticks", [o, numberOf](const char* v) -> std::string {
    // The comparison with its long cast rejects fractions: 2.5 becomes 2, which differs, so it
    // fails.
    if (!numberOf(v, &o->ticks) || o->ticks < 0 || o->ticks > 100000000 || o->ticks != static_cast<long>(o->ticks))
      return "--ticks needs a whole number >= 0";
    o->haveTicks = true;
    return "";
  });
  args.on("--idle-end", [o, numberOf](const char* v) -> std::string {
    // Written as !(idleEnd > 0) so NaN is rejected too.
    if (!numberOf(v, &o->idleEnd) || !(o->idleEnd > 0) || o->idleEnd > 86400)
      return "--idle-end needs a number of seconds above 0";
    return "";
  });
  for (auto [name, target] : {std::pair<const char*, double*>{"--speed", &o->speed}, {"--aux", &o->aux},
                              {"--dt", &o->dt}, {"--start-lat", &o->lat}, {"--start-lon", &o->lon},
                              {"--alt", &o->alt}, {"--heading", &o->heading}}) {
    const std::string option = name;
    args.on(name, [option, target = target, numberOf](const char* v) {
      return numberOf(v, target) ? std::string() : option + " needs a number";
    });
  }
  if (const int status = args.parse(argc, argv); status != cli::kContinue) return status;
  if (!args.positional().empty()) return usage(("unknown argument " + args.positional()[0]).c_str());
  // Class mode takes its own sources only, and when --idle-end is not given it defaults to 30
  // seconds.
  if (o->classroom) {
    if (!o->script.empty() || o->haveTicks || !o->nmea.empty() || o->realtime)
      return usage("--class takes --mp and --student, not --script, --ticks, --nmea or --realtime");
    if (o->mp.empty() && o->students.empty()) return usage("--class needs --mp SOURCE or --student NAME=SOURCE");
    if (o->idleEnd == 0) o->idleEnd = 30;
    return kContinue;
  }
  if (!o->mp.empty() || !o->students.empty()) return usage("--mp and --student go with --class");
  // Exactly one flight source: a script, a generated line, or NMEA.
  const int flights = (o->script.empty() ? 0 : 1) + (o->haveTicks ? 1 : 0) + (o->nmea.empty() ? 0 : 1);
  if (flights != 1) return usage("give one of --script FILE, --ticks N or --nmea SOURCE");
  // idleEnd starts at 0, so any value above 0 means --idle-end was given.
  if (o->nmea.empty() && (o->realtime || o->idleEnd > 0)) return usage("--realtime and --idle-end go with --nmea");
  return kContinue;
}

// A script is read whole and parsed, a bad one ending with status 2; otherwise ticks samples of a
// straight line are generated from the start position, heading and speed options.
int loadSamples(const Options& o, std::vector<FlightSample>* samples) {
  if (!o.script.empty()) {
    std::ifstream in(o.script, std::ios::binary);
    if (!in) return usage(("cannot read script " + o.script).c_str());
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!parseFlightScript(text.str(), samples, &error)) {
      std::fprintf(stderr, "orvandel-host: %s: %s\n", o.script.c_str(), error.c_str());
      return 2;
    }
  } else {
    *samples = straightFlight(static_cast<int>(o.ticks), o.lat, o.lon, o.alt, o.heading,
                              static_cast<float>(o.speed), o.aux, static_cast<float>(o.dt));
  }
  return kContinue;
}

// dlopen searches the library path for a bare name, and the folder changes later.
int findPlugin(const Options& o, std::string* pluginPath) {
  char resolved[PATH_MAX];
  // realpath fails when the file is missing; the absolute path stays valid after enterFolder
  // changes the current folder.
  if (!::realpath(o.plugin.c_str(), resolved)) {
    std::fprintf(stderr, "orvandel-host: plug-in not found: %s\n", o.plugin.c_str());
    return 1;
  }
  *pluginPath = resolved;
  return kContinue;
}

int enterFolder(const Options& o) {
  // No --dir leaves the current folder as the simulator folder.
  if (!o.folder.empty() && ::chdir(o.folder.c_str()) != 0) {
    std::fprintf(stderr, "orvandel-host: cannot enter simulator folder %s: %s\n", o.folder.c_str(),
                 std::strerror(errno));
    return 2;
  }
  return kContinue;
}

// The host's start-up calls, then the menu item chosen, as the pilot would.
int startPlugin(StandInHost& host, const std::string& pluginPath, bool log) {
  if (!host.loaded) {
    std::fprintf(stderr, "orvandel-host: cannot load %s: %s\n", pluginPath.c_str(), host.error.c_str());
    return 1;
  }
  // Every call the plug-in makes to the host is printed, indented under the step that caused it.
  if (log) host.onCall = [](const std::string& call) { std::printf("  %s\n", call.c_str()); };
  auto say = [&](const std::string& text) {
    if (log) std::printf("%s\n", text.c_str());
  };
  int32_t version = host.getSDKVersion();
  say("DLLGetSDKVersion() -> " + std::to_string(version));
  int32_t privateResult = host.initPrivate(42);
  say("DLLInitPrivate(table, 42) -> " + std::to_string(privateResult));
  int32_t initResult = host.init(0x5157u);
  say("DLLInit(callbacks, info, 0x5157) -> " + std::to_string(initResult));
  int32_t reference = host.getReferenceNumber();
  say("DLLGetReferenceNumber() -> " + std::to_string(reference));
  if (log) std::printf("plug-in \"%.127s\", version \"%.127s\"\n", host.info.name, host.info.version);
  // The set-up passes only with version 200, 42 echoed back by initPrivate, 1 from init and
  // reference 42; any other answer ends with 1 before the menu is installed.
  if (version != 200 || privateResult != 42 || initResult != 1 || reference != 42) {
    std::fprintf(stderr, "orvandel-host: the plug-in did not answer its set-up calls as expected\n");
    return 1;
  }
  say("installMenu");
  host.installMenu();
  say("menu: Plugins > Orvandel");
  host.chooseMenuItem();
  return kContinue;
}

// The same steps as runRecordingSession, with a line per step for the reader.
void recordSamples(StandInHost& host, const Options& o, const std::vector<FlightSample>& samples) {
  auto say = [&](const std::string& text) {
    if (!o.quiet) std::printf("%s\n", text.c_str());
  };
  // The host's aircraft holds the first sample before the start control is pressed.
  if (!samples.empty()) host.aircraft = samples.front();
  say(std::string("press ") + (o.mode == 5 ? "bt5m" : "bt1m"));
  host.pressControl(o.mode == 5 ? tags::startMode5 : tags::startMode1);
  for (size_t i = 0; i < samples.size(); ++i) {
    say("tick " + std::to_string(i + 1));
    host.fly(samples[i]);
  }
  say("press dsbl");
  host.pressControl(tags::stop);
  say("DLLKill()");
  host.kill();
}

// A track older than the start of this run was not written by it and counts as missing (status 3);
// otherwise any host problem gives 1, none gives 0.
int checkTrackWritten(StandInHost& host, const Options& o, size_t ticks, std::time_t began) {
  for (const std::string& p : host.problems) std::fprintf(stderr, "orvandel-host: %s\n", p.c_str());
  const std::string track = simpath::resolve(SimFolder::kRecordedTrackFile);
  struct stat st;
  if (::stat(track.c_str(), &st) != 0 || st.st_mtime < began) {
    std::fprintf(stderr, "orvandel-host: no track file written (%s); the simulator folder needs a data folder\n",
                 track.c_str());
    return 3;
  }
  if (!o.quiet) std::printf("track: %s, %zu ticks, mode %d\n", track.c_str(), ticks, o.mode);
  return host.problems.empty() ? 0 : 1;
}

// --nmea: live fixes through the plug-in until the source ends or a signal comes.
int bridgeNmea(StandInHost& host, NmeaSource& source, const Options& o) {
  // The current UTC day number, seconds since the epoch divided by 86400, goes to the bridge.
  NmeaBridge bridge(host, o.mode, static_cast<int64_t>(std::time(nullptr) / 86400));
  BridgeOptions options;
  options.realtime = o.realtime;
  options.progress = !o.quiet;
  options.idleEndSeconds = o.idleEnd;
  std::string error;
  const BridgeEnd end = runNmeaBridge(source, bridge, options, &error);
  // Problems are read after unload, so they include any raised while unloading.
  host.unload();
  for (const std::string& p : host.problems) std::fprintf(stderr, "orvandel-host: %s\n", p.c_str());
  std::fputs(bridgeSummary(bridge, end, error).c_str(), stdout);
  // Status 3 when the recorder failed or no fix started a recording; 1 for a failed save, an
  // incomplete full-rate record, host problems or a read error; else 0.
  if (end == BridgeEnd::RecorderFailed) {
    std::fprintf(stderr, "orvandel-host: %s\n", error.c_str());
    return 3;
  }
  if (!bridge.started()) {
    std::fprintf(stderr, "orvandel-host: no valid fix came: nothing recorded\n");
    return 3;
  }
  std::printf("track: %s\n", bridge.trackPath().c_str());
  std::string dat, gpx;
  if (!saveFlight(bridge, &dat, &gpx, &error)) {
    std::fprintf(stderr, "orvandel-host: the flight was not saved: %s (the track file stays as written)\n",
                 error.c_str());
    return 1;
  }
  std::printf("flight saved: %s\ngpx: %s\n", dat.c_str(), gpx.c_str());
  if (!bridge.fixesPath().empty()) std::printf("fixes: %s\n", bridge.fixesPath().c_str());
  // Standard output is flushed before the error message so the two keep their order on one
  // terminal.
  std::fflush(stdout);
  if (!bridge.fixesError().empty()) {
    std::fprintf(stderr, "orvandel-host: the full-rate record is missing or incomplete: %s\n",
                 bridge.fixesError().c_str());
    return 1;
  }
  return host.problems.empty() && end != BridgeEnd::ReadError ? 0 : 1;
}

#ifdef ORVANDEL_HOST_NO_CLASS
int classroom(const Options&) { return usage("this build has no --class"); }
#else
// --class: the whole session, then its summary.
int classroom(const Options& o) {
  std::string pluginPath;
  if (int r = findPlugin(o, &pluginPath); r != kContinue) return r;
  if (int r = enterFolder(o); r != kContinue) return r;
  // The lock is held through runClass; failing to take it gives 3 when there is no data folder,
  // else 2.
  FolderLock lock;  // one bridge per folder, a class's or a single one
  std::string error;
  bool noDataFolder = false;
  if (!lock.acquire(&error, &noDataFolder)) {
    std::fprintf(stderr, "orvandel-host: %s\n", error.c_str());
    return noDataFolder ? 3 : 2;
  }
  ClassOptions c;
  c.mp = o.mp;
  c.students = o.students;
  c.pluginPath = pluginPath;
  c.mode = o.mode;
  c.idleEndSeconds = o.idleEnd;
  c.progress = !o.quiet;
  return runClass(c, stdout);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // Set before parsing so that --plugin overrides it.
  o.plugin = defaultPlugin();
  cli::Parser args(kCliDescription);
  if (int r = parseArguments(argc, argv, args, &o); r != kContinue) return r;
  if (o.classroom) return classroom(o);
  std::vector<FlightSample> samples;
  // Samples are loaded before anything changes folder, so a relative script path is taken from the
  // current folder.
  if (o.nmea.empty()) {
    if (int r = loadSamples(o, &samples); r != kContinue) return r;
  }
  std::string pluginPath;
  if (int r = findPlugin(o, &pluginPath); r != kContinue) return r;
  // Opened before the plug-in loads, so a wrong source costs nothing, and before
  // entering SIMFOLDER, so a file: path is relative to the current folder.
  std::unique_ptr<NmeaSource> source;
  if (!o.nmea.empty()) {
    std::string error;
    source = openNmeaSource(o.nmea, &error);
    if (!source) {
      std::fprintf(stderr, "orvandel-host: %s\n", error.c_str());
      return 2;
    }
  }
  if (int r = enterFolder(o); r != kContinue) return r;
  // Only an NMEA run acquires the lock; the other runs leave it unacquired.
  FolderLock lock;  // held to the end of the process
  if (source) {
    std::string error;
    bool noDataFolder = false;
    if (!lock.acquire(&error, &noDataFolder)) {
      std::fprintf(stderr, "orvandel-host: %s\n", error.c_str());
      return noDataFolder ? 3 : 2;
    }
    // Stop signals are installed only for NMEA, whose bridge runs until the source ends or a
    // signal comes.
    installStopSignals();
  }

  // Taken before the plug-in starts, so checkTrackWritten can tell a track of this run from an
  // older one.
  const std::time_t began = std::time(nullptr);
  StandInHost host(pluginPath);
  // Calls are logged unless --quiet is given, and never with an NMEA source.
  if (int r = startPlugin(host, pluginPath, !o.quiet && !source); r != kContinue) return r;
  if (source) return bridgeNmea(host, *source, o);
  recordSamples(host, o, samples);
  host.unload();
  return checkTrackWritten(host, o, samples.size(), began);
}
