/*
 * Sorts decoded multiplayer datagrams into students and their flights. datagram decodes a packet
 * and names its student through find, or through addressOwner when the packet is unreadable. It
 * starts a flight through begin when the student is inactive or its clock ran back past
 * kResetSeconds, then checks the fix against the last accepted one for backward time and jumps
 * before storing it. Skipped packets leave the last fix and clock unchanged, so every check
 * compares against the last accepted fix. endIdle and endAll only clear active, and the next valid
 * packet then begins a flight with a new clock anchor.
 */
#include "bridge/class_roster.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "geodata/great_circle.h"

namespace {

constexpr double kDay = 86400.0;
// A clock within this of the arrival's second of the day is read as UTC.
constexpr double kUtcClockSlack = 5.0;

// Resets the student for a new flight and anchors its clock. hasLast is cleared so the first fix
// has no motion and is never checked for time or jumps.
void begin(Student* s, const fgmp::Position& p, double arrival) {
  ++s->flights;
  s->active = true;
  s->hasLast = false;
  const double dayStart = std::floor(arrival / kDay) * kDay;
  double ofDay = std::fmod(p.simTime, kDay);
  // Difference between the arrival's second of the day and the clock's second of the day, wrapped
  // below into -43200..43200.
  double offset = arrival - dayStart - ofDay;
  // The clock and the arrival may sit on either side of midnight.
  if (offset > kDay / 2) offset -= kDay;
  if (offset < -kDay / 2) offset += kDay;
  // Example: arrival at day start 864000 plus 2 s, clock 86399. offset = 2 - 86399 = -86397,
  // wrapped to 3, which is within slack, so the anchor is 864002 - 3 - 86399 = 777600, the
  // previous day's start. A clock that does not match the time of day is anchored to the arrival
  // itself.
  s->clockToUtc = std::llround(std::fabs(offset) <= kUtcClockSlack ? arrival - offset - p.simTime : arrival - p.simTime);
}

}  // namespace

const char* skipReasonName(int reason) {
  if (reason >= 0 && reason < static_cast<int>(fgmp::Outcome::Count))
    return fgmp::outcomeName(static_cast<fgmp::Outcome>(reason));
  if (reason == static_cast<int>(SkipReason::Jump)) return "jump of over 100 NM a second";
  if (reason == static_cast<int>(SkipReason::Backwards)) return "time backwards";
  return "?";
}

long Student::skippedTotal() const {
  long n = 0;
  for (long k : skipped) n += k;
  return n;
}

std::string studentFolderName(const std::string& callsign) {
  std::string name;
  for (unsigned char c : callsign) name += std::isalnum(c) || c == '-' || c == '_' ? static_cast<char>(c) : '_';
  return name.empty() ? "UNNAMED" : name;
}

int ClassRoster::addressOwner(const std::string& address) const {
  for (size_t i = 0; i < students_.size(); ++i)
    if (students_[i].address == address) return static_cast<int>(i);
  return -1;
}

int ClassRoster::find(const std::string& callsign, const std::string& address) {
  // Counts the callsign's other senders, so that a new student's suffix starts after them.
  int sameCallsign = 0;
  for (size_t i = 0; i < students_.size(); ++i) {
    if (students_[i].callsign != callsign) continue;
    if (students_[i].address == address) return static_cast<int>(i);
    ++sameCallsign;
  }
  // A student whose flight ended, coming back from the same host on another
  // port (its simulator restarted), is the same student.
  const std::string host = address.substr(0, address.rfind(':'));
  for (size_t i = 0; i < students_.size(); ++i) {
    Student& s = students_[i];
    // Only an inactive student is taken over, so two live simulators on one host stay separate.
    if (s.callsign == callsign && !s.active && s.address.substr(0, s.address.rfind(':')) == host) {
      s.address = address;
      return static_cast<int>(i);
    }
  }
  Student s;
  s.callsign = callsign;
  s.address = address;
  const std::string base = studentFolderName(callsign);
  s.name = base;
  // Names must differ as folder names too (two callsigns may fold to one).
  for (int n = sameCallsign + 1;; ++n) {
    if (n > 1) s.name = base + "-" + std::to_string(n);
    bool taken = false;
    for (const Student& other : students_) taken = taken || other.name == s.name;
    if (!taken) break;
  }
  students_.push_back(s);
  return static_cast<int>(students_.size() - 1);
}

