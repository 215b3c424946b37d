// The debrief's measures on tracks of known geometry, resolved exactly as the
// viewer resolves its exercises. Tolerances: the track file's two decimals of an
// arc-second (0.0002 NM), the chord of a sampled circle, one sample for times
// that depend on where the samples fall.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../exercises/exercise_test_util.h"
#include "debrief.h"
#include "debrief_output.h"
#include "flight_builder.h"
#include "debrief_grade.h"
#include "flight_record.h"
#include "debrief_class.h"

namespace {

const GeoPos kNavaid{43.5, 5.25};
const std::string kVorAbc = navaidXml("ABC", "VOR", "ALPHA");

std::string num(double v) { return std::to_string(v); }
std::string nav(double qdm, double qdr) {
  return "<NAV><QDM>" + num(qdm) + "</QDM><QDR>" + num(qdr) + "</QDR></NAV>";
}
std::string form(const std::string& inner) { return "<FORM>" + inner + "</FORM>"; }

class DebriefTest : public ExerciseFileTest {
 protected:
  std::vector<TrackSample> track(const std::vector<Fix>& flight) {
    return throughTrackFile(flight, (dir / ("track" + std::to_string(++tracks) + ".dat")).string());
  }
  // Loads the exercises, resolves them against the navaid ABC "ALPHA" and measures.
  std::vector<ExerciseDebrief> debrief(const std::string& exercises, double variation,
                                       const std::vector<TrackSample>& samples) {
    IfrExerciseSet set(writeXmlPublic(setXml("T", exercises)).c_str());
    const std::vector<NavaidRecord> vors{navaid("ABC", "ALPHA", variation, kNavaid.lon * 100, kNavaid.lat * 100)};
    testing::internal::CaptureStdout();  // a failed lookup prints the viewer's message
    set.resolve(vors, {});
    testing::internal::GetCapturedStdout();
    return debriefExercises(set, samples);
  }
  int tracks = 0;
};

TEST_F(DebriefTest, CourseLinesFlownOnAndBesideTheRadial) {
  // Straight through the navaid on the true course, crossNm to its right (both
  // lines run the same way), points every 0.25 NM from 8.1 NM before it; none
  // falls on the station or on a line's limits.
  struct Row {
    double qdm, variation, crossNm;
  } rows[] = {
      {88, 2, 0},     // exactly along the radial, eastbound
      {88, 2, 1},     // 1 NM right, eastbound
      {268, 2, 1},    // 1 NM right, westbound
      {45, -3, -1},   // 1 NM left, north-eastbound
      {200, 0, 1},    // 1 NM right, south-westbound
      {268, 2, 0},
  };
  for (const Row& r : rows) {
    const double course = r.qdm + r.variation;
    const double a0 = -8.1, step = 0.25;
    const auto samples = track(parallelFlight(kNavaid, course, r.crossNm, a0, 8.15, step, 180));
    ASSERT_EQ(samples.size(), 66u);
    const auto list = debrief(exerciseXml(0, kVorAbc + nav(r.qdm, r.qdm) + form("<TYPE>LINE</TYPE>")), r.variation, samples);
    ASSERT_EQ(list.size(), 1u);
    const ExerciseDebrief& d = list[0];
    ASSERT_TRUE(d.resolved && d.flown) << r.qdm;
    EXPECT_EQ(d.form, FormLine);
    ASSERT_EQ(d.lines.size(), 2u);
    for (int inbound = 1; inbound >= 0; --inbound) {
      const LineResult& l = d.lines[inbound ? 0 : 1];
      // Expected membership and needle in the plane: the station is |along| ahead
      // (inbound) or behind (outbound), crossNm to the side.
      size_t expected = 0;
      for (size_t i = 0; i < samples.size(); ++i) {
        const double a = a0 + step * i;
        const bool onLine = inbound ? (a >= -6 && a <= 0) : (a >= 0 && a <= 6);
        if (onLine && std::atan2(std::fabs(r.crossNm), std::fabs(a)) <= 30 * M_PI / 180) ++expected;
      }
      EXPECT_EQ(l.samples.size(), expected) << r.qdm << " inbound " << inbound;
      for (const LineSample& s : l.samples) {
        const double a = a0 + step * s.index;
        const double needle = (inbound ? -1 : 1) * std::atan2(r.crossNm, std::fabs(a)) * 180 / M_PI;
        EXPECT_NEAR(s.crossNm, r.crossNm, 1e-3) << r.qdm << " along " << a;
        EXPECT_NEAR(s.angularDeg, needle, 0.02 / std::fabs(a) + 1e-3) << r.qdm << " along " << a;
      }
      EXPECT_NEAR(l.crossTrack.maxAbs, std::fabs(r.crossNm), 1e-3);
      EXPECT_NEAR(l.crossTrack.rms, std::fabs(r.crossNm), 1e-3);
    }
    EXPECT_NEAR(d.crossTrack.extreme, r.crossNm, 1e-3);
    EXPECT_NEAR(d.closest.nm, std::fabs(r.crossNm), 1e-3);  // abeam the station
  }
}

TEST_F(DebriefTest, CircleAroundTheNavaidAgainstATenMileArc) {
  // Arc QDM 0 to QDR 90 at 10 NM, variation 3: the sector runs from 3 to 93 true.
  // The track circles the navaid clockwise at radiusNm, one point every 2 degrees
  // of bearing (at even bearings) and 2 s: a degree a second, so the sector takes
  // 90 s. Its chords dip inside the circle by at most 11.5 (1 - cos 1 deg) = 0.0018 NM.
  // A USER_DST of -10 is drawn 10 NM out on the reciprocal bearings, 183 to 273
  // true, which the circle flies 180 s later.
  struct Row {
    double userDst, radiusNm, outsideS;
  } rows[] = {{10, 10, 0}, {10, 11.5, 90}, {10, 10.6, 0}, {10, 8.8, 90}, {-10, 10, 0}, {-10, 11.5, 90}};
  for (const Row& r : rows) {
    std::vector<Fix> circle;
    for (int k = 0; k <= 180; ++k) circle.push_back({geoDestination(kNavaid, r.radiusNm, 2.0 * k), 2.0 * k});
    const auto samples = track(circle);
    const double later = r.userDst < 0 ? 180 : 0;
    const auto list = debrief(exerciseXml(0, kVorAbc + nav(0, 90) + form("<TYPE>ADME</TYPE><USER_DST>" + num(r.userDst) +
                                                                            "</USER_DST>")), 3, samples);
    ASSERT_EQ(list.size(), 1u);  // the ten entries make one exercise
    const ExerciseDebrief& d = list[0];
    ASSERT_TRUE(d.resolved && d.flown) << r.radiusNm;
    EXPECT_EQ(d.form, FormAdme);
    EXPECT_EQ(d.entries, 10);
    EXPECT_NE(exerciseHeading(d).find(r.userDst < 0 ? "10.0 NM arc from 180 to 270" : "10.0 NM arc from 000 to 090"),
              std::string::npos) << exerciseHeading(d);
    EXPECT_EQ(d.dmeError.count, 45u);  // bearings 4, 6, ... 92 (184 ... 272)
    for (const ArcSample& s : d.arcPoints) {
      EXPECT_NEAR(s.errorNm, r.radiusNm - 10, 5e-4) << s.t;
      EXPECT_GT(s.t, 3 + later) << r.userDst;
      EXPECT_LT(s.t, 93 + later) << r.userDst;
    }
    EXPECT_NEAR(d.dmeError.maxAbs, std::fabs(r.radiusNm - 10), 5e-4);
    EXPECT_NEAR(d.dmeError.rms, std::fabs(r.radiusNm - 10), 5e-4);
    EXPECT_NEAR(d.outsideS, r.outsideS, 0.05) << r.radiusNm;
    // Each entry lies on the arc, at 3, 13, ... 93 true: the track passes it at
    // the difference of the radii, at the time its bearing is flown.
    ASSERT_EQ(d.waypoints.size(), 10u);
    for (size_t k = 0; k < d.waypoints.size(); ++k) {
      EXPECT_NEAR(d.waypoints[k].closest.nm, std::fabs(r.radiusNm - 10), 0.002) << k;
      EXPECT_NEAR(d.waypoints[k].closest.t, 3 + 10.0 * k + later, 0.05) << k;
    }
  }
}

TEST_F(DebriefTest, RacetrackWithOneMinuteLegs) {
  // Inbound 130 magnetic, variation -3; IAS 180 and TRI 1 make a 3 NM leg. The
  // aircraft flies 180 kt with standard-rate turns, one leg into the fix and then
  // three laps: it crosses the fix at 60, 300, 540 and 780 s and each inbound leg
  // lasts 60 s from the end of its turn. The pattern lies shiftNm to the right of
  // the inbound course; beyond it on the side away from the turns is the excursion.
  struct Row {
    bool left;
    double shiftNm, stepS, offsetS;
    bool startAtFix;  // the first leg left out: the hold is entered over the fix
  } rows[] = {
      {false, 0, 1, 0, false},    {false, 0, 5, 2.5, false}, {true, 0, 1, 0.5, false},
      {false, -0.15, 1, 0, false}, {true, 0.15, 2, 0, false}, {false, 0.3, 1, 0, false},
      {false, 0, 1, 0, true},     {true, -0.15, 3, 1, true},
  };
  for (const Row& r : rows) {
    const double inbound = 127;
    std::vector<Fix> flight = flyRacetrack(kNavaid, inbound, r.left, 180, 60, 3, r.shiftNm, r.stepS, r.offsetS);
    if (r.startAtFix) flight.erase(flight.begin(), flight.begin() + static_cast<long>(std::ceil((60 - r.offsetS) / r.stepS)));
    const auto samples = track(flight);
    const std::string hold = kVorAbc + nav(130, 0) +
                             form(std::string("<TYPE>HIPP</TYPE><TURN>") + (r.left ? "LEFT" : "RIGHT") +
                                  "</TURN><TRI>1</TRI><IAS_MAX>180</IAS_MAX>");
    const auto list = debrief(exerciseXml(0, hold), -3, samples);
    ASSERT_EQ(list.size(), 1u);
    const ExerciseDebrief& d = list[0];
    const std::string what = std::string(r.left ? "left" : "right") + " shift " + num(r.shiftNm) + " step " + num(r.stepS);
    ASSERT_TRUE(d.resolved && d.flown) << what;
    const HoldResult& h = d.holdResult;
    const std::vector<double> fixTimes = r.startAtFix ? std::vector<double>{300, 540, 780}
                                                      : std::vector<double>{60, 300, 540, 780};
    // A crossing interpolated on a chord whose far end is already in the turn lies
    // off the line by up to what the turn moves aside in one sample.
    const double radius = 180 / (60 * M_PI);
    const double chord = 2e-3 + radius * (1 - std::cos(3 * r.stepS * M_PI / 180));
    ASSERT_EQ(h.crossings.size(), fixTimes.size()) << what;
    for (size_t k = 0; k < fixTimes.size(); ++k) {
      EXPECT_NEAR(h.crossings[k].t, fixTimes[k], 0.05) << what;
      EXPECT_NEAR(h.crossings[k].crossNm, r.shiftNm, chord) << what;
    }
    ASSERT_EQ(h.laps.size(), 3u) << what;
    const double excursion = std::max(0.0, r.left ? r.shiftNm : -r.shiftNm);
    for (const Lap& lap : h.laps) {
      EXPECT_NEAR(lap.inboundLegS, 60, r.stepS) << what;
      EXPECT_NEAR(lap.crossTrack.maxAbs, std::fabs(r.shiftNm), chord) << what;
      EXPECT_NEAR(lap.excursionNm, excursion, 2e-3) << what;
    }
    EXPECT_NEAR(h.excursionNm, excursion, 2e-3) << what;
    // The outbound leg, 1.91 NM to the side, stays more than 30 degrees off the
    // inbound line, so only the inbound legs count for it.
    EXPECT_NEAR(d.crossTrack.maxAbs, std::fabs(r.shiftNm), 2e-3) << what;
    EXPECT_NEAR(d.crossTrack.rms, std::fabs(r.shiftNm), 2e-3) << what;
  }
}

TEST_F(DebriefTest, RollOutAfterAnOvershootIsWhereTheCourseStaysInTheBand) {
  // The turn inbound swings 15 degrees past the course and corrects at half a degree
  // a second: the course re-enters the 10-degree band 10 s after the swing, at 255 s
  // in the first lap (turn at 180 s, 65 s of turning), and stays in it to the fix.
  for (double step : {1.0, 2.0}) {
    const std::vector<Fix> flight = flyRacetrack(kNavaid, 90, false, 180, 60, 2, 0, step, 0, 15);
    const std::string hold = kVorAbc + nav(90, 0) + form("<TYPE>HIPP</TYPE><TRI>1</TRI><IAS_MAX>180</IAS_MAX>");
    const auto list = debrief(exerciseXml(0, hold), 0, track(flight));
    ASSERT_EQ(list.size(), 1u);
    const HoldResult& h = list[0].holdResult;
    ASSERT_EQ(h.laps.size(), 2u) << "step " << step;
    for (size_t k = 0; k < h.laps.size(); ++k)
      EXPECT_NEAR(h.laps[k].rollOut, 255 + 240.0 * k, step) << "step " << step << " lap " << k;
  }
}

TEST_F(DebriefTest, WaypointPassedAbeam) {
  // A straight track on 300 true passes the waypoint crossNm to its right at
  // 1234.5 s, between two of its samples (every 10 s at 240 kt, 0.67 NM apart):
  // taken only at points, 2 NM abeam would read 2.022.
  const GeoPos bearingWaypoint = geoDestination(kNavaid, 12, 45 + 2);
  const GeoPos coordinates{43.5, 5.25};
  struct Row {
    std::string exercise;
    GeoPos waypoint;
    double crossNm;
    bool flown;
  } rows[] = {
      {kVorAbc + nav(10, 190) + form("<TYPE>RELY</TYPE><USER_DST>12</USER_DST><USER_HEADING>45</USER_HEADING>"),
       bearingWaypoint, 2, true},
      {navaidXml("FAF", "USR", "FINAL") + nav(0, 0) +
           form("<TYPE>COOR</TYPE><USER_LAT>N-43*30.0</USER_LAT><USER_LON>E-5*15.0</USER_LON>"),
       coordinates, -2, true},
      {kVorAbc + nav(10, 190) + form("<TYPE>RELY</TYPE><USER_DST>12</USER_DST><USER_HEADING>45</USER_HEADING>"),
       bearingWaypoint, 20, false},
  };
  for (const Row& r : rows) {
    std::vector<Fix> flight;
    for (double t = 1000; t <= 1500; t += 10)
      flight.push_back({offsetPoint(r.waypoint, 300, (t - 1234.5) * 240 / 3600, -r.crossNm), t});
    const auto list = debrief(exerciseXml(0, r.exercise), 2, track(flight));
    ASSERT_EQ(list.size(), 1u);
    const ExerciseDebrief& d = list[0];
    ASSERT_TRUE(d.resolved) << r.crossNm;
    EXPECT_EQ(d.flown, r.flown) << r.crossNm;
    EXPECT_NEAR(d.closest.nm, std::fabs(r.crossNm), 1e-3) << r.crossNm;
    EXPECT_NEAR(d.closest.t, 1234.5, 0.05) << r.crossNm;
    EXPECT_TRUE(d.lines.empty());
  }
}

TEST_F(DebriefTest, UnresolvedUnknownAndGroupedExercises) {
  const auto samples = track(parallelFlight(kNavaid, 90, 0, -3, 3, 0.5, 120));
  // A navaid that is not in the table stops resolving: it and every later
  // exercise are listed as not resolved.
  auto list = debrief(exerciseXml(0, kVorAbc + form("<TYPE>LINE</TYPE>")) +
                          exerciseXml(1, navaidXml("XYZ", "VOR", "NOWHERE") + form("<TYPE>LINE</TYPE>")) +
                          exerciseXml(2, kVorAbc + form("<TYPE>LINE</TYPE>")),
                      0, samples);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_TRUE(list[0].resolved && list[0].flown);
  EXPECT_FALSE(list[1].resolved);
  EXPECT_FALSE(list[2].resolved);
  EXPECT_FALSE(list[1].flown);

  // An unknown form has no geometry; an arc and the exercise after it stay apart.
  list = debrief(exerciseXml(0, kVorAbc + form("<TYPE>ARC</TYPE>")) +
                     exerciseXml(1, kVorAbc + nav(350, 10) + form("<TYPE>ADME</TYPE><USER_DST>3</USER_DST>")) +
                     exerciseXml(4, kVorAbc + nav(0, 0) + form("<TYPE>RELY</TYPE><USER_DST>2</USER_DST>")),
                 0, samples);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_FALSE(list[0].resolved);
  EXPECT_EQ(list[1].form, FormAdme);
  EXPECT_EQ(list[1].index, 1);
  EXPECT_EQ(list[1].entries, 3);
  EXPECT_EQ(list[2].form, FormRely);
  EXPECT_EQ(list[2].index, 4);

  // No track at all: nothing is flown and there is no closest approach.
  list = debrief(exerciseXml(0, kVorAbc + form("<TYPE>HIPP</TYPE>")), 0, {});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].resolved);
  EXPECT_FALSE(list[0].flown);
  EXPECT_FALSE(list[0].closest.valid());
}

