/*
 * Grades measured exercises against a chosen standard's tolerances. gradeExercises resets each
 * resolved exercise's Grade; for one that was flown it picks the track points that count, then
 * adds altitude, course, DME-arc and hold-speed exceedances. Each check turns its measured values
 * into runs of consecutive track points (runsOf) and passes them to findExceedances, which finds
 * where a value stays beyond the limit long enough. A tolerance that is not finite disables its
 * check, sometimes leaving a note. The exceedances of all checks are finally sorted by start time.
 */
#include "debrief/debrief_grade.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Ground speed in NM a second times 3600 is knots: 0.5 NM in 15 s is 120 kt.
constexpr double kKnotsPerNmPerS = 3600;
// Nearer the station than this the needle swings however well the course is flown
// (a few tenths of a mile off course are many degrees): it is not graded there.
constexpr double kNeedleFromNm = 1;

// Runs of consecutive track indices, each point mapped to a value (NaN breaks a run).
template <class Item, class Index, class Value>
std::vector<std::vector<TimedValue>> runsOf(const std::vector<Item>& items, Index index, Value value,
                                            const std::vector<TrackSample>& track) {
  // A new run starts whenever an index is not the previous one plus one, or after a point out of
  // range or with a non-finite value. Indices 4,5,6,9,10 give two runs, and findExceedances never
  // interpolates across the gap.
  std::vector<std::vector<TimedValue>> runs;
  size_t last = 0;
  bool open = false;
  for (const Item& it : items) {
    const size_t i = index(it);
    const double v = value(it);
    if (i >= track.size() || !std::isfinite(v)) {
      open = false;
      continue;
    }
    if (!open || i != last + 1) runs.emplace_back();
    runs.back().push_back({track[i].t, v});
    last = i;
    open = true;
  }
  return runs;
}

// The track's indices with t in [t0, t1].
std::vector<size_t> indicesBetween(const std::vector<TrackSample>& track, double t0, double t1) {
  // A linear scan, so the indices come out in ascending order.
  std::vector<size_t> out;
  for (size_t i = 0; i < track.size(); ++i)
    if (track[i].t >= t0 && track[i].t <= t1) out.push_back(i);
  return out;
}

void addAll(std::vector<Exceedance>* to, std::vector<Exceedance> more) {
  to->insert(to->end(), more.begin(), more.end());
}

}  // namespace

Tolerances tolerancesOf(Standard standard) {
  // Fields not set here keep Tolerances' defaults; Easa sets no user-point cross-track or DME
  // tolerance, and None sets nothing.
  Tolerances t;
  if (standard == Standard::Acs) {
    t.altitudeFt = 100;
    t.vorDeg = 7.5;
    t.ndbDeg = 5;
    t.userCrossNm = 0.75;
    t.dmeNm = 1;
    t.holdSpeedKt = 10;
  } else if (standard == Standard::Easa) {
    t.altitudeFt = 100;
    t.vorDeg = t.ndbDeg = 5;
    t.holdSpeedKt = 5;
  }
  return t;
}

const char* standardName(Standard standard) {
  return standard == Standard::Acs ? "acs" : standard == Standard::Easa ? "easa" : "";
}

const char* standardSource(Standard standard) {
  switch (standard) {
    case Standard::Acs: return "FAA Instrument Rating Airman Certification Standards (FAA-S-ACS-8C)";
    case Standard::Easa: return "EASA Part-FCL Appendix 7 (instrument rating skill test)";
    default: return "";
  }
}

bool parseStandard(const std::string& text, Standard* out) {
  // On an unknown name *out is left unchanged and false is returned.
  if (text == "acs") *out = Standard::Acs;
  else if (text == "easa") *out = Standard::Easa;
  else return false;
  return true;
}

