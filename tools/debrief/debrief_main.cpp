// debrief [--json | --csv] [--svg OUT.svg] SIMFOLDER [TRACK.dat]
//
// Loads and resolves the simulator folder's exercises against its navaid table
// exactly as the viewer does, reads the track through the viewer's reader, and
// writes how well each exercise was flown. The loaders' messages (a navaid not
// found, a bad track file) go to standard error, so that the JSON or CSV stays clean.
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
#include "common/sim_folder.h"
#include "common/simpath.h"
#include "common/cli.h"
#include "debrief/cli_description.h"  // made from debrief.cli

namespace {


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

// The classroom of the simulator folder `sim` (`folder` as named on the command
// line): every student's track file in DATA/class/<NAME>/ measured as the single one
// is. A student whose track cannot be read is reported and left out; the others are
// measured. `svgFolder`: one SVG per student there, <NAME>.svg.
int debriefClass(const SimFolder& sim, const std::string& folder, const IfrExerciseSet& set,
                 const NavDatabase& database, Standard standard, double minDuration, bool sparseOnly, Format format,
                 const std::string& svgFolder) {
  const std::string classFolder = sim.find(SimFolder::kClassFolder);
  std::error_code ec;
  if (!std::filesystem::is_directory(sim.resolve(SimFolder::kClassFolder), ec)) {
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
  for (const std::string& name : classStudents(sim.resolve(SimFolder::kClassFolder))) {
    ClassStudent s;
    s.name = name;
    const std::string inFolder = classFolder + "/" + name + "/" + SimFolder::kTrackFileName;
    const std::string path = sim.resolve(inFolder);
    const std::string shown = folder + "/" + sim.find(inFolder);
    auto track = std::make_unique<TrackFile>(path.c_str(), stderr);
    std::string bytes;
    if (!readWholeFile(path, &bytes)) {
      s.problem = "no track file " + shown;
    } else if (!track->loaded) {
      s.problem = shown + " is not a track the chart can draw (its last line is not a data line)";
    } else {
      RecordChoice choice = chooseTrackRecord(*track, bytes, shown, sim, folder, sparseOnly, name);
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

// What the command line asks for.
struct Options {
  Format format = Text;
  bool classMode = false;
  bool sparseOnly = false;
  Standard standard = Standard::None;
  double minDuration = kMinExceedanceS;
  std::string svgPath;
  std::vector<std::string> args;  // SIMFOLDER [RECORD]
};

// Reads the options; cli::kContinue when the program goes on, else its exit status.
int parseOptions(int argc, char** argv, cli::Parser& parser, Options* o) {
  bool minDurationGiven = false;
  for (const char* name : {"--json", "--csv"}) {
    const Format wanted = std::string(name) == "--json" ? Json : Csv;
    parser.on(name, [o, wanted](const char*) -> std::string {
      if (o->format != Text && o->format != wanted) return "--json and --csv exclude each other";
      o->format = wanted;
      return "";
    });
  }
  parser.flag("--sparse", &o->sparseOnly);
  parser.flag("--class", &o->classMode);
  parser.on("--standard", [o](const char* v) -> std::string {
    return v && parseStandard(v, &o->standard) ? "" : "--standard is acs or easa";
  });
  parser.on("--min-duration", [o, &minDurationGiven](const char* v) -> std::string {
    char* end = nullptr;
    o->minDuration = v ? std::strtod(v, &end) : -1;
    if (!v || end == v || *end != '\0' || !(o->minDuration >= 0) || !std::isfinite(o->minDuration))
      return "--min-duration takes a number of seconds, 0 or more";
    minDurationGiven = true;
    return "";
  });
  parser.on("--svg", [o](const char* v) -> std::string { return v ? (o->svgPath = v, "") : "--svg needs a file name"; });
  if (const int status = parser.parse(argc, argv); status != cli::kContinue) return status;
  o->args = parser.positional();
  if (minDurationGiven && o->standard == Standard::None) return parser.usageError("--min-duration goes with --standard");
  if (o->args.empty() || o->args.size() > 2 || (o->classMode && o->args.size() != 1)) return parser.usageError("");
  // Its error message names the plot's file in full, as it always has.
  std::error_code ec;
  if (!o->svgPath.empty()) o->svgPath = std::filesystem::absolute(o->svgPath, ec).string();
  return cli::kContinue;
}

// What is measured and against what: the folder's exercises and navaids, and the
// record (the track file, read by the viewer's reader, or a GPX or NMEA record).
struct Loaded {
  std::unique_ptr<TrackFile> track;
  std::unique_ptr<IfrExerciseSet> set;
  std::unique_ptr<NavDatabase> database;
  std::string trackName;
  std::string named;  // the bytes of the record named on the command line
  bool namedThere = false;
  bool allResolved = false;
  RecordKind kind = RecordKind::TrackFile;
};

// Reads the record named on the command line (relative to the current folder), then
// the folder's navaids and exercises and, without a named record, its track file.
// cli::kContinue, or the exit status.
int load(const Options& o, const SimFolder& sim, Loaded* l) {
  if (o.args.size() == 2) {
    l->trackName = o.args[1];
    std::FILE* f = std::fopen(o.args[1].c_str(), "rb");
    l->namedThere = f != nullptr;
    if (f) {
      char buf[65536];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) l->named.append(buf, n);
      std::fclose(f);
    }
    if (!l->namedThere) {
      std::fprintf(stderr, "debrief: no track file %s\n", l->trackName.c_str());
      return 1;
    }
    l->kind = recordKindOf(l->named);
  }
  // The folder is checked after a named track's message, the order this program has
  // always written them in.
  const bool folderThere = sim.exists();
  if (!folderThere) std::fprintf(stderr, "debrief: cannot enter the simulator folder %s\n", o.args[0].c_str());
  if (o.args.size() == 2 && l->kind == RecordKind::TrackFile)
    l->track = std::make_unique<TrackFile>(o.args[1].c_str(), stderr);
  if (!folderThere) return 2;
  l->database = std::make_unique<NavDatabase>(sim);
  l->set = std::make_unique<IfrExerciseSet>(sim.path(SimFolder::kExercises).c_str(), stderr);
  l->allResolved = l->set->resolve(l->database->vors, l->database->ndbs);
  if (o.args.size() == 1 && !o.classMode) {
    l->trackName = o.args[0] + "/" + sim.find(SimFolder::kTrackFile);
    l->track = std::make_unique<TrackFile>(sim.path(SimFolder::kTrackFile).c_str(), stderr);
    l->namedThere = readable(l->track->fileName);
  }
  return cli::kContinue;
}

// The record to measure into `report` and `record`; false (after its message) when
// it cannot be read.
bool chooseRecord(const Options& o, const SimFolder& sim, Loaded& l, DebriefReport* report, FlightRecord* record) {
  if (l.kind != RecordKind::TrackFile) {
    std::string error;
    const bool ok = l.kind == RecordKind::Gpx ? readGpxRecord(l.named, record, &error)
                                              : readNmeaRecord(l.named, record, &error);
    if (!ok) {
      std::fprintf(stderr, "debrief: %s: %s\n", l.trackName.c_str(), error.c_str());
      return false;
    }
    if (!record->note.empty()) std::fprintf(stderr, "debrief: %s %s\n", l.trackName.c_str(), record->note.c_str());
    report->record = l.kind == RecordKind::Gpx ? "gpx" : "nmea";
    // A record of every fix (a GPS log, the bridge's full-rate GPX) is not the sparse track.
    report->sparse = false;
    return true;
  }
  if (!l.track->loaded) {
    if (!l.namedThere) {
      std::fprintf(stderr, "debrief: no track file %s\n", l.trackName.c_str());
    } else {
      std::fprintf(stderr, "debrief: %s is not a track the chart can draw (its last line is not a data line)\n",
                   l.trackName.c_str());
    }
    return false;
  }
  std::string bytes = l.named;
  if (o.args.size() == 1 && !o.sparseOnly) readWholeFile(simpath::resolve(l.track->fileName), &bytes);
  RecordChoice choice = chooseTrackRecord(*l.track, bytes, l.trackName, sim, o.args[0], o.sparseOnly);
  for (const std::string& m : choice.messages) std::fprintf(stderr, "debrief: %s\n", m.c_str());
  l.trackName = choice.trackName;
  report->source = choice.source;
  report->record = choice.kind;
  report->sparse = choice.sparse;
  *record = std::move(choice.record);
  return true;
}

// Writes the report in the format asked for, and its plots when asked; the exit status.
int writeReport(const Options& o, const DebriefReport& report, bool allResolved) {
  if (o.format == Json) {
    writeJson(stdout, report);
  } else if (o.format == Csv) {
    writeCsv(stdout, report);
  } else {
    writeText(stdout, report);
  }
  std::fflush(stdout);
  if (!o.svgPath.empty() && !writeFile(o.svgPath, [&](std::FILE* f) { writeSvg(f, report); })) {
    std::fprintf(stderr, "debrief: cannot write %s\n", o.svgPath.c_str());
    return 2;
  }
  return allResolved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  cli::Parser parser(kCliDescription);
  if (const int status = parseOptions(argc, argv, parser, &o); status != cli::kContinue) return status;
  const SimFolder sim(o.args[0]);
  Loaded l;
  if (const int status = load(o, sim, &l); status != cli::kContinue) return status;
  if (o.classMode)
    return debriefClass(sim, o.args[0], *l.set, *l.database, o.standard, o.minDuration, o.sparseOnly, o.format,
                        o.svgPath);

  DebriefReport report;
  report.title = l.set->name();
  FlightRecord record;
  if (!chooseRecord(o, sim, l, &report, &record)) return 1;
  report.trackName = l.trackName;
  const bool allResolved = measureFlight(&report, std::move(record), *l.set, l.database->vors, l.database->ndbs,
                                         o.standard, o.minDuration) &&
                           l.allResolved;
  if (l.set->count() == 0) std::fprintf(stderr, "debrief: no exercise in %s/DATA/IFR_EXERCISES.xml\n", o.args[0].c_str());
  return writeReport(o, report, allResolved);
}