TEST_F(DebriefTest, AbsurdNumbersGiveAnAnswerNotACrash) {
  // A hold flown over the navaid, then a stop, time running backwards, the
  // antimeridian and both poles; exercises with numbers no instructor would write.
  std::vector<Fix> flight = flyRacetrack(kNavaid, 90, false, 180, 60, 1, 0, 1, 0);
  const double end = flight.back().t;
  for (const Fix& f : std::vector<Fix>{{flight.back().pos, end + 5}, {{10, 179.99}, end + 3}, {{10, -179.99}, end + 9},
                                       {{89.999, 0}, end + 20}, {{-89.999, 45}, end + 30}, {{-89.999, 45}, end + 30}})
    flight.push_back(f);
  const std::string forms[] = {
      kVorAbc + "<NAV><QDM>nan</QDM></NAV><FORM><TYPE>HIPP</TYPE><TRI>nan</TRI><IAS_MAX>-5</IAS_MAX></FORM>",
      kVorAbc + "<NAV><QDM>1e300</QDM></NAV><FORM><TYPE>HIPP</TYPE><TRI>1e30</TRI><IAS_MAX>2000000000</IAS_MAX></FORM>",
      kVorAbc + "<NAV><QDM>1e300</QDM><QDR>-1e300</QDR></NAV><FORM><TYPE>LINE</TYPE></FORM>",
      kVorAbc + "<FORM><TYPE>RELY</TYPE><USER_DST>nan</USER_DST><USER_HEADING>inf</USER_HEADING></FORM>",
      navaidXml("W", "USR", "W") +
          "<FORM><TYPE>COOR</TYPE><USER_LAT>N-596524*0</USER_LAT><USER_LON>W-999999*99</USER_LON></FORM>",
      kVorAbc + "<NAV><QDM>-1e300</QDM><QDR>1e300</QDR></NAV><FORM><TYPE>ADME</TYPE><USER_DST>1e300</USER_DST></FORM>",
  };
  std::string ex;
  for (int i = 0; i < 6; ++i) ex += exerciseXml(i, forms[i]);
  DebriefReport report;
  report.track = track(flight);
  ASSERT_FALSE(report.track.empty());
  report.exercises = debrief(ex, 1e300, report.track);
  ASSERT_EQ(report.exercises.size(), 6u);  // the arc's entries are one
  for (const ExerciseDebrief& d : report.exercises) EXPECT_TRUE(d.resolved) << d.index;
  char* buf = nullptr;
  size_t len = 0;
  std::FILE* out = open_memstream(&buf, &len);
  writeJson(out, report);
  const long jsonEnd = std::ftell(out);
  writeText(out, report);
  writeCsv(out, report);
  writeSvg(out, report);
  std::fclose(out);
  const std::string all(buf, len);
  std::free(buf);
  const std::string json = all.substr(0, static_cast<size_t>(jsonEnd));
  EXPECT_EQ(json.find("nan"), std::string::npos) << json;  // not a JSON number: null instead
  EXPECT_EQ(json.find("inf"), std::string::npos) << json;
  EXPECT_NE(all.find("</svg>"), std::string::npos);
}

