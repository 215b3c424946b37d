// Who is flying in a classroom: FlightGear multiplayer datagrams sorted into
// students, each with its own fixes and its own counts of what was skipped.
//
// A student is a callsign sent from one address ("ADDR:PORT"). A second sender
// with the same callsign from another address is another student, named
// NAME-2, NAME-3, ..., and never mixed with the first. A student's flight begins
// with its first valid packet and ends after a silence (idleEnd seconds) or when
// its clock runs back more than a minute (the simulator was reset); the same
// callsign coming back from the same host starts the student's next flight.
//
// Times come from the packets' own clock field, never from when they arrived:
// the first packet of a flight anchors that clock to UTC (to the UTC day when
// the clock reads the seconds of the day, as FlightGear's does, so live and
// replayed sessions give identical times), and every later fix is placed by
// its own clock. Ground speed and course come from successive positions.
//
// Pure bookkeeping: no sockets, no files, no clock; the caller passes the arrival
// time (the capture's time for a recorded session) for the anchor and the
// silences only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/fg_multiplay.h"

// One accepted position of a student.
struct StudentFix {
  double utc = 0;                            // seconds since 1970: utcBase + clock
  int64_t utcBase = 0;                       // whole seconds: the flight's anchor of the clock
  double clock = 0;                          // the packet's own clock

  double latitudeDeg = 0, longitudeDeg = 0;  // WGS84
  double heightFt = 0;
  bool hasMotion = false;  // speed and course known (not the flight's first fix)
  double speedKnots = 0;
  double courseDegTrue = 0;  // meaningful when the aircraft moved
};

// Why a datagram gave no fix: the decoder's outcomes, then the roster's own.
enum class SkipReason {
  Jump = static_cast<int>(fgmp::Outcome::Count),  // more than 100 NM a second from the last fix
  Backwards,                                       // clock not after the last fix's
  Count
};
constexpr int kSkipReasons = static_cast<int>(SkipReason::Count);
const char* skipReasonName(int reason);  // an fgmp::Outcome's name or the roster's

struct Student {
  std::string name;      // callsign made safe for a folder name, with -2, -3 for later senders
  std::string callsign;  // as sent
  std::string address;   // "ADDR:PORT" the packets come from
  int flights = 0;       // flights begun (1 during the first)
  bool active = false;   // in a flight now
  long packets = 0, fixes = 0;
  long skipped[kSkipReasons] = {};
  double lastArrival = 0;  // arrival of its last datagram (valid or not)
  // The clock's anchor and the last fix, for motion and the jump check.
  int64_t clockToUtc = 0;  // whole seconds, so the clock's fractions are kept as sent
  bool hasLast = false;
  StudentFix last;
  double lastClock = 0;

  long skippedTotal() const;
};

class ClassRoster {
 public:
  static constexpr double kJumpNmPerSecond = 100.0;
  static constexpr double kResetSeconds = 60.0;  // a clock run back this far is a new flight

  explicit ClassRoster(double idleEndSeconds) : idleEnd_(idleEndSeconds) {}

  // What one datagram did.
  struct Result {
    int student = -1;      // index into students(), -1 when no student could be named
    bool newFlight = false;  // this fix begins a flight (a previous one ended first when endedFlight)
    bool endedFlight = false;  // the student's previous flight ended here (clock reset)
    bool fix = false;      // *fix was filled
    int reason = -1;       // the skip reason when !fix
  };
  Result datagram(const uint8_t* data, size_t size, const std::string& address, double arrival, StudentFix* fix);

  // Students whose flight has had no datagram for idleEnd seconds at `now` (an
  // arrival time); they are no longer active, their next fix begins a flight.
  std::vector<int> endIdle(double now);
  // Every active student's flight ends (end of the session).
  std::vector<int> endAll();

  const std::vector<Student>& students() const { return students_; }
  // Datagrams from addresses no student uses that could not be read far enough
  // to name one, by reason.
  const long* unattributed() const { return unattributed_; }

 private:
  int find(const std::string& callsign, const std::string& address);
  int addressOwner(const std::string& address) const;

  double idleEnd_;
  std::vector<Student> students_;
  long unattributed_[kSkipReasons] = {};
};

// The callsign as a folder name: letters, digits, '-' and '_' kept, anything
// else '_'; "UNNAMED" for an empty one.
std::string studentFolderName(const std::string& callsign);
