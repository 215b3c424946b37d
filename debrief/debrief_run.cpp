/*
 * Picks which record of a flight to measure and measures it into a DebriefReport.
 * chooseTrackRecord starts from the track file's own samples and, unless sparseOnly is set,
 * replaces them with the full-rate GPX record found in the simulator folder when that record reads
 * and parses. If it does not, the choice keeps the track file and carries a message instead.
 * measureFlight then moves the chosen samples into the report, measures every exercise on them,
 * has nameUnresolved explain the exercises that did not resolve, and grades them all.
 */
#include "debrief/debrief_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "checker/navaid_finder.h"

// Reads in 64 KiB pieces until fread returns nothing; the result is true only when the stream had
// no read error. A file that cannot be opened leaves `bytes` empty.
bool readWholeFile(const std::string& path, std::string* bytes) {
  bytes->clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes->append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

RecordChoice chooseTrackRecord(const TrackFile& track, const std::string& bytes, const std::string& trackName,
                               const SimFolder& sim, const std::string& folderShown, bool sparseOnly,
                               const std::string& student) {
  RecordChoice c;
  c.trackName = trackName;
  // The track file's samples are set first, so every early return below still carries a measurable
  // record.
  c.record.samples = trackSamples(track.points, &c.record.skipped);
  if (sparseOnly) return c;
  // The densest record of this flight: the bridge's full-rate record beside its archived copy.
  const std::string full = findFullRateRecord(sim.root(), bytes, student);
  if (full.empty()) return c;
  // Named inside the folder, as the output shows it.
  const std::string flights = sim.resolve(SimFolder::kFlightsFolder);
  // A textual prefix test: a path under the resolved flights folder is shown with that prefix
  // replaced by the folder's name as find gives it; any other path is shown whole.
  const std::string shown = full.compare(0, flights.size(), flights) == 0
                                ? sim.find(SimFolder::kFlightsFolder) + full.substr(flights.size())
                                : full;
  FlightRecord dense;
  std::string text, error;
  // The record is switched only when both the read and the parse succeed. A GPX that breaks off
  // part-way still parses, and its note is passed on as a message.
  if (readWholeFile(full, &text) && readGpxRecord(text, &dense, &error)) {
    if (!dense.note.empty()) c.messages.push_back(shown + " " + dense.note);
    c.source = ", the full-rate record (every fix) of " + trackName;
    c.trackName = folderShown + "/" + shown;
    c.kind = "full-rate";
    // Clearing sparse marks the times as exact, so they are not printed with an uncertainty.
    c.sparse = false;
    c.record = std::move(dense);
  } else {
    c.messages.push_back("the full-rate record " + shown + " cannot be read (" + error + "); the track file is measured");
  }
  return c;
}

void nameUnresolved(const IfrExerciseSet& set, const std::vector<NavaidRecord>& vors,
                    const std::vector<NavaidRecord>& ndbs, std::vector<ExerciseDebrief>* list) {
  std::vector<NavaidRef> all;
  // Set once an exercise's navaid is missing or rejected, so later exercises whose navaid does
  // exist are reported as blocked by it. The list order therefore matters.
  bool missingBefore = false;
  for (ExerciseDebrief& d : *list) {
    if (d.resolved || d.form == FormUnknown) continue;
    const IfrExercise& e = set.entry(d.index);
    const std::string what = std::string(formCode(d.form)) + " on " + e.navaidType + " " + e.navaidId + " \"" +
                             e.navaidName + "\"";
    const NavaidClass type = navaidClass(e);
    if (type == NavaidClass::Rejected) {
      d.unresolvedReason = what + ": the navaid type must be VOR, NDB or USR";
      missingBefore = true;
      continue;
    }
    const std::vector<NavaidRecord>& table = type == NavaidClass::Vor ? vors : ndbs;
    // User navaids count as present without a table lookup; for the others both ident and name
    // must match, compared only up to each fixed field's size.
    const bool there = type == NavaidClass::User ||
                       std::any_of(table.begin(), table.end(), [&](const NavaidRecord& n) {
                         return std::strncmp(n.ident, e.navaidId, sizeof n.ident) == 0 &&
                                std::strncmp(n.name, e.navaidName, sizeof n.name) == 0;
                       });
    if (there) {
      // The loader stops at the first navaid it cannot find, as in the viewer.
      d.unresolvedReason = what + (missingBefore ? ": not resolved, as an earlier exercise's navaid was not found"
                                                 : ": no geometry");
      continue;
    }
    missingBefore = true;
    d.unresolvedReason = what + ": identifier " + e.navaidId + " with name \"" + e.navaidName + "\" is not in the " +
                         e.navaidType + " table of SYSTEM\\NAVAID.POD";
    // The candidate list is built once, and only when some navaid is actually missing.
    if (all.empty()) all = usableNavaids(vors, ndbs);
    for (const NavaidRef& n : suggestNavaids(all, e.navaidType, e.navaidId, e.navaidName, 3)) d.candidates.push_back(describeNavaid(n));
  }
}

bool measureFlight(DebriefReport* report, FlightRecord record, const IfrExerciseSet& set,
                   const std::vector<NavaidRecord>& vors, const std::vector<NavaidRecord>& ndbs, Standard standard,
                   double minDurationS) {
  DebriefReport& r = *report;
  r.hasUtc = record.hasUtc;
  r.track = std::move(record.samples);
  r.skipped = record.skipped;
  r.points = r.track.size();
  // With an empty track, startS and endS keep whatever the report already held.
  if (!r.track.empty()) {
    r.startS = r.track.front().t;
    r.endS = r.track.back().t;
  }
  r.exercises = debriefExercises(set, r.track);
  nameUnresolved(set, vors, ndbs, &r.exercises);
  r.standard = standard;
  r.minDurationS = minDurationS;
  gradeExercises(&r.exercises, r.track, standard, minDurationS);
  bool all = true;
  // An empty exercise list yields true.
  for (const ExerciseDebrief& d : r.exercises) all = all && d.resolved;
  return all;
}
