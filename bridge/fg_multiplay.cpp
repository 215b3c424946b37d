/*
 * Reads and writes the multiplayer position datagram. decode checks the header fields in order and
 * returns the first Outcome that fails. Otherwise it takes the callsign, model, times, ECEF
 * position and the first two float triples, and turns the position into WGS84 latitude, longitude
 * and height in feet. encode builds the same layout from a geodetic point. Both use the big-endian
 * helpers in the anonymous namespace, and a 228-byte encode output passes every check in decode.
 */
#include "bridge/fg_multiplay.h"

#include <GeographicLib/Geocentric.hpp>

#include <cmath>
#include <cstring>

namespace fgmp {

namespace {

// Metres times this gives feet; encode divides by it to go back to metres.
constexpr double kFeetPerMetre = 1.0 / 0.3048;
// Heights a position may have and still be an aircraft's: below the Dead Sea's
// shore with room for the geoid, up to the edge of space.
constexpr double kLowestM = -2000.0, kHighestM = 100000.0;

// The first byte is the most significant, so the bytes 00 00 00 07 give 7.
uint32_t u32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
uint64_t u64(const uint8_t* p) { return (uint64_t(u32(p)) << 32) | u32(p + 4); }
// The 32 big-endian bits are copied into a float with memcpy rather than read through a cast
// pointer.
float f32(const uint8_t* p) {
  const uint32_t bits = u32(p);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
double f64(const uint8_t* p) {
  const uint64_t bits = u64(p);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void put32(std::string* s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s->push_back(static_cast<char>((v >> shift) & 0xff));
}
void putF64(std::string* s, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  put32(s, static_cast<uint32_t>(bits >> 32));
  put32(s, static_cast<uint32_t>(bits));
}
// At most width - 1 bytes of the text are kept, and the rest is padded with NULs. The field
// therefore always ends in the NUL that decode demands of a callsign; a 10-character callsign in
// the 8-byte field keeps its first 7.
void putText(std::string* s, const std::string& text, size_t width) {
  std::string field = text.substr(0, width - 1);
  field.resize(width, '\0');
  *s += field;
}

// A fixed text field up to its first NUL (the whole field when it has none).
std::string fieldText(const uint8_t* p, size_t width) {
  size_t n = 0;
  while (n < width && p[n]) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

const char* outcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Position: return "position";
    case Outcome::ShortHeader: return "shorter than the header";
    case Outcome::BadMagic: return "wrong magic";
    case Outcome::BadVersion: return "unknown version";
    case Outcome::OtherMessage: return "not a position message";
    case Outcome::LengthPastEnd: return "length past the datagram";
    case Outcome::CallsignNoNul: return "callsign without its NUL";
    case Outcome::ShortPosition: return "shorter than a position message";
    case Outcome::NotFinite: return "position not a number";
    case Outcome::OffEarth: return "position off the earth";
    // Count only sizes the counter arrays; it and any value outside the enum fall through to "?".
    case Outcome::Count: break;
  }
  return "?";
}

Outcome decode(const uint8_t* data, size_t size, Position* out) {
  if (size < kHeaderSize) return Outcome::ShortHeader;
  if (u32(data) != kMagic) return Outcome::BadMagic;
  if (u32(data + 4) != kVersion) return Outcome::BadVersion;
  if (u32(data + 8) != kPositionId) return Outcome::OtherMessage;
  const uint32_t length = u32(data + 12);
  // The header's length may be shorter than the datagram, since property values follow, but never
  // longer.
  if (length > size) return Outcome::LengthPastEnd;
  const uint8_t* callsign = data + 24;
  // The callsign lies in bytes 24 to 31, inside the header already known to be present.
  if (!std::memchr(callsign, 0, kCallsignSize)) return Outcome::CallsignNoNul;
  // kPositionSize works out to 228 bytes, and the reads below stop at byte 192, so every read lies
  // within both the header's length and the datagram.
  if (length < kPositionSize) return Outcome::ShortPosition;

  const uint8_t* p = data + kHeaderSize;
  Position pos;
  pos.callsign = fieldText(callsign, kCallsignSize);
  pos.model = fieldText(p, kModelSize);
  p += kModelSize;
  pos.simTime = f64(p);
  pos.lag = f64(p + 8);
  p += 16;
  for (int i = 0; i < 3; ++i, p += 8) pos.ecef[i] = f64(p);
  for (int i = 0; i < 3; ++i, p += 4) pos.orientation[i] = f32(p);
  for (int i = 0; i < 3; ++i, p += 4) pos.linearVelocity[i] = f32(p);
  // Only the time and the three coordinates decide NotFinite; orientation and velocity are not
  // checked.
  if (!std::isfinite(pos.simTime) || !std::isfinite(pos.ecef[0]) || !std::isfinite(pos.ecef[1]) ||
      !std::isfinite(pos.ecef[2]))
    return Outcome::NotFinite;

  double heightM = 0;
  GeographicLib::Geocentric::WGS84().Reverse(pos.ecef[0], pos.ecef[1], pos.ecef[2], pos.latitudeDeg,
                                            pos.longitudeDeg, heightM);
  // The range test is negated so that a NaN height also lands in OffEarth.
  if (!(heightM >= kLowestM && heightM <= kHighestM)) return Outcome::OffEarth;
  pos.heightFt = heightM * kFeetPerMetre;
  // A null out still gets the Outcome, so a datagram can be classified without keeping its
  // position.
  if (out) *out = std::move(pos);
  return Outcome::Position;
}

std::string encode(const std::string& callsign, double simTime, double latitudeDeg, double longitudeDeg,
                   double heightFt, const std::string& model) {
  double x, y, z;
  GeographicLib::Geocentric::WGS84().Forward(latitudeDeg, longitudeDeg, heightFt / kFeetPerMetre, x, y, z);
  std::string s;
  put32(&s, kMagic);
  put32(&s, kVersion);
  put32(&s, kPositionId);
  put32(&s, static_cast<uint32_t>(kPositionSize));
  put32(&s, 0);  // reply address (unused by senders today)
  put32(&s, 0);  // reply port
  putText(&s, callsign, kCallsignSize);
  putText(&s, model, kModelSize);
  putF64(&s, simTime);
  putF64(&s, 0.1);  // lag
  putF64(&s, x);
  putF64(&s, y);
  putF64(&s, z);
  // These 60 zero bytes fill the five float triples, so orientation and every velocity read back
  // as zero and the message is exactly kPositionSize long.
  s.append(5 * 3 * 4, '\0');
  return s;
}

}  // namespace fgmp
