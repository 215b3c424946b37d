/*
 * Writes a DebriefReport as a plain-text report, JSON, long-format CSV or an SVG chart. Each
 * writer walks r.exercises in order and branches the same way: an unresolved exercise gets only
 * its reason and candidates, an unflown one its closest approach, and a flown one the measures of
 * its form (line, hold, DME arc, waypoint) followed by its grade. Shared helpers keep the formats
 * consistent: has() treats NaN as no value, fmt() prints numbers, clock() prints elapsed times,
 * heading() the exercise title and cleanUtf8() every string. The SVG writer first builds panels
 * and sums the picture's height, then draws each panel as grid, shading and lines.
 */
#include "debrief/debrief_output.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/utf8.h"
#include "debrief/flight_record.h"

namespace {

// Only NaN compares unequal to itself, so this is false just for NaN; infinities count as present,
// which is why the JSON and CSV writers also test isfinite before printing.
bool has(double v) { return v == v; }

// One number in `format`; magnitudes no flight has (a file's absurd values) in
// scientific notation rather than dozens of digits, and -0 as 0.
std::string fmt(const char* format, double v) {
  char buf[96];
  // Adding +0.0 turns an exact -0 into +0, so a zero that came out negative prints without a minus
  // sign.
  v += 0.0;
  // For a finite value of a billion or more, the first conversion in `format` is replaced by %.4g
  // while the text around it is kept. For example, fmt("%.1f s", 2.5e9) prints "2.5e+09 s". The
  // original flags and precision are dropped in that case.
  if (std::isfinite(v) && std::fabs(v) >= 1e9) {
    const char* conv = std::strchr(format, '%');
    // The conversion is taken to end at the first 'f' or 'g' after the '%'. A format with neither
    // falls through to the plain snprintf below.
    const char* end = conv ? std::strpbrk(conv + 1, "fg") : nullptr;
    if (end) {
      std::snprintf(buf, sizeof buf, "%.*s%.4g%s", static_cast<int>(conv - format), format, v, end + 1);
      return buf;
    }
  }
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// "1234.0 s (20:34)", hours when there are any.
std::string clock(double t) {
  // The clock part uses |t| rounded to whole seconds, with the sign put in front, while the
  // seconds keep one decimal. For example, -75.4 gives "-75.4 s (-1:15)", 3725 gives "3725.0 s
  // (1:02:05)", and 3599.6 rounds to 3600, which prints "3599.6 s (1:00:00)".
  if (!std::isfinite(t)) return "?";
  const long long s = std::llround(std::fabs(t));
  char buf[96];
  if (s >= 3600) {
    std::snprintf(buf, sizeof buf, "%.1f s (%s%lld:%02lld:%02lld)", t, t < 0 ? "-" : "", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%.1f s (%s%lld:%02lld)", t, t < 0 ? "-" : "", s / 60, s % 60);
  }
  return buf;
}

// A positive cross-track is right of course and a negative one is left. Exactly zero gets no side
// word.
std::string side(double crossNm) { return crossNm > 0 ? " right" : crossNm < 0 ? " left" : ""; }

// A count of 0 means no sample was measured, shown as a dash. maxAbs gives the size and the signed
// extreme gives the side, so extreme -0.42 prints "max 0.42 NM left".
std::string crossText(const Stat& s) {
  if (s.count == 0) return "cross-track -";
  return "cross-track max " + fmt("%.2f", s.maxAbs) + " NM" + side(s.extreme) + ", rms " + fmt("%.2f", s.rms) + " NM";
}

std::string angularText(const Stat& s) {
  if (s.count == 0) return "angular -";
  return "angular max " + fmt("%.1f", s.maxAbs) + " deg, rms " + fmt("%.1f", s.rms) + " deg";
}

// Degrees as hemisphere, degrees and decimal minutes.
std::string degreesMinutes(double deg, char positive, char negative, int degreeDigits) {
  if (!std::isfinite(deg)) return "?";
  // Rounding once, to hundredths of a minute (degrees times 60 times 100), makes the carry into
  // the next degree exact, so 59.999' never prints as "60.00". For example, 48.5 gives 291000,
  // which is 48 degrees and 3000 hundredths, printed "N48 30.00". Longitude uses three degree
  // digits, as in "E007".
  const long long hundredths = std::llround(std::fabs(deg) * 6000);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%c%0*lld %05.2f", deg < 0 ? negative : positive, degreeDigits, hundredths / 6000,
                static_cast<double>(hundredths % 6000) / 100);
  return buf;
}

std::string bearing(double magnetic) { return fmt("%03.0f", wrap360(std::round(magnetic))); }

// The title line is "#index FORM  type id "name"". The form's geometry is added only once the
// exercise is resolved, because the fields it reads are only meaningful then.
std::string heading(const ExerciseDebrief& d) {
  std::string h = "#" + std::to_string(d.index) + " " + formCode(d.form) + "  " + d.navaidType + " " + d.navaidId +
                  " \"" + d.navaidName + "\"";
  if (!d.resolved) return h;
  switch (d.form) {
    case FormLine:
      // The true figures add the variation to the magnetic QDM and QDR.
      h += "  QDM " + bearing(d.qdm) + " (" + fmt("%.1f", wrap360(d.qdm + d.variation)) + " true) inbound, QDR " +
           bearing(d.qdr) + " (" + fmt("%.1f", wrap360(d.qdr + d.variation)) + " true) outbound";
      break;
    case FormHipp:
      h += "  inbound " + bearing(d.qdm) + " (" + fmt("%.1f", d.hold.inboundTrue) + " true), " +
           (d.hold.turnLeft ? "left" : "right") + " turns, legs " + fmt("%.0f", d.legTimeS) + " s, " +
           fmt("%.2f", d.hold.legNm) + " NM";
      break;
    case FormRely:
    case FormCoor:
      if (!d.waypoints.empty()) {
        const GeoPos p = d.waypoints[0].pos;
        h += "  waypoint " + degreesMinutes(p.lat, 'N', 'S', 2) + " " + degreesMinutes(p.lon, 'E', 'W', 3);
      }
      break;
    case FormAdme:
      // A radius that is not positive (or is NaN) prints as 0. The arc is described by the
      // bearings of its first and last waypoint.
      if (!d.waypoints.empty())
        h += "  " + fmt("%.1f", d.arc.radiusNm > 0 ? d.arc.radiusNm : 0) + " NM arc from " +
             bearing(d.waypoints.front().bearingMag) + " to " + bearing(d.waypoints.back().bearingMag) + ", " +
             std::to_string(d.entries) + " entries" +
             (d.reciprocal ? " (a negative USER_DST: on the reciprocal bearings, as the chart draws it)" : "");
      break;
    default:
      break;
  }
  return h;
}

// A leg time less certain than this is given only roughly, with the spacing of its points.
constexpr double kVagueLegS = 10;

// " +-4.5 s" after a time measured on the sparse track.
std::string plusMinus(const DebriefReport& r, const Approach& a) {
  // The uncertainty is shown only for a sparse track, and only when one was computed.
  if (!r.sparse || !has(a.uncertaintyS)) return "";
  return " +-" + fmt("%.1f", a.uncertaintyS) + " s";
}

// A metric's words, unit and format for the table.
struct MetricText {
  const char* key;
  const char* words;
  const char* unit;
  const char* format;
};
const MetricText kMetrics[] = {
    {"altitude_ft", "altitude", "ft", "%+.0f"},         {"cross_track_nm", "cross-track", "NM", "%+.2f"},
    {"angular_deg", "needle", "deg", "%+.1f"},          {"dme_error_nm", "DME error", "NM", "%+.2f"},
    {"ground_speed_kt", "ground speed over IAS_MAX", "kt", "%+.0f"},
};
const MetricText& metricText(const std::string& key) {
  for (const MetricText& m : kMetrics)
    if (key == m.key) return m;
  // A key not in the table falls back to the first entry.
  return kMetrics[0];
}

std::string utcSuffix(const DebriefReport& r, double t) {
  // This returns nothing when the record has no real times, or when utcText gives an empty string
  // for that moment.
  if (!r.hasUtc) return "";
  const std::string u = utcText(utcAt(r.track, t));
  return u.empty() ? "" : " " + u;
}

std::string entryText(const HoldEntry& e) {
  std::string t = std::string("flown ") + holdEntryName(e.flown);
  // Without a recommended entry, nothing was computed about the arrival, so the arrival course is
  // not printed either. An alternative is listed when the arrival lay near the boundary between
  // two entries.
  if (e.recommended == HoldEntryKind::None) return t + "; recommended: - (no arrival over the fix to judge)";
  t += std::string("; recommended ") + holdEntryName(e.recommended);
  if (e.alternative != HoldEntryKind::None) t += std::string(" or ") + holdEntryName(e.alternative) + " (near their boundary)";
  t += " (arrived on " + fmt("%.0f", wrap360(e.arrivalTrue)) + " true)";
  return t;
}

void row(std::FILE* out, const char* label, const std::string& text) {
  // Labels are left-aligned in a 22-column field, so the texts line up under each other.
  std::fprintf(out, "  %-22s %s\n", label, text.c_str());
}

void writeGradeText(std::FILE* out, const DebriefReport& r, const ExerciseDebrief& d) {
  const Grade& g = d.grade;
  // An ungraded exercise prints no grade rows at all.
  if (!g.graded) return;
  // The reference is either the exercise's ALT or, failing that, the altitude at the first point
  // that counts. The row says which one was used.
  if (has(g.referenceFt))
    row(out, "altitude reference", fmt("%.0f", g.referenceFt) + " ft" +
                                       (g.referenceFromFile ? std::string(" (ALT of the exercise)")
                                                            : " (no ALT: the altitude at " + clock(g.referenceT) +
                                                                  ", the first point that counts)"));
  for (const std::string& n : g.notes) row(out, "not graded", n);
  // The verdict row counts the exceedances, in singular or plural.
  const std::string verdict = std::string(g.within ? "within" : "outside") + " (" + standardName(r.standard) + ")" +
                              (g.exceedances.empty() ? std::string(": no exceedance")
                                                     : ": " + std::to_string(g.exceedances.size()) +
                                                           (g.exceedances.size() == 1 ? " exceedance" : " exceedances"));
  row(out, "verdict", verdict);
  for (const Exceedance& x : g.exceedances) {
    const MetricText& m = metricText(x.metric);
    // Each exceedance shows its start and end (with UTC when known), its duration, its signed
    // worst value, and the limit. Ground speed is graded one-sided (a maximum), so its limit shows
    // "+", while the others show "+-". For example, 100.0 to 112.5 reads "(12.5 s)".
    row(out, m.words, clock(x.start) + utcSuffix(r, x.start) + " to " + clock(x.end) + utcSuffix(r, x.end) + " (" +
                          fmt("%.1f", x.end - x.start) + " s), worst " + fmt(m.format, x.worst) + " " + m.unit +
                          ", limit " + (x.metric == "ground_speed_kt" ? "+" : "+-") + fmt("%g", x.limit) + " " + m.unit);
  }
}

}  // namespace

std::string exerciseHeading(const ExerciseDebrief& d) { return heading(d); }

// Builds a one-line summary of the standard's tolerances. When the VOR and NDB limits are equal
// they are merged into a single "course on a radio aid" phrase. The user-point and DME limits
// appear only when the standard gives them.
std::string standardLine(Standard standard, double minDurationS) {
  const Tolerances t = tolerancesOf(standard);
  char buf[512];
  std::string line;
  std::snprintf(buf, sizeof buf, "standard: %s, %s: altitude +-%g ft", standardName(standard), standardSource(standard),
                t.altitudeFt);
  line += buf;
  if (t.vorDeg == t.ndbDeg) std::snprintf(buf, sizeof buf, ", course on a radio aid +-%g deg", t.vorDeg);
  else std::snprintf(buf, sizeof buf, ", VOR needle +-%g deg, NDB bearing +-%g deg", t.vorDeg, t.ndbDeg);
  line += buf;
  // The comma operator formats into buf and then appends it, all under the one `if`.
  if (has(t.userCrossNm)) std::snprintf(buf, sizeof buf, ", course to a user point +-%g NM", t.userCrossNm), line += buf;
  if (has(t.dmeNm)) std::snprintf(buf, sizeof buf, ", DME arc +-%g NM", t.dmeNm), line += buf;
  std::snprintf(buf, sizeof buf, ", hold ground speed (wind not removed) up to IAS_MAX +%g kt; exceedances of %g s or more",
                t.holdSpeedKt, minDurationS);
  return line + buf;
}

namespace {

// writeText's parts, one per kind of block, so that the report reads as its sections.

void writeUnresolvedText(std::FILE* out, const ExerciseDebrief& d) {
  // There are three cases: an unknown form, a reason from the lookup with its nearest candidates,
  // or no reason at all. In the last case the message is left to the loader.
  if (d.form == FormUnknown) {
    row(out, "not resolved", "unknown form: nothing is drawn for it");
  } else if (!d.unresolvedReason.empty()) {
    row(out, "not resolved", d.unresolvedReason + "; not measured");
    // Only the first candidate row carries the label; the rest continue under it with an empty
    // label.
    for (size_t k = 0; k < d.candidates.size(); ++k)
      row(out, k == 0 ? "nearest candidates" : "", d.candidates[k]);
    // An explicit "none" is printed only when the reason reads as a failed table lookup and no
    // candidate was found.
    if (d.candidates.empty() && d.unresolvedReason.find(" is not in the ") != std::string::npos)
      row(out, "nearest candidates", "none (no identifier or name like it in the table)");
  } else {
    row(out, "not resolved", "no geometry, not measured (the loader's message is on standard error)");
  }
}

// A lap's row: its inbound leg against TRI, its cross-track and its excursion; then its advice.
void writeLapText(std::FILE* out, const DebriefReport& r, const ExerciseDebrief& d, size_t j) {
  const Lap& lap = d.holdResult.laps[j];
  const std::string name = "lap " + std::to_string(j + 1);
  std::string text;
  // On a sparse track, a leg whose uncertainty exceeds kVagueLegS is given to the whole second,
  // with the point spacing instead of a +- figure.
  if (has(lap.inboundLegS) && r.sparse && lap.inboundLegUncertaintyS > kVagueLegS) {
    text = "inbound leg about " + fmt("%.0f", lap.inboundLegS) + " s (points " + fmt("%.0f", lap.legSpacingS) +
           " s apart; TRI " + fmt("%.0f", d.legTimeS) + " s), " + crossText(lap.crossTrack);
  } else if (has(lap.inboundLegS)) {
    // The signed difference from TRI is shown, so a 64.2 s leg against a 60 s TRI reads "+4.2 s".
    text = "inbound leg " + fmt("%.1f", lap.inboundLegS) + " s" +
           (r.sparse ? " +-" + fmt("%.1f", lap.inboundLegUncertaintyS) + " s" : std::string()) + " (TRI " +
           fmt("%.0f", d.legTimeS) + " s, " + fmt("%+.1f", lap.inboundLegS - d.legTimeS) + " s), " +
           crossText(lap.crossTrack);
  } else {
    text = "inbound leg - (never within 10 deg of the inbound course after the turn)";
  }
  text += ", excursion " + fmt("%.2f", lap.excursionNm) + " NM";
  row(out, name.c_str(), text);
  std::string advice;
  if (has(lap.outboundAdviceS))
    advice = "outbound " + fmt("%.0f", lap.outboundS) + " s: fly " + fmt("%.0f", lap.outboundAdviceS) +
             " s outbound for a " + fmt("%.0f", d.legTimeS) + " s inbound leg";
  // Cross-track is positive to the right, so a zero or positive mean advises setting right of
  // course by the wind. The advice row is written only when at least one part is present.
  if (has(lap.meanCrossNm))
    advice += (advice.empty() ? "" : "; ") + std::string("set ") + (lap.meanCrossNm >= 0 ? "right" : "left") +
              " of course by the wind (mean cross-track " + fmt("%.2f", std::fabs(lap.meanCrossNm)) + " NM)";
  if (!advice.empty()) row(out, ("lap " + std::to_string(j + 1) + " advice").c_str(), advice);
}

void writeHoldText(std::FILE* out, const DebriefReport& r, const ExerciseDebrief& d) {
  const HoldResult& h = d.holdResult;
  std::string times;
  // Every fix crossing time is joined into one list with commas, and shown after the count of
  // crossings.
  for (const FixCrossing& c : h.crossings) times += (times.empty() ? "" : ", ") + fmt("%.1f s", c.t);
  row(out, "entry", entryText(h.entry));
  row(out, "laps", std::to_string(h.laps.size()) + " (" + std::to_string(h.crossings.size()) + " fix crossings" +
                       (times.empty() ? "" : ": " + times) + ")");
  for (size_t j = 0; j < h.laps.size(); ++j) writeLapText(out, r, d, j);
  row(out, "excursion", has(h.excursionNm) ? fmt("%.2f", h.excursionNm) + " NM beyond the racetrack, non-holding side"
                                           : std::string("- (no lap)"));
}

void writeArcText(std::FILE* out, const DebriefReport& r, const ExerciseDebrief& d) {
  // A positive signed extreme is outside the arc and a negative one inside, matching the panel's
  // "outside +". A count of 0 means no point fell in the arc's sector.
  const std::string stats =
      d.dmeError.count == 0
          ? std::string("- (no point in the sector)")
          : "max " + fmt("%.2f", d.dmeError.maxAbs) + " NM" + (d.dmeError.extreme > 0 ? " outside" : " inside") +
                ", rms " + fmt("%.2f", d.dmeError.rms) + " NM (" + std::to_string(d.dmeError.count) + " points)";
  row(out, "DME error", stats + "; outside +-1 NM " + fmt("%.1f", d.outsideS) + " s");
  // Each waypoint of the arc gets the closest approach to it, labelled with its index and magnetic
  // bearing.
  for (const WaypointResult& w : d.waypoints) {
    const std::string name = "#" + std::to_string(w.index) + " on " + bearing(w.bearingMag);
    row(out, name.c_str(), fmt("%.2f", w.closest.nm) + " NM at " + clock(w.closest.t) + plusMinus(r, w.closest));
  }
}

}  // namespace

void writeText(std::FILE* out, const DebriefReport& r) {
  // The source text is printed directly after the track name.
  std::fprintf(out, "DEBRIEF of %s%s\n", r.trackName.c_str(), r.source.c_str());
  std::fprintf(out, "track: %zu points, %s to %s", r.points, clock(r.startS).c_str(), clock(r.endS).c_str());
  if (r.hasUtc && !r.track.empty()) std::fprintf(out, ", from %s", utcText(r.track.front().utc).c_str());
  if (r.skipped) std::fprintf(out, "; %zu points left out (no position or no time after the one before)", r.skipped);
  std::fprintf(out, "\nexercises: %s\n", r.title.c_str());
  if (r.standard != Standard::None) std::fprintf(out, "%s\n", standardLine(r.standard, r.minDurationS).c_str());
  for (const ExerciseDebrief& d : r.exercises) {
    std::fprintf(out, "\n%s\n", heading(d).c_str());
    // An unresolved exercise gets only its reason rows, because it has no geometry to measure
    // against.
    if (!d.resolved) {
      writeUnresolvedText(out, d);
      continue;
    }
    const std::string closest = d.closest.valid()
                                    ? fmt("%.2f", d.closest.nm) + " NM at " + clock(d.closest.t) + plusMinus(r, d.closest)
                                    : std::string("- (no track)");
    // An unflown exercise shows only its closest approach. If it was graded, its verdict is
    // "outside" with no exceedance list.
    if (!d.flown) {
      row(out, "NOT FLOWN", "closest approach " + closest);
      if (d.grade.graded) row(out, "verdict", std::string("outside (") + standardName(r.standard) + "): not flown");
      continue;
    }
    row(out, "closest approach", closest);
    for (const LineResult& l : d.lines)
      row(out, l.label.c_str(),
          crossText(l.crossTrack) + "; " + angularText(l.angular) + " (" + std::to_string(l.samples.size()) + " points)");
    // Only the line form gets the combined row for both of its lines, after the per-line rows.
    if (d.form == FormLine) row(out, "both lines", crossText(d.crossTrack) + "; " + angularText(d.angular));
    if (d.form == FormHipp) writeHoldText(out, r, d);
    if (d.form == FormAdme) writeArcText(out, r, d);
    writeGradeText(out, r, d);
  }
}

// ---- JSON and CSV ----

std::string cleanUtf8(const std::string& s) {
  // Any invalid UTF-8 is first repaired with a replacement character. Tab, newline and CR become
  // spaces, and other control bytes and DEL are dropped. This keeps each JSON, CSV and text record
  // on one line, while bytes of 0x80 and above pass through as UTF-8.
  std::string out;
  for (char c : utf8::repaired(s, utf8::kReplacement)) {
    if (c == '\t' || c == '\n' || c == '\r') out += ' ';
    else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
  }
  return out;
}

// Only the quote and backslash need escaping, because cleanUtf8 has already removed every control
// character JSON would require escaped.
std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (char c : cleanUtf8(s)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

namespace {


// NaN and infinities become null, since JSON numbers cannot represent them.
std::string jsonNumber(double v, const char* format) { return has(v) && std::isfinite(v) ? fmt(format, v) : "null"; }

// {"max": X, "rms": X} and any further members; max with its sign.
std::string jsonStat(const Stat& s, const char* format, const std::string& more = "") {
  // `max` is the signed extreme, not maxAbs, so the side is kept. `more` is inserted just before
  // the closing brace.
  return "{\"max\": " + jsonNumber(s.extreme, format) + ", \"rms\": " + jsonNumber(s.rms, format) + more + "}";
}

// ", \"NAME_s\": T, \"NAME_uncertainty_s\": U, \"NAME_utc\": \"...\"": an elapsed time,
// how far it may be off, and its UTC time when the record has real times.
std::string jsonTime(const DebriefReport& r, const std::string& name, double t, double uncertainty) {
  // Each member starts with a comma so the result can be appended to an object that is already
  // open. The UTC member is null when utcText gives nothing.
  std::string out = ", \"" + name + "_s\": " + jsonNumber(t, "%.2f") + ", \"" + name +
                    "_uncertainty_s\": " + jsonNumber(uncertainty, "%.2f");
  if (r.hasUtc) {
    const std::string u = utcText(utcAt(r.track, t));
    out += ", \"" + name + "_utc\": " + (u.empty() ? std::string("null") : jsonString(u));
  }
  return out;
}

// The verdict and exceedances, with what the altitude was graded against.
std::string jsonGrade(const DebriefReport& r, const ExerciseDebrief& d) {
  const Grade& g = d.grade;
  // An ungraded exercise adds nothing. An unflown graded one gets only its verdict, because it has
  // no altitude reference or exceedances.
  if (!g.graded) return "";
  std::string e = std::string(", \"verdict\": \"") + (g.within ? "within" : "outside") + "\"";
  if (!d.flown) return e;
  e += ", \"altitude_reference_ft\": " + jsonNumber(g.referenceFt, "%.1f") + ", \"altitude_reference\": \"" +
       (g.referenceFromFile ? "ALT" : "first point") + "\", \"exceedances\": [";
  for (size_t k = 0; k < g.exceedances.size(); ++k) {
    const Exceedance& x = g.exceedances[k];
    e += std::string(k ? ", " : "") + "{\"metric\": \"" + x.metric + "\", \"start_s\": " + jsonNumber(x.start, "%.2f");
    if (r.hasUtc) e += ", \"start_utc\": " + jsonString(utcText(utcAt(r.track, x.start)));
    e += ", \"end_s\": " + jsonNumber(x.end, "%.2f");
    if (r.hasUtc) e += ", \"end_utc\": " + jsonString(utcText(utcAt(r.track, x.end)));
    e += ", \"worst\": " + jsonNumber(x.worst, "%.3f") + ", \"limit\": " + jsonNumber(x.limit, "%g") + "}";
  }
  return e + "]";
}

}  // namespace

// Writes one object whose exercises array holds one exercise per line. Every exercise is built as
// a string first, so its commas can be placed before it is written.
void writeJson(std::FILE* out, const DebriefReport& r) {
  std::fprintf(out, "{\"track\": %s, \"record\": %s", jsonString(r.trackName).c_str(), jsonString(r.record).c_str());
  if (r.hasUtc && !r.track.empty()) std::fprintf(out, ", \"start_utc\": %s", jsonString(utcText(r.track.front().utc)).c_str());
  if (r.standard != Standard::None) std::fprintf(out, ", \"standard\": %s", jsonString(standardName(r.standard)).c_str());
  std::fprintf(out, ", \"exercises\": [");
  for (size_t i = 0; i < r.exercises.size(); ++i) {
    const ExerciseDebrief& d = r.exercises[i];
    std::string e = "{\"index\": " + std::to_string(d.index) + ", \"form\": " + jsonString(formCode(d.form)) +
                    ", \"navaid\": " + jsonString(d.navaidId);
    if (!d.resolved) {
      // Only the unresolved state is written explicitly. A resolved exercise is recognised by
      // having "flown" instead.
      e += ", \"resolved\": false";
      if (!d.unresolvedReason.empty()) e += ", \"reason\": " + jsonString(d.unresolvedReason);
      if (!d.candidates.empty()) {
        e += ", \"candidates\": [";
        for (size_t k = 0; k < d.candidates.size(); ++k) e += (k ? ", " : "") + jsonString(d.candidates[k]);
        e += "]";
      }
      e += "}";
    } else {
      e += std::string(", \"flown\": ") + (d.flown ? "true" : "false") + ", \"closest_nm\": " +
           jsonNumber(d.closest.nm, "%.3f") + jsonTime(r, "closest_time", d.closest.t, d.closest.uncertaintyS);
      if (d.flown) {
        // Cross-track and angular statistics go with the line and hold forms, and DME error with
        // the arc.
        if (d.form == FormLine || d.form == FormHipp)
          e += ", \"cross_track_nm\": " + jsonStat(d.crossTrack, "%.3f") + ", \"angular_deg\": " +
               jsonStat(d.angular, "%.2f");
        if (d.form == FormAdme) {
          e += ", \"dme_error_nm\": " + jsonStat(d.dmeError, "%.3f", ", \"outside_s\": " + fmt("%.2f", d.outsideS));
          e += ", \"waypoints\": [";
          for (size_t k = 0; k < d.waypoints.size(); ++k)
            e += std::string(k ? ", " : "") + "{\"index\": " + std::to_string(d.waypoints[k].index) +
                 ", \"closest_nm\": " + jsonNumber(d.waypoints[k].closest.nm, "%.3f") +
                 jsonTime(r, "closest_time", d.waypoints[k].closest.t, d.waypoints[k].closest.uncertaintyS) + "}";
          e += "]";
        }
        if (d.form == FormHipp) {
          e += ", \"laps\": [";
          for (size_t k = 0; k < d.holdResult.laps.size(); ++k) {
            const Lap& lap = d.holdResult.laps[k];
            e += std::string(k ? ", " : "") + "{\"inbound_leg_s\": " + jsonNumber(lap.inboundLegS, "%.2f") +
                 ", \"inbound_leg_uncertainty_s\": " + jsonNumber(lap.inboundLegUncertaintyS, "%.2f") +
                 jsonTime(r, "fix_time", lap.fixTime, lap.fixUncertaintyS) +
                 jsonTime(r, "roll_out", lap.rollOut, lap.rollOutUncertaintyS) +
                 ", \"cross_track_nm\": " + jsonStat(lap.crossTrack, "%.3f") +
                 ", \"excursion_nm\": " + jsonNumber(lap.excursionNm, "%.3f") +
                 ", \"outbound_s\": " + jsonNumber(lap.outboundS, "%.2f") +
                 ", \"outbound_advice_s\": " + jsonNumber(lap.outboundAdviceS, "%.2f") +
                 ", \"mean_cross_track_nm\": " + jsonNumber(lap.meanCrossNm, "%.3f") + "}";
          }
          e += "], \"excursion_nm\": " + jsonNumber(d.holdResult.excursionNm, "%.3f");
          const HoldEntry& en = d.holdResult.entry;
          e += std::string(", \"entry\": {\"flown\": \"") + holdEntryName(en.flown) + "\", \"recommended\": \"" +
               holdEntryName(en.recommended) + "\"";
          // The alternative entry is written only when there is one.
          if (en.alternative != HoldEntryKind::None) e += std::string(", \"also_right\": \"") + holdEntryName(en.alternative) + "\"";
          e += ", \"arrival_course_true\": " + jsonNumber(en.arrivalTrue, "%.1f") + "}";
        }
      }
      e += jsonGrade(r, d) + "}";
    }
    // Each exercise after the first is preceded by a comma, and every one starts on its own
    // indented line.
    std::fprintf(out, "%s\n  %s", i ? "," : "", e.c_str());
  }
  // An empty list closes as "[]}" on the same line.
  std::fprintf(out, "%s]}\n", r.exercises.empty() ? "" : "\n");
}

std::string csvField(const std::string& s) {
  // A field is quoted only when it contains a comma or a quote, and embedded quotes are doubled.
  // For example, A"B,C becomes "A""B,C". cleanUtf8 has already turned line breaks into spaces, so
  // no field spans two lines.
  const std::string c = cleanUtf8(s);
  if (c.find_first_of(",\"") == std::string::npos) return c;
  std::string out = "\"";
  for (char ch : c) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

// Writes long-format CSV, one row per measure: index, form, navaid, metric, value. An unresolved
// exercise stops after its "resolved" row, and an unflown one after its grade rows.
void writeCsv(std::FILE* out, const DebriefReport& r) {
  // With a standard, each exceedance is one row: its metric, the worst value, and
  // start, end and limit in columns of their own (empty on the other rows).
  const bool graded = r.standard != Standard::None;
  // This padding keeps every ordinary row as wide as the header. It adds three empty columns for
  // start, end and limit, or five when the two UTC columns are present.
  const std::string blank = !graded ? "" : r.hasUtc ? ",,,,," : ",,,";
  std::fprintf(out, "index,form,navaid,metric,value%s\n",
               !graded ? "" : r.hasUtc ? ",start_s,end_s,limit,start_utc,end_utc" : ",start_s,end_s,limit");
  for (const ExerciseDebrief& d : r.exercises) {
    const std::string lead = std::to_string(d.index) + "," + formCode(d.form) + "," + csvField(d.navaidId) + ",";
    auto line = [&](const std::string& metric, const std::string& value) {
      std::fprintf(out, "%s%s,%s%s\n", lead.c_str(), metric.c_str(), value.c_str(), blank.c_str());
    };
    // A missing or non-finite value leaves the value field empty rather than printing nan or inf.
    auto put = [&](const std::string& metric, double v, const char* format) {
      line(metric, has(v) && std::isfinite(v) ? fmt(format, v) : "");
    };
    // An elapsed time, its uncertainty and its UTC time when the record has one.
    auto putTime = [&](const std::string& metric, double t, double uncertainty) {
      put(metric + "_s", t, "%.2f");
      put(metric + "_uncertainty_s", uncertainty, "%.2f");
      if (r.hasUtc) line(metric + "_utc", utcText(utcAt(r.track, t)));
    };
    // The flags go through put as 1 or 0 printed with "%.0f", so they share the row format.
    put("resolved", d.resolved ? 1 : 0, "%.0f");
    if (!d.resolved) continue;
    put("flown", d.flown ? 1 : 0, "%.0f");
    put("closest_nm", d.closest.nm, "%.3f");
    putTime("closest_time", d.closest.t, d.closest.uncertaintyS);
    if (d.grade.graded) {
      line("verdict", d.grade.within ? "within" : "outside");
      if (d.flown) put("altitude_reference_ft", d.grade.referenceFt, "%.1f");
      for (const Exceedance& x : d.grade.exceedances) {
        // Exceedance rows fill the extra columns themselves: the worst value goes in the value
        // column, followed by start, end and limit, and then the UTC times when the header has
        // them.
        std::fprintf(out, "%sexceedance.%s,%s,%s,%s,%s", lead.c_str(), x.metric.c_str(), fmt("%.3f", x.worst).c_str(),
                     fmt("%.2f", x.start).c_str(), fmt("%.2f", x.end).c_str(), fmt("%g", x.limit).c_str());
        if (r.hasUtc)
          std::fprintf(out, ",%s,%s", utcText(utcAt(r.track, x.start)).c_str(), utcText(utcAt(r.track, x.end)).c_str());
        std::fprintf(out, "\n");
      }
    }
    if (!d.flown) continue;
    if (d.form == FormLine || d.form == FormHipp) {
      put("cross_track_max_nm", d.crossTrack.extreme, "%.3f");
      put("cross_track_rms_nm", d.crossTrack.rms, "%.3f");
      put("angular_max_deg", d.angular.extreme, "%.2f");
      put("angular_rms_deg", d.angular.rms, "%.2f");
    }
    if (d.form == FormAdme) {
      put("dme_error_max_nm", d.dmeError.extreme, "%.3f");
      put("dme_error_rms_nm", d.dmeError.rms, "%.3f");
      put("dme_error_outside_s", d.outsideS, "%.2f");
      for (const WaypointResult& w : d.waypoints) {
        put("entry" + std::to_string(w.index) + ".closest_nm", w.closest.nm, "%.3f");
        putTime("entry" + std::to_string(w.index) + ".closest_time", w.closest.t, w.closest.uncertaintyS);
      }
    }
    if (d.form == FormHipp) {
      put("laps", static_cast<double>(d.holdResult.laps.size()), "%.0f");
      for (size_t k = 0; k < d.holdResult.laps.size(); ++k) {
        const Lap& lap = d.holdResult.laps[k];
        const std::string n = "lap" + std::to_string(k + 1) + ".";
        put(n + "inbound_leg_s", lap.inboundLegS, "%.2f");
        put(n + "inbound_leg_uncertainty_s", lap.inboundLegUncertaintyS, "%.2f");
        putTime(n + "fix_time", lap.fixTime, lap.fixUncertaintyS);
        putTime(n + "roll_out", lap.rollOut, lap.rollOutUncertaintyS);
        put(n + "cross_track_max_nm", lap.crossTrack.extreme, "%.3f");
        put(n + "cross_track_rms_nm", lap.crossTrack.rms, "%.3f");
        put(n + "excursion_nm", lap.excursionNm, "%.3f");
        put(n + "outbound_s", lap.outboundS, "%.2f");
        put(n + "outbound_advice_s", lap.outboundAdviceS, "%.2f");
        put(n + "mean_cross_track_nm", lap.meanCrossNm, "%.3f");
      }
      line("entry.flown", holdEntryName(d.holdResult.entry.flown));
      line("entry.recommended", holdEntryName(d.holdResult.entry.recommended));
      put("excursion_nm", d.holdResult.excursionNm, "%.3f");
    }
  }
}

// ---- SVG ----

namespace {

// Layout in picture units: a 900-wide chart whose plots run from 80 to 870. Each panel is 170
// tall, and the 46 gap below it holds the time ticks (at +15) and the axis title (at +31). Each
// exercise's title gets 34.
constexpr double kWidth = 900, kLeft = 80, kRight = 30, kPanelHeight = 170, kPanelGap = 46, kHeadHeight = 34;

struct Series {
  std::string name, colour;
  // Each run becomes its own polyline, so a gap in the samples leaves a gap in the line.
  std::vector<std::vector<std::pair<double, double>>> runs;  // broken where points do not follow each other
};

struct Panel {
  std::string yLabel;
  // These are the green tolerance band's bounds in the panel's units. When symmetric, only bandHi
  // sets the default range.
  double bandLo, bandHi;
  bool symmetric;
  std::vector<Series> series;
  std::vector<std::pair<double, std::string>> marks;  // vertical lines at times
  struct Span {
    double t0, t1;
    std::string label;
  };
  std::vector<Span> spans;  // shaded stretches of time (a lap's inbound leg)
  std::vector<Span> alarms;  // exceedances, shaded red
  bool fit = false;          // the vertical range fits the values and the band (altitude)
};

// The four characters that are special in XML text and double-quoted attributes are escaped, after
// cleanUtf8 has removed the control characters XML does not accept.
std::string xml(const std::string& s) {
  std::string out;
  for (char c : cleanUtf8(s)) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// A step of 1, 2 or 5 times a power of ten giving about `ticks` intervals.
double niceStep(double range, int ticks) {
  // An empty, negative or non-finite range gets a step of 1.
  if (!(range > 0) || !std::isfinite(range)) return 1;
  const double raw = range / ticks;
  // p is the largest power of ten not above the raw step, so m lies in [1, 10) and is rounded to
  // 1, 2, 5 or 10. For example, range 2000 with 8 ticks gives raw 250, p 100, m 2.5, and a step of
  // 200.
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  const double m = raw / p;
  return (m < 1.5 ? 1 : m < 3.5 ? 2 : m < 7.5 ? 5 : 10) * p;
}

template <class Sample, class Value>
void addRuns(Series& s, const std::vector<Sample>& samples, Value value) {
  size_t last = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    // A new run starts at the first sample and wherever a sample's index does not follow the
    // previous one. Indices 4, 5, 6, 9, 10 give the runs [4–6] and [9–10]. Samples need `index`
    // and `t` members.
    if (i == 0 || samples[i].index != last + 1) s.runs.emplace_back();
    s.runs.back().push_back({samples[i].t, value(samples[i])});
    last = samples[i].index;
  }
}

// A panel's box in the picture and the ranges it shows, with the mapping from time and
// value to the picture: the pieces of drawPanel share it rather than a list of arguments.
struct PanelFrame {
  double x0, x1, y0, y1;  // the plot's box, in picture units
  double t0, t1;          // elapsed time shown, s
  double lo, hi, ystep;   // values shown and the grid's step
  // X needs t1 > t0. spanOf pads the time range by at least 5 s on each side to ensure this.
  double X(double t) const { return x0 + (t - t0) / (t1 - t0) * (x1 - x0); }
  // Values are clamped to [lo, hi], so an outlier is drawn on the panel's edge rather than outside
  // the box. lo is at the bottom (y1).
  double Y(double v) const { return y1 - (std::max(lo, std::min(hi, v)) - lo) / (hi - lo) * (y1 - y0); }
};

// The vertical range: twice the band at least, the values with a tenth more, symmetric
// about zero when the panel is; or fitted to the values and the band (altitude).
PanelFrame panelFrame(double top, const Panel& p, double t0, double t1) {
  PanelFrame f{kLeft, kWidth - kRight, top, top + kPanelHeight, t0, t1, 0, 0, 0};
  // By default the range is at least twice the band, extended by any value plus a tenth. For
  // example, with bandHi 1 and a worst value of 2.5, the range is ±2.75, which gives step 1 and a
  // range of ±3.
  double lo = p.symmetric ? -2 * p.bandHi : 0, hi = 2 * p.bandHi;
  for (const Series& s : p.series)
    for (const auto& run : s.runs)
      for (const auto& v : run) {
        if (!std::isfinite(v.second)) continue;
        hi = std::max(hi, v.second * 1.1);
        lo = std::min(lo, v.second * 1.1);
      }
  if (p.symmetric) hi = std::max(hi, -lo), lo = -hi;
  // A fitted panel discards the range above and uses the band and values with a margin of at least
  // 20. For example, band 2900–3100 with values up to 3180 gets margin 28, giving 2872–3208, step
  // 50, and a shown range of 2850–3250.
  if (p.fit) {
    lo = p.bandLo, hi = p.bandHi;
    for (const Series& s : p.series)
      for (const auto& run : s.runs)
        for (const auto& v : run)
          if (std::isfinite(v.second)) lo = std::min(lo, v.second), hi = std::max(hi, v.second);
    const double margin = std::max(20.0, 0.1 * (hi - lo));
    lo -= margin, hi += margin;
  }
  f.ystep = niceStep(hi - lo, 6);
  // The bounds are rounded outward to whole steps. The 1e-9 keeps a bound that is already a
  // multiple, up to rounding error, from gaining an extra step.
  f.hi = std::ceil(hi / f.ystep - 1e-9) * f.ystep;
  f.lo = std::floor(lo / f.ystep + 1e-9) * f.ystep;
  return f;
}

// The box, the tolerance band, the grid and the tick labels.
void drawPanelGrid(std::FILE* out, const Panel& p, const PanelFrame& f) {
  const double x0 = f.x0, x1 = f.x1, y0 = f.y0, y1 = f.y1, ystep = f.ystep;
  std::fprintf(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#ffffff\" stroke=\"#444\"/>\n", x0,
               y0, x1 - x0, y1 - y0);
  std::fprintf(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#c8ecc8\"/>\n", x0, f.Y(p.bandHi),
               x1 - x0, f.Y(p.bandLo) - f.Y(p.bandHi));
  // The small tolerance lets the top line at hi be drawn despite drift from repeated addition. vv
  // snaps such drift near zero to an exact 0, so the zero line is darker and its label reads "0".
  for (double v = f.lo; v <= f.hi + ystep * 1e-6; v += ystep) {
    const double vv = std::fabs(v) < ystep * 1e-6 ? 0 : v;
    std::fprintf(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"0.6\"/>\n", x0,
                 f.Y(vv), x1, f.Y(vv), vv == 0 ? "#666" : "#ddd");
    std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n", x0 - 5, f.Y(vv) + 4,
                 fmt("%g", vv).c_str());
  }
  const double tstep = niceStep(f.t1 - f.t0, 8);
  // Time ticks start at the first multiple of the step at or after t0.
  for (double t = std::ceil(f.t0 / tstep) * tstep; t <= f.t1 + tstep * 1e-6; t += tstep) {
    std::fprintf(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\" stroke-width=\"0.6\"/>\n",
                 f.X(t), y0, f.X(t), y1);
    std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n", f.X(t), y1 + 15,
                 fmt("%g", t).c_str());
  }
}

// Shaded stretches (inbound legs), exceedances and the vertical marks at times.
void drawPanelTimes(std::FILE* out, const Panel& p, const PanelFrame& f) {
  const double t0 = f.t0, t1 = f.t1, x1 = f.x1, y0 = f.y0, y1 = f.y1;
  for (const Panel::Span& sp : p.spans) {
    // Spans are clipped to the shown time, and one with nothing left is skipped.
    const double a = f.X(std::max(t0, sp.t0)), b = f.X(std::min(t1, sp.t1));
    if (!(b > a)) continue;
    std::fprintf(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#e8d8f4\" opacity=\"0.7\"/>\n", a,
                 y0, b - a, y1 - y0);
    std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" fill=\"#6a3d9a\">%s</text>\n", b - 3, y1 - 22,
                 xml(sp.label).c_str());
  }
  for (const Panel::Span& sp : p.alarms) {
    const double a = f.X(std::max(t0, sp.t0)), b = f.X(std::min(t1, sp.t1));
    if (!(b > a)) continue;
    // Each exceedance is shaded red, with its label as an SVG title, which viewers show as a
    // tooltip.
    std::fprintf(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#f08080\" opacity=\"0.45\">"
                 "<title>%s</title></rect>\n", a, y0, b - a, y1 - y0, xml(sp.label).c_str());
  }
  for (const auto& m : p.marks) {
    if (m.first < t0 || m.first > t1) continue;
    // Within 120 units of the right edge, a mark's label is anchored to end left of its line so it
    // stays inside the box.
    const bool nearRight = f.X(m.first) > x1 - 120;  // label to the left of the line there
    std::fprintf(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#a33\" stroke-dasharray=\"4 3\"/>\n",
                 f.X(m.first), y0, f.X(m.first), y1);
    std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" fill=\"#a33\"%s>%s</text>\n", f.X(m.first) + (nearRight ? -3 : 3),
                 y0 + 12, nearRight ? " text-anchor=\"end\"" : "", xml(m.second).c_str());
  }
}

