// Positions of an exercise: a fix's coordinates against their syntax and range,
// an arc's extent, and how far the waypoints the loader made lie from their navaid.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "checker/check_context.h"
#include "checker/check_text.h"
#include "geodata/great_circle.h"

namespace checker {

namespace {

using checktext::number;
using checktext::quoted;

// Why a coordinate text is not letter, '-', degrees, '*', minutes; "" when it is.
std::string syntaxProblem(const std::string& t) {
  // Empty is tested first so that t[0] below is always in range; the tests run in text order, so
  // the first fault met is the one reported.
  if (t.empty()) return "it is empty";
  if (hasOuterBlank(t)) return "a blank or line break around it";
  const char c = t[0];
  // Lower case gets its own reason before the general test, so "n-45*30" is not reported as
  // starting with a wrong letter.
  if (c == 'n' || c == 's' || c == 'e' || c == 'w') return "a lower-case hemisphere letter";
  if (c != 'N' && c != 'S' && c != 'E' && c != 'W') return "it does not begin with N, S, E or W";
  size_t i = 1;
  if (i >= t.size() || t[i] != '-') return "no '-' after the letter";
  ++i;
  const size_t d0 = i;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
  // If no digit moved i past d0, the degrees are absent: "N-*30" stops here with i still at 2.
  if (i == d0) return "no degrees after the '-'";
  if (i >= t.size() || t[i] != '*') return "no '*' between degrees and minutes";
  ++i;
  const size_t m0 = i;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
  // Minutes may carry one '.' with any number of digits after it, none included, so "N-45*30."
  // passes.
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
  }
  // A '.' on its own also moves i, so "N-45*.5" counts as having minutes; only "N-45*" with
  // nothing after the '*' fails here.
  if (i == m0) return "no minutes after the '*'";
  if (i != t.size()) return "text after the minutes";
  return "";
}

}  // namespace

// Each check below returns after its first error, so a text gets one diagnostic. The viewer's
// reading is worked out first because every message, even for a missing key, ends by saying where
// the viewer puts the fix.
void checkCoordinate(const ExerciseScope& x, ExerciseKeyId id) {
  const bool latitude = id == KeyUserLat;
  const std::string& text = *rawText(x.reading.raw, id);
  const CoordinateScan scan = scanCoordinate(text.c_str());
  bool known = false;
  const double seconds = coordinateSeconds(scan, &known);
  const std::string read = checktext::coordinate(degreesFromArcSeconds(seconds), latitude);
  const std::string place = latitude ? "on the equator" : "on the prime meridian";
  const std::string reads = known ? "the viewer reads " + read + (seconds == 0 ? ", so the fix lies " + place : "")
                                  : "the viewer prints COORD ERROR IN XML FILE and puts the fix " + place;
  // Absence is tested before syntax, so a missing key is not also called empty.
  if (!x.reading.keys[id].found) {
    x.diag(id, Severity::Error, "missing; " + reads);
    return;
  }
  const std::string why = syntaxProblem(text);
  if (!why.empty()) {
    x.diag(id, Severity::Error,
           quoted(text) + " is not in the form " + (latitude ? "N-45*30.50" : "E-5*10.00") + " (" + why + "); " + reads);
    return;
  }
  // syntaxProblem passed, so text[0] is one of N, S, E or W.
  const char letter = text[0];
  const bool latLetter = letter == 'N' || letter == 'S';
  // A key holding the other axis's letter is read anyway. N and E count as the positive direction,
  // S and W as the negative: a latitude of "E-45*00" is reported as "E counts as north".
  if (latLetter != latitude) {
    x.diag(id, Severity::Error,
           quoted(text) + " has a " + (latLetter ? "latitude" : "longitude") + " letter; the viewer reads it as " +
               read + " (" + letter + " counts as " +
               ((letter == 'N' || letter == 'E') ? (latitude ? "north" : "east") : (latitude ? "south" : "west")) + ")");
    return;
  }
  if (scan.minutes >= 60) {
    x.diag(id, Severity::Error, quoted(text) + ": minutes of 60 or more; the viewer reads " + read);
    return;
  }
  const double limit = latitude ? 90 : 180;
  // Both values are tested: "N-90*30.00" has 90 degrees, which is not past the limit, but it reads
  // as 90.5, which is.
  if (std::fabs(degreesFromArcSeconds(seconds)) > limit || scan.degrees > limit)
    x.diag(id, Severity::Error,
           quoted(text) + ": degrees beyond " + number(limit) + "; the viewer puts the fix off the chart (" + read + ")");
}

void checkArc(const ExerciseScope& x) {
  const ExerciseReading& r = x.reading;
  const IfrExerciseSet& set = *x.ctx.file.set;
  // lastEntry may lie past the table, so it is clamped before indexing. Each step is 10 degrees:
  // 19 waypoints make 18 steps and 180 degrees with no warning, while 20 waypoints make 190 and
  // get one.
  const int32_t last = std::min(r.lastEntry, set.count() - 1);
  const int32_t steps = last - r.firstEntry;
  const double start = set.entry(r.firstEntry).userHeading;
  const double end = set.entry(last).userHeading;
  if (steps * 10 > 180)
    x.diag(KeyQdr, Severity::Warning,
           "the arc runs clockwise from QDM " + number(start) + " to " + number(end) + ", " +
               std::to_string(steps * 10) + " degrees in " + std::to_string(steps + 1) +
               " waypoints (the viewer always goes clockwise, from QDM to QDR)");
  double qdr = 0;
  bool whole = false;
  // Only a whole-number QDR is compared. A wrapped difference of exactly 360 also counts as a
  // match. A last waypoint on 90 against QDR 95 differs by 5 and is warned about.
  if (r.keys[KeyQdr].found && xmlExtractNumber(r.keys[KeyQdr].text, qdr, &whole) && whole &&
      std::fabs(wrap360(end) - wrap360(qdr)) > 1e-9 && std::fabs(std::fabs(wrap360(end) - wrap360(qdr)) - 360) > 1e-9)
    x.diag(KeyQdr, Severity::Warning,
           "the arc's last waypoint is on " + number(end) + ", not on QDR " + number(qdr) +
               ": the viewer steps 10 degrees at a time from QDM");
}

void checkDistance(const ExerciseScope& x) {
  const ExerciseReading& r = x.reading;
  const IfrExercise& e = x.entry;
  const IfrExerciseSet& set = *x.ctx.file.set;
  // Only RELY and ADME are measured, and only when the viewer located the navaid (located == 1);
  // otherwise its chart position is not used.
  if ((x.form != Form::Rely && x.form != Form::Adme) || x.ctx.file.located[r.firstEntry] != 1) return;
  const GeoPos navaid = geoFromChartUnits(e.longitude, e.latitude);
  double farthest = 0;
  // The loop is bounded by both the reading's last entry and the table size, and it keeps the
  // largest great-circle distance over all of this reading's waypoints.
  for (int32_t i = r.firstEntry; i <= r.lastEntry && i < set.count(); ++i) {
    const ExercisePoint& fix = set.entry(i).qdmLineTo;
    farthest = std::max(farthest, geoDistanceNm(navaid, geoFromChartUnits(fix.x, fix.y)));
  }
  if (farthest > 200) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", farthest);
    x.diag(KeyUserDst, Severity::Warning,
           std::string("the ") + (x.form == Form::Adme ? "arc lies " : "waypoint lies ") + buf + " NM from " +
               e.navaidType + " " + checktext::display(e.navaidId) + ", more than 200 NM");
  }
}

}  // namespace checker
