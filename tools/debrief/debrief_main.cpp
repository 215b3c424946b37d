// debrief [--json | --csv] [--svg OUT.svg] SIMFOLDER [TRACK.dat]
//
// Enters the simulator folder, loads and resolves its exercises against the navaid
// table exactly as the viewer does, reads the track through the viewer's reader,
// and writes how well each exercise was flown. The library's own messages (a
// navaid not found, a bad track file) are printed on standard output by design;
// here they are moved to standard error so that the JSON or CSV stays clean.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "debrief/debrief.h"
#include "debrief/debrief_class.h"
#include "debrief/debrief_grade.h"
#include "debrief/debrief_output.h"
#include "debrief/debrief_run.h"
#include "debrief/flight_record.h"
#include "geodata/nav_database.h"
#include "geodata/track_file.h"
#include "exercises/ifr_exercise_set.h"
#include "common/simpath.h"
#include "common/cli.h"
#include "debrief/cli_description.h"  // made from debrief.cli

namespace {


// While alive, what the loaders print on standard output goes to standard error.
class StdoutToStderr {
 public:
  StdoutToStderr() {
    std::fflush(stdout);
    tmp_ = std::tmpfile();
    if (tmp_ == nullptr) return;
    saved_ = ::dup(STDOUT_FILENO);
    if (saved_ < 0 || ::dup2(::fileno(tmp_), STDOUT_FILENO) < 0) {
      std::fclose(tmp_);
      tmp_ = nullptr;
    }
  }
  ~StdoutToStderr() {
    if (tmp_ == nullptr) return;
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    std::rewind(tmp_);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, tmp_)) > 0) std::fwrite(buf, 1, n, stderr);
    std::fclose(tmp_);
  }
  StdoutToStderr(const StdoutToStderr&) = delete;
  StdoutToStderr& operator=(const StdoutToStderr&) = delete;

 private:
  std::FILE* tmp_ = nullptr;
  int saved_ = -1;
};

bool readable(const char* path) {
  std::FILE* f = simpath::open(path, "r");
  if (f) std::fclose(f);
  return f != nullptr;
}

enum Format { Text, Json, Csv };

// Writes `write`'s output to `path`; false when it cannot be written.
template <class Write>
bool writeFile(const std::string& path, Write write) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  bool ok = f != nullptr;
  if (f) {
    write(f);
    ok = !std::ferror(f);
    ok = std::fclose(f) == 0 && ok;
  }
  return ok;
}