TEST_F(DebriefTest, LineGradedAgainstEachStandard) {
  // Eastbound through the navaid on QDM/QDR 090 (variation 0) at 180 kt, a point a
  // second (0.05 NM) from 8 NM before it to 8 NM past: 150 (or 80) ft low from 100
  // to 130 s, and from 200 to 220 s (2 to 3 NM past) 9 (or 6) degrees right of the
  // outbound course. Steps between points: the limits are met where the value,
  // linear between the two points, reaches them (-100 ft at 2/3 of 2000 to 1850).
  struct Want {
    const char* metric;
    double start, end, worst;
  };
  struct Row {
    Standard standard;
    double lowFt, needleDeg;
    bool alt;  // the exercise gives ALT 2000
    std::vector<Want> want;
  } rows[] = {
      {Standard::Acs, 150, 9, true, {{"altitude_ft", 99 + 2.0 / 3, 130 + 1.0 / 3, -150}, {"angular_deg", 199 + 7.5 / 9, 220 + 1.5 / 9, 9}}},
      {Standard::Acs, 150, 9, false, {{"altitude_ft", 99 + 2.0 / 3, 130 + 1.0 / 3, -150}, {"angular_deg", 199 + 7.5 / 9, 220 + 1.5 / 9, 9}}},
      {Standard::Acs, 80, 6, false, {}},
      {Standard::Easa, 80, 6, true, {{"angular_deg", 199 + 5.0 / 6, 220 + 1.0 / 6, 6}}},
  };
  for (const Row& r : rows) {
    std::vector<Fix> flight;
    for (int i = 0; i <= 320; ++i) {
      const double a = -8 + 0.05 * i;
      const double cross = i >= 200 && i <= 220 ? a * std::tan(r.needleDeg * M_PI / 180) : 0;
      flight.push_back({offsetPoint(kNavaid, 90, a, cross), double(i), i >= 100 && i <= 130 ? 2000 - r.lowFt : 2000});
    }
    const auto samples = track(flight);
    auto list = debrief(exerciseXml(0, kVorAbc + nav(90, 90) + form(std::string("<TYPE>LINE</TYPE>") +
                                                                     (r.alt ? "<ALT>2000</ALT>" : ""))),
                        0, samples);
    ASSERT_EQ(list.size(), 1u);
    gradeExercises(&list, samples, r.standard, kMinExceedanceS);
    const Grade& g = list[0].grade;
    ASSERT_TRUE(g.graded);
    EXPECT_EQ(g.referenceFt, 2000);
    EXPECT_EQ(g.referenceFromFile, r.alt);
    EXPECT_EQ(g.referenceT, r.alt ? 40 : 40);  // the first counted point: 6 NM before the navaid
    EXPECT_EQ(g.within, r.want.empty());
    ASSERT_EQ(g.exceedances.size(), r.want.size()) << r.lowFt << " " << r.needleDeg;
    for (size_t k = 0; k < r.want.size(); ++k) {
      const Exceedance& x = g.exceedances[k];
      EXPECT_EQ(x.metric, r.want[k].metric);
      EXPECT_NEAR(x.start, r.want[k].start, 0.02) << x.metric;
      EXPECT_NEAR(x.end, r.want[k].end, 0.02) << x.metric;
      EXPECT_NEAR(x.worst, r.want[k].worst, 0.05) << x.metric;
    }
  }
  // Shorter than the least duration: not an exceedance.
  EXPECT_EQ(findExceedances({{{0, 0}, {1, 200}, {4, 200}, {5, 0}}}, 100, false, 5, "altitude_ft").size(), 0u);
  EXPECT_EQ(findExceedances({{{0, 0}, {1, 200}, {4, 200}, {5, 0}}}, 100, false, 3, "altitude_ft").size(), 1u);
}

