// A classroom at scale: orvandel-host --class on a loopback port, fed by a
// synthetic class (each student its own UDP socket and callsign, flying a
// circle at 120 kt, its packets at a steady rate on its own clock). Every ten
// seconds it samples the bridge's processor time and resident memory (the bridge
// and its recorders together); at the end it stops the bridge with SIGINT and
// compares the packets each student sent with the packets the bridge counted.
//
//   build/bench/bridge/class_bench [--students N] [--rate HZ] [--seconds S]
//   build/bench/bridge/class_bench --ramp [--rate HZ] [--seconds S]
//
// Default: 30 students at 10 Hz for 600 s. --ramp doubles the class from 30
// (S seconds each, default 60) until packets are lost or the bridge needs more
// than one core, and prints the largest class it kept up with.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge/fg_multiplay.h"

namespace fs = std::filesystem;

namespace {

double now() {
  using namespace std::chrono;
  return std::chrono::duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The process and every descendant, from /proc.
std::vector<int> tree(int pid) {
  std::vector<int> out{pid};
  for (size_t i = 0; i < out.size(); ++i) {
    std::istringstream kids(readText("/proc/" + std::to_string(out[i]) + "/task/" + std::to_string(out[i]) + "/children"));
    for (int k; kids >> k;) out.push_back(k);
  }
  return out;
}

// Processor seconds of the tree (with the children it has already reaped) and
// its resident kilobytes.
void usage(int pid, double* cpu, long* rssKb) {
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  *cpu = 0;
  *rssKb = 0;
  for (int p : tree(pid)) {
    const std::string stat = readText("/proc/" + std::to_string(p) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream f(stat.substr(close + 2));
    std::string field;
    std::vector<std::string> v;
    while (f >> field) v.push_back(field);
    if (v.size() < 15) continue;
    // After the name: state is field 3, utime 14, stime 15, cutime 16, cstime 17.
    *cpu += (std::stod(v[11]) + std::stod(v[12]) + (p == pid ? std::stod(v[13]) + std::stod(v[14]) : 0)) / tick;
    std::istringstream status(readText("/proc/" + std::to_string(p) + "/status"));
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) *rssKb += std::atol(line.c_str() + 6);
  }
}

int freePort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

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

struct Result {
  long sent = 0, counted = 0;
  double cpuShare = 0;         // of one core, over the run
  long rssFirst = 0, rssLast = 0, rssMax = 0;  // kB, sampled from the first minute's end (or 10 s) on
  bool ok = false;
};

pid_t startBridge(const fs::path& sim, int port) {
  std::fflush(nullptr);  // the child's freopen would write our buffer out again
  const pid_t bridge = ::fork();
  if (bridge == 0) {
    std::freopen((sim / "bridge.out").c_str(), "w", stdout);
    std::freopen((sim / "bridge.err").c_str(), "w", stderr);
    const std::string mp = "udp:127.0.0.1:" + std::to_string(port);
    ::execl(ORVANDEL_HOST_PATH, ORVANDEL_HOST_PATH, "--plugin", ORVANDEL_PLUGIN_PATH, "--dir", sim.c_str(), "--class",
            "--mp", mp.c_str(), "--idle-end", "30", "--quiet", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (const double end = now() + 10; !portTaken(port) && now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return bridge;
}

// Student i's packet at tick k: circles of 2 NM radius, each student in its own
// place, 120 kt, on its own clock.
std::string packet(int i, long k, double rate) {
  const double t = k / rate, angle = t * 120.0 / 3600 / 2;  // radians
  // On a grid of 40 rows: a class of any size stays on the earth.
  const double lat = 43.0 + (i % 40) * 0.1 + 2.0 / 60 * std::cos(angle);
  const double lon = 5.0 + (i / 40) * 0.2 + 2.0 / 60 * std::sin(angle) / std::cos(43.0 * M_PI / 180);
  char callsign[16];
  std::snprintf(callsign, sizeof callsign, "ST%03d", i);
  return fgmp::encode(callsign, 1000.0 + t, lat, lon, 3000);
}

// The packets the bridge's summary counted: "  callsign ST007 from ADDR, 6000 packets, 1 flight".
long countedPackets(const fs::path& summaryPath) {
  long counted = 0;
  std::istringstream summary(readText(summaryPath.string()));
  for (std::string line; std::getline(summary, line);) {
    const size_t at = line.find(" packets, ");
    if (line.find("  callsign ") != 0 || at == std::string::npos) continue;
    counted += std::atol(line.c_str() + line.rfind(", ", at) + 2);
  }
  return counted;
}

Result run(int students, double rate, double seconds, bool verbose) {
  Result r;
  const fs::path sim = fs::temp_directory_path() / ("class-bench-" + std::to_string(::getpid()));
  fs::remove_all(sim);
  fs::create_directories(sim / "DATA");
  const int port = freePort();
  const pid_t bridge = startBridge(sim, port);
  std::vector<int> sockets(students);
  for (int& s : sockets) s = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

  double cpu0 = 0, cpu1 = 0;
  long rss = 0;
  usage(bridge, &cpu0, &rss);
  const double start = now();
  const long ticks = std::lround(seconds * rate);
  double nextSample = start + std::min(60.0, seconds / 4);
  for (long k = 0; k < ticks; ++k) {
    while (now() < start + k / rate) std::this_thread::sleep_for(std::chrono::microseconds(200));
    for (int i = 0; i < students; ++i) {
      const std::string p = packet(i, k, rate);
      if (::sendto(sockets[i], p.data(), p.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
          static_cast<ssize_t>(p.size()))
        ++r.sent;
    }
    if (now() < nextSample) continue;
    usage(bridge, &cpu1, &rss);
    if (!r.rssFirst) r.rssFirst = rss;
    r.rssLast = rss;
    r.rssMax = std::max(r.rssMax, rss);
    if (verbose)
      std::printf("  %5.0f s: %.1f %% of a core so far, %ld kB resident\n", now() - start,
                  100 * (cpu1 - cpu0) / (now() - start), rss);
    nextSample += 10;
  }
  const double elapsed = now() - start;
  usage(bridge, &cpu1, &rss);
  // What is still queued is read before the stop: a bridge that keeps up empties
  // its queue in well under this.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ::kill(bridge, SIGINT);
  int status = 0;
  ::waitpid(bridge, &status, 0);
  for (int s : sockets) ::close(s);
  r.cpuShare = (cpu1 - cpu0) / elapsed;
  r.counted = countedPackets(sim / "bridge.out");
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (std::getenv("CLASS_BENCH_KEEP")) {
    std::printf("  kept: %s\n", sim.c_str());
    return r;
  }
  fs::remove_all(sim);
  return r;
}

void print(int students, double rate, const Result& r) {
  std::printf("%3d students at %.0f Hz: %ld packets sent, %ld counted (%ld lost); %.1f %% of one core; "
              "resident %ld kB then %ld kB (largest %ld kB)%s\n",
              students, rate, r.sent, r.counted, r.sent - r.counted, 100 * r.cpuShare, r.rssFirst, r.rssLast,
              r.rssMax, r.ok ? "" : "; the bridge did not end cleanly");
}

}  // namespace

int main(int argc, char** argv) {
  int students = 30;
  double rate = 10, seconds = -1;
  bool ramp = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--ramp") {
      ramp = true;
    } else if ((a == "--students" || a == "--rate" || a == "--seconds") && i + 1 < argc) {
      const double v = std::atof(argv[++i]);
      (a == "--students" ? void(students = static_cast<int>(v)) : a == "--rate" ? void(rate = v) : void(seconds = v));
    } else {
      std::fprintf(stderr, "usage: class_bench [--students N | --ramp] [--rate HZ] [--seconds S]\n");
      return 2;
    }
  }
  if (students < 1 || students > 2000 || !(rate > 0) || rate > 100) {
    std::fprintf(stderr, "class_bench: 1 to 2000 students, a rate above 0 and up to 100 Hz\n");
    return 2;
  }
  if (!ramp) {
    if (seconds < 0) seconds = 600;
    const Result r = run(students, rate, seconds, true);
    print(students, rate, r);
    return r.sent == r.counted && r.ok ? 0 : 1;
  }
  if (seconds < 0) seconds = 60;
  int kept = 0;
  for (int n = 30; n <= 2000; n *= 2) {
    const Result r = run(n, rate, seconds, false);
    print(n, rate, r);
    if (r.sent != r.counted || r.cpuShare > 1.0 || !r.ok) break;
    kept = n;
  }
  std::printf("largest class kept up with: %d students at %.0f Hz\n", kept, rate);
  return 0;
}