// The series' lines, the legend and the axis titles.
void drawPanelSeries(std::FILE* out, const Panel& p, const PanelFrame& f) {
  for (const Series& s : p.series) {
    for (const auto& run : s.runs) {
      // A one-point run is drawn as a dot, since a polyline of one point shows nothing.
      if (run.size() == 1) {
        std::fprintf(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"2\" fill=\"%s\"/>\n", f.X(run[0].first),
                     f.Y(run[0].second), s.colour.c_str());
        continue;
      }
      std::fprintf(out, "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"1.4\" points=\"", s.colour.c_str());
      for (const auto& v : run) std::fprintf(out, "%.1f,%.1f ", f.X(v.first), f.Y(v.second));
      std::fprintf(out, "\"/>\n");
    }
  }
  double lx = f.x1 - 8;
  // The legend is laid out from the right edge leftwards, allowing an estimated 9 units per byte
  // of each name plus 16 between names.
  for (size_t i = p.series.size(); i-- > 0;) {
    const Series& s = p.series[i];
    std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" fill=\"%s\">%s</text>\n", lx, f.y1 - 8,
                 s.colour.c_str(), xml(s.name).c_str());
    lx -= 9.0 * s.name.size() + 16;
  }
  std::fprintf(out, "<text transform=\"translate(%.1f %.1f) rotate(-90)\" text-anchor=\"middle\">%s</text>\n", f.x0 - 48,
               (f.y0 + f.y1) / 2, xml(p.yLabel).c_str());
  std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">elapsed time (s)</text>\n", (f.x0 + f.x1) / 2,
               f.y1 + 31);
}