// The classroom in the current folder (the simulator's root, named `folder` on the
// command line): every student's track file in DATA/class/<NAME>/ measured as the
// single one is. A student whose track cannot be read is reported and left out;
// the others are measured. `svgFolder`: one SVG per student there, <NAME>.svg.
int debriefClass(const std::string& folder, const IfrExerciseSet& set, const NavDatabase& database, Standard standard,
                 double minDuration, bool sparseOnly, Format format, const std::string& svgFolder) {
  const std::string classFolder = simpath::resolve("DATA/class");
  std::error_code ec;
  if (!std::filesystem::is_directory(classFolder, ec)) {
    std::fprintf(stderr, "debrief: no classroom in %s/%s (orvandel-host --class records one there)\n", folder.c_str(),
                 classFolder.c_str());
    return 1;
  }
  ClassReport c;
  c.folder = folder + "/" + classFolder;
  c.title = set.name();
  c.standard = standard;
  c.minDurationS = minDuration;
  // The columns: each exercise as it resolved, measured on no track.
  DebriefReport none;
  bool ok = measureFlight(&none, FlightRecord{}, set, database.vors, database.ndbs, standard, minDuration);
  c.exercises = std::move(none.exercises);
  for (const std::string& name : classStudents(classFolder)) {
    ClassStudent s;
    s.name = name;
    const std::string path = simpath::resolve(classFolder + "/" + name + "/__ORVANDEL.dat");
    const std::string shown = folder + "/" + path;
    std::unique_ptr<TrackFile> track;
    {
      StdoutToStderr messages;
      track = std::make_unique<TrackFile>(path.c_str());
    }
    std::string bytes;
    if (!readWholeFile(path, &bytes)) {
      s.problem = "no track file " + shown;
    } else if (!track->loaded) {
      s.problem = shown + " is not a track the chart can draw (its last line is not a data line)";
    } else {
      RecordChoice choice = chooseTrackRecord(*track, bytes, shown, folder, sparseOnly, name);
      for (const std::string& m : choice.messages) std::fprintf(stderr, "debrief: %s: %s\n", name.c_str(), m.c_str());
      s.report.title = c.title;
      s.report.trackName = choice.trackName;
      s.report.source = choice.source;
      s.report.record = choice.kind;
      s.report.sparse = choice.sparse;
      ok = measureFlight(&s.report, std::move(choice.record), set, database.vors, database.ndbs, standard, minDuration) &&
           ok;
    }
    if (!s.problem.empty()) {
      std::fprintf(stderr, "debrief: %s: %s; the other students are measured\n", name.c_str(), s.problem.c_str());
      ok = false;
    }
    c.students.push_back(std::move(s));
  }
  if (c.students.empty()) {
    std::fprintf(stderr, "debrief: no student in %s (a folder per student, named with letters, digits, - and _)\n",
                 c.folder.c_str());
    ok = false;
  }
  if (set.count() == 0) std::fprintf(stderr, "debrief: no exercise in %s/DATA/IFR_EXERCISES.xml\n", folder.c_str());

  if (format == Json) writeClassJson(stdout, c);
  else if (format == Csv) writeClassCsv(stdout, c);
  else writeClassText(stdout, c);
  std::fflush(stdout);

  if (!svgFolder.empty()) {
    std::filesystem::create_directories(svgFolder, ec);
    for (const ClassStudent& s : c.students) {
      if (!s.problem.empty()) continue;
      const std::string path = svgFolder + "/" + s.name + ".svg";
      if (!writeFile(path, [&](std::FILE* f) { writeSvg(f, s.report); })) {
        std::fprintf(stderr, "debrief: cannot write %s\n", path.c_str());
        return 2;
      }
    }
  }
  return ok && set.count() > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Format format = Text;
  bool classMode = false;
  bool sparseOnly = false;
  Standard standard = Standard::None;
  double minDuration = kMinExceedanceS;
  bool minDurationGiven = false;
  std::string svgPath;
  cli::Parser parser(kCliDescription);
  for (const char* name : {"--json", "--csv"}) {
    const Format wanted = std::string(name) == "--json" ? Json : Csv;
    parser.on(name, [&format, wanted](const char*) -> std::string {
      if (format != Text && format != wanted) return "--json and --csv exclude each other";
      format = wanted;
      return "";
    });
  }
  parser.flag("--sparse", &sparseOnly);
  parser.flag("--class", &classMode);
  parser.on("--standard", [&](const char* v) -> std::string {
    return v && parseStandard(v, &standard) ? "" : "--standard is acs or easa";
  });
  parser.on("--min-duration", [&](const char* v) -> std::string {
    char* end = nullptr;
    minDuration = v ? std::strtod(v, &end) : -1;
    if (!v || end == v || *end != '\0' || !(minDuration >= 0) || !std::isfinite(minDuration))
      return "--min-duration takes a number of seconds, 0 or more";
    minDurationGiven = true;
    return "";
  });
  parser.on("--svg", [&](const char* v) -> std::string { return v ? (svgPath = v, "") : "--svg needs a file name"; });
  if (const int status = parser.parse(argc, argv); status != cli::kContinue) return status;
  const std::vector<std::string>& args = parser.positional();
  if (minDurationGiven && standard == Standard::None) return parser.usageError("--min-duration goes with --standard");
  if (args.empty() || args.size() > 2 || (classMode && args.size() != 1)) return parser.usageError("");
  // Files named on the command line are taken relative to where we were started.
  std::error_code ec;
  if (!svgPath.empty()) svgPath = std::filesystem::absolute(svgPath, ec).string();

  std::unique_ptr<TrackFile> track;
  std::unique_ptr<IfrExerciseSet> set;
  std::unique_ptr<NavDatabase> database;
  std::string trackName;
  std::string named;  // the record named on the command line, read before entering the folder
  bool namedThere = false;
  bool allResolved = false;
  if (args.size() == 2) {
    trackName = args[1];
    std::FILE* f = std::fopen(args[1].c_str(), "rb");
    namedThere = f != nullptr;
    if (f) {
      char buf[65536];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) named.append(buf, n);
      std::fclose(f);
    }
    if (!namedThere) {
      std::fprintf(stderr, "debrief: no track file %s\n", trackName.c_str());
      return 1;
    }
  }
  const RecordKind kind = args.size() == 2 ? recordKindOf(named) : RecordKind::TrackFile;
  {
    StdoutToStderr messages;
    if (args.size() == 2 && kind == RecordKind::TrackFile) track = std::make_unique<TrackFile>(args[1].c_str());
    if (::chdir(simpath::resolve(args[0]).c_str()) != 0) {
      std::fprintf(stderr, "debrief: cannot enter the simulator folder %s\n", args[0].c_str());
      return 2;
    }
    database = std::make_unique<NavDatabase>();
    set = std::make_unique<IfrExerciseSet>("DATA\\IFR_EXERCISES.xml");
    allResolved = set->resolve(database->vors, database->ndbs);
    if (args.size() == 1 && !classMode) {
      trackName = args[0] + "/" + simpath::resolve("data\\__ORVANDEL.dat");
      track = std::make_unique<TrackFile>("data\\__ORVANDEL.dat");
      namedThere = readable(track->fileName);
    }
  }

  if (classMode) return debriefClass(args[0], *set, *database, standard, minDuration, sparseOnly, format, svgPath);

  DebriefReport report;
  report.title = set->name();
  FlightRecord record;
  if (kind == RecordKind::TrackFile) {
    if (!track->loaded) {
      if (!namedThere) {
        std::fprintf(stderr, "debrief: no track file %s\n", trackName.c_str());
      } else {
        std::fprintf(stderr, "debrief: %s is not a track the chart can draw (its last line is not a data line)\n",
                     trackName.c_str());
      }
      return 1;
    }
    // A track named on the command line was read before entering the folder.
    std::string bytes = named;
    if (args.size() == 1 && !sparseOnly) readWholeFile(simpath::resolve(track->fileName), &bytes);
    RecordChoice choice = chooseTrackRecord(*track, bytes, trackName, args[0], sparseOnly);
    for (const std::string& m : choice.messages) std::fprintf(stderr, "debrief: %s\n", m.c_str());
    trackName = choice.trackName;
    report.source = choice.source;
    report.record = choice.kind;
    report.sparse = choice.sparse;
    record = std::move(choice.record);
  } else {
    std::string error;
    const bool ok = kind == RecordKind::Gpx ? readGpxRecord(named, &record, &error) : readNmeaRecord(named, &record, &error);
    if (!ok) {
      std::fprintf(stderr, "debrief: %s: %s\n", trackName.c_str(), error.c_str());
      return 1;
    }
    if (!record.note.empty()) std::fprintf(stderr, "debrief: %s %s\n", trackName.c_str(), record.note.c_str());
    report.record = kind == RecordKind::Gpx ? "gpx" : "nmea";
    // A record of every fix (a GPS log, the bridge's full-rate GPX) is not the sparse track.
    report.sparse = false;
  }
  report.trackName = trackName;
  allResolved = measureFlight(&report, std::move(record), *set, database->vors, database->ndbs, standard, minDuration) &&
                allResolved;
  if (set->count() == 0) std::fprintf(stderr, "debrief: no exercise in %s/DATA/IFR_EXERCISES.xml\n", args[0].c_str());

  if (format == Json) {
    writeJson(stdout, report);
  } else if (format == Csv) {
    writeCsv(stdout, report);
  } else {
    writeText(stdout, report);
  }
  std::fflush(stdout);

  if (!svgPath.empty()) {
    std::FILE* f = std::fopen(svgPath.c_str(), "w");
    bool ok = f != nullptr;
    if (f) {
      writeSvg(f, report);
      ok = !std::ferror(f);
      ok = std::fclose(f) == 0 && ok;
    }
    if (!ok) {
      std::fprintf(stderr, "debrief: cannot write %s\n", svgPath.c_str());
      return 2;
    }
  }
  return allResolved ? 0 : 1;
}