std::vector<Exceedance> findExceedances(const std::vector<std::vector<TimedValue>>& runs, double limit,
                                        bool oneSided, double minDurationS, const std::string& metric) {
  std::vector<Exceedance> out;
  // A NaN or infinite limit disables the check: no exceedances.
  if (!std::isfinite(limit)) return out;
  auto beyond = [&](double v) { return oneSided ? v > limit : std::fabs(v) > limit; };
  for (const auto& run : runs) {
    bool in = false;
    // cur is reused for each excursion of the run; start and worst are reset each time the value
    // goes beyond.
    Exceedance cur{metric, 0, 0, 0, limit};
    auto close = [&](double end) {
      cur.end = end;
      if (cur.end - cur.start >= minDurationS) out.push_back(cur);
      in = false;
    };
    for (size_t i = 0; i < run.size(); ++i) {
      const TimedValue& p = run[i];
      if (i > 0) {
        const TimedValue& q = run[i - 1];
        if (beyond(p.v) != in && p.t > q.t) {
          // Where the value met the limit between the two points (the side it crossed).
          const double edge = oneSided ? limit : (in ? (q.v > 0 ? limit : -limit) : (p.v > 0 ? limit : -limit));
          // Clamped to the stretch, and guarded against equal values so there is no division by
          // zero.
          const double f = p.v != q.v ? std::max(0.0, std::min(1.0, (edge - q.v) / (p.v - q.v))) : 0.0;
          const double tc = q.t + f * (p.t - q.t);
          if (in) {
            close(tc);
          } else {
            in = true;
            cur.start = tc;
            cur.worst = p.v;
          }
        } else if (beyond(p.v) != in) {
          if (in) close(p.t);
          else in = true, cur.start = p.t, cur.worst = p.v;
        }
      } else if (beyond(p.v)) {
        in = true;
        cur.start = p.t;
        cur.worst = p.v;
      }
      // worst keeps the sign of the deviation with the largest size.
      if (in && std::fabs(p.v) > std::fabs(cur.worst)) cur.worst = p.v;
    }
    // An excursion still open at the end of the run ends at its last point.
    if (in) close(run.back().t);
  }
  return out;
}

