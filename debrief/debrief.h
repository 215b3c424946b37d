// Debrief: how well each exercise was flown, measured on the recorded track.
//
// Plain functions over a track of timed positions (degrees, elapsed seconds) and
// the resolved exercise table; no GL and no files, so tests call them directly.
// The model: the earth is a sphere on which one nautical mile is one minute of arc
// (geodata/great_circle.h); between two track points the aircraft moves along the
// great circle at constant speed, so closest approaches, fix crossings and the time
// spent outside a tolerance are interpolated between points. Statistics of course
// lines and arcs are taken at the track points themselves. Bearings are true
// (magnetic + the navaid's variation) unless a name says otherwise.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "geodata/great_circle.h"
#include "geodata/track_file.h"
#include "exercises/ifr_exercise_set.h"

struct TrackSample {
  GeoPos pos;  // degrees
  double t;    // elapsed seconds from the file's start
  double altFt = std::numeric_limits<double>::quiet_NaN();
  double utc = std::numeric_limits<double>::quiet_NaN();  // seconds since 1970, when the record has real times
};

// The track file's points in degrees, from their arc-seconds (longitude eastward
// 0..1296000), with the running elapsed seconds. Points with a number that is not
// finite or a latitude beyond a pole cannot be placed and are left out; `skipped`
// (when given) receives how many.
std::vector<TrackSample> trackSamples(const std::vector<TrackPoint>& points, size_t* skipped = nullptr);

// The UTC time at elapsed time t, interpolated; NaN when the record has none.
double utcAt(const std::vector<TrackSample>& track, double t);

// Where the aircraft is a fraction f of the way (in time) from a to b.
TrackSample interpolateSample(const TrackSample& a, const TrackSample& b, double f);

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

struct Approach {
  double nm = kNoValue;  // closest distance
  double t = kNoValue;   // elapsed time at it
  double uncertaintyS = kNoValue;  // half the spacing of the points around it
  bool valid() const { return nm == nm; }
};

// Closest approach of the track to a point, interpolated along each stretch
// between two points; the earliest one when several are equally close.
Approach closestApproach(const std::vector<TrackSample>& track, GeoPos target);

struct Stat {
  size_t count = 0;
  double maxAbs = kNoValue;   // the largest absolute value
  double extreme = kNoValue;  // that value with its sign
  double rms = kNoValue;
};
Stat statOf(const std::vector<double>& values);

// A drawn course line: the great circle through `ref` along `courseTrue`, drawn
// from alongMin to alongMax NM along it (negative behind ref). An inbound line's
// needle reads the bearing to ref, an outbound line's the bearing from it.
struct CourseLine {
  GeoPos ref;
  double courseTrue;
  double alongMin, alongMax;
  bool inbound;
};

struct LineSample {
  size_t index;       // into the track
  double t;
  double crossNm;     // positive right of the course
  double angularDeg;  // needle: bearing to (inbound) or from (outbound) ref minus the course,
                     // both measured at ref: "to" is the reciprocal of "from"
};

constexpr double kLineAngularLimitDeg = 30;

// The track points that count for the line: within its drawn length along the
// course and within 30 degrees of angular deviation.
std::vector<LineSample> lineSamples(const std::vector<TrackSample>& track, const CourseLine& line);

// A DME arc: the sector runs clockwise from startTrue over spanDeg.
struct DmeArc {
  GeoPos navaid;
  double radiusNm;
  double startTrue, spanDeg;
};
bool inSector(const DmeArc& arc, GeoPos p);

struct ArcSample {
  size_t index;
  double t;
  double errorNm;  // distance from the navaid minus the radius
};
// The track points whose bearing from the navaid lies within the sector.
std::vector<ArcSample> arcSamples(const std::vector<TrackSample>& track, const DmeArc& arc);
// Time spent within the sector with the DME error beyond +-toleranceNm,
// interpolated between points.
double timeOutsideArc(const std::vector<TrackSample>& track, const DmeArc& arc, double toleranceNm);

// A holding pattern as the chart draws it: the inbound leg ends at the fix, the
// outbound leg lies widthNm to the side of the turns.
struct Hold {
  GeoPos fix;
  double inboundTrue;
  double legNm;
  double widthNm;
  bool turnLeft;
};

constexpr double kCrossingAngleDeg = 30;  // heading inbound: within this of the inbound course
constexpr double kRollOutAngleDeg = 10;
// A course still closing this fast (degrees a second) at the band is still turning.
constexpr double kRollOutTurnRateDegS = 1;