void drawPanel(std::FILE* out, double top, const Panel& p, double t0, double t1) {
  // The order of drawing matters, because later SVG elements paint over earlier ones: the shading
  // goes over the grid and the lines over both.
  const PanelFrame f = panelFrame(top, p, t0, t1);
  drawPanelGrid(out, p, f);
  drawPanelTimes(out, p, f);
  drawPanelSeries(out, p, f);
}

std::vector<Panel> panelsOf(const ExerciseDebrief& d, const std::vector<TrackSample>& track, Standard standard) {
  std::vector<Panel> panels;
  // Unresolved and unflown exercises get no panels, so writeSvg shows their note instead.
  if (!d.resolved || !d.flown) return panels;
  static const char* const kColours[] = {"#1f5fb4", "#d0671a"};
  if (d.form == FormLine || d.form == FormHipp) {
    Panel cross{"cross-track (NM), right +", -kCrossTrackBandNm, kCrossTrackBandNm, true, {}, {}, {}, {}, false};
    Panel angular{"angular deviation (deg)", -kAngularBandDeg, kAngularBandDeg, true, {}, {}, {}, {}, false};
    for (size_t i = 0; i < d.lines.size(); ++i) {
      const LineResult& l = d.lines[i];
      // Colours alternate by line, so the two lines of an exercise are told apart.
      Series c{l.label, kColours[i % 2], {}}, a{l.label, kColours[i % 2], {}};
      addRuns(c, l.samples, [](const LineSample& s) { return s.crossNm; });
      addRuns(a, l.samples, [](const LineSample& s) { return s.angularDeg; });
      cross.series.push_back(c);
      angular.series.push_back(a);
    }
    for (const FixCrossing& c : d.holdResult.crossings) {
      cross.marks.push_back({c.t, "fix"});
      angular.marks.push_back({c.t, "fix"});
    }
    for (size_t k = 0; k < d.holdResult.laps.size(); ++k) {
      const Lap& lap = d.holdResult.laps[k];
      // Only laps with a measured inbound leg get a shaded span, running from roll-out to the fix.
      if (!has(lap.inboundLegS)) continue;
      const Panel::Span span{lap.rollOut, lap.fixTime,
                             "lap " + std::to_string(k + 1) + ": " + fmt("%.0f", lap.inboundLegS) + " s"};
      cross.spans.push_back(span);
      angular.spans.push_back(span);
    }
    panels.push_back(cross);
    panels.push_back(angular);
  } else if (d.form == FormAdme) {
    Panel dme{"DME error (NM), outside +", -kDmeBandNm, kDmeBandNm, true, {}, {}, {}, {}, false};
    Series s{"distance - " + fmt("%.1f", d.arc.radiusNm) + " NM", kColours[0], {}};
    addRuns(s, d.arcPoints, [](const ArcSample& a) { return a.errorNm; });
    dme.series.push_back(s);
    panels.push_back(dme);
  } else if ((d.form == FormRely || d.form == FormCoor) && !d.waypoints.empty()) {
    // The distance to the waypoint while within the radius that counts as flown.
    struct Near {
      size_t index;
      double t, nm;
    };
    std::vector<Near> near;
    for (size_t i = 0; i < track.size(); ++i) {
      const double nm = geoDistanceNm(track[i].pos, d.waypoints[0].pos);
      // Near keeps the track index, so addRuns breaks the line wherever the track left the radius.
      if (nm <= kFlownWithinNm) near.push_back({i, track[i].t, nm});
    }
    Panel dist{"distance to the waypoint (NM)", 0, kCrossTrackBandNm, false, {}, {}, {}, {}, false};
    Series s{"distance", kColours[0], {}};
    addRuns(s, near, [](const Near& n) { return n.nm; });
    dist.series.push_back(s);
    dist.marks.push_back({d.closest.t, "closest " + fmt("%.2f", d.closest.nm) + " NM"});
    panels.push_back(dist);
  }
  const Grade& g = d.grade;
  // The altitude panel is added only beside another panel and only with a reference. Its band is
  // the reference plus or minus the standard's altitude tolerance.
  if (g.graded && has(g.referenceFt) && !panels.empty()) {
    const double tol = tolerancesOf(standard).altitudeFt;
    Panel alt{"altitude (ft)", g.referenceFt - tol, g.referenceFt + tol, false, {}, {}, {}, {}, true};
    Series a{"altitude", kColours[0], {}};
    for (const auto& run : g.altitude) {
      a.runs.emplace_back();
      for (const TimedValue& v : run) a.runs.back().push_back({v.t, v.v});
    }
    // The reference is a two-point series across the grading window. It is pushed first so the
    // altitude line is drawn over it.
    Series ref{"reference " + fmt("%.0f", g.referenceFt) + " ft", "#555", {{{g.windowStart, g.referenceFt}, {g.windowEnd, g.referenceFt}}}};
    alt.series.push_back(ref);
    alt.series.push_back(a);
    panels.push_back(alt);
  }
  // Each exceedance is shaded on every panel of the exercise, whatever its metric.
  for (const Exceedance& x : g.exceedances)
    for (Panel& p : panels)
      p.alarms.push_back({x.start, x.end, x.metric + " " + fmt("%+.1f", x.worst) + " (limit " + fmt("%g", x.limit) + ")"});
  return panels;
}

