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

namespace {

const char kUsage[] =
    "usage: debrief [--json | --csv] [--svg OUT.svg] [--sparse] [--standard acs|easa [--min-duration S]]\n"
    "               SIMFOLDER [TRACK.dat | FLIGHT.gpx | FLIGHT.nmea]\n"
    "       debrief --class [--json | --csv] [--svg FOLDER] [--sparse] [--standard acs|easa [--min-duration S]]\n"
    "               SIMFOLDER\n";

const char kHelp[] =
    "\n"
    "Measures how well each IFR exercise was flown. The exercises of SIMFOLDER's\n"
    "DATA\\IFR_EXERCISES.xml are resolved against its SYSTEM\\NAVAID.POD exactly as the\n"
    "viewer does, and measured against the recorded track: by default SIMFOLDER's\n"
    "data\\__ORVANDEL.dat; a record named here is taken relative to the current folder.\n"
    "Records: the plug-in's track file; a GPX 1.1 (or 1.0) track of any program (every\n"
    "trkpt with lat/lon, <ele> and <time>; a file cut short keeps the points before the\n"
    "cut); an NMEA log (its RMC/GGA epochs). The densest record is measured: when the\n"
    "track file equals a flight the bridge archived in DATA/flights (the newest *.dat\n"
    "with the same bytes) and that flight's full-rate record <NAME>.fixes.gpx is beside\n"
    "it, that record (every fix) is measured, and the header says so.\n"
    "  --sparse       measure the track file itself even when a full-rate record is there.\n"
    "  --standard acs|easa  also grade each exercise against a practical test's tolerances:\n"
    "                 a verdict, \"within\" or \"outside\", and its exceedances (metric, start and\n"
    "                 end, the worst value and the limit).\n"
    "                 acs: FAA Instrument Rating Airman Certification Standards (FAA-S-ACS-8C):\n"
    "                   altitude +-100 ft; course within three-quarter scale: VOR needle 7.5 deg,\n"
    "                   NDB bearing +-5 deg (the ADF has no scale), to a user point 0.75 NM\n"
    "                   (three-quarters of the 1 NM terminal scale); DME arc +-1 NM; in a hold\n"
    "                   also +-10 kt.\n"
    "                 easa: EASA Part-FCL Appendix 7 (instrument rating skill test): height\n"
    "                   +-100 ft; tracking on radio aids +-5 deg; speed +-5 kt. It gives no\n"
    "                   tolerance for a DME arc's distance or a course to a user point: those\n"
    "                   are not graded.\n"
    "                 Altitude: against the exercise's FORM <ALT> (feet), else the altitude at\n"
    "                 the first point that counts for it (the output says which). Points that\n"
    "                 count: a LINE's counted points, an arc's points in its sector, within 5 NM\n"
    "                 of a waypoint, a hold from first coming within 1 NM of the fix to its\n"
    "                 last crossing. The course: a LINE's counted points, a hold's inbound legs\n"
    "                 from roll-out to the fix. Speed: the ground speed from the record's\n"
    "                 positions (the wind is not removed), in a hold only, its IAS_MAX a\n"
    "                 maximum. An exercise not flown is outside.\n"
    "  --min-duration S  an exceedance shorter than S seconds is not one (default 5).\n"
    "On the sparse track file each time (closest approach, fix crossing, roll-out, leg)\n"
    "is given with its uncertainty, half the spacing of the points around it (a leg's:\n"
    "the sum of its two ends'); a leg less certain than 10 s is given as \"about T s\n"
    "(points N s apart)\". GPX and NMEA records carry real times: the JSON and CSV give\n"
    "the UTC time beside every elapsed time.\n"
    "\n"
    "Output, on standard output: a table per exercise, or instead\n"
    "  --json         {\"track\": FILE, \"record\": \"track|full-rate|gpx|nmea\", \"start_utc\": UTC,\n"
    "                 \"exercises\": [{\"index\": N, \"form\": \"LINE|HIPP|RELY|COOR|ADME\", \"navaid\": ID,\n"
    "                 \"flown\": true|false, \"closest_nm\": X, \"closest_time_s\": T,\n"
    "                 \"closest_time_uncertainty_s\": U, \"closest_time_utc\": UTC,\n"
    "                 \"cross_track_nm\": {\"max\": X, \"rms\": X}, \"angular_deg\": {\"max\": X, \"rms\": X},\n"
    "                 \"dme_error_nm\": {\"max\": X, \"rms\": X, \"outside_s\": T},\n"
    "                 \"laps\": [{\"inbound_leg_s\": T, \"inbound_leg_uncertainty_s\": U, \"fix_time_s\": T,\n"
    "                 \"fix_time_uncertainty_s\": U, \"fix_time_utc\": UTC, \"roll_out_s\": T, ...,\n"
    "                 \"cross_track_nm\": {\"max\": X, \"rms\": X}, \"excursion_nm\": X, \"outbound_s\": T,\n"
    "                 \"outbound_advice_s\": T, \"mean_cross_track_nm\": X}], \"excursion_nm\": X,\n"
    "                 \"entry\": {\"flown\": \"direct|teardrop|parallel|none\", \"recommended\": ...}}]},\n"
    "                 with only the members that apply to the form; the *_utc members only when\n"
    "                 the record has real times. \"max\" is signed (cross-track positive right of\n"
    "                 course, DME error outside the arc). An ADME is one element, \"index\" its\n"
    "                 first entry, with \"waypoints\": [{\"index\": N, \"closest_nm\": X,\n"
    "                 \"closest_time_s\": T, ...}] for its entries. An exercise that did not resolve\n"
    "                 is {\"index\": N, \"form\": F, \"navaid\": ID, \"resolved\": false, \"reason\": TEXT,\n"
    "                 \"candidates\": [TEXT]}. A value with nothing to measure is null. With\n"
    "                 --standard: \"standard\", and per exercise \"verdict\": \"within|outside\",\n"
    "                 \"altitude_reference_ft\", \"altitude_reference\": \"ALT|first point\" and\n"
    "                 \"exceedances\": [{\"metric\": \"altitude_ft|cross_track_nm|angular_deg|\n"
    "                 dme_error_nm|ground_speed_kt\", \"start_s\": T, \"end_s\": T, \"worst\": X,\n"
    "                 \"limit\": X}] (with \"start_utc\" and \"end_utc\").\n"
    "  --csv          index,form,navaid,metric,value: one row per exercise and metric; with\n"
    "                 --standard also the columns start_s,end_s,limit (start_utc,end_utc), a\n"
    "                 verdict row and a row per exceedance (exceedance.METRIC, the worst value).\n"
    "  --svg OUT.svg  also writes one plot per exercise of its deviation against time, with the\n"
    "                 tolerance bands (\u00b11 NM, \u00b15 degrees, \u00b11 NM DME), readable in any browser;\n"
    "                 with --standard a third of its altitude, and the exceedances shaded red.\n"
    "Messages of the loaders (a navaid not found, a bad track file) go to standard error.\n"
    "\n"
    "A classroom (--class): every student that orvandel-host --class recorded in\n"
    "SIMFOLDER's DATA/class/<NAME>/__ORVANDEL.dat is measured as the single track is (the\n"
    "student's newest archived flight DATA/flights/<UTC>-<NAME>.dat with the same bytes\n"
    "gives its full-rate record; --sparse, --standard and --min-duration apply to every\n"
    "student), and one table is written, students by exercises, with each exercise's key\n"
    "figures: closest approach; cross-track and needle max and rms (LINE, HIPP); the entry\n"
    "flown and recommended, laps and inbound legs (HIPP; \"~\" marks a leg the sparse track\n"
    "times no better than 10 s); DME error max and rms and the time outside +-1 NM (ADME);\n"
    "with --standard the verdict and the number of exceedances. Columns of students that do\n"
    "not fit 100 characters follow in another band. --json: {\"class\": FOLDER, \"exercises\":\n"
    "[...], \"students\": [{\"name\": NAME, \"track\": FILE, \"record\": ..., \"points\": N,\n"
    "\"exercises\": [{\"index\": N, \"form\": F, \"flown\": ..., \"closest_nm\": X, ...}]}]};\n"
    "--csv: student,index,form,navaid,metric,value. --svg FOLDER writes each student's plots\n"
    "as FOLDER/<NAME>.svg. A student whose track cannot be read is named in the table (and\n"
    "on standard error) and the others are measured; the exit status is then 1.\n"
    "\n"
    "Definitions:\n"
    "- The earth is a sphere on which one nautical mile is one minute of great-circle arc.\n"
    "  Positions come from the track file's arc-seconds, times from its running elapsed\n"
    "  seconds. Between two track points the aircraft moves along the great circle at\n"
    "  constant speed: closest approaches and crossings are interpolated, not taken only\n"
    "  at points.\n"
    "- True course = magnetic course + the navaid's variation.\n"
    "- Course lines (LINE: the inbound QDM and the outbound QDR lines that the chart draws;\n"
    "  HIPP: the inbound leg): cross-track distance of each track point from the great\n"
    "  circle through the reference point along the true course, in NM, positive right of\n"
    "  course; angular deviation as the needle shows it, the bearing from (outbound) or to\n"
    "  (inbound) the reference point minus the course, in degrees. A point counts for a\n"
    "  line when it lies within the line's drawn length along the course and within 30\n"
    "  degrees of angular deviation.\n"
    "- Waypoints (RELY, COOR, each ADME entry): closest approach distance and the elapsed\n"
    "  time at it.\n"
    "- Arcs (the entries of one ADME together): while the bearing from the navaid lies\n"
    "  within the arc's sector, DME error = distance from the navaid \u2212 USER_DST; its\n"
    "  maximum absolute value, its RMS, and the time spent outside \u00b11 NM. A negative\n"
    "  USER_DST is measured as the chart draws it: the arc |USER_DST| out on the\n"
    "  reciprocal bearings.\n"
    "- Holds (HIPP): laps flown (crossings of the fix heading inbound within 30 degrees of\n"
    "  the inbound course); for each lap the inbound leg time, from rolling out inbound to\n"
    "  the fix, against TRI; the inbound leg's cross-track maximum and RMS; the farthest\n"
    "  excursion beyond the racetrack that the chart draws on the non-holding side.\n"
    "- An exercise the track never came within 5 NM of is \"not flown\", with its closest\n"
    "  approach and time.\n"
    "\n"
    "How they are applied:\n"
    "- \"max\" is the largest absolute value (the table adds its side); RMS is taken over\n"
    "  the points that count. A LINE's figures cover the points of both its lines.\n"
    "- Bearings to and from the reference point are measured there, where the course is\n"
    "  given (as a VOR gives its radials): the bearing to it is the reciprocal of the\n"
    "  bearing from it, so a point on the line reads 0 degrees.\n"
    "- Closest approach: of a LINE or HIPP to its reference point (navaid, fix), of a RELY\n"
    "  or COOR to its waypoint, of an ADME to the nearest of its entries.\n"
    "- Drawn lengths: 6 NM from the reference point (LINE); the leg, IAS_MAX / 60 x TRI NM,\n"
    "  before the fix (HIPP). An arc's sector runs clockwise from its first entry's bearing\n"
    "  to its last one's.\n"
    "- A fix crossing: the line through the fix square to the inbound course (where the\n"
    "  TO/FROM flag turns) crossed in the inbound direction, on a stretch between two\n"
    "  points whose course is within 30 degrees of the inbound course, no farther from the\n"
    "  fix than the racetrack is wide (2 x sqrt(IAS_MAX / (60 pi)) NM, at least 1 NM). Each\n"
    "  crossing after the first ends a lap; the first too when a turn inbound comes before\n"
    "  it (see Laps below).\n"
    "- Rolling out inbound: after the turn of the lap (its last stretch more than 90\n"
    "  degrees off the inbound course), where the course comes within 10 degrees of it\n"
    "  for the rest of the leg (an overshoot that swings out again is still the turn). The\n"
    "  course is taken at the middle of each stretch and interpolated between them; while\n"
    "  it is still turning there (closing at 1 degree a second or more) it is followed on\n"
    "  at that rate until it meets the inbound course.\n"
    "- Excursion: the farthest a point of a lap lies beyond the inbound leg's great circle,\n"
    "  on the side away from the turns (0 when it never went there).\n"
    "- Laps: a fix crossing whose inbound leg began with a roll-out after a turn from the\n"
    "  outbound side: every crossing after the first, and the first when the track turned\n"
    "  inbound before it (entered over the fix, or a record that starts in the hold). A\n"
    "  direct entry's first crossing, with no turn before it, is the entry.\n"
    "- Hold entries, read between first coming within 1 NM of the fix and the first\n"
    "  crossing: no turn before it is direct; else the course's total turn from the fix to\n"
    "  the crossing, positive toward the turns: 255 deg or more direct, 90 to 255\n"
    "  teardrop, -90 or less parallel. Recommended, by the course on which the aircraft\n"
    "  reached the fix minus the inbound course, toward the turns: direct -70 to 110,\n"
    "  teardrop 110 to 180, parallel 180 to 290 (the line through the fix at 70 deg to\n"
    "  the inbound course, on the holding side); within 5 deg of a boundary either is right.\n"
    "- Timing advice per lap: the outbound time (from abeam the fix, or wings level when\n"
    "  later, to the turn inbound) minus the inbound leg's error is the outbound time that\n"
    "  makes the inbound leg TRI; the mean cross-track of the inbound leg tells the side\n"
    "  the wind set the aircraft.\n"
    "\n"
    "Exit status: 0 when every exercise resolved and was measured; 1 when the track cannot\n"
    "be read (with --class: a student's, or there is no student), there is no exercise or\n"
    "an exercise did not resolve (the others are still measured); 2 on a usage error or an\n"
    "output file that cannot be written.\n";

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
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      return 0;
    } else if (a == "--json" || a == "--csv") {
      const auto wanted = a == "--json" ? Json : Csv;
      if (format != Text && format != wanted) {
        std::fprintf(stderr, "debrief: --json and --csv exclude each other\n%s", kUsage);
        return 2;
      }
      format = wanted;
    } else if (a == "--sparse") {
      sparseOnly = true;
    } else if (a == "--class") {
      classMode = true;
    } else if (a == "--standard") {
      if (i + 1 >= argc || !parseStandard(argv[i + 1], &standard)) {
        std::fprintf(stderr, "debrief: --standard is acs or easa\n%s", kUsage);
        return 2;
      }
      ++i;
    } else if (a == "--min-duration") {
      char* end = nullptr;
      minDuration = i + 1 < argc ? std::strtod(argv[i + 1], &end) : -1;
      if (i + 1 >= argc || end == argv[i + 1] || *end != '\0' || !(minDuration >= 0) || !std::isfinite(minDuration)) {
        std::fprintf(stderr, "debrief: --min-duration takes a number of seconds, 0 or more\n%s", kUsage);
        return 2;
      }
      minDurationGiven = true;
      ++i;
    } else if (a == "--svg") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "debrief: --svg needs a file name\n%s", kUsage);
        return 2;
      }
      svgPath = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "debrief: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    } else {
      args.push_back(a);
    }
  }
  if (minDurationGiven && standard == Standard::None) {
    std::fprintf(stderr, "debrief: --min-duration goes with --standard\n%s", kUsage);
    return 2;
  }
  if (args.empty() || args.size() > 2 || (classMode && args.size() != 1)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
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