ClassRoster::Result ClassRoster::datagram(const uint8_t* data, size_t size, const std::string& address,
                                          double arrival, StudentFix* fix) {
  Result r;
  fgmp::Position p;
  const fgmp::Outcome outcome = fgmp::decode(data, size, &p);
  if (outcome != fgmp::Outcome::Position) {
    r.reason = static_cast<int>(outcome);
    // Without a readable callsign the packet counts against the sender's address.
    r.student = addressOwner(address);
    if (r.student < 0) {
      ++unattributed_[r.reason];
      return r;
    }
    Student& s = students_[r.student];
    ++s.packets;
    ++s.skipped[r.reason];
    s.lastArrival = arrival;
    return r;
  }
  r.student = find(p.callsign, address);
  Student& s = students_[r.student];
  ++s.packets;
  s.lastArrival = arrival;

  // A clock that runs back more than 60 s ends the flight and begins the next one here. Smaller
  // run-backs are skipped below as Backwards.
  if (s.active && s.hasLast && p.simTime < s.lastClock - kResetSeconds) {
    s.active = false;
    r.endedFlight = true;
  }
  if (!s.active) {
    begin(&s, p, arrival);
    r.newFlight = true;
  }
  StudentFix f;
  f.utcBase = s.clockToUtc;
  f.clock = p.simTime;
  f.utc = static_cast<double>(s.clockToUtc) + p.simTime;
  f.latitudeDeg = p.latitudeDeg;
  f.longitudeDeg = p.longitudeDeg;
  f.heightFt = p.heightFt;
  if (s.hasLast) {
    const double dt = p.simTime - s.lastClock;
    // Written negated so that a NaN clock difference is also rejected.
    if (!(dt > 0)) {
      r.reason = static_cast<int>(SkipReason::Backwards);
      ++s.skipped[r.reason];
      return r;
    }
    const GeoPos a{s.last.latitudeDeg, s.last.longitudeDeg}, b{f.latitudeDeg, f.longitudeDeg};
    const double nm = geoDistanceNm(a, b);
    // The limit is at least 100 NM, so close packets are not rejected. Example: dt 0.5 s allows
    // 100 NM, dt 3 s allows 300 NM.
    if (nm > kJumpNmPerSecond * std::max(dt, 1.0)) {
      r.reason = static_cast<int>(SkipReason::Jump);
      ++s.skipped[r.reason];
      return r;
    }
    f.hasMotion = true;
    f.speedKnots = nm / dt * 3600.0;
    // A position repeated (the simulator loading, a parked aircraft) keeps the
    // last course rather than a bearing of nothing.
    f.courseDegTrue = nm > 0 ? geoBearing(a, b) : s.last.courseDegTrue;
  }
  s.hasLast = true;
  s.last = f;
  s.lastClock = p.simTime;
  ++s.fixes;
  r.fix = true;
  if (fix) *fix = f;
  return r;
}

std::vector<int> ClassRoster::endIdle(double now) {
  std::vector<int> ended;
  for (size_t i = 0; i < students_.size(); ++i) {
    Student& s = students_[i];
    // Compares arrival times only, never packet clocks.
    if (s.active && now - s.lastArrival >= idleEnd_) {
      s.active = false;
      ended.push_back(static_cast<int>(i));
    }
  }
  return ended;
}

std::vector<int> ClassRoster::endAll() {
  std::vector<int> ended;
  for (size_t i = 0; i < students_.size(); ++i)
    if (students_[i].active) {
      students_[i].active = false;
      ended.push_back(static_cast<int>(i));
    }
  return ended;
}