// Time span of what a panel shows: the whole track and every event marked or
// shaded, so no lap is cut off. False when no point counts for the exercise.
bool spanOf(const std::vector<Panel>& panels, const DebriefReport& r, double* t0, double* t1) {
  // `any` is set only by series points, so marks or spans alone do not make a block drawable.
  bool any = false;
  auto cover = [&](double t) {
    if (!std::isfinite(t)) return;
    *t0 = std::min(*t0, t);
    *t1 = std::max(*t1, t);
  };
  *t0 = HUGE_VAL, *t1 = -HUGE_VAL;
  for (const Panel& p : panels) {
    for (const Series& s : p.series)
      for (const auto& run : s.runs)
        for (const auto& v : run) {
          cover(v.first);
          any = true;
        }
    for (const auto& m : p.marks) cover(m.first);
    for (const Panel::Span& sp : p.spans) cover(sp.t0), cover(sp.t1);
  }
  if (!any) return false;
  // The whole track is included, so every exercise's panels share the flight's timeline. The
  // result is padded by 2% of the range, or 5 s at least. For example, a 0–1000 s track shows -20
  // to 1020.
  if (!r.track.empty()) cover(r.track.front().t), cover(r.track.back().t);
  const double pad = std::max(5.0, 0.02 * (*t1 - *t0));
  *t0 -= pad;
  *t1 += pad;
  return true;
}

}  // namespace