TEST(HoldEntry, RecommendedBySectorAndEitherNearABoundary) {
  // Inbound 090: d is the arrival course minus 090, toward the turns.
  const Hold right{{43.5, 5.25}, 90, 3, 1.95, false}, left{{43.5, 5.25}, 90, 3, 1.95, true};
  struct Row {
    const Hold* hold;
    double arrival;
    HoldEntryKind want, also;
  } rows[] = {
      {&right, 90, HoldEntryKind::Direct, HoldEntryKind::None},      // d 0
      {&right, 190, HoldEntryKind::Direct, HoldEntryKind::None},     // d 100
      {&right, 198, HoldEntryKind::Direct, HoldEntryKind::Teardrop}, // d 108
      {&right, 240, HoldEntryKind::Teardrop, HoldEntryKind::None},   // d 150
      {&right, 268, HoldEntryKind::Teardrop, HoldEntryKind::Parallel},
      {&right, 330, HoldEntryKind::Parallel, HoldEntryKind::None},   // d 240
      {&right, 22, HoldEntryKind::Direct, HoldEntryKind::Parallel},  // d 292
      {&left, 300, HoldEntryKind::Teardrop, HoldEntryKind::None},    // mirrored: d 150
      {&left, 0, HoldEntryKind::Direct, HoldEntryKind::None},        // d 90
      {&left, 210, HoldEntryKind::Parallel, HoldEntryKind::None},    // d 240
  };
  for (const Row& r : rows) {
    HoldEntryKind also;
    EXPECT_EQ(recommendedEntry(*r.hold, r.arrival, &also), r.want) << r.arrival;
    EXPECT_EQ(also, r.also) << r.arrival;
  }
}

