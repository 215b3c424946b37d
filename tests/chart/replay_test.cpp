// The replay's computable parts: the track at a time, the clock and its keys, typed
// times, speeds, the slider, the debrief's exceedances and the class clock; and the
// archived flight's UTC times it reads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

#include "flight_archive.h"
#include "replay.h"
#include "replay_session.h"
#include "replay_view.h"

namespace {

// Stands for a missing or unusable value: a time of day with no UTC behind it, a slider position,
// a UTC at clock zero.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a point with only position, elapsed time and altitude set; the rest stays zero, and
// elapsedScaled copies elapsed.
TrackPoint point(double x, double y, double elapsed, double altitude = 0) {
  TrackPoint p{};
  p.longitude = x;
  p.latitude = y;
  p.elapsed = elapsed;
  p.altitude = altitude;
  p.elapsedScaled = elapsed;
  return p;
}

// Course is measured clockwise from chart north (+y): east is 90 and south-west 225. Halfway
// through a stretch, position and altitude are interpolated, e.g. at t=15 between (0,0,1000) and
// (10,0,2000) the result is x=5, altitude 1500. At t=35 the pause is over and the result is y=5,
// altitude 2500.
TEST(ReplayTrack, LastPointAndInterpolationAndCourse) {
  // east, a pause (two points at one place), north, and two points at one time
  const std::vector<TrackPoint> t = {point(0, 0, 10, 1000), point(10, 0, 20, 2000), point(10, 0, 30, 2000),
                                     point(10, 10, 40, 3000), point(10, 20, 40, 3000)};
  // last is the index of the last point at or before t; between says whether the result was
  // interpolated toward the next point.
  struct Case {
    double t;
    size_t last;
    bool between;
    double x, y, altitude, course;
  } cases[] = {
      {0, 0, false, 0, 0, 1000, 90},      // before the first point: at it, heading along the first stretch
      {10, 0, false, 0, 0, 1000, 90},
      {15, 0, true, 5, 0, 1500, 90},
      {25, 1, true, 10, 0, 2000, 0},      // standing still: the course of the next stretch that moves
      {35, 2, true, 10, 5, 2500, 0},
      {40, 4, false, 10, 20, 3000, 0},    // the last of the points at one time
      {1e9, 4, false, 10, 20, 3000, 0},   // after the end: at the last point, the last course
  };
  for (const Case& c : cases) {
    TrackAt a;
    ASSERT_TRUE(trackAt(t, c.t, &a));
    EXPECT_EQ(a.last, c.last) << c.t;
    EXPECT_EQ(a.between, c.between) << c.t;
    EXPECT_DOUBLE_EQ(a.x, c.x) << c.t;
    EXPECT_DOUBLE_EQ(a.y, c.y) << c.t;
    EXPECT_DOUBLE_EQ(a.altitude, c.altitude) << c.t;
    EXPECT_NEAR(a.courseDeg, c.course, 1e-9) << c.t;
  }
  TrackAt a;
  // An empty track has no position at any time.
  EXPECT_FALSE(trackAt({}, 5, &a));
  // a track that never moves has course 0, one point too
  ASSERT_TRUE(trackAt({point(3, 4, 0)}, 7, &a));
  EXPECT_EQ(a.last, 0u);
  EXPECT_EQ(a.courseDeg, 0);
  // south-west on the chart
  ASSERT_TRUE(trackAt({point(0, 0, 0), point(-1, -1, 10)}, 5, &a));
  EXPECT_NEAR(a.courseDeg, 225, 1e-9);
}

// Elapsed times repeat wherever i is a multiple of seven, so the walk must land on the last of
// equal times. Queries run from before the first point to past the last one, where the walk stays
// at index 0 or ends at the final index.
TEST(ReplayTrack, BinarySearchAgreesWithAWalkOnALongTrack) {
  std::vector<TrackPoint> t;
  double e = 0;
  // The step is 0 when i%7 is 0 and otherwise 1 + i%3, so point 0 sits at 0, point 1 at 2 and
  // point 2 at 5.
  for (int i = 0; i < 5000; ++i) t.push_back(point(i, 0, e += (i % 7 == 0 ? 0 : 1 + i % 3)));
  for (double q = -3; q < e + 3; q += 0.37) {
    size_t walk = 0;
    while (walk + 1 < t.size() && t[walk + 1].elapsed <= q) ++walk;
    ASSERT_EQ(lastPointAtOrBefore(t, q), walk) << q;
  }
}

// The six values are three x,y corners whose centroid is the position. The first corner is the
// nose, and its angle from the centre, taken clockwise from north and folded into 0..360, equals
// the course.
TEST(ReplayTrack, AircraftTriangleCentresOnThePositionAndPointsAlong) {
  for (double course : {0.0, 45.0, 200.0}) {
    double v[6];
    aircraftTriangle(100, 50, course, 350, v);
    EXPECT_NEAR((v[0] + v[2] + v[4]) / 3, 100, 1e-9);
    EXPECT_NEAR((v[1] + v[3] + v[5]) / 3, 50, 1e-9);
    const double nose = std::atan2(v[0] - 100, v[1] - 50) * 180 / M_PI;
    EXPECT_NEAR(std::fmod(nose + 360, 360), course, 1e-6);
  }
}

// The slider is the position within the span: (150 - 100) / (300 - 100) = 0.25. Values outside the
// span, NaN and a zero-length span all clamp to an end.
TEST(ReplayClock, SliderSpeedsAndTypedTimes) {
  EXPECT_DOUBLE_EQ(sliderForTime(150, 100, 300), 0.25);
  EXPECT_DOUBLE_EQ(timeForSlider(0.25, 100, 300), 150);
  EXPECT_DOUBLE_EQ(sliderForTime(50, 100, 300), 0);
  EXPECT_DOUBLE_EQ(timeForSlider(2, 100, 300), 300);
  EXPECT_DOUBLE_EQ(timeForSlider(kNaN, 100, 300), 100);
  EXPECT_DOUBLE_EQ(sliderForTime(7, 5, 5), 0);

  int s = 1;
  std::string seen;
  // Speed doubles up to a cap of 64 and halves down to a floor of 1.
  for (int i = 0; i < 8; ++i) seen += std::to_string(s = fasterSpeed(s)) + " ";
  EXPECT_EQ(seen, "2 4 8 16 32 64 64 64 ");
  EXPECT_EQ(slowerSpeed(64), 32);
  EXPECT_EQ(slowerSpeed(1), 1);

  // Fields outside the final one need two digits below 60, and a fraction is allowed only at the
  // end. The leading field is unbounded ("100:00" is 6000 s). A trailing Z marks a UTC time of
  // day, read as 13*3600 + 48*60 + 14 = 49694 and limited to hours below 24.
  struct Entry {
    const char* text;
    bool ok;
    double seconds;
    bool utc;
  } entries[] = {
      {"75", true, 75, false},         {"1:05", true, 65, false},      {"1:02:03.5", true, 3723.5, false},
      {"13:48:14Z", true, 49694, true}, {"100:00", true, 6000, false},  {"1:5", false, 0, false},
      {"1:60", false, 0, false},        {"1:2:3:4", false, 0, false},   {"", false, 0, false},
      {"1:", false, 0, false},          {"12a", false, 0, false},       {"25:00:00Z", false, 0, false},
      {"1.5:00", false, 0, false},      {"1..5", false, 0, false},
  };
  // v starts at -1 and is checked only for accepted entries.
  for (const Entry& e : entries) {
    double v = -1;
    bool utc = false;
    EXPECT_EQ(parseTimeEntry(e.text, &v, &utc), e.ok) << e.text;
    if (e.ok) {
      EXPECT_DOUBLE_EQ(v, e.seconds) << e.text;
      EXPECT_EQ(utc, e.utc) << e.text;
    }
  }
  // A UTC time of day on a flight over midnight: 23:59:50 to 00:10:00 next day.
  const double zero = 86400.0 * 20000 + 86390;  // UTC at clock 0
  double c;
  ASSERT_TRUE(clockForUtcTimeOfDay(86395, zero, 0, 610, &c));
  EXPECT_DOUBLE_EQ(c, 5);
  ASSERT_TRUE(clockForUtcTimeOfDay(300, zero, 0, 610, &c));
  EXPECT_DOUBLE_EQ(c, 310);
  EXPECT_FALSE(clockForUtcTimeOfDay(3600, zero, 0, 610, &c));
  EXPECT_FALSE(clockForUtcTimeOfDay(300, kNaN, 0, 610, &c));

  // Fractions are truncated, hours appear only from one hour up, and negative times keep their
  // sign.
  EXPECT_EQ(elapsedText(65.9), "1:05");
  EXPECT_EQ(elapsedText(3723), "1:02:03");
  EXPECT_EQ(elapsedText(-5), "-0:05");
}

// Forward and Back move 10 s, the long forms move 60 s, and every move clamps to the span (70 - 60
// lands on the start, 10). While a typed time is open, movement keys change nothing; Backspace
// drops the last character and Enter parses the text. "999" becomes 999 s, clamped to the end,
// 250.
TEST(ReplayClock, KeysAsAStateMachine) {
  Replay r;
  r.setSpan(10, 250);
  EXPECT_FALSE(r.key(ReplayKey::Forward)) << "off: no key is the replay's";
  r.toggle();
  EXPECT_EQ(r.time(), 250) << "on: at the end, the whole flight";
  struct Step {
    ReplayKey key;
    char c;
    double time;
    int speed;
  } steps[] = {
      {ReplayKey::Home, 0, 10, 1},         {ReplayKey::Forward, 0, 20, 1},     {ReplayKey::ForwardLong, 0, 80, 1},
      {ReplayKey::Back, 0, 70, 1},         {ReplayKey::BackLong, 0, 10, 1},    {ReplayKey::Back, 0, 10, 1},
      {ReplayKey::Faster, 0, 10, 2},       {ReplayKey::Faster, 0, 10, 4},      {ReplayKey::Slower, 0, 10, 2},
      {ReplayKey::End, 0, 250, 2},         {ReplayKey::ForwardLong, 0, 250, 2},
      // g 1:05 Enter; while typing, other keys wait
      {ReplayKey::GoTo, 0, 250, 2},        {ReplayKey::Text, '1', 250, 2},     {ReplayKey::Home, 0, 250, 2},
      {ReplayKey::Text, ':', 250, 2},      {ReplayKey::Text, '0', 250, 2},     {ReplayKey::Text, '9', 250, 2},
      {ReplayKey::Backspace, 0, 250, 2},   {ReplayKey::Text, '5', 250, 2},     {ReplayKey::Enter, 0, 65, 2},
      // g Escape: nothing moves
      {ReplayKey::GoTo, 0, 65, 2},         {ReplayKey::Text, '9', 65, 2},      {ReplayKey::Escape, 0, 65, 2},
      // a time past the end is clamped
      {ReplayKey::GoTo, 0, 65, 2},         {ReplayKey::Text, '9', 65, 2},      {ReplayKey::Text, '9', 65, 2},
      {ReplayKey::Text, '9', 65, 2},       {ReplayKey::Enter, 0, 250, 2},
  };
  // While the replay is on, every key reports that it was handled.
  for (const Step& s : steps) {
    EXPECT_TRUE(r.key(s.key, s.c));
    EXPECT_EQ(r.time(), s.time) << static_cast<int>(s.key) << " " << s.c;
    EXPECT_EQ(r.speed(), s.speed) << static_cast<int>(s.key);
  }
  // A rejected entry leaves the time unchanged and sets a message instead.
  r.key(ReplayKey::GoTo);
  for (char ch : std::string("1:2:3:4")) r.key(ReplayKey::Text, ch);
  r.key(ReplayKey::Enter);
  EXPECT_EQ(r.message(), "not a time: 1:2:3:4");
  EXPECT_EQ(r.time(), 250);
  // Only setSpan was given here, no UTC, so a UTC entry cannot be placed.
  r.key(ReplayKey::GoTo);
  for (char ch : std::string("12:00:00Z")) r.key(ReplayKey::Text, ch);
  r.key(ReplayKey::Enter);
  EXPECT_EQ(r.message(), "no UTC in this record");

  // space at the end plays from the start; playing stops at the end
  EXPECT_TRUE(r.key(ReplayKey::PlayPause));
  // Play pressed at the end restarts from the span start.
  EXPECT_TRUE(r.playing());
  EXPECT_EQ(r.time(), 10);
  // Five seconds at 2x move the clock 10 s.
  r.advance(5);  // 2x
  EXPECT_EQ(r.time(), 20);
  // Playing past the end stops at the end and pauses.
  r.advance(1000);
  EXPECT_EQ(r.time(), 250);
  EXPECT_FALSE(r.playing());

  // the span grows while at its end: still at the end; elsewhere the time stays
  r.setSpan(10, 300);
  // The time was at the end, so it follows the end as the span grows.
  EXPECT_EQ(r.time(), 300);
  // Away from the end, growing the span leaves the time where it was.
  r.key(ReplayKey::Home);
  r.setSpan(10, 400);
  EXPECT_EQ(r.time(), 10);

  // off and on again: at the end, paused, 1x
  r.toggle();
  // Turning the replay off and on again resets it to the end, at 1x and paused.
  EXPECT_FALSE(r.on());
  r.toggle();
  EXPECT_EQ(r.time(), 400);
  EXPECT_EQ(r.speed(), 1);
  EXPECT_FALSE(r.playing());
}

// Next and Previous step through the marks, and mark() returns the index of the current one or -1
// once no further mark exists. Marks within a small margin of each other count as one stop: going
// forward the first one is taken (100), going back the later one (100.05).
TEST(ReplayClock, ExceedanceJumpsAndTexts) {
  Replay r;
  r.setSpan(0, 500);
  r.toggle();
  r.key(ReplayKey::Next);
  EXPECT_EQ(r.message(), "no debrief exceedance");
  r.setMarks({35, 100, 100.05, 300});
  r.key(ReplayKey::Home);
  std::vector<int> marks;
  std::vector<double> times;
  for (ReplayKey k : {ReplayKey::Next, ReplayKey::Next, ReplayKey::Next, ReplayKey::Next, ReplayKey::Previous,
                      ReplayKey::Previous, ReplayKey::Previous}) {
    r.key(k);
    marks.push_back(r.mark());
    times.push_back(r.time());
  }
  // 100 and 100.05 lie within the margin of each other: one stop either way
  EXPECT_EQ(marks, (std::vector<int>{0, 1, 3, -1, 2, 0, -1}));
  EXPECT_EQ(times, (std::vector<double>{35, 100, 300, 300, 100.05, 35, 35}));
  EXPECT_EQ(r.message(), "no exceedance before this");
  // Any ordinary move clears the current mark.
  r.key(ReplayKey::Next);
  r.key(ReplayKey::Forward);
  EXPECT_EQ(r.mark(), -1) << "a move forgets the exceedance";

  // The text has exercise, form, navaid, metric, worst rounded to one decimal (-180.25 shows as
  // -180.2), limit, and start and end as minutes:seconds. 1306.8 s truncates to 21:46.
  char out[128];
  Exceedance e;
  e.exercise = 2;
  e.form = "HIPP";
  e.navaid = "MJ";
  e.metric = "altitude_ft";
  e.start = 1306.8;
  e.end = 1320;
  e.worst = -180.25;
  e.limit = 100;
  composeExceedanceText(out, sizeof out, e);
  EXPECT_STREQ(out, "#2 HIPP MJ altitude_ft worst -180.2 limit 100 (21:46-22:00)");
  // Speed goes from 1 to 2. The status shows elapsed 3723 s as 1:02:03, then the UTC time of day,
  // speed and play state. When UTC is NaN its part is left out, and when an exceedance is given it
  // replaces the speed and state.
  r.key(ReplayKey::Faster);
  composeReplayStatus(out, sizeof out, r, 3723, 86400.0 * 20000 + 49694);
  EXPECT_STREQ(out, " *** 1:02:03 13:48:14Z 2x pause");
  composeReplayStatus(out, sizeof out, r, 65, kNaN);
  EXPECT_STREQ(out, " *** 1:05 2x pause");
  composeReplayStatus(out, sizeof out, r, 1306.8, kNaN, &e);
  EXPECT_STREQ(out, " *** 21:46 *** #2 HIPP MJ altitude_ft -180.2 limit 100");
  // While a time is being typed the status shows the prompt. Capped at 12 bytes, 11 characters
  // remain before the terminator.
  r.key(ReplayKey::GoTo);
  r.key(ReplayKey::Text, '4');
  composeReplayStatus(out, 12, r, 65, kNaN);
  EXPECT_STREQ(out, " *** go to:") << "cut to the buffer";
}

TEST(ReplayDebrief, ExceedancesFromTheJsonAndBadFiles) {
  std::vector<Exceedance> x;
  std::string error;
  const std::string good =
      R"({"standard": "acs", "exercises": [
          {"index": 0, "form": "HIPP", "navaid": "MJ", "exceedances": [
            {"metric": "ground_speed_kt", "start_s": 400, "end_s": 420, "worst": 12, "limit": 10}]},
          {"index": 1, "form": "LINE", "navaid": "MTG", "resolved": true, "exceedances": [
            {"metric": "angular_deg", "start_s": 100.5, "start_utc": "2026-12-10T13:49:14.50Z", "end_s": 130,
             "worst": -9.5, "limit": 7.5},
            {"metric": "altitude_ft", "start_s": "soon", "end_s": 1, "worst": 1, "limit": 1},
            {"metric": "altitude_ft", "start_s": 10, "end_s": 11, "limit": 1},
            7]},
          {"index": 2, "form": "RELY", "exceedances": null},
          {"index": 3, "resolved": false, "reason": "navaid not found"}]})";
  ASSERT_TRUE(parseExceedances(good, &x, &error));
  ASSERT_EQ(x.size(), 2u) << "members of the wrong type leave their exceedance out";
  EXPECT_EQ(x[0].metric, "angular_deg");
  EXPECT_EQ(x[0].exercise, 1);
  EXPECT_EQ(x[0].navaid, "MTG");
  EXPECT_DOUBLE_EQ(x[0].worst, -9.5);
  double utc;
  ASSERT_TRUE(parseUtcSeconds("2026-12-10T13:49:14.50Z", &utc));
  EXPECT_DOUBLE_EQ(x[0].startUtc, utc);
  EXPECT_EQ(x[1].metric, "ground_speed_kt");
  EXPECT_TRUE(std::isnan(x[1].startUtc));

  // Each malformed document fails, leaves the list empty and fills in an error text.
  for (const char* bad : {"", "{", "[1, 2]", "{\"exercises\": 3}", "\xff\xfe{}", "{\"track\": \"x\"}",
                          "{\"exercises\": [{\"exceedances\": [{\"metric\": \"a\"", "null"}) {
    EXPECT_FALSE(parseExceedances(bad, &x, &error)) << bad;
    EXPECT_TRUE(x.empty());
    EXPECT_FALSE(error.empty());
  }
}

