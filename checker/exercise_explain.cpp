/*
 * Builds a plain-text account of every exercise in a checked file, one block per reading of its
 * log. explainExercises writes a header with counts, then walks the readings in order: list-end
 * readings get listEnd, and the others go to explainOne. explainOne builds the heading and the
 * navaid reference text, packs them into an Explained, and dispatches on the first entry's kind to
 * one formatter. Positions and courses are printed only when the first entry was located
 * (located[...] == 1). The altitude and NOT DRAWN lines are appended afterwards for every known
 * kind.
 */
#include "checker/exercise_explain.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "checker/check_context.h"
#include "checker/check_text.h"
#include "geodata/great_circle.h"

namespace {

using checker::elementName;

// printf-style formatting into a 512-byte buffer; vsnprintf cuts any longer result to 511
// characters, so it only suits short fields.
std::string format(const char* fmt, ...) {
  char buf[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  return buf;
}

// Chart units to a GeoPos, with x and y handed on in that order.
GeoPos degrees(const ExercisePoint& p) { return geoFromChartUnits(p.x, p.y); }
// Latitude comes from y and longitude from x.
std::string at(const ExercisePoint& p) { return checktext::position(degreesFromChartUnits(p.y), degreesFromChartUnits(p.x)); }

// "233.00 M = 234.30 T"
std::string course(double magnetic, double variation) {
  // The true value is magnetic plus variation passed through wrap360; %06.2f zero-pads to three
  // integer digits, as in "005.50".
  return format("%06.2f M = %06.2f T", magnetic, wrap360(magnetic + variation));
}

std::string variationText(double v) {
  // Anything that would print as 0.00 is written as a bare 0 with no side letter; otherwise
  // negative is W and positive E, e.g. -1.5 gives "variation 1.50 W".
  if (std::fabs(v) < 0.005) return "variation 0";
  return format("variation %.2f %c", std::fabs(v), v < 0 ? 'W' : 'E');
}

std::string navaidText(const IfrExercise& e) {
  return std::string(e.navaidType) + " " + checktext::display(e.navaidId) + " " + checktext::quoted(e.navaidName);
}

std::string nm(double v) { return format("%.2f NM", v); }

// What one exercise of the file is, after its heading `head` ("DATA03 (line 12): ").
struct Explained {
  // References into the file and its reading: an Explained lives only for the one explainOne call
  // that builds it.
  const CheckedFile& file;
  const ExerciseReading& r;
  const IfrExercise& e;
  std::string head;
  std::string ref;  // the navaid, with its position and variation when it was found
  bool known;       // the position of the first entry is known
};

// Always prints the heading line; the QDM and QDR lines follow only when the first entry's
// position is known.
std::string navaidPoint(const Explained& x) {
  const IfrExercise& e = x.e;
  std::string out = x.head + "navaid point on " + x.ref + "\n";
  if (x.known) {
    out += "  inbound course   QDM " + course(e.qdm, e.variation) + ": a 6 NM line from " + at(e.qdmLineFrom) +
           " to the navaid\n";
    out += "  outbound radial  QDR " + course(e.qdr, e.variation) + ": a 6 NM line from the navaid to " +
           at(e.qdrLineTo) + "\n";
  }
  return out;
}

std::string hold(const Explained& x) {
  const IfrExercise& e = x.e;
  const double v = e.variation;
  std::string out = x.head + "holding pattern on " + x.ref + "\n";
  if (x.known) {
    // The separation of the two legs: the great-circle distance from where the inbound line ends
    // to where the outbound line starts.
    const double width = geoDistanceNm(degrees(e.qdmLineTo), degrees(e.qdrLineFrom));
    out += "  inbound leg      QDM " + course(e.qdm, v) + ", " + nm(e.legLength) + " from " + at(e.qdmLineFrom) +
           " to the fix (the navaid)\n";
    out += "  outbound leg     " + course(e.qdr, v) + ", from " + at(e.qdrLineFrom) + " to " + at(e.qdrLineTo) + "\n";
    out += format("  turns            %s, the legs %.2f NM apart\n", e.turnLeft ? "left" : "right", width);
  } else {
    out += format("  turns            %s\n", e.turnLeft ? "left" : "right");
  }
  // The leg timing is printed whether or not the position is known; legLength is cast so that %.2f
  // receives a double.
  out += format("  legs             %s min at %d kt = %.2f NM\n", checktext::number(e.tri).c_str(), e.ias,
                static_cast<double>(e.legLength));
  return out;
}

std::string bearingWaypoint(const Explained& x) {
  const IfrExercise& e = x.e;
  const double v = e.variation;
  std::string out = x.head + "waypoint " + nm(e.userDistance) + " from " + x.ref + ", on bearing " +
                    course(e.userHeading, v) + (x.known ? ", at " + at(e.qdmLineTo) : "") + "\n";
  if (x.known) {
    out += "  inbound course   QDM " + course(e.qdm, v) + ": a 6 NM line from " + at(e.qdmLineFrom) +
           " to the waypoint\n";
    out += "  outbound course  QDR " + course(e.qdr, v) + ": a 6 NM line from the waypoint to " + at(e.qdrLineTo) +
           "\n";
  }
  return out;
}

std::string arc(const Explained& x) {
  const IfrExerciseSet& set = *x.file.set;
  const IfrExercise& e = x.e;
  // Clamped so entry(last) stays inside the table: firstEntry 4 and lastEntry 9 in an 8-entry set
  // give last 7, so "4 waypoints".
  const int32_t last = std::min(x.r.lastEntry, set.count() - 1);
  std::string out = x.head + format("DME arc of %d waypoints ", last - x.r.firstEntry + 1) + nm(e.userDistance) +
                    " from " + x.ref + ", clockwise from " +
                    format("%06.2f M to %06.2f M", e.userHeading, set.entry(last).userHeading) +
                    "; each waypoint with a 6 NM line in and out along its radial\n";
  // Each waypoint's position depends on its own located flag, but all of them use the first
  // entry's variation.
  for (int32_t i = x.r.firstEntry; i <= last; ++i) {
    const IfrExercise& a = set.entry(i);
    out += "  " + elementName(i) + "           bearing " + course(a.userHeading, e.variation) +
           (x.file.located[i] == 1 ? " at " + at(a.qdmLineTo) : "") + "\n";
  }
  return out;
}

std::string coordinateWaypoint(const Explained& x) {
  const IfrExercise& e = x.e;
  // Position from arc seconds rather than chart units, and courses without the M = T pair, since
  // this kind carries no variation.
  return x.head + "coordinate waypoint " + checktext::quoted(e.navaidName) + " at " +
         checktext::position(degreesFromArcSeconds(e.userLatSeconds), degreesFromArcSeconds(e.userLonSeconds)) +
         " (no variation)\n" + "  inbound course   QDM " + format("%06.2f", e.qdm) +
         ": a line of 10 chart units (0.1 degree) from " + at(e.qdmLineFrom) + " to the fix\n" +
         "  outbound course  QDR " + format("%06.2f", e.qdr) + ": a line of 10 chart units from the fix to " +
         at(e.qdrLineTo) + "\n";
}

// The reason depends on where firstFailure falls. Inside this reading's range, located 0 means the
// navaid is missing and anything else means an unsupported type. Before the range, the viewer had
// already stopped. Otherwise why stays empty.
std::string notDrawn(const CheckedFile& file, const ExerciseReading& r) {
  std::string why;
  if (file.firstFailure >= r.firstEntry && file.firstFailure <= r.lastEntry)
    why = file.located[file.firstFailure] == 0 ? "its navaid is not in the table; the viewer stops here"
                                               : "its navaid type is not VOR, NDB or USR; the viewer stops here";
  else if (file.firstFailure >= 0 && file.firstFailure < r.firstEntry)
    why = "the viewer stopped at " + elementName(file.firstFailure);
  return "  NOT DRAWN: " + why + "\n";
}

std::string listEnd(const CheckedFile& file, const ExerciseReading& r) {
  // One of three endings: no element at all, an element whose NAVAID_ID was found (the end
  // marker), or an element without that key.
  const XmlNode* node = file.exerciseNode(r.number);
  return "\nThe list ends at " + elementName(r.number) + ": " +
         (node ? (r.keys[KeyNavaidId].found ? "its NAVAID_ID is NO NAVAID, the end marker" : "it has no NAVAID:NAVAID_ID")
               : "there is no " + elementName(r.number)) +
         ".\n";
}

std::string explainOne(const CheckedFile& file, const ExerciseReading& r) {
  // Every field shown, kind included, comes from the reading's first table entry.
  const IfrExercise& e = file.set->entry(r.firstEntry);
  const XmlNode* node = file.exerciseNode(r.number);
  std::string head = "\n" + elementName(r.number);
  // A reading that spans several entries is headed with its first and last element names.
  if (r.lastEntry > r.firstEntry) head += " to " + elementName(r.lastEntry);
  if (node) head += format(" (line %d)", node->place.line);
  head += ": ";
  const bool known = file.located[r.firstEntry] == 1;
  // Position and variation are added only for a located entry that is not a coordinate waypoint,
  // since that kind prints its own position.
  const std::string ref =
      known && e.kind != CoordinateWaypoint
          ? navaidText(e) + " at " +
                checktext::position(degreesFromChartUnits(e.latitude), degreesFromChartUnits(e.longitude)) + ", " +
                variationText(e.variation)
          : navaidText(e);
  const Explained x{file, r, e, head, ref, known};
  std::string out;
  switch (e.kind) {
    case NavaidPoint: out = navaidPoint(x); break;
    case HoldingPattern: out = hold(x); break;
    // A bearing waypoint reading that covers more than one entry is a DME arc.
    case BearingWaypoint: out = r.lastEntry == r.firstEntry ? bearingWaypoint(x) : arc(x); break;
    case CoordinateWaypoint: out = coordinateWaypoint(x); break;
    // For an unknown form only this line is written: the altitude and NOT DRAWN checks below both
    // exclude UnknownKind.
    default: out = head + "form " + checktext::quoted(r.raw.formType) + " is not known: nothing is drawn or reported\n";
  }
  if (r.keys[KeyAlt].found && e.kind != UnknownKind)
    out += format("  altitude         ALT %s ft: the reference the debrief grades against (not drawn)\n",
                  checktext::number(r.raw.altitude).c_str());
  // The drawn flag of the first entry decides for the whole reading, arcs included.
  if (!file.drawn[r.firstEntry] && e.kind != UnknownKind) out += notDrawn(file, r);
  return out;
}

}  // namespace

std::string explainExercises(const CheckedFile& file) {
  const IfrExerciseSet& set = *file.set;
  std::string out = "IFR EXERCICE  : " + checktext::display(set.name()) + "\n";
  int32_t drawn = 0;
  // Sums the per-entry drawn flags.
  for (uint8_t d : file.drawn) drawn += d;
  size_t exercises = 0;
  // End-of-list readings are not exercises and are left out of the count.
  for (const ExerciseReading& r : file.log.readings) exercises += !r.endOfList;
  // Singular or plural by count, e.g. "1 exercise, 1 table entry, 0 drawn".
  out += format("%zu exercise%s, %d table entr%s, %d drawn\n", exercises, exercises == 1 ? "" : "s", set.count(),
                set.count() == 1 ? "y" : "ies", drawn);
  for (const ExerciseReading& r : file.log.readings) {
    if (r.endOfList) {
      out += listEnd(file, r);
      continue;
    }
    // Stops the walk once a reading starts beyond the table, so any later reading, even a list
    // end, is not reported.
    if (r.firstEntry >= set.count()) break;
    out += explainOne(file, r);
  }
  return out;
}