TEST_F(DebriefTest, HoldEntriesFlownFromThreeApproachCourses) {
  // A right-hand hold inbound 090 at 180 kt (TRI 1: 3 NM legs, 1.95 NM wide). Each
  // flight comes 3 NM straight to the fix on its arrival course, flies the entry at
  // 3 degrees a second, crosses the fix inbound and flies one lap.
  const GeoPos fix = kNavaid;
  struct Row {
    double arrival;
    std::vector<std::pair<double, double>> entry;  // after the fix, to heading 090
    HoldEntryKind want;
  } rows[] = {
      {180, {{3, 30}, {0, 60}, {3, 60}}, HoldEntryKind::Direct},         // right to outbound, right inbound
      {240, {{0, 60}, {3, 70}}, HoldEntryKind::Teardrop},                // 60 s on 240, right 210
      {330, {{-3, 20}, {0, 60}, {-3, 75}, {0, 40}, {3, 15}}, HoldEntryKind::Parallel},  // left to 270, left to 045, right to 090
  };
  for (const Row& r : rows) {
    std::vector<std::pair<double, double>> phases = {{0, 60}};  // 3 NM to the fix
    phases.insert(phases.end(), r.entry.begin(), r.entry.end());
    phases.insert(phases.end(), {{0, 90}, {3, 60}, {0, 60}, {3, 60}, {0, 90}});
    const GeoPos start = geoDestination(fix, 3, r.arrival + 180);
    const auto samples = track(flyPhases(start, r.arrival, 180, phases, 1));
    const auto list = debrief(exerciseXml(0, kVorAbc + nav(90, 0) + form("<TYPE>HIPP</TYPE><TRI>1</TRI><IAS_MAX>180</IAS_MAX>")),
                              0, samples);
    ASSERT_EQ(list.size(), 1u);
    const HoldResult& h = list[0].holdResult;
    EXPECT_NEAR(h.entry.arrivalTrue, r.arrival, 0.5);
    EXPECT_EQ(h.entry.recommended, r.want) << r.arrival;
    EXPECT_EQ(h.entry.flown, r.want) << r.arrival << " turned " << h.entry.turnDeg;
    EXPECT_EQ(h.laps.size(), h.crossings.size()) << r.arrival << ": entered over the fix, every crossing ends a lap";
    EXPECT_EQ(h.crossings.size(), 2u) << r.arrival;
  }
}