// Each ClockTrack holds start, end and the UTC at its start, as 990 = 1000 - 10 shows. A track
// with UTC is offset by the difference between its UTC at zero and the common UTC zero: BEA is
// 1050 - 1000 = 50, so it ends at 300. Tracks without UTC are shifted to start at the earliest
// start, or at 0.
TEST(ReplayClass, ClocksAlignedByUtcAndWithout) {
  // one track: its own elapsed clock
  ClockAlignment a = alignClocks({ClockTrack{10, 250, 1000}});
  EXPECT_EQ(a.offsets, std::vector<double>{0});
  EXPECT_EQ(a.start, 10);
  EXPECT_EQ(a.end, 250);
  EXPECT_EQ(a.utcAtZero, 990);
  // BEA started 60 s after ANN; CAT has no UTC and starts with the earliest
  a = alignClocks({ClockTrack{0, 240, 1000}, ClockTrack{10, 250, 1060}, ClockTrack{5, 100, kNaN}});
  EXPECT_EQ(a.utcAtZero, 1000);
  EXPECT_EQ(a.offsets, (std::vector<double>{0, 50, -5}));
  EXPECT_EQ(a.start, 0);
  EXPECT_EQ(a.end, 300);
  // none with UTC: all start together at 0
  a = alignClocks({ClockTrack{10, 20, kNaN}, ClockTrack{3, 50, kNaN}});
  EXPECT_TRUE(std::isnan(a.utcAtZero));
  EXPECT_EQ(a.offsets, (std::vector<double>{-10, -3}));
  EXPECT_EQ(a.end, 47);
  a = alignClocks({});
  EXPECT_TRUE(a.offsets.empty());
}

