#include "tools/demo/demo_flight.h"

#include <algorithm>
#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;
const double kRad = kPi / 180.0;
const double kTurnRate = 3.0;  // degrees per second: a standard-rate turn

double clampAbs(double v, double limit) { return std::max(-limit, std::min(limit, v)); }

// The aircraft: moves one second at a time toward a commanded heading,
// altitude and speed.
struct Aircraft {
  GeoPos pos;
  double heading = 0, altitude = 0, speed = 0;
  double wantHeading = 0, wantAltitude = 0, wantSpeed = 0;
  double climbRate = 800, descentRate = 600;  // ft per minute
  double acceleration = 1.5;                  // kt per second
  int forcedTurn = 0;                         // +1 right, -1 left, 0 the shorter way
  std::vector<FlightTick>* out = nullptr;

  void step() {
    double diff = wrap180(wantHeading - heading);
    if (forcedTurn > 0 && diff < 0 && diff < -kTurnRate) diff += 360.0;
    if (forcedTurn < 0 && diff > 0 && diff > kTurnRate) diff -= 360.0;
    heading = wrap360(heading + clampAbs(diff, kTurnRate));
    const double dv = wantSpeed - speed;
    speed += clampAbs(dv, acceleration);
    const double dh = wantAltitude - altitude;
    altitude += dh > 0 ? std::min(dh, climbRate / 60.0) : std::max(dh, -descentRate / 60.0);
    pos = geoDestination(pos, speed / 3600.0, heading);
    out->push_back({pos, altitude, speed, heading});
  }
};

}  // namespace

namespace {

// The sortie's legs, flown in order by one aircraft until the tick budget ends.
class Sortie {
 public:
  Sortie(const DemoPlaces& pl, size_t maxTicks) : pl_(pl), maxTicks_(maxTicks) {
    ac_.out = &ticks_;
    runway_ = geoBearing(pl.threshold31R, pl.threshold13L);  // landing and take-off course of 31R
    ac_.pos = pl.threshold31R;
    ac_.heading = ac_.wantHeading = runway_;
    ac_.altitude = ac_.wantAltitude = pl.fieldElevation;
    ac_.speed = ac_.wantSpeed = 0;
  }
  std::vector<FlightTick> fly() {
    takeOff();
    arcFromTheVor();
    holdAtTheNdb();
    approachAndLand();
    return std::move(ticks_);
  }

 private:
  bool budget() const { return ticks_.size() < maxTicks_; }
  // Steering onto a course through a fix: intercept at up to 45 degrees.
  double courseSteer(GeoPos fix, double course) const {
    return wrap360(course - clampAbs(geoCrossTrackNm(fix, course, ac_.pos) * 35.0, 45.0));
  }
  // Distance still to go to the fix along the course (negative once passed).
  double alongToGo(GeoPos fix, double course) const {
    return geoDistanceNm(ac_.pos, fix) * std::cos((geoBearing(ac_.pos, fix) - course) * kRad);
  }
  void flyCourseToFix(GeoPos fix, double course) {
    while (budget() && alongToGo(fix, course) > 0) {
      ac_.wantHeading = courseSteer(fix, course);
      ac_.step();
    }
  }
  void flyTurn(double heading, int direction) {
    ac_.forcedTurn = direction;
    ac_.wantHeading = wrap360(heading);
    while (budget() && std::fabs(wrap180(ac_.heading - ac_.wantHeading)) > 0.5) ac_.step();
    ac_.forcedTurn = 0;
  }

  // Take-off on 31R: roll, lift off at 110 kt, climb straight ahead to 800 ft above the field.
  void takeOff() {
    ac_.acceleration = 4.0;
    ac_.wantSpeed = 140;
    while (budget() && ac_.speed < 110) ac_.step();
    ac_.wantAltitude = 3000;
    while (budget() && ac_.altitude < pl_.fieldElevation + 800) {
      ac_.wantHeading = courseSteer(pl_.threshold31R, runway_);
      ac_.step();
    }
    ac_.acceleration = 1.0;
    ac_.wantSpeed = 160;
  }

