// FlightGear's multiplayer position message, decoded from one UDP datagram.
//
// A student's FlightGear sends one datagram a frame (at most the rate asked for
// with --multiplay=out,HZ,...) to the chart's port, without any server. The
// datagram is XDR, big-endian throughout: a 32-byte header, then for message id 7
// the position message, then property values that the chart does not need.
//
// The decoder checks everything it reads against the datagram's size before it
// reads it, and names the first thing that is wrong, so the bridge can count bad
// packets per student and by reason and skip them. Positions are turned from
// earth-centred, earth-fixed metres into WGS84 latitude, longitude and height
// exactly (GeographicLib), never approximated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fgmp {

constexpr uint32_t kMagic = 0x46474653u;    // "FGFS"
constexpr uint32_t kVersion = 0x00010001u;  // protocol 1.1
constexpr uint32_t kPositionId = 7;
constexpr size_t kHeaderSize = 32;
constexpr size_t kCallsignSize = 8;
constexpr size_t kModelSize = 96;
// Header, model, time, lag, position (f64 x3), orientation and the four
// velocity/acceleration triples (f32 x3 each).
constexpr size_t kPositionSize = kHeaderSize + kModelSize + 2 * 8 + 3 * 8 + 5 * 3 * 4;

enum class Outcome {
  Position,         // a usable position
  ShortHeader,      // fewer bytes than the header
  BadMagic,
  BadVersion,
  OtherMessage,     // a message that is not a position (chat is id 1)
  LengthPastEnd,    // the header's length runs past the datagram
  CallsignNoNul,    // the callsign field has no terminating NUL
  ShortPosition,    // a position message cut before its last triple
  NotFinite,        // NaN or infinite position or time
  OffEarth,         // a position far from the earth's surface
  Count
};
// Short text for counters and summaries ("short header", "bad magic", ...).
const char* outcomeName(Outcome outcome);

struct Position {
  std::string callsign;    // without its NUL padding
  std::string model;       // the aircraft's model path
  double simTime = 0;      // the sender's simulation clock, seconds
  double lag = 0;          // seconds
  double ecef[3] = {};     // metres
  float orientation[3] = {};     // angle-axis, radians
  float linearVelocity[3] = {};  // body frame, metres per second
  double latitudeDeg = 0, longitudeDeg = 0;  // WGS84, longitude in [-180, 180]
  double heightFt = 0;                       // above the WGS84 ellipsoid
};

// Decodes one datagram. *out is filled only for Outcome::Position.
Outcome decode(const uint8_t* data, size_t size, Position* out);

// A position message as FlightGear lays it out (the tests and the benchmark's
// synthetic sender use it): the header, the model, the time and the ECEF position
// of the given geodetic point; velocities zero; no property values.
std::string encode(const std::string& callsign, double simTime, double latitudeDeg, double longitudeDeg,
                   double heightFt, const std::string& model = "Aircraft/c172p/Models/c172p.xml");

}  // namespace fgmp