// The lookup scans DATA/flights for a .dat with exactly the given bytes and a sibling with the
// given extension. a.dat differs and b.dat has no GPX, so c.gpx is chosen.
TEST(ReplayArchive, UtcOfTheArchivedFlightAndBack) {
  char dir[] = "/tmp/replay-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string root = dir;
  const std::string track = "1 0 0\n100 200 1000 0\n110 210 1100 20\n120 220 1200 20\n";
  const auto write = [](const std::string& path, const std::string& text) { std::ofstream(path) << text; };
  ASSERT_EQ(system(("mkdir -p " + root + "/DATA/flights").c_str()), 0);
  write(root + "/track.dat", track);
  const std::string gpx = "<gpx><trk><trkseg>"
                          "<trkpt lat=\"1\" lon=\"2\"><time>2026-12-10T13:47:34Z</time></trkpt>"
                          "<trkpt lat=\"1\" lon=\"2\"><time>2026-12-10T13:47:55Z</time></trkpt>"
                          "<trkpt lat=\"1\" lon=\"2\"><time>2026-12-10T13:48:14Z</time></trkpt>";
  // an older flight with other bytes, and one with the same bytes but no GPX: neither is it
  write(root + "/DATA/flights/a.dat", "1 0 0\n1 1 1 1\n");
  write(root + "/DATA/flights/a.gpx", gpx + "</trkseg></trk></gpx>");
  write(root + "/DATA/flights/b.dat", track);
  write(root + "/DATA/flights/c.dat", track);
  // Three complete points survive the truncated tail, which is what the count-3 read below needs.
  write(root + "/DATA/flights/c.gpx", gpx + "<trkpt><time>2026-12-10T13:4");  // cut short: 3 points
  EXPECT_EQ(findArchivedSibling(root, track, ".gpx"), root + "/DATA/flights/c.gpx");
  EXPECT_EQ(findArchivedSibling(root, "other", ".gpx"), "");
  EXPECT_EQ(findArchivedSibling(root + "/nowhere", track, ".gpx"), "");

  // The track is named by a relative path, so the working directory is moved to the root. getcwd
  // with a null buffer allocates the string that is freed afterward.
  const char* cwd = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir), 0);
  std::vector<double> utc = archivedUtc("track.dat", 3);
  // The GPX holds 3 times and 4 points are asked for, so no UTC is returned.
  const std::vector<double> none = archivedUtc("track.dat", 4);
  ASSERT_EQ(chdir(cwd), 0);
  free(const_cast<char*>(cwd));
  ASSERT_EQ(utc.size(), 3u);
  EXPECT_TRUE(none.empty()) << "a GPX that does not match point for point gives no UTC";
  double t0;
  ASSERT_TRUE(parseUtcSeconds("2026-12-10T13:47:34Z", &t0));
  EXPECT_EQ(utc[0], t0);
  // 13:47:55 is 21 s after 13:47:34, while the track's elapsed time there is 20.
  EXPECT_EQ(utc[1], t0 + 21) << "the point's own time, not the start plus its elapsed time";
  EXPECT_EQ(utcClockText(utc[2]), "13:48:14Z");

  // GPX times 0, 21 and 40 s sit at elapsed 0, 20 and 40. Elapsed 10 maps to 10.5, and UTC +30.5
  // lies halfway from 21 to 40, giving elapsed 30. Past the last point the clocks run one to one,
  // so elapsed 50 maps to +50.
  const std::vector<TrackPoint> pts = {point(0, 0, 0), point(1, 0, 20), point(2, 0, 40)};
  EXPECT_DOUBLE_EQ(utcAtElapsed(pts, utc, 10), t0 + 10.5);
  EXPECT_DOUBLE_EQ(utcAtElapsed(pts, utc, 50), t0 + 50);
  EXPECT_DOUBLE_EQ(elapsedAtUtc(pts, utc, t0 + 10.5), 10);
  EXPECT_DOUBLE_EQ(elapsedAtUtc(pts, utc, t0 + 30.5), 30);
  // An empty UTC list or a NaN input gives NaN.
  EXPECT_TRUE(std::isnan(utcAtElapsed(pts, {}, 10)));
  EXPECT_TRUE(std::isnan(elapsedAtUtc(pts, utc, kNaN)));
  ASSERT_EQ(system(("rm -rf " + root).c_str()), 0);

  double s;
  // Rejected in turn: a date that is not a leap day, month 13, hour 24, a space in place of T, an
  // offset suffix, and non-date text.
  for (const char* bad : {"2026-02-29T00:00:00Z", "2026-13-01T00:00:00Z", "2026-12-10T24:00:00Z",
                          "2026-12-10 13:47:34Z", "2026-12-10T13:47:34+01:00", "x"})
    EXPECT_FALSE(parseUtcSeconds(bad, &s)) << bad;
  // The trailing Z is optional; the result is seconds since 1970-01-01 UTC.
  ASSERT_TRUE(parseUtcSeconds("2024-02-29T00:00:00", &s));
  EXPECT_EQ(s, 1709164800);
  // Each trkpt yields one entry, and a missing or unparseable time yields NaN.
  const std::vector<double> times = gpxPointTimes("<trkpt a><ele>1</ele></trkpt><trkpt><time>bad</time></trkpt>");
  ASSERT_EQ(times.size(), 2u);
  EXPECT_TRUE(std::isnan(times[0]) && std::isnan(times[1]));
}

}  // namespace