struct FixCrossing {
  double t;
  double crossNm;  // where the fix's abeam line was crossed, right of the inbound course positive
  size_t segment;  // the stretch from track point `segment` to the next
};

// How near the fix a crossing must pass: the racetrack's width, at least 1 NM.
double crossingRadiusNm(const Hold& hold);

// Crossings of the fix heading inbound: the line through the fix square to the
// inbound course crossed in the inbound direction, on a stretch whose course is
// within 30 degrees of the inbound course, within crossingRadiusNm of the fix.
std::vector<FixCrossing> fixCrossings(const std::vector<TrackSample>& track, const Hold& hold);

// Whether the hold was entered over the fix before its first crossing: before the
// approach that leads to that crossing, the track had been within crossingRadiusNm
// of the fix and gone farther away. `arrival` is then the nearest point of that
// last passage, where the first lap begins.
bool holdEnteredAtFix(const std::vector<TrackSample>& track, const Hold& hold, const FixCrossing& first,
                      FixCrossing* arrival);

// Rolling out inbound before the crossing `to`, after the crossing `from`: after
// the last stretch heading more than 90 degrees off the inbound course, the first
// stretch within 10 degrees of it; the course, taken at the middle of each stretch
// and interpolated between them, is followed on at the rate it closed in to where
// it meets the inbound course. NaN when the lap has no such turn.
// `uncertaintyS` (when given): half the time from the start of the last stretch
// still turning to the end of the one after the stretch it is found in.
double rollOutTime(const std::vector<TrackSample>& track, const Hold& hold, const FixCrossing& from,
                   const FixCrossing& to, double* uncertaintyS = nullptr);

struct Lap {
  double fixTime;      // the crossing that ends the lap
  double rollOut;      // NaN when not established inbound
  double inboundLegS;  // fixTime - rollOut
  // Half the spacing of the points around the crossing and the roll-out (for the
  // roll-out, see rollOutTime); the leg's is
  // their sum. legSpacingS: the wider spacing of the two.
  double fixUncertaintyS = kNoValue, rollOutUncertaintyS = kNoValue;
  double inboundLegUncertaintyS = kNoValue, legSpacingS = kNoValue;
  // Timing advice: the outbound leg flown (from abeam the fix, or wings level
  // outbound when later, to the start of the turn inbound), the outbound time that
  // would have made the inbound leg TRI (outbound - (inbound leg - TRI)), and the
  // mean cross-track of the inbound leg: the side the wind set the aircraft.
  double outboundS = kNoValue, outboundAdviceS = kNoValue;
  double meanCrossNm = kNoValue;
  Stat crossTrack;     // the points of this inbound leg, from roll-out to the fix
  double excursionNm;  // beyond the racetrack on the non-holding side, >= 0
};

enum class HoldEntryKind { None, Direct, Teardrop, Parallel };
const char* holdEntryName(HoldEntryKind kind);  // "none", "direct", "teardrop", "parallel"

constexpr double kEntryRadiusNm = 1;        // the entry is read from first coming this near the fix
constexpr double kEntryBoundaryDeg = 5;     // this near a sector boundary either neighbour is right

// The entry recommended for arriving over the fix on `arrivalTrue`: the sectors
// are split by the inbound course and the line through the fix at 70 degrees to
// it on the holding side. With d the arrival course minus the inbound course,
// measured in the direction of the turns: direct from -70 to 110, teardrop from
// 110 to 180, parallel from 180 to 290. `alternative` gets the neighbour when d
// lies within 5 degrees of a boundary, else None.
HoldEntryKind recommendedEntry(const Hold& hold, double arrivalTrue, HoldEntryKind* alternative = nullptr);

struct HoldEntry {
  HoldEntryKind flown = HoldEntryKind::None;
  HoldEntryKind recommended = HoldEntryKind::None, alternative = HoldEntryKind::None;
  double arrivalTrue = kNoValue;  // course on which the aircraft reached the fix
  double startT = kNoValue;       // first within 1 NM of the fix
  double turnDeg = kNoValue;      // turning from the fix to the first crossing, positive toward the turns
};