TEST_F(DebriefTest, RecordStartingOnTheOutboundLegCountsEveryLap) {
  // Three laps of a 60 s racetrack; the record starts on the outbound leg 15 s past
  // abeam the fix (after the leg in, the first turn and 15 s: 135 s), farther from
  // the fix than the racetrack is wide, so it holds the three crossings at
  // 60 + k 240 s, k = 1..3, each after a turn inbound: three laps of 60 s legs.
  const double inbound = 40;
  std::vector<Fix> flight = flyRacetrack(kNavaid, inbound, false, 180, 60, 3, 0, 1, 0);
  flight.erase(flight.begin(), flight.begin() + 136);
  const auto list = debrief(exerciseXml(0, kVorAbc + nav(inbound, 0) +
                                            form("<TYPE>HIPP</TYPE><TRI>1</TRI><IAS_MAX>180</IAS_MAX>")),
                            0, track(flight));
  const HoldResult& h = list[0].holdResult;
  ASSERT_EQ(h.crossings.size(), 3u);
  ASSERT_EQ(h.laps.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(h.laps[k].fixTime, 60 + (k + 1) * 240, 1) << k;
    EXPECT_NEAR(h.laps[k].inboundLegS, 60, 1.5) << k;
    // Flown 60 s outbound from abeam the fix (the turn outbound ends there): no change
    // advised; the first lap is timed from where the record starts, 15 s late.
    EXPECT_NEAR(h.laps[k].outboundAdviceS, k == 0 ? 45 : 60, 2.5) << k;
    EXPECT_NEAR(h.laps[k].meanCrossNm, 0, 0.01) << k;
  }
  EXPECT_EQ(h.entry.flown, HoldEntryKind::None);  // already in the hold
}