namespace {

// gradeExercises is cut into its steps, one function each, so that each check of the
// standard can be read (and changed) on its own; they run in the order they always did.

// The points that count for an exercise, for its altitude: sorted, each once.
std::vector<size_t> countedIndices(const ExerciseDebrief& d, const std::vector<TrackSample>& track) {
  std::vector<size_t> counted;
  switch (d.form) {
    case FormLine:
      for (const LineResult& l : d.lines)
        for (const LineSample& s : l.samples) counted.push_back(s.index);
      break;
    case FormHipp: {
      const HoldResult& h = d.holdResult;
      // For a hold the window starts on first coming near the holding point (entry.startT), or
      // else at the first lap's roll-out, and ends at the last crossing. x == x is the NaN test.
      const double t0 = h.entry.startT == h.entry.startT ? h.entry.startT
                        : !h.laps.empty() && h.laps[0].rollOut == h.laps[0].rollOut ? h.laps[0].rollOut
                                                                                      : kNoValue;
      const double t1 = h.crossings.empty() ? kNoValue : h.crossings.back().t;
      if (t0 == t0 && t1 == t1) counted = indicesBetween(track, t0, t1);
      // If no window exists, or it holds no point, the inbound line's samples count instead.
      if (counted.empty())
        for (const LineSample& s : d.lines[0].samples) counted.push_back(s.index);
      break;
    }
    case FormAdme:
      for (const ArcSample& s : d.arcPoints) counted.push_back(s.index);
      break;
    default:
      for (size_t i = 0; i < track.size(); ++i)
        if (!d.waypoints.empty() && geoDistanceNm(track[i].pos, d.waypoints[0].pos) <= kFlownWithinNm) counted.push_back(i);
      break;
  }
  // Samples of several lines can share an index, so duplicates are removed after sorting.
  std::sort(counted.begin(), counted.end());
  counted.erase(std::unique(counted.begin(), counted.end()), counted.end());
  return counted;
}

// Altitude against FORM:ALT, else the first counted point's.
void gradeAltitude(const ExerciseDebrief& d, const std::vector<size_t>& counted, const std::vector<TrackSample>& track,
                   const Tolerances& tol, double minDurationS, Grade* out) {
  Grade& g = *out;
  // FORM:ALT takes precedence; otherwise the first counted point with a finite altitude gives the
  // reference. referenceT is that point's time in either case.
  if (d.altitudeFt == d.altitudeFt) {
    g.referenceFt = d.altitudeFt;
    g.referenceFromFile = true;
  }
  for (size_t i : counted) {
    if (!std::isfinite(track[i].altFt)) continue;
    if (!(g.referenceFt == g.referenceFt)) g.referenceFt = track[i].altFt;
    if (!(g.referenceT == g.referenceT)) g.referenceT = track[i].t;
  }
  if (!counted.empty()) {
    // The plot window spans the first to the last counted point, including points without an
    // altitude.
    g.windowStart = track[counted.front()].t;
    g.windowEnd = track[counted.back()].t;
  }
  g.altitude = runsOf(counted, [](size_t i) { return i; }, [&](size_t i) { return track[i].altFt; }, track);
  if (g.referenceFt == g.referenceFt) {
    // A copy, so g.altitude keeps feet for plotting while deviations are graded: with reference
    // 3000, a point at 3120 is +120, beyond 100.
    std::vector<std::vector<TimedValue>> dev = g.altitude;
    for (auto& run : dev)
      for (TimedValue& v : run) v.v -= g.referenceFt;
    addAll(&g.exceedances, findExceedances(dev, tol.altitudeFt, false, minDurationS, "altitude_ft"));
  } else {
    g.notes.push_back("altitude: the record has none");
  }
}

// One stretch of course: the needle on a radio aid, the distance off course to a user point.
void gradeCourseSamples(const ExerciseDebrief& d, const std::vector<LineSample>& samples,
                        const std::vector<TrackSample>& track, const Tolerances& tol, double minDurationS, Grade* g) {
  // A user point is graded by distance off course; radio aids by needle deflection, with the NDB
  // tolerance for an NDB and the VOR tolerance for any other type.
  if (d.navaidType == "USR") {
    addAll(&g->exceedances,
           findExceedances(runsOf(samples, [](const LineSample& s) { return s.index; },
                                  [](const LineSample& s) { return s.crossNm; }, track),
                           tol.userCrossNm, false, minDurationS, "cross_track_nm"));
  } else {
    const double angleLimit = d.navaidType == "NDB" ? tol.ndbDeg : tol.vorDeg;
    addAll(&g->exceedances,
           findExceedances(runsOf(samples, [](const LineSample& s) { return s.index; },
                                  [&](const LineSample& s) {
                                    // Within 1 NM of the first line's reference the value becomes
                                    // NaN, which breaks the run, so the needle's swing near the
                                    // station is neither graded nor bridged.
                                    return geoDistanceNm(track[s.index].pos, d.lines[0].line.ref) >= kNeedleFromNm
                                               ? s.angularDeg
                                               : kNoValue;
                                  },
                                  track),
                           angleLimit, false, minDurationS, "angular_deg"));
  }
}

// The course of a LINE, and of a hold on each lap's inbound leg.
void gradeCourse(const ExerciseDebrief& d, const std::vector<TrackSample>& track, const Tolerances& tol,
                 double minDurationS, Grade* g) {
  const bool user = d.navaidType == "USR";
  const double angleLimit = d.navaidType == "NDB" ? tol.ndbDeg : tol.vorDeg;
  if (d.form == FormLine) {
    for (const LineResult& l : d.lines) gradeCourseSamples(d, l.samples, track, tol, minDurationS, g);
  } else if (d.form == FormHipp && !d.lines.empty()) {
    // The course is graded on each lap's inbound leg, from roll-out to the fix.
    for (const Lap& lap : d.holdResult.laps) {
      // A lap without a roll-out has no inbound leg to grade.
      if (!(lap.rollOut == lap.rollOut)) continue;
      std::vector<LineSample> leg;
      for (const LineSample& s : d.lines[0].samples)
        if (s.t >= lap.rollOut && s.t <= lap.fixTime) leg.push_back(s);
      gradeCourseSamples(d, leg, track, tol, minDurationS, g);
    }
  }
  // A note when the tolerance that applies is not finite.
  if ((d.form == FormLine || d.form == FormHipp) && !std::isfinite(user ? tol.userCrossNm : angleLimit))
    g->notes.push_back("course: no tolerance in this standard for a course to a user point");
}

void gradeDmeArc(const ExerciseDebrief& d, const std::vector<TrackSample>& track, const Tolerances& tol,
                 double minDurationS, Grade* g) {
  // A DME error beyond the tolerance on either side counts, whether inside or outside the arc.
  if (std::isfinite(tol.dmeNm))
    addAll(&g->exceedances, findExceedances(runsOf(d.arcPoints, [](const ArcSample& s) { return s.index; },
                                                   [](const ArcSample& s) { return s.errorNm; }, track),
                                            tol.dmeNm, false, minDurationS, "dme_error_nm"));
  else
    g->notes.push_back("DME arc: no distance tolerance in this standard");
}

// Speed in a hold: ground speed above IAS_MAX, stretch by stretch.
void gradeHoldSpeed(const ExerciseDebrief& d, const std::vector<size_t>& counted,
                    const std::vector<TrackSample>& track, const Tolerances& tol, double minDurationS, Grade* g) {
  // Speed runs start with one empty run; a pair that is not adjacent, or has no positive time
  // step, opens a new run only when the current one is not empty.
  std::vector<std::vector<TimedValue>> speed(1);
  for (size_t j = 0; j + 1 < counted.size(); ++j) {
    const size_t a = counted[j], b = counted[j + 1];
    const double dt = track[b].t - track[a].t;
    if (b != a + 1 || !(dt > 0)) {
      if (!speed.back().empty()) speed.emplace_back();
      continue;
    }
    // Each stretch's mean ground speed, placed at its middle time, minus IAS_MAX, graded on one
    // side only: with IAS 200 and tolerance 10, a stretch at 215 kt is +15 and exceeds.
    const double kt = geoDistanceNm(track[a].pos, track[b].pos) / dt * kKnotsPerNmPerS;
    speed.back().push_back({0.5 * (track[a].t + track[b].t), kt - d.ias});
  }
  addAll(&g->exceedances, findExceedances(speed, tol.holdSpeedKt, true, minDurationS, "ground_speed_kt"));
}

}  // namespace

