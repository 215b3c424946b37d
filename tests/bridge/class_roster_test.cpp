#include <gtest/gtest.h>

#include <cmath>

#include "bridge/class_roster.h"
#include "geodata/great_circle.h"

namespace {

const double kDayStart = 1765584000.0;  // 2025-12-13T00:00:00Z

struct Sender {
  ClassRoster& roster;
  std::string address;
  ClassRoster::Result send(const std::string& callsign, double clock, GeoPos at, double arrival,
                           StudentFix* fix = nullptr, double heightFt = 3000) {
    const std::string p = fgmp::encode(callsign, clock, at.lat, at.lon, heightFt);
    return roster.datagram(reinterpret_cast<const uint8_t*>(p.data()), p.size(), address, arrival, fix);
  }
};

}  // namespace

TEST(ClassRoster, StudentsKeptApartAndNamed) {
  ClassRoster roster(30);
  Sender a{roster, "10.0.0.1:5001"}, b{roster, "10.0.0.2:5001"}, c{roster, "10.0.0.3:5001"};
  const GeoPos sfo{37.6, -122.4};
  EXPECT_EQ(a.send("C1", 100, sfo, kDayStart + 5).student, 0);
  EXPECT_EQ(b.send("C1", 200, geoDestination(sfo, 50, 90), kDayStart + 5).student, 1);
  EXPECT_EQ(c.send("a b/", 1, sfo, kDayStart + 5).student, 2);
  // Each sender's next fix is measured from its own last one, never the other's.
  StudentFix fa, fb;
  EXPECT_TRUE(a.send("C1", 130, geoDestination(sfo, 1, 0), kDayStart + 35, &fa).fix);
  EXPECT_TRUE(b.send("C1", 230, geoDestination(geoDestination(sfo, 50, 90), 2, 180), kDayStart + 35, &fb).fix);
  EXPECT_NEAR(fa.speedKnots, 120, 1e-6);
  EXPECT_NEAR(wrap180(fa.courseDegTrue), 0, 1e-6);
  EXPECT_NEAR(fb.speedKnots, 240, 1e-6);
  EXPECT_NEAR(fb.courseDegTrue, 180, 1e-6);
  const auto& s = roster.students();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].name, "C1");
  EXPECT_EQ(s[1].name, "C1-2");
  EXPECT_EQ(s[2].name, "a_b_");
  EXPECT_EQ(s[0].fixes, 2);
  EXPECT_EQ(s[1].fixes, 2);
}

TEST(ClassRoster, BadPacketsCountedAgainstTheirSenderOnly) {
  ClassRoster roster(30);
  Sender a{roster, "10.0.0.1:5001"}, b{roster, "10.0.0.2:5001"};
  const GeoPos p{43.4, 5.2};
  a.send("A", 10, p, kDayStart + 10);
  b.send("B", 10, p, kDayStart + 10);
  // Over 100 NM in a second, then a clock that runs back a little: skipped, and
  // the flight goes on from the last good fix.
  auto r = a.send("A", 11, geoDestination(p, 150, 90), kDayStart + 11);
  EXPECT_FALSE(r.fix);
  EXPECT_EQ(r.reason, static_cast<int>(SkipReason::Jump));
  EXPECT_EQ(a.send("A", 9.5, p, kDayStart + 11).reason, static_cast<int>(SkipReason::Backwards));
  StudentFix f;
  EXPECT_TRUE(a.send("A", 12, geoDestination(p, 0.05, 90), kDayStart + 12, &f).fix);
  EXPECT_NEAR(f.speedKnots, 90, 1e-6);  // from the fix at clock 10
  // Bytes that name no callsign count against the address that sent them.
  const uint8_t junk[40] = {'F', 'G'};
  roster.datagram(junk, sizeof junk, b.address, kDayStart + 12, nullptr);
  roster.datagram(junk, 10, "10.9.9.9:1", kDayStart + 12, nullptr);
  const auto& s = roster.students();
  EXPECT_EQ(s[0].skipped[static_cast<int>(SkipReason::Jump)], 1);
  EXPECT_EQ(s[0].skipped[static_cast<int>(SkipReason::Backwards)], 1);
  EXPECT_EQ(s[0].skippedTotal(), 2);
  EXPECT_EQ(s[1].skipped[static_cast<int>(fgmp::Outcome::BadMagic)], 1);
  EXPECT_EQ(s[1].skippedTotal(), 1);
  EXPECT_EQ(roster.unattributed()[static_cast<int>(fgmp::Outcome::ShortHeader)], 1);
}

TEST(ClassRoster, FlightsEndAndBegin) {
  ClassRoster roster(30);
  Sender a{roster, "10.0.0.1:5001"};
  const GeoPos p{43.4, 5.2};
  EXPECT_TRUE(a.send("A", 10, p, kDayStart + 100).newFlight);
  EXPECT_FALSE(a.send("A", 11, p, kDayStart + 101).newFlight);
  EXPECT_TRUE(roster.endIdle(kDayStart + 130.9).empty());
  EXPECT_EQ(roster.endIdle(kDayStart + 131), std::vector<int>{0});
  // The simulator restarted on another port of the same host: the same student,
  // its second flight.
  Sender again{roster, "10.0.0.1:5002"};
  auto r = again.send("A", 500, p, kDayStart + 600);
  EXPECT_EQ(r.student, 0);
  EXPECT_TRUE(r.newFlight);
  // Its clock reset while packets keep coming: that flight ends, a third begins.
  r = again.send("A", 3, p, kDayStart + 601);
  EXPECT_TRUE(r.endedFlight && r.newFlight && r.fix);
  EXPECT_EQ(roster.students()[0].flights, 3);
  EXPECT_EQ(roster.endAll(), std::vector<int>{0});
  EXPECT_TRUE(roster.endAll().empty());
}

// A clock that reads the second of the UTC day gives the day's time exactly,
// whenever the packet arrived; any other clock is anchored at the first arrival.
TEST(ClassRoster, TimesFromThePacketsClock) {
  struct Case {
    double clock, arrival, utc;
  } cases[] = {
      {67258.76, kDayStart + 67259.3, kDayStart + 67258.76},
      {86399.5, kDayStart + 86400.8, kDayStart + 86399.5},  // sent before midnight, arrived after
      {0.4, kDayStart + 86399.9, kDayStart + 86400.4},        // sent after midnight, arrived before
      {123.0, kDayStart + 5000.0, kDayStart + 5000.0},        // a clock from the simulator's start
  };
  for (const Case& c : cases) {
    ClassRoster roster(30);
    Sender a{roster, "10.0.0.1:5001"};
    StudentFix f, g;
    a.send("A", c.clock, {43.4, 5.2}, c.arrival, &f);
    a.send("A", c.clock + 2.5, {43.4, 5.2}, c.arrival + 7, &g);  // late: its own clock counts
    EXPECT_NEAR(f.utc, c.utc, 1e-6) << c.clock;
    EXPECT_NEAR(g.utc - f.utc, 2.5, 1e-9) << c.clock;
  }
}
