// orvandel-host --class with the real plug-in: FlightGear's own multiplayer
// capture replayed from the file and sent live over UDP by several senders, and
// the faults a classroom meets (a simulator quitting, the bridge killed, a full
// disk, bad packets).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <set>

#include "bridge/fg_multiplay.h"
#include "bridge/nmea_sentence.h"
#include "bridge/pcap_udp.h"
#include "host_process.h"
#include "track_file.h"

namespace {

const std::string kCapture = SHARED_DATA_DIR "/flightgear/ksfo-mp-c172.pcap";

std::vector<std::string> capturePayloads() {
  std::vector<std::string> out;
  PcapUdpReader reader;
  if (!reader.open(kCapture)) return out;
  for (UdpDatagram d; reader.next(&d, 5000);) out.emplace_back(d.payload.begin(), d.payload.end());
  return out;
}

std::vector<std::string> filesIn(const fs::path& folder, const std::string& pattern) {
  std::vector<std::string> out;
  std::error_code ec;
  const std::regex re(pattern);
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (std::regex_match(e.path().filename().string(), re)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A UDP socket bound to a port of its own, sending to the bridge.
class Sender {
 public:
  explicit Sender(int port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    to_.sin_family = AF_INET;
    to_.sin_port = htons(static_cast<uint16_t>(port));
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  ~Sender() { ::close(fd_); }
  void send(const std::string& bytes) {
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
  }

 private:
  int fd_;
  sockaddr_in to_{};
};

int freePort(int type = SOCK_DGRAM) {
  const int fd = ::socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

long lineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

bool waitFor(const std::function<bool()>& done, double seconds) {
  for (const double end = now() + seconds; now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(20)))
    if (done()) return true;
  return done();
}

// The bridge refuses to share its port: once a bind of ours fails, it listens.
bool portTaken(int port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool taken = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
  ::close(fd);
  return taken;
}

class Classroom : public ::testing::Test {
 protected:
  void SetUp() override {
    payloads = capturePayloads();
    if (payloads.empty()) GTEST_SKIP() << "the FlightGear multiplayer capture is not in " << kCapture;
    char pattern[] = "/tmp/class-sim-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    fs::create_directory(folder / "DATA");
  }
  void TearDown() override {
    for (const fs::path& m : mounts) ::umount2(m.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }
  fs::path sim(const std::string& name) {
    fs::create_directories(folder / name / "DATA");
    return folder / name;
  }
  static std::string track(const fs::path& s, const std::string& student) {
    return readFile(s / "DATA" / "class" / student / "__ORVANDEL.dat");
  }
  // The capture replayed through --mp pcap: the reference every live run meets.
  std::string replayed() {
    const fs::path s = sim("replay");
    Host h(s);
    h.start({"--class", "--mp", "pcap:" + kCapture, "--quiet"});
    EXPECT_EQ(h.wait(), 0) << h.out() << h.err();
    return track(s, "C172SF");
  }

  std::vector<std::string> payloads;
  std::vector<fs::path> mounts;
  fs::path folder;
};

}  // namespace

// The capture replayed, with a student flying from an NMEA log beside it: each
// recorded and archived as a single flight would be.
TEST_F(Classroom, CaptureReplayRecordsAndArchives) {
  const std::string hold = SHARED_DATA_DIR "/flightgear/ksfo-hold-left-c172-1hz.nmea";
  const fs::path single = sim("single");
  Host alone(single);
  alone.start({"--nmea", "file:" + hold, "--quiet"});
  ASSERT_EQ(alone.wait(), 0) << alone.out() << alone.err();
  const fs::path s = sim("a");
  Host h(s);
  h.start({"--class", "--mp", "pcap:" + kCapture, "--student", "HOLD=file:" + hold});
  ASSERT_EQ(h.wait(), 0) << h.out() << h.err();
  EXPECT_EQ(track(s, "HOLD"), readFile(single / "DATA/__ORVANDEL.dat"));
  EXPECT_EQ(filesIn(s / "DATA/flights", ".*-HOLD\\..*").size(), 3u);
  TrackFile t((s / "DATA/class/C172SF/__ORVANDEL.dat").c_str());
  ASSERT_TRUE(t.loaded);
  EXPECT_GT(t.points.size(), 60u);  // mode 1: about a line a mile over 11 minutes
  EXPECT_LT(t.points.size(), 100u);
  // Archived with its GPX and the full-rate record of every packet.
  const fs::path flights = s / "DATA/flights";
  const std::vector<std::string> archived = filesIn(flights, "2026-12-11T184058Z-C172SF\\..*");
  EXPECT_EQ(archived, (std::vector<std::string>{"2026-12-11T184058Z-C172SF.dat", "2026-12-11T184058Z-C172SF.fixes.gpx",
                                                "2026-12-11T184058Z-C172SF.gpx"}));
  EXPECT_EQ(readFile(flights / "2026-12-11T184058Z-C172SF.dat"), track(s, "C172SF"));
  const std::string fixes = readFile(flights / "2026-12-11T184058Z-C172SF.fixes.gpx");
  size_t points = 0;
  for (size_t at = fixes.find("<trkpt"); at != std::string::npos; at = fixes.find("<trkpt", at + 1)) ++points;
  EXPECT_EQ(points, payloads.size());
  EXPECT_NE(fixes.find("<time>2026-12-11T18:40:58.76Z</time>"), std::string::npos);  // the packets' own clock
  EXPECT_NE(h.out().find("C172SF"), std::string::npos);
  EXPECT_NE(h.out().find("1958 packets, 1 flight"), std::string::npos) << h.out();
}

// The same session live over UDP, from two simulators with one callsign (a
// second student) and a third sending junk: the first student's track is the
// replay's, byte for byte; the second's simulator quits halfway, its flight
// ends and is archived while the first goes on; the junk is counted against
// its sender only.
TEST_F(Classroom, LiveStudentsKeptApart) {
  const std::string reference = replayed();
  ASSERT_FALSE(reference.empty());
  const fs::path s = sim("live");
  const int port = freePort();
  Host h(s);
  h.start({"--class", "--mp", "udp:127.0.0.1:" + std::to_string(port), "--idle-end", "1.5"});
  ASSERT_TRUE(waitFor([&] { return portTaken(port); }, 10));
  Sender a(port), b(port), junk(port);
  const size_t half = payloads.size() / 2;
  bool bArchivedWhileAFlew = false;
  for (size_t i = 0; i < payloads.size(); ++i) {
    a.send(payloads[i]);
    if (i < half) b.send(payloads[i]);
    if (i % 100 == 0) junk.send("FGFS but not a packet");
    if (i == half) junk.send(fgmp::encode("JUNK", 1, 0, 0, 0).substr(0, 100));
    std::this_thread::sleep_for(std::chrono::microseconds(i > half && !bArchivedWhileAFlew ? 3000 : 500));
    if (i > half && !bArchivedWhileAFlew)
      bArchivedWhileAFlew = !filesIn(s / "DATA/flights", ".*-C172SF-2\\.dat").empty();
  }
  EXPECT_TRUE(bArchivedWhileAFlew) << "the second student's flight was not archived while the first flew";
  // The plug-in writes its last line when the recording stops.
  ASSERT_TRUE(waitFor([&] { return lineCount(track(s, "C172SF")) >= lineCount(reference) - 1; }, 10));
  h.signal(SIGINT);
  ASSERT_EQ(h.wait(), 0) << h.out() << h.err();
  EXPECT_EQ(track(s, "C172SF"), reference);
  const std::string second = track(s, "C172SF-2");
  EXPECT_FALSE(second.empty());
  EXPECT_EQ(reference.compare(0, second.size() / 2, second, 0, second.size() / 2), 0);  // the same flight, half of it
  EXPECT_EQ(filesIn(s / "DATA/flights", ".*-C172SF\\.dat").size(), 1u);
  EXPECT_EQ(filesIn(s / "DATA/flights", ".*-C172SF-2\\.dat").size(), 1u);
  // Junk from an address no student uses is the unknown senders'.
  const std::string out = h.out();
  EXPECT_NE(out.find("callsign C172SF from 127.0.0.1"), std::string::npos) << out;
  EXPECT_NE(out.find("unknown senders:"), std::string::npos) << out;
  EXPECT_EQ(out.find("skipped:"), std::string::npos) << out;
}

// Killed with SIGKILL mid-flight, recorders and all: every line written stays,
// and the next start archives the unfinished flight, never over another.
TEST_F(Classroom, KilledSessionArchivedAtNextStart) {
  const fs::path s = sim("killed");
  const int port = freePort();
  {
    Host h(s);
    h.ownGroup = true;
    h.start({"--class", "--mp", "udp:127.0.0.1:" + std::to_string(port), "--quiet"});
    ASSERT_TRUE(waitFor([&] { return portTaken(port); }, 10));
    Sender a(port);
    for (size_t i = 0; i < payloads.size() / 2; ++i) {
      a.send(payloads[i]);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    ASSERT_TRUE(waitFor([&] { return lineCount(track(s, "C172SF")) > 20; }, 10));
    ASSERT_TRUE(waitFor([&] { return fs::exists(s / "DATA/class/C172SF/recording"); }, 5));
    ::kill(-h.pid(), SIGKILL);
    h.wait();
  }
  const std::string written = track(s, "C172SF");
  ASSERT_TRUE(fs::exists(s / "DATA/class/C172SF/recording"));
  ASSERT_TRUE(filesIn(s / "DATA/flights", ".*\\.dat").empty());
  // The next session archives it before anything else happens.
  Host next(s);
  next.start({"--class", "--mp", "pcap:" + kCapture, "--quiet"});
  ASSERT_EQ(next.wait(), 0) << next.out() << next.err();
  EXPECT_NE(next.out().find("the unfinished flight of an earlier session archived"), std::string::npos) << next.out();
  // The killed flight (named by its arrival: the live clock is not the UTC day's)
  // and the capture's own.
  const std::vector<std::string> dats = filesIn(s / "DATA/flights", ".*-C172SF\\.dat");
  ASSERT_EQ(dats.size(), 2u);
  int found = 0;
  for (const std::string& d : dats) {
    if (readFile(s / "DATA/flights" / d) != written) continue;
    ++found;
    const std::string record = readFile(s / "DATA/flights" / (d.substr(0, d.size() - 4) + ".fixes.gpx"));
    EXPECT_NE(record.find("</gpx>"), std::string::npos) << "the killed flight's record was not closed";
    EXPECT_TRUE(fs::exists(s / "DATA/flights" / (d.substr(0, d.size() - 4) + ".gpx")));
  }
  EXPECT_EQ(found, 1) << "the killed flight's lines are not in the archive as written";
  EXPECT_FALSE(fs::exists(s / "DATA/class/C172SF/recording"));
}

// The bridge alone killed with SIGKILL: its recorders see it gone (the fix pipe
// closes; a student with its own source gets SIGTERM) and archive their flights.
TEST_F(Classroom, RecordersArchiveWhenTheBridgeIsKilled) {
  const fs::path s = sim("orphans");
  const int port = freePort(), nmeaPort = freePort();
  Host h(s);
  h.start({"--class", "--mp", "udp:127.0.0.1:" + std::to_string(port), "--student",
           "GPS=udp:127.0.0.1:" + std::to_string(nmeaPort), "--quiet"});
  ASSERT_TRUE(waitFor([&] { return portTaken(port) && portTaken(nmeaPort); }, 10));
  Sender a(port), gps(nmeaPort);
  for (size_t i = 0; i < payloads.size() / 2; ++i) {
    a.send(payloads[i]);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  for (int t = 0; t < 40; ++t) {
    char time[16], lat[32];
    std::snprintf(time, sizeof time, "1200%02d", t);
    std::snprintf(lat, sizeof lat, "45%07.4f", t * 0.1);
    gps.send(nmeaSentence(std::string("GPRMC,") + time + ",A," + lat + ",N,00500.0000,E,360.0,0.0,091226,,") + "\r\n" +
             nmeaSentence(std::string("GPGGA,") + time + "," + lat + ",N,00500.0000,E,1,08,0.9,1000.0,M,,,,") + "\r\n");
  }
  ASSERT_TRUE(waitFor([&] { return lineCount(track(s, "C172SF")) > 20 && lineCount(track(s, "GPS")) >= 3; }, 10));
  h.signal(SIGKILL);
  h.wait();
  ASSERT_TRUE(waitFor([&] { return filesIn(s / "DATA/flights", ".*\\.dat").size() == 2; }, 10))
      << "archived: " << filesIn(s / "DATA/flights", ".*").size() << " files";
  for (const std::string student : {"C172SF", "GPS"}) {
    EXPECT_FALSE(fs::exists(s / "DATA/class" / student / "recording")) << student;
    const std::vector<std::string> dat = filesIn(s / "DATA/flights", ".*-" + student + "\\.dat");
    ASSERT_EQ(dat.size(), 1u) << student;
    EXPECT_EQ(readFile(s / "DATA/flights" / dat[0]), track(s, student));
  }
}

// The disk of one student's folder fills mid-flight: that student's status and
// summary say so, its lines written stay as they were, the other student is
// recorded whole. The capture is flown twice over, so that the track outgrows
// the memory page its file already holds.
TEST_F(Classroom, FullDiskStopsOneStudentOnly) {
  const fs::path s = sim("full");
  const fs::path small = s / "DATA/class/C172SF-2";
  fs::create_directories(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  mounts.push_back(small);
  std::vector<std::string> twice = payloads;
  for (std::string p : payloads) {
    double clock;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = bits << 8 | static_cast<uint8_t>(p[128 + i]);
    std::memcpy(&clock, &bits, 8);
    clock += 700;
    std::memcpy(&bits, &clock, 8);
    for (int i = 7; i >= 0; --i, bits >>= 8) p[128 + i] = static_cast<char>(bits & 0xff);
    twice.push_back(p);
  }
  const int port = freePort();
  Host h(s);
  h.start({"--class", "--mp", "udp:127.0.0.1:" + std::to_string(port)});
  ASSERT_TRUE(waitFor([&] { return portTaken(port); }, 10));
  Sender a(port), b(port);
  std::string before;
  for (size_t i = 0; i < twice.size(); ++i) {
    a.send(twice[i]);
    b.send(twice[i]);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    if (i == twice.size() / 4) {
      ASSERT_TRUE(waitFor([&] { return track(s, "C172SF-2").size() > 500; }, 10));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      before = track(s, "C172SF-2");
      // Whatever room is left goes to a filler: the page after the track's
      // first has nowhere to come from.
      std::ofstream filler(small / "filler", std::ios::binary);
      const std::string block(4096, 'x');
      while (filler.write(block.data(), block.size()) && filler.flush()) {
      }
    }
  }
  ASSERT_TRUE(waitFor([&] { return lineCount(track(s, "C172SF")) > 140; }, 10));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  h.signal(SIGINT);
  EXPECT_EQ(h.wait(), 1) << h.out() << h.err();  // a student's recording had a fault
  const std::string whole = track(s, "C172SF"), cut = track(s, "C172SF-2");
  EXPECT_GT(lineCount(whole), 140);
  EXPECT_EQ(cut.compare(0, before.size(), before), 0) << "lines written before the disk filled changed";
  EXPECT_LT(cut.size(), whole.size() - 500);
  const size_t lastWhole = cut.rfind('\n') + 1;
  EXPECT_EQ(whole.compare(0, lastWhole, cut, 0, lastWhole), 0) << "the same packets gave other lines";
  EXPECT_NE(h.out().find("C172SF-2:"), std::string::npos);
  EXPECT_NE(h.out().find("the disk filled"), std::string::npos) << h.out();
  EXPECT_NE(h.err().find("C172SF-2: disk full"), std::string::npos) << h.err();
}

// A student's gpsd restarts mid-flight: its source is opened again and the
// flight goes on, one flight holding fixes from before and after.
TEST_F(Classroom, GpsdRestartKeepsTheFlight) {
  if (std::system("gpsfake --help >/dev/null 2>&1") != 0) GTEST_SKIP() << "gpsfake not installed (Debian gpsd-clients)";
  // gpsd drops what arrives while it probes a device: void fixes lead each log.
  auto log = [](int from) {
    std::string text;
    for (int i = 0; i < 120; ++i)
      text += nmeaSentence("GPRMC,115900,V,,,,,,,091226,,") + "\r\n" + nmeaSentence("GPGGA,115900,,,,,0,00,,,M,,M,,") + "\r\n";
    for (int t = from; t < from + 30; ++t) {
      char time[16], lat[32];
      std::snprintf(time, sizeof time, "1200%02d", t);
      std::snprintf(lat, sizeof lat, "45%07.4f", t * 0.1);
      text += nmeaSentence(std::string("GPRMC,") + time + ",A," + lat + ",N,00500.0000,E,360.0,0.0,091226,,") + "\r\n" +
              nmeaSentence(std::string("GPGGA,") + time + "," + lat + ",N,00500.0000,E,1,08,0.9,1000.0,M,,,,") + "\r\n";
    }
    return text;
  };
  const fs::path s = sim("gpsd");
  std::ofstream(s / "first.nmea", std::ios::binary) << log(0);
  std::ofstream(s / "second.nmea", std::ios::binary) << log(40);
  const int port = freePort(SOCK_STREAM);
  auto gpsfake = [&](const std::string& file) {
    const std::string command = "gpsfake -1 -q -W 2 -c 0.02 -P " + std::to_string(port) + " " + (s / file).string() +
                                " >>" + (s / "gpsfake.log").string() + " 2>&1 &";
    return std::system(command.c_str());
  };
  ASSERT_EQ(gpsfake("first.nmea"), 0);
  Host h(s);
  h.start({"--class", "--student", "GPS=gpsd:127.0.0.1:" + std::to_string(port), "--idle-end", "120", "--quiet"});
  ASSERT_TRUE(waitFor([&] { return lineCount(track(s, "GPS")) >= 2; }, 60)) << h.out() << readFile(s / "gpsfake.log");
  // The first gpsd ends with its log; the second comes up on the same port,
  // plays its log and ends too.
  auto listening = [port] {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return up;
  };
  ASSERT_TRUE(waitFor([&] { return !listening(); }, 60));
  ASSERT_EQ(gpsfake("second.nmea"), 0);
  ASSERT_TRUE(waitFor(listening, 30)) << readFile(s / "gpsfake.log");
  ASSERT_TRUE(waitFor([&] { return !listening(); }, 60));
  h.signal(SIGINT);
  ASSERT_EQ(h.wait(), 0) << h.out() << h.err() << readFile(s / "gpsfake.log");
  const std::vector<std::string> flights = filesIn(s / "DATA/flights", ".*-GPS\\.fixes\\.gpx");
  ASSERT_EQ(flights.size(), 1u) << h.out();
  const std::string record = readFile(s / "DATA/flights" / flights[0]);
  EXPECT_NE(record.find("T12:00:2"), std::string::npos) << "no fix of the first gpsd";
  EXPECT_NE(record.find("T12:01:0"), std::string::npos) << "no fix after the restart";
  EXPECT_NE(h.out().find("reconnecting"), std::string::npos) << h.out();
}