  // To the VOR on the 233 inbound course (magnetic), out on the 300 radial, then
  // the 12 NM arc clockwise to the 030 radial.
  void arcFromTheVor() {
    const double vorInbound = wrap360(233 + pl_.vorVariation), vorOutbound = wrap360(300 + pl_.vorVariation);
    flyCourseToFix(pl_.vor, vorInbound);
    const double turnRadius = 160.0 / (20 * kPi);  // standard rate: r = V / (20 pi)
    while (budget() && geoDistanceNm(pl_.vor, ac_.pos) < kArcRadius - turnRadius) {
      ac_.wantHeading = wrap360(vorOutbound - clampAbs(geoCrossTrackNm(pl_.vor, vorOutbound, ac_.pos) * 35.0, 45.0));
      ac_.step();
    }
    arcEnd_ = wrap360(30 + pl_.vorVariation);
    double turned = 0, lastRadial = geoBearing(pl_.vor, ac_.pos);
    const double arcSpan = wrap360(arcEnd_ - lastRadial);
    while (budget() && turned < arcSpan) {
      const double radial = geoBearing(pl_.vor, ac_.pos);
      turned += wrap180(radial - lastRadial);
      lastRadial = radial;
      const double error = geoDistanceNm(pl_.vor, ac_.pos) - kArcRadius;  // outside: turn in, to the right
      ac_.wantHeading = wrap360(radial + 90 + clampAbs(error * 40.0, 45.0));
      ac_.step();
    }
  }

  // From the arc's end to the NDB, descending to 2500 ft, then the hold:
  // 135 inbound, right turns, one-minute legs, two laps, down to 2000 ft.
  void holdAtTheNdb() {
    ac_.wantAltitude = 2500;
    const double toNdb = geoBearing(geoDestination(pl_.vor, kArcRadius, arcEnd_), pl_.ndb);
    flyCourseToFix(pl_.ndb, toNdb);
    holdInbound_ = wrap360(135 + pl_.ndbVariation);
    ac_.wantAltitude = 2000;
    for (int lap = 0; lap < 2 && budget(); ++lap) {
      flyTurn(holdInbound_ + 180, +1);
      for (int s = 0; s < 60 && budget(); ++s) ac_.step();
      flyTurn(holdInbound_ - 30, +1);
      flyCourseToFix(pl_.ndb, holdInbound_);
    }
  }

  // Outbound on 135 for 7 NM, the teardrop turn right onto the final course, a
  // 3-degree glide to the 31R threshold at 130 kt, touch-down and roll-out.
  void approachAndLand() {
    ac_.wantSpeed = 140;
    ac_.wantAltitude = 1600;
    while (budget() && geoDistanceNm(pl_.ndb, ac_.pos) < 7.0) {
      ac_.wantHeading = courseSteer(pl_.ndb, holdInbound_);
      ac_.step();
    }
    flyTurn(runway_ + 40, +1);
    ac_.wantSpeed = 130;
    ac_.descentRate = 900;
    while (budget() && alongToGo(pl_.threshold31R, runway_) > 0) {
      ac_.wantHeading = courseSteer(pl_.threshold31R, runway_);
      const double glide = pl_.fieldElevation + 50 +
                           alongToGo(pl_.threshold31R, runway_) * 6076.0 * std::tan(3.0 * kRad);
      ac_.wantAltitude = std::min(glide, 1600.0);
      ac_.step();
    }
    ac_.wantAltitude = pl_.fieldElevation;
    ac_.descentRate = 600;
    ac_.acceleration = 3.0;
    ac_.wantSpeed = 0;
    while (budget() && ac_.speed > 0) {
      ac_.wantHeading = courseSteer(pl_.threshold31R, runway_);
      ac_.step();
    }
    for (int s = 0; s < 5 && budget(); ++s) ac_.step();
  }

  static constexpr double kArcRadius = 12.0;
  const DemoPlaces& pl_;
  size_t maxTicks_;
  std::vector<FlightTick> ticks_;
  Aircraft ac_;
  double runway_ = 0, arcEnd_ = 0, holdInbound_ = 0;
};

}  // namespace

std::vector<FlightTick> flyDemoSortie(const DemoPlaces& pl, size_t maxTicks) { return Sortie(pl, maxTicks).fly(); }

bool writeHostScript(const std::string& path, const std::vector<FlightTick>& ticks, double aux) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "# lat lon alt v x dt: arc-seconds (lon eastward 0..1296000), ft, ft/s, aux, s\n");
  for (const FlightTick& t : ticks) {
    std::fprintf(f, "%.3f %.3f %.1f %.2f %.2f 1\n", latitudeArcSeconds(t.pos.lat),
                 eastwardLongitudeArcSeconds(t.pos.lon), t.altitude, feetPerSecondFromKnots(t.speedKt), aux);
  }
  const bool ok = !std::ferror(f);
  return std::fclose(f) == 0 && ok;
}
