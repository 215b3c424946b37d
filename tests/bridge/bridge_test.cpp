// orvandel-host --nmea with the real plug-in and real sources: a log file and
// standard input, UDP and TCP on loopback, a pseudo-terminal as the serial
// receiver, gpsd fed by gpsfake, and FlightGear's own NMEA captures.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nmea_sentence.h"
#include "track_file.h"
#include "temp_folder.h"
#include "test_files.h"
#include "host_process.h"

namespace fs = std::filesystem;

namespace {


std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = temp.path();
    fs::create_directory(folder / "DATA");
  }
  TempFolder temp{"nmea-sim"};
  // A second simulator folder for a second recording to compare with.
  fs::path sibling(const std::string& name) {
    fs::path p = folder / name;
    fs::create_directories(p / "DATA");
    return p;
  }
  std::string track(const fs::path& sim) const { return readFile(sim / "DATA" / "__ORVANDEL.dat"); }
  // Records `log` through file: in `sim`; the exit status.
  int recordFile(const fs::path& sim, const std::string& log, const std::vector<std::string>& extra = {},
                 std::string* out = nullptr) {
    std::ofstream(sim / "flight.nmea", std::ios::binary) << log;
    Host h(sim);
    std::vector<std::string> args = {"--nmea", "file:" + (sim / "flight.nmea").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    h.start(args);
    int status = h.wait();
    if (out) *out = h.out() + h.err();
    return status;
  }

  fs::path folder;
};

// A flight northbound at 360 knots, 1 Hz, RMC, GGA and GSA per fix, from 12:00:00
// on 9 December 2026 at 45 N 5 E, 1000 m.
std::string fixLines(int second, double latitudeMinutes, double knots = 360) {
  char time[16], lat[32], speed[16];
  std::snprintf(time, sizeof time, "%02d%02d%02d", 12 + second / 3600, second / 60 % 60, second % 60);
  std::snprintf(lat, sizeof lat, "45%07.4f", latitudeMinutes);
  std::snprintf(speed, sizeof speed, "%.1f", knots);
  return nmeaSentence(std::string("GPRMC,") + time + ",A," + lat + ",N,00500.0000,E," + speed + ",0.0,091226,,") +
         "\r\n" + nmeaSentence(std::string("GPGGA,") + time + "," + lat + ",N,00500.0000,E,1,08,0.9,1000.0,M,,,,") +
         "\r\n" + nmeaSentence("GPGSA,A,3,01,02,03,,05,,07,,09,,11,12,0.9,0.9,2.0") + "\r\n";
}

std::string cleanLog(int seconds) {
  std::string log;
  for (int s = 0; s < seconds; ++s) log += fixLines(s, s * 0.1);  // 360 kt: 0.1 NM a second
  return log;
}

// The <trkpt> elements of a GPX document, whole; and the text of an element in one.
std::vector<std::string> trackPoints(const std::string& gpx) {
  std::vector<std::string> out;
  for (size_t at = gpx.find("<trkpt "); at != std::string::npos; at = gpx.find("<trkpt ", at + 1)) {
    const size_t end = gpx.find("</trkpt>", at);
    out.push_back(gpx.substr(at, end == std::string::npos ? std::string::npos : end + 8 - at));
  }
  return out;
}

std::string element(const std::string& text, const std::string& tag) {
  const size_t at = text.find("<" + tag + ">");
  if (at == std::string::npos) return "";
  const size_t from = at + tag.size() + 2;
  return text.substr(from, text.find("</" + tag + ">", from) - from);
}

// The flight's full-rate record: the one DATA/flights/<NAME>.fixes.gpx of the first flight.
fs::path fixesFile(const fs::path& sim, const std::string& name = "2026-12-09T120000Z") {
  return sim / "DATA" / "flights" / (name + ".fixes.gpx");
}

const char* const kGpxTail = "    </trkseg>\n  </trk>\n</gpx>\n";