TEST(TrackSamples, PositionsFromArcSecondsAndPointsThatCannotBePlaced) {
  auto point = [](double lat, double lon, double elapsed) {
    TrackPoint p{};
    p.rawLatitude = lat;
    p.rawLongitude = lon;
    p.elapsed = elapsed;
    return p;
  };
  size_t skipped = 0;
  const auto s = trackSamples({point(156600, 1296000 - 4500, 1), point(NAN, 0, 2), point(-122040, 544320, 3),
                               point(400000, 0, 4), point(0, INFINITY, 5), point(0, 648000, 6)},
                              &skipped);
  EXPECT_EQ(skipped, 3u);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_NEAR(s[0].pos.lat, 43.5, 1e-12);
  EXPECT_NEAR(s[0].pos.lon, -1.25, 1e-12);  // eastward longitude above 648000 is west
  EXPECT_NEAR(s[1].pos.lat, -33.9, 1e-12);
  EXPECT_NEAR(s[1].pos.lon, 151.2, 1e-12);
  EXPECT_NEAR(std::fabs(s[2].pos.lon), 180, 1e-12);
  EXPECT_EQ(s[2].t, 6);
}

TEST(GpxRecord, AnyTrackEvenCutShortKeepsItsTimedPoints) {
  const std::string head = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
                           "<trk><trkseg>\n";
  const std::string p1 = "<trkpt lat=\"37.5\" lon=\"-122.25\"><ele>100.0</ele><time>2026-12-09T01:00:00Z</time>"
                         "<extensions><speed>70</speed><course>292.3</course></extensions></trkpt>\n";
  const std::string p2 = "<trkpt lat=\"37.6\" lon=\"237.75\"><time>2026-12-09T02:00:00.50+01:00</time></trkpt>\n";
  // GPX 1.0 with a prefix; a point past a pole, one going back in time and one without lon are skipped.
  const std::string v10 = "<g:gpx version=\"1.0\" xmlns:g=\"http://www.topografix.com/GPX/1/0\"><g:trk><g:trkseg>"
                          "<g:trkpt lat=\"1\" lon=\"2\"><g:ele>x</g:ele><g:time>2026-12-09T00:00:05Z</g:time></g:trkpt>"
                          "<g:trkpt lat=\"95\" lon=\"2\"><g:time>2026-12-09T00:00:06Z</g:time></g:trkpt>"
                          "<g:trkpt lat=\"1\" lon=\"2\"><g:time>2026-12-09T00:00:04Z</g:time></g:trkpt>"
                          "<g:trkpt lat=\"1.1\"><g:time>2026-12-09T00:00:07Z</g:time></g:trkpt>"
                          "<g:trkpt lat=\"1\" lon=\"2.1\"><g:time>2026-12-09T00:00:09Z</g:time></g:trkpt>"
                          "</g:trkseg></g:trk></g:gpx>";
  struct Row {
    std::string text;
    size_t points, skipped;
    double lastT;
    bool note;  // read as cut short
  } rows[] = {
      {head + p1 + p2 + "</trkseg></trk></gpx>\n", 2, 0, 0.5, false},
      {head + p1 + p2, 2, 0, 0.5, true},                         // the bridge killed after a point
      {head + p1 + p2.substr(0, 30), 1, 0, 0, true},             // ... or inside one
      {v10, 2, 3, 4, false},
  };
  for (const Row& r : rows) {
    FlightRecord rec;
    std::string error;
    ASSERT_TRUE(readGpxRecord(r.text, &rec, &error)) << error << r.text;
    EXPECT_EQ(recordKindOf(r.text), RecordKind::Gpx);
    ASSERT_EQ(rec.samples.size(), r.points) << r.text;
    EXPECT_EQ(rec.skipped, r.skipped) << r.text;
    EXPECT_EQ(rec.samples.back().t, r.lastT) << r.text;
    EXPECT_EQ(!rec.note.empty(), r.note) << rec.note;
    EXPECT_TRUE(rec.hasUtc);
  }
  FlightRecord rec;
  std::string error;
  ASSERT_TRUE(readGpxRecord(rows[0].text, &rec, &error));
  EXPECT_NEAR(rec.samples[0].altFt, 328.084, 0.001);
  EXPECT_TRUE(std::isnan(rec.samples[1].altFt));
  EXPECT_NEAR(rec.samples[1].pos.lon, -122.25, 1e-9);
  EXPECT_EQ(utcText(rec.samples[1].utc), "2026-12-09T01:00:00.50Z");
  EXPECT_FALSE(readGpxRecord(head + "<trkpt lat=\"1\" lon=\"2\"></trkpt>", &rec, &error));
  EXPECT_NE(error.find("no track point with a time"), std::string::npos) << error;
  EXPECT_FALSE(readGpxRecord("<html>", &rec, &error));

  // Cut anywhere, as by a bridge killed mid-write: every point whose </trkpt> is
  // complete is kept, and nothing else.
  const std::string whole = head + p1 + p2 + p1.substr(0, 20) + "</trkseg></trk></gpx>\n";
  const std::string full = rows[0].text;
  for (size_t n = 0; n <= full.size(); ++n) {
    const std::string cut = full.substr(0, n);
    size_t complete = 0;
    for (size_t at = cut.find("</trkpt>"); at != std::string::npos; at = cut.find("</trkpt>", at + 1)) ++complete;
    const bool ok = readGpxRecord(cut, &rec, &error);
    EXPECT_EQ(ok, complete > 0) << n;
    EXPECT_EQ(rec.samples.size(), complete) << n;
  }
  // Broken inside (a point left open): the points before the break, with a note.
  ASSERT_TRUE(readGpxRecord(whole, &rec, &error));
  EXPECT_EQ(rec.samples.size(), 2u);
  EXPECT_NE(rec.note.find("breaks off at line"), std::string::npos) << rec.note;
}

}  // namespace