// The entry flown, from the track between first coming within 1 NM of the fix and
// the first inbound crossing: no turn before that crossing (arriving on the inbound
// course) is direct; otherwise the course's total turn from the passage over the
// fix to the crossing, positive in the hold's direction: at least 255 degrees
// direct, 90 to 255 teardrop, -90 or less (turning against the hold) parallel.
// None when the track never came within 1 NM before a crossing, or was already
// flying the hold (a turn beyond 90 degrees from the inbound course) before it did.
HoldEntry holdEntry(const std::vector<TrackSample>& track, const Hold& hold, const std::vector<FixCrossing>& crossings);

struct HoldResult {
  std::vector<FixCrossing> crossings;
  // A crossing is a lap when its inbound leg follows a turn from the outbound
  // side: every crossing after the first, and the first when the track turned
  // inbound before it (the hold entered over the fix, or a track that starts in
  // the hold); a first crossing with no turn before it is the entry.
  std::vector<Lap> laps;
  double excursionNm = kNoValue;  // the farthest of the laps; NaN without a lap
  HoldEntry entry;
};
HoldResult measureHold(const std::vector<TrackSample>& track, const Hold& hold, double legTimeS = 60);

// ---- per exercise ----

constexpr double kFlownWithinNm = 5;
constexpr double kCrossTrackBandNm = 1;
constexpr double kAngularBandDeg = 5;
constexpr double kDmeBandNm = 1;

struct LineResult {
  std::string label;  // "QDM 233", "QDR 300", "inbound 135"
  CourseLine line;
  std::vector<LineSample> samples;
  Stat crossTrack, angular;
};

struct WaypointResult {
  int32_t index;      // table index of the entry
  double bearingMag;  // from the navaid, arc entries only
  GeoPos pos;
  Approach closest;
};

// ---- grading against a standard (debrief_grade.h) ----

struct Exceedance {
  std::string metric;  // altitude_ft, cross_track_nm, angular_deg, dme_error_nm, ground_speed_kt
  double start, end;   // elapsed seconds, interpolated where the value crosses the limit
  double worst;        // the deviation of largest size, signed
  double limit;        // the tolerance it went beyond
};

struct TimedValue {
  double t, v;
};

struct Grade {
  bool graded = false;
  double referenceFt = kNoValue;
  bool referenceFromFile = false;  // FORM:ALT; else the first counted point's altitude
  double referenceT = kNoValue;    // the time of that point
  double windowStart = kNoValue, windowEnd = kNoValue;  // what the altitude plot covers
  std::vector<std::vector<TimedValue>> altitude;        // altitude in feet over the counted points
  std::vector<Exceedance> exceedances;  // in time order
  std::vector<std::string> notes;       // what the standard does not grade here
  bool within = false;                  // flown, and no exceedance
};

struct ExerciseDebrief {
  int32_t index = 0;    // table index (an arc's first entry)
  int32_t entries = 1;  // table entries it covers (an arc's count)
  ExerciseForm form = FormUnknown;
  std::string navaidId, navaidType, navaidName;
  double qdm = 0, qdr = 0, variation = 0;
  double altitudeFt = kNoValue;  // FORM:ALT, when the file gives it
  int ias = 0;                   // HIPP: IAS_MAX
  bool resolved = false;
  // Why it did not resolve ("VOR XYZ \"NOWHERE\" is not in the VOR table") and the
  // navaids nearest to what it names; filled by the program, which has the table.
  std::string unresolvedReason;
  std::vector<std::string> candidates;
  bool flown = false;
  Approach closest;

  // LINE (QDM and QDR lines) and HIPP (its inbound leg).
  std::vector<LineResult> lines;
  Stat crossTrack, angular;  // every counted point of every line

  // RELY, COOR and each ADME entry.
  std::vector<WaypointResult> waypoints;

  // ADME. A negative USER_DST is drawn backwards: the arc (and each entry's
  // bearingMag here) on the reciprocal bearings, at the distance's size.
  bool reciprocal = false;
  DmeArc arc{};
  std::vector<ArcSample> arcPoints;
  Stat dmeError;
  double outsideS = 0;

  // HIPP.
  Hold hold{};
  double legTimeS = 0;  // TRI in seconds
  HoldResult holdResult;

  Grade grade;  // with --standard
};

// Measures every exercise of a resolved set in table order; an arc's entries make
// one element. Exercises without geometry are listed as not resolved; those the
// track never came within 5 NM of as not flown, with only their closest approach.
std::vector<ExerciseDebrief> debriefExercises(const IfrExerciseSet& set, const std::vector<TrackSample>& track);