void writeSvg(std::FILE* out, const DebriefReport& r) {
  struct Block {
    std::string head, note;
    std::vector<Panel> panels;
    double t0 = 0, t1 = 1;
  };
  std::vector<Block> blocks;
  // The height is summed in a first pass, because the svg element must state its size before
  // anything is drawn. The 50 covers the two title lines.
  double height = 50;
  for (const ExerciseDebrief& d : r.exercises) {
    Block b;
    b.head = heading(d);
    b.panels = panelsOf(d, r.track, r.standard);
    if (!d.resolved) {
      b.note = "not resolved: no geometry, not measured";
    } else if (!d.flown) {
      b.note = "not flown: closest approach " + fmt("%.2f", d.closest.nm) + " NM at " + clock(d.closest.t);
    } else if (!spanOf(b.panels, r, &b.t0, &b.t1)) {
      b.note = "flown (closest approach " + fmt("%.2f", d.closest.nm) + " NM at " + clock(d.closest.t) +
               "), but no track point counts for it";
      b.panels.clear();
    }
    // Each block needs its title, then either one note line or its panels with their gaps, then 12
    // of spacing. The drawing loop below must advance by the same amounts.
    height += kHeadHeight + (b.panels.empty() ? 20 : b.panels.size() * (kPanelHeight + kPanelGap)) + 12;
    blocks.push_back(std::move(b));
  }
  std::fprintf(out,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
               "font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"12\">\n",
               kWidth, height, kWidth, height);
  // %% is printf's escape for a literal percent sign.
  std::fprintf(out, "<rect width=\"100%%\" height=\"100%%\" fill=\"#f7f7f4\"/>\n");
  std::fprintf(out, "<text x=\"10\" y=\"22\" font-size=\"16\" font-weight=\"bold\">DEBRIEF of %s</text>\n",
               xml(r.trackName).c_str());
  std::fprintf(out, "<text x=\"10\" y=\"40\">%s; green: tolerance (+-1 NM, +-5 deg, +-1 NM DME%s)%s</text>\n",
               xml(r.title).c_str(), r.standard != Standard::None ? "; altitude +-100 ft" : "",
               r.standard != Standard::None ? (std::string("; red: beyond ") + standardName(r.standard)).c_str() : "");
  double y = 50;
  for (const Block& b : blocks) {
    std::fprintf(out, "<text x=\"10\" y=\"%.1f\" font-size=\"14\" font-weight=\"bold\">%s</text>\n", y + 22,
                 xml(b.head).c_str());
    y += kHeadHeight;
    if (b.panels.empty()) {
      std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\">%s</text>\n", kLeft, y + 10, xml(b.note).c_str());
      y += 20;
    }
    for (const Panel& p : b.panels) {
      drawPanel(out, y, p, b.t0, b.t1);
      y += kPanelHeight + kPanelGap;
    }
    y += 12;
  }
  std::fprintf(out, "</svg>\n");
}