TEST_F(Bridge, LogThroughThePluginWithBadLinesCountedAndTheFlightSaved) {
  std::string log;
  for (int s = 0; s < 60; ++s) {
    log += fixLines(s, s * 0.1);
    if (s == 5) log += "$GPRMC,120005,A,4500.5000,N,00500.0000,E,360.0,0.0,091226,,*00\r\n";  // checksum
    if (s == 6) log += nmeaSentence("GPRMC,120006,V,4559.0000,N,00500.0000,E,0.0,0.0,091226,,") + "\r\n";
    if (s == 7) log += nmeaSentence("IIMWV,045.0,R,10.0,N,A") + "\r\n";
    if (s == 8) log += std::string("\x13\x80\xfe junk\xff\r\n");
    if (s == 9) log += nmeaSentence("GPTXT,01,01,02," + std::string(80, 'X')) + "\r\n";
    if (s == 10) log += nmeaSentence("GPABC,1,2") + "\r\n";
    if (s == 11) log += "$GPGGA,120011,4501.1000,N,005\r\n";
    if (s == 12) log += nmeaSentence("GPGGA,120012,4501.2000,N,00500.0000,E,0,00,,,M,,M,,") + "\r\n";
  }
  log += fixLines(30, 3.0);   // back in time: skipped, and the reference of the next
  log += fixLines(1500, 3.1);  // 24.5 minutes later: skipped
  log += fixLines(1501, 3.2);
  log += fixLines(1502, 3.3);
  std::string out;
  ASSERT_EQ(recordFile(folder, log, {}, &out), 0) << out;

  // 360 kt = 607.6 ft/s: the mode-1 interval is 10.0015 s, so a line every 11th
  // one-second tick (ticks 11 to 55), then the stop line with the 6 s left.
  std::vector<std::string> lines = splitLines(track(folder));
  ASSERT_EQ(lines.size(), 1u + 5u + 1u) << track(folder);
  EXPECT_EQ(lines[0], "1 0 0");
  // The 12th fix (tick 11): 45 degrees 1.1 minutes N, 5 E, 1000 m.
  EXPECT_EQ(lines[1], "162066.00 18000.00 3280.84 11.00");
  EXPECT_EQ(lines[5], "162330.00 18000.00 3280.84 11.00");
  EXPECT_EQ(lines[6], "162198.00 18000.00 3280.84 6.00");

  EXPECT_NE(out.find("recording ended: end of source"), std::string::npos) << out;
  EXPECT_NE(out.find("epochs used: 62\n"), std::string::npos) << out;
  EXPECT_NE(out.find("skipped: 1 checksum, 2 void fix, 1 unknown sentence, 1 other talker, 1 truncated, "
                     "1 too long, 1 noise, 1 time backwards (epochs), 1 time jump (epochs)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("lines written: 6\n"), std::string::npos) << out;

  // The finished flight kept under its UTC start, with a GPX of the real times:
  // the last point after the 24-minute gap at 12:25:02, not 65 s after the start.
  const fs::path saved = folder / "DATA" / "flights" / "2026-12-09T120000Z.dat";
  EXPECT_EQ(readFile(saved), track(folder));
  const std::string gpx = readFile(folder / "DATA" / "flights" / "2026-12-09T120000Z.gpx");
  EXPECT_NE(gpx.find("<gpx version=\"1.1\""), std::string::npos) << gpx.substr(0, 300);
  EXPECT_NE(gpx.find("<time>2026-12-09T12:00:11Z</time>"), std::string::npos);
  EXPECT_NE(gpx.find("<time>2026-12-09T12:25:02Z</time>"), std::string::npos) << gpx;

  // A second recording of the same start does not overwrite the first.
  ASSERT_EQ(recordFile(folder, log), 0);
  EXPECT_TRUE(fs::exists(folder / "DATA" / "flights" / "2026-12-09T120000Z-2.dat"));
}

TEST_F(Bridge, RefusesBadSourcesAndRecordsNothingWithoutAValidFix) {
  std::string out;
  const std::string voids = nmeaSentence("GPRMC,120000,V,,,,,,,091226,,") + "\n" +
                            nmeaSentence("GPGGA,120001,,,,,0,00,,,M,,M,,") + "\n";
  EXPECT_EQ(recordFile(folder, voids, {}, &out), 3) << out;
  EXPECT_NE(out.find("skipped: 2 void fix"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(folder / "DATA" / "__ORVANDEL.dat"));

  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--nmea", "nonsense"}, "unknown source"},
      {{"--nmea", "flight.nmea"}, "write file:flight.nmea"},
      {{"--nmea", "file:/nonexistent/log.nmea"}, "file: /nonexistent/log.nmea"},
      {{"--nmea", "udp:70000"}, "PORT 1 to 65535"},
      {{"--nmea", "tcp:127.0.0.1"}, "HOST:PORT"},
      {{"--nmea", "serial:/dev/null:4801"}, "BAUD one of"},
      {{"--nmea", "serial:/dev/null"}, "not a terminal"},
      {{"--nmea", "file:x", "--ticks", "3"}, "give one of"},
      {{"--ticks", "3", "--realtime"}, "go with --nmea"},
      {{"--nmea", "file:x", "--idle-end", "-1"}, "--idle-end"},
  };
  for (const Case& c : cases) {
    Host h(folder);
    h.start(c.args);
    EXPECT_EQ(h.wait(), 2) << c.args[1];
    EXPECT_NE(h.err().find(c.says), std::string::npos) << c.args[1] << ": " << h.err();
  }
  // Without a data folder neither the lock nor the plug-in's file can be made: said at once.
  fs::remove_all(folder / "DATA");
  EXPECT_EQ(recordFile(folder, cleanLog(3), {}, &out), 3);
  EXPECT_NE(out.find("needs a data folder"), std::string::npos) << out;
}

// A free UDP or TCP port on loopback (bound, read back, released).
int freePort(int type) {
  int fd = ::socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// True once something holds the UDP port (our bind without SO_REUSEADDR fails).
bool udpPortTaken(int port) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool taken = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno == EADDRINUSE;
  ::close(fd);
  return taken;
}

// One datagram per fix, as FlightGear sends them: the sentences from one RMC to the next.
std::vector<std::string> datagrams(const std::string& log) {
  std::vector<std::string> out;
  for (const std::string& line : splitLines(log)) {
    if (out.empty() || line.compare(0, 6, "$GPRMC") == 0) out.emplace_back();
    out.back() += line + "\n";
  }
  return out;
}

// Sends the log to the bridge over UDP on loopback; the bridge ends after 1 s of silence.
int recordUdp(const fs::path& sim, const std::string& log, std::string* out) {
  const int port = freePort(SOCK_DGRAM);
  Host h(sim);
  h.start({"--nmea", "udp:127.0.0.1:" + std::to_string(port), "--idle-end", "1"});
  for (double end = now() + 20; !udpPortTaken(port) && now() < end && h.alive();)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<uint16_t>(port));
  for (const std::string& d : datagrams(log)) {
    ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    std::this_thread::sleep_for(std::chrono::microseconds(300));  // a simulator sends a few per frame
  }
  ::close(fd);
  const int status = h.wait();
  *out = h.out() + h.err();
  return status;
}

// The same log through every live source gives the file source's track.
TEST_F(Bridge, StdinTcpUdpAndSerialRecordWhatTheFileRecords) {
  const std::string log = cleanLog(40);
  const fs::path reference = sibling("reference");
  ASSERT_EQ(recordFile(reference, log), 0);
  const std::string expected = track(reference);
  ASSERT_EQ(splitLines(expected).size(), 1u + 3u + 1u) << expected;

  {  // file:- : the end of standard input ends the recording
    const fs::path sim = sibling("stdin");
    Host h(sim);
    h.start({"--nmea", "file:-"}, true);
    h.writeStdin(log);
    h.closeStdin();
    EXPECT_EQ(h.wait(), 0) << h.err();
    EXPECT_EQ(track(sim), expected) << "file:-";
  }
  {  // tcp: the server closing ends it
    const fs::path sim = sibling("tcp");
    int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    ::getsockname(server, reinterpret_cast<sockaddr*>(&a), &len);
    Host h(sim);
    h.start({"--nmea", "tcp:127.0.0.1:" + std::to_string(ntohs(a.sin_port))});
    pollfd p{server, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 20000), 1) << "the bridge did not connect";
    int client = ::accept(server, nullptr, nullptr);
    ASSERT_TRUE(writeAll(client, log));
    ::close(client);
    ::close(server);
    EXPECT_EQ(h.wait(), 0) << h.err();
    EXPECT_EQ(track(sim), expected) << "tcp:";
    EXPECT_NE(h.out().find("recording ended: end of source"), std::string::npos) << h.out();
  }
  {  // udp: datagrams on loopback
    const fs::path sim = sibling("udp");
    std::string out;
    EXPECT_EQ(recordUdp(sim, log, &out), 0) << out;
    EXPECT_EQ(track(sim), expected) << "udp:";
    EXPECT_NE(out.find("recording ended: the source fell silent"), std::string::npos) << out;
  }
  {  // serial: a pseudo-terminal as the receiver, 9600 baud; SIGINT ends it
    const fs::path sim = sibling("serial");
    int master = -1, slave = -1;
    char name[256];
    termios raw{};
    ::cfmakeraw(&raw);
    ASSERT_EQ(::openpty(&master, &slave, name, &raw, nullptr), 0);
    Host h(sim);
    h.start({"--nmea", std::string("serial:") + name + ":9600"});
    ASSERT_TRUE(writeAll(master, log));
    // Until the bridge has written the sampled lines (it is reading) and nothing
    // has waited on the terminal for a while (it has read everything).
    const size_t sampled = splitLines(expected).size() - 1;
    double quietSince = now();
    for (double end = now() + 30; now() < end && h.alive();) {
      int pending = 0;
      ::ioctl(slave, FIONREAD, &pending);
      if (pending > 0) quietSince = now();
      if (splitLines(track(sim)).size() >= sampled && now() - quietSince > 0.5) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    h.signal(SIGINT);
    EXPECT_EQ(h.wait(), 0) << h.err();
    EXPECT_EQ(track(sim), expected) << "serial:";
    EXPECT_NE(h.out().find("recording ended: stopped by a signal"), std::string::npos) << h.out();
    ::close(master);
    ::close(slave);
  }
}

TEST_F(Bridge, RealtimePacesALogByItsTimestamps) {
  const std::string log = cleanLog(4);  // 3 s from the first fix to the last
  const fs::path sim = sibling("paced");
  const double began = now();
  ASSERT_EQ(recordFile(sim, log, {"--realtime"}), 0);
  const double took = now() - began;
  EXPECT_GE(took, 2.9) << "a 3-second log replayed in real time";
  ASSERT_EQ(recordFile(folder, log), 0);
  EXPECT_EQ(track(sim), track(folder));

  // Stopped after a second and a half, the replay ends where it stood, not at the
  // end of what it had read ahead.
  const fs::path stopped = sibling("stopped");
  std::ofstream(stopped / "flight.nmea", std::ios::binary) << cleanLog(60);
  Host h(stopped);
  h.start({"--nmea", "file:" + (stopped / "flight.nmea").string(), "--realtime"});
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  h.signal(SIGINT);
  EXPECT_EQ(h.wait(), 0) << h.err();
  const std::string out = h.out();
  EXPECT_NE(out.find("stopped by a signal"), std::string::npos) << out;
  const size_t at = out.find("epochs used: ");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_LE(std::atoi(out.c_str() + at + 13), 10) << out;
}

// Every epoch goes into DATA/flights/<NAME>.fixes.gpx as it comes: a killed bridge
// leaves every fix so far, each point whole, and its lock does not stop the next.
TEST_F(Bridge, KilledBridgeLeavesItsFixesAndNoLock) {
  const std::string log = cleanLog(60);
  const fs::path full = sibling("full");
  ASSERT_EQ(recordFile(full, log), 0);
  const std::string complete = readFile(fixesFile(full));
  ASSERT_EQ(trackPoints(complete).size(), 60u) << complete.substr(0, 2000);
  const std::string tail = kGpxTail;
  EXPECT_EQ(complete.substr(complete.size() - tail.size()), tail) << "closed at the end";

  const fs::path killed = sibling("killed");
  std::ofstream(killed / "flight.nmea", std::ios::binary) << log;
  Host h(killed);
  h.start({"--nmea", "file:" + (killed / "flight.nmea").string(), "--realtime", "--quiet"});
  for (double end = now() + 20; now() < end && trackPoints(readFile(fixesFile(killed))).size() < 3;)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  h.signal(SIGKILL);
  EXPECT_EQ(h.wait(), 128 + SIGKILL);
  const std::string prefix = readFile(fixesFile(killed));
  const size_t points = trackPoints(prefix).size();
  EXPECT_GE(points, 3u);
  EXPECT_LT(points, 60u);
  const std::string lastPoint = "</trkpt>\n";
  ASSERT_GT(prefix.size(), lastPoint.size());
  EXPECT_EQ(prefix.substr(prefix.size() - lastPoint.size()), lastPoint) << "ends after a whole point";
  EXPECT_EQ(prefix, complete.substr(0, prefix.size())) << "the points so far, as the whole flight has them";

  // The killed bridge's lock is gone with it; its flight's name stays taken.
  std::string out;
  ASSERT_EQ(recordFile(killed, log, {}, &out), 0) << out;
  EXPECT_EQ(trackPoints(readFile(fixesFile(killed, "2026-12-09T120000Z-2"))).size(), 60u) << out;
  EXPECT_TRUE(fs::exists(killed / "DATA" / "flights" / "2026-12-09T120000Z-2.dat"));
}

// file: is relative to the folder the bridge starts in, not to --dir; a missing
// file is named as the path tried.
TEST_F(Bridge, FilePathIsRelativeToTheCurrentFolder) {
  const fs::path sim = sibling("sim");
  std::ofstream(folder / "flight.nmea", std::ios::binary) << cleanLog(20);
  std::ofstream(sim / "in-sim.nmea", std::ios::binary) << cleanLog(20);
  struct Case {
    std::string source;
    int status;
    std::string says;
  } cases[] = {
      {"file:flight.nmea", 0, "recording ended: end of source"},
      {"file:in-sim.nmea", 2, "file: in-sim.nmea (" + folder.string() + "/in-sim.nmea): No such file"},
  };
  for (const Case& c : cases) {
    Host h(sim);
    h.startIn = folder;
    h.start({"--nmea", c.source, "--quiet"});
    EXPECT_EQ(h.wait(), c.status) << c.source << ": " << h.err();
    EXPECT_NE((h.out() + h.err()).find(c.says), std::string::npos) << c.source << ": " << h.out() << h.err();
  }
}

// --realtime shows its status line while it plays a log, on a terminal (rewritten
// in place, 4 a second) or not (a line every 10 s); a count of 1 is singular.
TEST_F(Bridge, RealtimeShowsItsProgressOnATerminalOrNot) {
  struct Case {
    bool terminal;
    int fixes;    // one a second from 12:00:00
    int atLeast;  // status lines shown while it played
  } cases[] = {{true, 4, 4}, {false, 13, 1}};
  for (const Case& c : cases) {
    const fs::path sim = sibling(c.terminal ? "terminal" : "not-terminal");
    std::ofstream(sim / "flight.nmea", std::ios::binary) << cleanLog(c.fixes);
    Host h(sim);
    h.terminalStderr = c.terminal;
    h.start({"--nmea", "file:" + (sim / "flight.nmea").string(), "--realtime"});
    ASSERT_EQ(h.wait(), 0) << h.err();
    const std::string err = h.err();
    int shown = 0;  // with a last fix before the replay's last two seconds
    const std::string lastFix = ", last fix 12:00:";
    for (size_t at = err.find(lastFix); at != std::string::npos; at = err.find(lastFix, at + 1))
      if (std::atoi(err.c_str() + at + lastFix.size()) < c.fixes - 2) ++shown;
    EXPECT_GE(shown, c.atLeast) << (c.terminal ? "terminal: " : "not a terminal: ") << err;
    if (c.terminal) {  // 360 kt over 3 s: the start epoch, then the stop line only
      EXPECT_NE(err.find(": 1 epoch, last fix"), std::string::npos) << err;
      EXPECT_NE(err.find(", 1 line written"), std::string::npos) << err;
      EXPECT_EQ(err.find(" 1 lines"), std::string::npos) << err;
      EXPECT_EQ(err.find(" 1 epochs"), std::string::npos) << err;
    }
  }
}

// One bridge per UDP port and per simulator folder: a second one is refused at
// once, saying why.
TEST_F(Bridge, RefusesABusyUdpPortAndASecondBridgeInTheFolder) {
  const int port = freePort(SOCK_DGRAM);
  const fs::path busy = sibling("busy");
  Host first(busy);
  first.start({"--nmea", "udp:127.0.0.1:" + std::to_string(port), "--quiet"});
  for (double end = now() + 20; !udpPortTaken(port) && now() < end && first.alive();)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(udpPortTaken(port)) << first.err();
  // Another program's receiver that allows SO_REUSEADDR, as the bridge once did.
  const int foreignPort = freePort(SOCK_DGRAM);
  const int foreign = ::socket(AF_INET, SOCK_DGRAM, 0);
  int on = 1;
  ::setsockopt(foreign, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(foreignPort));
  ASSERT_EQ(::bind(foreign, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

  struct Case {
    fs::path sim;
    int port;
    std::string says;
  } cases[] = {
      {sibling("other"), port, "udp: port " + std::to_string(port) + " is already in use"},
      {sibling("other"), foreignPort, "udp: port " + std::to_string(foreignPort) + " is already in use"},
      {busy, freePort(SOCK_DGRAM), "another orvandel-host (pid " + std::to_string(first.pid()) + ") is recording"},
  };
  for (const Case& c : cases) {
    Host h(c.sim);
    h.start({"--nmea", "udp:127.0.0.1:" + std::to_string(c.port), "--quiet"});
    EXPECT_EQ(h.wait(10), 2) << c.says;
    EXPECT_NE(h.err().find(c.says), std::string::npos) << h.err();
  }
  ::close(foreign);
  first.signal(SIGINT);
  EXPECT_EQ(first.wait(), 3) << "no valid fix came";
}

// gpsd (started by gpsfake from a log) passes the receiver's sentences through libgps.
TEST_F(Bridge, GpsdFedByGpsfakeRecordsWhatTheFileRecords) {
  if (std::system("gpsfake --help >/dev/null 2>&1") != 0) GTEST_SKIP() << "gpsfake not installed (Debian gpsd-clients)";
  // gpsd drops what arrives while it probes the new device: a receiver still
  // searching (void fixes) comes first, as a real one does.
  std::string log;
  for (int i = 0; i < 120; ++i)
    log += nmeaSentence("GPRMC,115900,V,,,,,,,091226,,") + "\r\n" + nmeaSentence("GPGGA,115900,,,,,0,00,,,M,,M,,") + "\r\n";
  log += cleanLog(30);
  ASSERT_EQ(recordFile(folder, log), 0);
  const std::string expected = track(folder);

  const fs::path sim = sibling("gpsd");
  std::ofstream(sim / "fake.nmea", std::ios::binary) << log;
  const int port = freePort(SOCK_STREAM);
  // -1: the log once; -W 2: gpsfake ends 2 s after it (and gpsd with it). It waits for our client.
  const std::string fake = "gpsfake -1 -q -W 2 -c 0.02 -P " + std::to_string(port) + " " + (sim / "fake.nmea").string() +
                           " >" + (sim / "gpsfake.log").string() + " 2>&1 &";
  ASSERT_EQ(std::system(fake.c_str()), 0);
  Host h(sim);
  int status = -1;
  for (int attempt = 0; attempt < 40; ++attempt) {  // until gpsd listens
    h.start({"--nmea", "gpsd:127.0.0.1:" + std::to_string(port)});
    status = h.wait(120);
    if (status != 2 || h.err().find("cannot reach gpsd") == std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  const std::string out = h.out();
  ASSERT_EQ(status, 0) << out << h.err() << readFile(sim / "gpsfake.log");
  EXPECT_NE(out.find("void fix"), std::string::npos) << "gpsd passed none of the void fixes that lead the log, "
                                                          "so it may have dropped valid ones too: " << out;
  EXPECT_EQ(track(sim), expected) << out;
}

// FlightGear's own output (../shared/data/flightgear, see its README).
class Capture : public Bridge {
 protected:
  std::string capture(const char* name) {
    const fs::path p = fs::path(SHARED_DATA_DIR) / "flightgear" / name;
    if (!fs::exists(p)) return "";
    return readFile(p);
  }
};

double minutesField(const std::string& v, int degreeDigits) {
  return std::stod(v.substr(0, degreeDigits)) + std::stod(v.substr(degreeDigits)) / 60.0;
}

// The capture's epochs as the fixes file must give them: one per UTC time, the
// last sentence's position, the last RMC's speed and course, the last GGA's altitude.
struct CaptureEpoch {
  std::string time;  // ISO 8601 UTC
  double lat = 0, lon = 0, knots = 0, course = 0, metres = 0;
  double seconds = 0;  // of the day
};

// positions: every sentence's, in hundredths of arc-seconds as the track file writes them.
std::vector<CaptureEpoch> captureEpochs(const std::string& log, std::set<std::pair<long, long>>* positions = nullptr) {
  std::vector<CaptureEpoch> epochs;
  std::string date = "000000";  // ddmmyy, from the RMCs
  for (const std::string& raw : splitLines(log)) {
    const std::string line = raw.substr(0, raw.find('*'));
    const bool rmc = line.compare(0, 7, "$GPRMC,") == 0;
    if (!rmc && line.compare(0, 7, "$GPGGA,") != 0) continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string x; std::getline(ss, x, ',');) f.push_back(x);
    if (rmc) date = f[9];
    char iso[32];
    std::snprintf(iso, sizeof iso, "20%s-%s-%sT%s:%s:%sZ", date.substr(4, 2).c_str(), date.substr(2, 2).c_str(),
                  date.substr(0, 2).c_str(), f[1].substr(0, 2).c_str(), f[1].substr(2, 2).c_str(),
                  f[1].substr(4, 2).c_str());
    if (epochs.empty() || epochs.back().time != iso) {
      epochs.emplace_back();
      epochs.back().time = iso;
      epochs.back().seconds =
          std::stoi(f[1].substr(0, 2)) * 3600 + std::stoi(f[1].substr(2, 2)) * 60 + std::stod(f[1].substr(4));
    }
    CaptureEpoch& e = epochs.back();
    const int at = rmc ? 3 : 2;
    e.lat = minutesField(f[at], 2) * (f[at + 1] == "S" ? -1 : 1);
    e.lon = minutesField(f[at + 2], 3) * (f[at + 3] == "W" ? -1 : 1);
    if (rmc) {
      e.knots = std::stod(f[7]);
      e.course = std::stod(f[8]);
    } else {
      e.metres = std::stod(f[9]);
    }
    const long lonSeconds = std::lround((e.lon < 0 ? e.lon * 3600 + 1296000 : e.lon * 3600) * 100);
    if (positions) positions->insert({std::lround(e.lat * 3600 * 100), lonSeconds});
  }
  return epochs;
}

// An independent replay: epochs of the capture's RMC and GGA by time (the last
// sentence's position), and the recorder's mode-1 rule in single precision.
struct Expected {
  std::set<std::pair<long, long>> fixes;  // hundredths of arc-seconds, as the file writes
  int lines = 0;
};

Expected replay(const std::string& log) {
  Expected e;
  const std::vector<CaptureEpoch> epochs = captureEpochs(log, &e.fixes);
  float elapsed = 0;
  for (size_t i = 1; i < epochs.size(); ++i) {
    const double dt = epochs[i].seconds - epochs[i - 1].seconds;
    const float v = static_cast<float>(epochs[i].knots * 6076.12 / 3600);
    double turn = std::fabs(std::remainder(epochs[i].course - epochs[i - 1].course, 360.0)) / (3 * dt);
    if (epochs[i].knots < 30) turn = 0;
    if (turn > 3) turn = 3;
    const float interval = v == 0 ? 54000.0f : static_cast<float>(6077.0L / (v * (9.0L * turn + 1.0L)));
    elapsed = elapsed + static_cast<float>(dt);
    if (elapsed > interval) {
      ++e.lines;
      elapsed = 0;
    }
  }
  ++e.lines;  // the stop line
  return e;
}

void checkAgainstCapture(const std::string& trackText, const std::string& log, const char* name) {
  const Expected e = replay(log);
  const std::vector<std::string> lines = splitLines(trackText);
  ASSERT_GE(lines.size(), 2u) << name;
  EXPECT_EQ(lines[0], "1 0 0");
  EXPECT_EQ(static_cast<int>(lines.size()) - 1, e.lines) << name << ": data lines by the sampling rule";
  for (size_t i = 1; i < lines.size(); ++i) {
    double lat, lon, alt, dt;
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "%lf %lf %lf %lf", &lat, &lon, &alt, &dt), 4) << lines[i];
    EXPECT_TRUE(e.fixes.count({std::lround(lat * 100), std::lround(lon * 100)})) << name << ": line " << i << " "
                                                                                << lines[i] << " is no fix of it";
  }
}

TEST_F(Capture, FlightGearCaptureRecordsAFileTheViewerReadsThroughFileAndUdpAlike) {
  const std::string log = capture("ksfo-c172-2hz.nmea");
  if (log.empty()) GTEST_SKIP() << "no FlightGear capture in " << SHARED_DATA_DIR << "/flightgear";
  std::string out;
  ASSERT_EQ(recordFile(folder, log, {}, &out), 0) << out;
  EXPECT_NE(out.find("skipped: none"), std::string::npos) << out;
  const std::string viaFile = track(folder);
  checkAgainstCapture(viaFile, log, "ksfo-c172-2hz");

  // The viewer's own reader, from the folder as the viewer names it.
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  TrackFile t("data\\__ORVANDEL.dat");
  fs::current_path(previous);
  ASSERT_TRUE(t.loaded);
  EXPECT_EQ(t.points.size() + 1, splitLines(viaFile).size());
  EXPECT_LT(t.points.back().longitude, -12200);  // west of Greenwich, near San Francisco
  EXPECT_GT(t.points.back().latitude, 3760);

  const fs::path sim = sibling("udp");
  ASSERT_EQ(recordUdp(sim, log, &out), 0) << out;
  EXPECT_EQ(track(sim), viaFile);
}

TEST_F(Capture, FlownHoldIsSampledByTheRateOfTurn) {
  const std::string log = capture("ksfo-hold-left-c172-1hz.nmea");
  if (log.empty()) GTEST_SKIP() << "no FlightGear capture in " << SHARED_DATA_DIR << "/flightgear";
  ASSERT_EQ(recordFile(folder, log), 0);
  checkAgainstCapture(track(folder), log, "ksfo-hold-left-c172-1hz");
  // Turns shorten the interval tenfold: the hold's lines come far closer than one per NM.
  const std::vector<std::string> lines = splitLines(track(folder));
  int quick = 0;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    double lat, lon, alt, dt;
    std::sscanf(lines[i].c_str(), "%lf %lf %lf %lf", &lat, &lon, &alt, &dt);
    if (dt <= 5) ++quick;
  }
  EXPECT_GT(quick, 20) << "lines sampled within 5 s, in the turns";
}

double attribute(const std::string& point, const std::string& name) {
  const size_t at = point.find(name + "=\"");
  return at == std::string::npos ? NAN : std::atof(point.c_str() + at + name.size() + 2);
}

// The full-rate record of the flown hold: a trkpt per epoch with its time,
// altitude, speed and course, where the plug-in's track keeps a sample per mile.
TEST_F(Capture, FixesFileHoldsEveryEpochOfTheFlownHold) {
  const std::string log = capture("ksfo-hold-left-c172-1hz.nmea");
  if (log.empty()) GTEST_SKIP() << "no FlightGear capture in " << SHARED_DATA_DIR << "/flightgear";
  std::string out;
  ASSERT_EQ(recordFile(folder, log, {}, &out), 0) << out;
  const std::vector<CaptureEpoch> epochs = captureEpochs(log);
  const std::vector<std::string> points = trackPoints(readFile(fixesFile(folder, "2026-12-10T134734Z")));
  ASSERT_EQ(points.size(), epochs.size());
  EXPECT_NE(out.find("fixes recorded: " + std::to_string(epochs.size()) + "\n"), std::string::npos) << out;
  for (size_t i = 0; i < points.size(); ++i) {
    const CaptureEpoch& e = epochs[i];
    const std::string& p = points[i];
    ASSERT_EQ(element(p, "time"), e.time) << p;
    EXPECT_NEAR(attribute(p, "lat"), e.lat, 1e-7) << p;
    EXPECT_NEAR(attribute(p, "lon"), e.lon, 1e-7) << p;
    EXPECT_NEAR(std::atof(element(p, "ele").c_str()), e.metres, 0.05) << p;
    EXPECT_NEAR(std::atof(element(p, "speed").c_str()), e.knots * 1852 / 3600, 0.005) << p;
    EXPECT_NEAR(std::atof(element(p, "course").c_str()), e.course, 0.05) << p;
  }
  const size_t sampled = splitLines(track(folder)).size() - 1;
  EXPECT_LT(sampled * 4, points.size()) << "the plug-in's sparse track";
  EXPECT_EQ(splitLines(readFile(folder / "DATA" / "flights" / "2026-12-10T134734Z.dat")).size() - 1, sampled);
}

// --idle-end: the silences FlightGear itself leaves in its output, measured in the
// captures (7 to 8 s at the start, 27 s once), stay well under what --help calls safe.
TEST_F(Capture, IdleEndThatHelpCallsSafeOutlastsFlightGearsOwnGaps) {
  Host h(folder);
  h.start({"--help"});
  ASSERT_EQ(h.wait(), 0);
  EXPECT_NE(h.out().find("--idle-end 60 is safe"), std::string::npos) << h.out();
  const double safe = 60;
  double longest = 0;
  for (const char* name : {"ksfo-c172-2hz.nmea", "ksfo-hold-left-c172-1hz.nmea", "ksfo-mp-c172.nmea"}) {
    const std::vector<CaptureEpoch> epochs = captureEpochs(capture(name));
    for (size_t i = 1; i < epochs.size(); ++i) {
      const double gap = epochs[i].seconds - epochs[i - 1].seconds;
      EXPECT_LE(2 * gap, safe) << name << " at " << epochs[i].time;
      longest = std::max(longest, gap);
    }
  }
  if (longest == 0) GTEST_SKIP() << "no FlightGear capture in " << SHARED_DATA_DIR << "/flightgear";
  EXPECT_GE(longest, 7) << "the gap at the start of every capture";
}

}  // namespace
