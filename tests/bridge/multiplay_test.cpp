/*
 * Checks the multiplayer packet decoder, the pcap frame reader and a real capture against its NMEA
 * log. Most cases start from a packet made by fgmp::encode and overwrite single big-endian fields
 * with put32 and putF64, at offsets built from fgmp::kHeaderSize and fgmp::kModelSize, so each
 * case changes exactly one thing. The link-type test builds its frames byte by byte around one
 * IPv4/UDP datagram. The capture test matches each NMEA GGA fix to the packet nearest its second
 * and bounds the median and worst distance between them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>

#include "bridge/fg_multiplay.h"
#include "bridge/pcap_udp.h"
#include "bridge/nmea_sentence.h"

namespace {

// Reinterprets the string's storage as bytes for decode and udpFromFrame, without copying; the
// pointer is valid only while the string is unchanged.
const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Writes most significant byte first: 0x00010002 at offset 4 gives bytes 00 01 00 02. The four
// bytes must already exist, because the string is not grown.
void put32(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>(v >> (24 - 8 * i));
}
// Writes the double's IEEE bit pattern high word first, so the whole value is big-endian like
// put32.
void putF64(std::string* s, size_t at, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  put32(s, at, static_cast<uint32_t>(bits >> 32));
  put32(s, at + 4, static_cast<uint32_t>(bits));
}
// The time field follows the header and model fields, and the three ECEF doubles start 16 bytes
// after it, at kEcefAt, kEcefAt+8 and kEcefAt+16.
constexpr size_t kTimeAt = fgmp::kHeaderSize + fgmp::kModelSize;
constexpr size_t kEcefAt = kTimeAt + 16;

// Great-circle distance in NM on the sphere of one minute to the mile.
double distanceNm(double lat1, double lon1, double lat2, double lon2) {
  // Haversine in radians; the angle is converted back to degrees and multiplied by 60, so one
  // minute of arc counts as one nautical mile.
  const double r = M_PI / 180;
  const double a = std::sin((lat2 - lat1) * r / 2), b = std::sin((lon2 - lon1) * r / 2);
  return 2 * std::asin(std::sqrt(a * a + std::cos(lat1 * r) * std::cos(lat2 * r) * b * b)) / r * 60;
}

}  // namespace

TEST(Multiplay, EachFaultHasItsOwnOutcome) {
  const std::string good = fgmp::encode("C172SF", 67258.76, 37.6, -122.4, 3000);
  ASSERT_EQ(good.size(), fgmp::kPositionSize);
  struct Case {
    const char* what;
    void (*damage)(std::string*);
    fgmp::Outcome expected;
  } cases[] = {
      {"intact", [](std::string*) {}, fgmp::Outcome::Position},
      {"31 bytes", [](std::string* s) { s->resize(31); }, fgmp::Outcome::ShortHeader},
      {"empty", [](std::string* s) { s->clear(); }, fgmp::Outcome::ShortHeader},
      {"magic", [](std::string* s) { (*s)[0] = 'X'; }, fgmp::Outcome::BadMagic},
      {"version", [](std::string* s) { put32(s, 4, 0x00010002); }, fgmp::Outcome::BadVersion},
      {"chat", [](std::string* s) { put32(s, 8, 1); }, fgmp::Outcome::OtherMessage},
      {"length past the datagram", [](std::string* s) { s->resize(s->size() - 1); }, fgmp::Outcome::LengthPastEnd},
      {"callsign of eight letters", [](std::string* s) { std::memcpy(&(*s)[24], "ABCDEFGH", 8); },
       fgmp::Outcome::CallsignNoNul},
      {"cut before the last triple",
       [](std::string* s) {
         // The length field and the real size both become 200, so the length check passes and only
         // the too-short position data is left to fail.
         put32(s, 12, 200);
         s->resize(200);
       },
       fgmp::Outcome::ShortPosition},
      {"NaN position", [](std::string* s) { putF64(s, kEcefAt + 8, std::numeric_limits<double>::quiet_NaN()); },
       fgmp::Outcome::NotFinite},
      {"infinite time", [](std::string* s) { putF64(s, kTimeAt, HUGE_VAL); }, fgmp::Outcome::NotFinite},
      {"earth's centre",
       [](std::string* s) {
         for (int i = 0; i < 3; ++i) putF64(s, kEcefAt + 8 * i, 0);
       },
       fgmp::Outcome::OffEarth},
      {"property values after the message",
       [](std::string* s) {
         // The length field is raised to cover the 660 extra bytes; trailing data that the length
         // accounts for must still decode as a position.
         s->append(660, '\x01');
         put32(s, 12, static_cast<uint32_t>(s->size()));
       },
       fgmp::Outcome::Position},
  };
  for (const Case& c : cases) {
    std::string packet = good;
    c.damage(&packet);
    fgmp::Position pos;
    // The second decode call runs only to name the outcome in the failure message.
    EXPECT_EQ(fgmp::decode(bytes(packet), packet.size(), &pos), c.expected)
        << c.what << ": " << fgmp::outcomeName(fgmp::decode(bytes(packet), packet.size(), &pos));
  }
}

// Known answers of the WGS84 ellipsoid (a = 6378137 m, b = 6356752.314245 m)
// and positions through the encoder and back, at the poles and the date line.
TEST(Multiplay, EcefToGeodetic) {
  struct Raw {
    double x, y, z, lat, lon, heightFt;
  } raws[] = {
      {6378137.0, 0, 0, 0, 0, 0},
      {0, -6378137.0 - 304.8, 0, 0, -90, 1000},
      {0, 0, 6356752.314245, 90, 0, 0},
      {-6378137.0, 0, 0, 0, 180, 0},
  };
  // Raw ECEF coordinates replace the encoder's, so the decoder's conversion is checked against
  // fixed answers rather than against encode.
  for (const Raw& r : raws) {
    std::string packet = fgmp::encode("R", 1, 0, 0, 0);
    putF64(&packet, kEcefAt, r.x);
    putF64(&packet, kEcefAt + 8, r.y);
    putF64(&packet, kEcefAt + 16, r.z);
    fgmp::Position pos;
    ASSERT_EQ(fgmp::decode(bytes(packet), packet.size(), &pos), fgmp::Outcome::Position);
    EXPECT_NEAR(pos.latitudeDeg, r.lat, 1e-9);
    // Longitude is only compared away from the poles. The absolute value lets 180 and -180, the
    // same meridian, match.
    if (std::fabs(r.lat) < 89) {
      EXPECT_NEAR(std::fabs(pos.longitudeDeg), std::fabs(r.lon), 1e-9);
    }
    EXPECT_NEAR(pos.heightFt, r.heightFt, 1e-4);
  }
  // Round trips including a point near the date line, one near the south pole and one 300 ft below
  // the ellipsoid.
  const double points[][3] = {{37.61947222, -122.37388889, 2500}, {-33.9, 151.2, 100}, {51.5, 179.9999, 41000},
                              {-89.5, -179.5, 9000}, {0, 0, -300}};
  for (const auto& p : points) {
    const std::string packet = fgmp::encode("SIM1", 42.5, p[0], p[1], p[2]);
    fgmp::Position pos;
    ASSERT_EQ(fgmp::decode(bytes(packet), packet.size(), &pos), fgmp::Outcome::Position);
    EXPECT_EQ(pos.callsign, "SIM1");
    EXPECT_EQ(pos.model, "Aircraft/c172p/Models/c172p.xml");
    EXPECT_DOUBLE_EQ(pos.simTime, 42.5);
    EXPECT_NEAR(pos.latitudeDeg, p[0], 1e-9);
    EXPECT_NEAR(pos.longitudeDeg, p[1], 1e-9);
    EXPECT_NEAR(pos.heightFt, p[2], 1e-5);
  }
}

// Frames of each link type tcpdump writes, around one datagram.
TEST(Multiplay, UdpFromEachLinkType) {
  const std::string payload = "FGFS-payload";
  // UDP header: ports 0x13fb (5115) and 0x1388 (5000), length 8 plus the payload, checksum zero.
  std::string udp = std::string("\x13\xfb\x13\x88", 4) + std::string(1, 0) + char(8 + payload.size()) +
                    std::string(2, 0) + payload;  // 5115 -> 5000
  // Minimal IPv4 header: 0x45 means version 4 with a 20-byte header. Bytes 2 and 3 hold the total
  // length, 17 is UDP, and the source address sits at byte 12.
  std::string ip(20, '\0');
  ip[0] = 0x45;
  ip[2] = 0;
  ip[3] = static_cast<char>(20 + udp.size());
  ip[9] = 17;
  const uint8_t src[4] = {10, 1, 2, 3};
  std::memcpy(&ip[12], src, 4);
  ip += udp;
  const std::string ipv4Type("\x08\x00", 2);
  const std::string ether = std::string(12, 'e') + ipv4Type + ip;
  const std::string vlan = std::string(12, 'e') + std::string("\x81\x00\x00\x05", 4) + ipv4Type + ip;
  const std::string sll = std::string(14, 's') + ipv4Type + ip;
  // The sll2 case puts the protocol type first, followed by 18 further header bytes.
  const std::string sll2 = std::string("\x08\x00", 2) + std::string(18, 's') + ip;
  const std::string loop = std::string("\x02\x00\x00\x00", 4) + ip;
  struct Case {
    int link;
    std::string frame;
    bool ok;
  } cases[] = {{1, ether, true},     {1, vlan, true},   {113, sll, true},
               {276, sll2, true},    {0, loop, true},   {12, ip, true},
               {1, ether.substr(0, ether.size() - 1), false},
               {1, std::string(12, 'e') + std::string("\x08\x06", 2) + ip, false},  // ARP
               {147, ip, false}};
  for (const Case& c : cases) {
    UdpDatagram d;
    const bool got = udpFromFrame(c.link, bytes(c.frame), c.frame.size(), &d);
    EXPECT_EQ(got, c.ok) << "link " << c.link << " size " << c.frame.size();
    // Fields are compared only when a frame was expected to decode and did.
    if (got && c.ok) {
      EXPECT_EQ(d.source, "10.1.2.3:5115");
      EXPECT_EQ(d.destinationPort, 5000);
      EXPECT_EQ(std::string(d.payload.begin(), d.payload.end()), payload);
    }
  }
}

// FlightGear 2020.3's own packets against its NMEA output of the same flight.
TEST(Multiplay, RealCaptureAgreesWithNmea) {
  const std::string dir = SHARED_DATA_DIR "/flightgear/";
  std::ifstream nmea(dir + "ksfo-mp-c172.nmea");
  PcapUdpReader reader;
  if (!nmea || !reader.open(dir + "ksfo-mp-c172.pcap"))
    GTEST_SKIP() << "the FlightGear multiplayer capture is not in " << dir;
  // Keyed by the whole second, so a later GGA in the same second replaces an earlier one.
  std::map<int64_t, NmeaFix> fixes;  // by second of the day
  for (std::string line; std::getline(nmea, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    NmeaFix fix;
    if (parseNmeaLine(line, &fix) == NmeaOutcome::Used && fix.type == NmeaFix::Gga) fixes[fix.timeMs / 1000] = fix;
  }
  ASSERT_GT(fixes.size(), 500u);

  UdpDatagram d;
  int datagrams = 0;
  std::map<double, fgmp::Position> packets;  // by the sender's clock
  while (reader.next(&d, 5000)) {
    ++datagrams;
    fgmp::Position pos;
    ASSERT_EQ(fgmp::decode(d.payload.data(), d.payload.size(), &pos), fgmp::Outcome::Position) << datagrams;
    EXPECT_EQ(pos.callsign, "C172SF");
    EXPECT_EQ(d.payload.size(), 893u);
    // emplace returns false when a packet repeats an earlier packet's simTime.
    EXPECT_TRUE(packets.emplace(pos.simTime, pos).second) << "clock repeated at packet " << datagrams;
  }
  EXPECT_TRUE(reader.error().empty()) << reader.error();
  EXPECT_EQ(datagrams, 1958);
  // The packets' clock is the second of the UTC day: each fix against the packet
  // nearest its whole second differs by what the aircraft flies in half a second.
  std::vector<double> errors;
  for (const auto& [second, fix] : fixes) {
    // lower_bound finds the first packet at or after the second. Fixes before the first packet or
    // after the last are skipped, and the nearer of the two neighbouring packets is used.
    auto after = packets.lower_bound(double(second));
    if (after == packets.end() || after == packets.begin()) continue;
    auto before = std::prev(after);
    const fgmp::Position& p = after->first - second < second - before->first ? after->second : before->second;
    errors.push_back(distanceNm(p.latitudeDeg, p.longitudeDeg, fix.latitude, fix.longitude));
  }
  ASSERT_GT(errors.size(), 500u);
  std::sort(errors.begin(), errors.end());
  // The median error must stay under 0.015 NM and the largest under 0.04 NM.
  EXPECT_LT(errors[errors.size() / 2], 0.015);
  EXPECT_LT(errors.back(), 0.04);
}