TEST(ClassDebrief, ArchivedFlightsOfAStudentByName) {
  struct Row {
    const char* file;
    const char* student;
    bool of;
  } rows[] = {
      {"2026-12-11T184058Z-HOLD.dat", "HOLD", true},
      {"2026-12-11T184058Z-HOLD-2.dat", "HOLD", true},  // the name was taken
      {"2026-12-11T184058Z-HOLD-recovered-3.dat", "HOLD", true},
      {"2026-12-11T184058Z-HOLD-2.dat", "HOLD-2", true},
      {"2026-12-11T184058Z-HOLDER.dat", "HOLD", false},
      {"2026-12-11T184058Z-HOLD-x.dat", "HOLD", false},
      {"2026-12-11T184058Z-XHOLD.dat", "HOLD", false},
      {"2026-12-11T184058Z.dat", "HOLD", false},  // a single flight
      {"20261211T184058Z-HOLD.dat", "HOLD", false},
      {"2026-12-11T184058Z-HOLD-.dat", "HOLD", false},
  };
  for (const Row& r : rows) EXPECT_EQ(isFlightOf(r.file, r.student), r.of) << r.file << " of " << r.student;
}

TEST(ClassDebrief, StudentsThatDoNotFitFollowInBands) {
  ClassReport c;
  c.folder = "sim/DATA/class";
  for (const char* name : {"ANNA", "BERTRAND", "CHLOE"}) {
    ClassStudent s;
    s.name = name;
    s.report.record = "track";
    c.students.push_back(s);
  }
  c.students[2].problem = "no track file";
  for (size_t width : {200, 30, 1}) {
    char* buf = nullptr;
    size_t size = 0;
    std::FILE* out = ::open_memstream(&buf, &size);
    ASSERT_NE(out, nullptr);
    writeClassText(out, c, width);
    std::fclose(out);
    const std::string text(buf, size);
    std::free(buf);
    size_t bands = 0;
    for (size_t at = text.find("\nrecord "); at != std::string::npos; at = text.find("\nrecord ", at + 1)) ++bands;
    // "record" is the widest label (6), each column two blanks and its widest cell.
    EXPECT_EQ(bands, width == 200 ? 1u : width == 30 ? 2u : 3u) << text;
    EXPECT_NE(text.find(width == 200 ? "record  track  track     UNREADABLE\n" : "record  track"), std::string::npos) << text;
    EXPECT_NE(text.find("\nnot measured:\n  CHLOE: no track file\n"), std::string::npos) << text;
  }
}