void gradeExercises(std::vector<ExerciseDebrief>* list, const std::vector<TrackSample>& track, Standard standard,
                    double minDurationS) {
  if (standard == Standard::None) return;
  const Tolerances tol = tolerancesOf(standard);
  for (ExerciseDebrief& d : *list) {
    if (!d.resolved) continue;
    Grade& g = d.grade;
    // Reset so grading again does not add to an earlier result.
    g = Grade();
    g.graded = true;
    // A resolved exercise that was not flown stays graded with within false and no exceedances.
    if (!d.flown) continue;  // outside: not flown

    const std::vector<size_t> counted = countedIndices(d, track);
    gradeAltitude(d, counted, track, tol, minDurationS, &g);
    gradeCourse(d, track, tol, minDurationS, &g);
    if (d.form == FormAdme) gradeDmeArc(d, track, tol, minDurationS, &g);
    if (d.form == FormHipp && std::isfinite(tol.holdSpeedKt)) gradeHoldSpeed(d, counted, track, tol, minDurationS, &g);
    // Sorting by start time puts the checks' exceedances in time order, whichever check found
    // them.
    std::sort(g.exceedances.begin(), g.exceedances.end(),
              [](const Exceedance& a, const Exceedance& b) { return a.start < b.start; });
    g.within = g.exceedances.empty();
  }
}
