/*
 * Opens the NMEA sources named on the command line and turns each into an NmeaSource whose read()
 * appends whole lines and waits at most a given time. openNmeaSource picks a source by prefix and
 * hands the rest of the text to an opener, which parses and checks it, opens the descriptor and
 * wraps it in StreamSource (file, standard input, TCP, serial), UdpSource or GpsdSource. Each
 * source feeds its bytes through its own LineSplitter, so a line cut across two reads is joined
 * before it is handed out. Failures come back as a null source with *error set, or later as Failed
 * with error() set.
 */
#include "bridge/nmea_source.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef HAVE_LIBGPS
#include <gps.h>
#endif

void LineSplitter::push(const char* bytes, size_t count, std::vector<std::string>* lines) {
  for (size_t i = 0; i < count; ++i) {
    const char c = bytes[i];
    // '\r' and '\n' each end a line, so "\r\n" ends one line and then flushes an empty buffer,
    // which adds nothing.
    if (c == '\n' || c == '\r') {
      flush(lines);
    } else if (partial_.size() < kKeep) {
      partial_ += c;
    } else {
      ++dropped_;
    }
  }
}

// Only a non-empty partial line is added, so no source ever hands out an empty line; GpsdSource
// relies on this when it reads line[0].
void LineSplitter::flush(std::vector<std::string>* lines) {
  if (!partial_.empty()) lines->push_back(partial_);
  partial_.clear();
  dropped_ = 0;
}

namespace {

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Waits for fd to become readable: 1 ready, 0 timed out (or a signal came), -1 error.
int waitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  int r = ::poll(&p, 1, timeoutMs);
  // A signal counts as a timeout, so the caller's loop comes round again and can check its stop
  // flag.
  if (r < 0) return errno == EINTR ? 0 : -1;
  return r;
}

// A byte stream on a file descriptor: a file, standard input, a TCP socket, a tty.
class StreamSource : public NmeaSource {
 public:
  StreamSource(int fd, bool ownsFd, bool log) : fd_(fd), owns_(ownsFd), log_(log) {}
  ~StreamSource() override {
    if (owns_ && fd_ >= 0) ::close(fd_);
  }
  bool isLog() const override { return log_; }

  // A regular file always polls as readable, so a log is read as fast as the caller asks; only
  // pipes, sockets and ttys really wait here.
  Status read(std::vector<std::string>* lines, int timeoutMs) override {
    const size_t before = lines->size();
    int ready = waitReadable(fd_, timeoutMs);
    if (ready < 0) {
      error_ = systemError("poll");
      return Failed;
    }
    if (ready == 0) return Waiting;
    char buffer[65536];
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    // The serial opener leaves its descriptor non-blocking, so a read after poll can still find
    // nothing (EAGAIN); that is treated as waiting.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Waiting;
    // A pseudo-terminal or serial port whose other end hung up reads EIO.
    if (n == 0 || (n < 0 && errno == EIO)) {
      splitter_.flush(lines);
      // A last line without a line ending is handed out as Lines first. The next call reads 0
      // again, finds nothing to flush and returns Ended.
      return lines->size() > before ? Lines : Ended;
    }
    if (n < 0) {
      error_ = systemError("read");
      return Failed;
    }
    splitter_.push(buffer, static_cast<size_t>(n), lines);
    // Bytes that did not finish a line stay in splitter_ and return Waiting until their line
    // ending arrives.
    return lines->size() > before ? Lines : Waiting;
  }

 private:
  int fd_;
  bool owns_, log_;
  LineSplitter splitter_;
};

class UdpSource : public NmeaSource {
 public:
  explicit UdpSource(int fd) : fd_(fd) {}
  ~UdpSource() override { ::close(fd_); }

  Status read(std::vector<std::string>* lines, int timeoutMs) override {
    const size_t before = lines->size();
    int ready = waitReadable(fd_, timeoutMs);
    if (ready < 0) {
      error_ = systemError("poll");
      return Failed;
    }
    // Everything already queued, so a burst is not read one datagram per wait.
    while (ready > 0) {
      char buffer[65536];
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
        error_ = systemError("recv");
        return Failed;
      }
      splitter_.push(buffer, static_cast<size_t>(n), lines);
      splitter_.flush(lines);  // a sentence never spans datagrams
    }
    return lines->size() > before ? Lines : Waiting;
  }

 private:
  int fd_;
  LineSplitter splitter_;
};

#ifdef HAVE_LIBGPS
class GpsdSource : public NmeaSource {
 public:
  GpsdSource() { std::memset(&data_, 0, sizeof data_); }
  ~GpsdSource() override {
    if (open_) {
      ::gps_stream(&data_, WATCH_DISABLE, nullptr);
      ::gps_close(&data_);
    }
  }
  // open_ is set as soon as gps_open succeeds, so the destructor also closes a connection whose
  // watch request failed.
  bool open(const std::string& host, const std::string& port, std::string* error) {
    if (::gps_open(host.c_str(), port.c_str(), &data_) != 0) {
      *error = "cannot reach gpsd at " + host + ":" + port + ": " + ::gps_errstr(errno);
      return false;
    }
    open_ = true;
    // The receiver's own sentences (gpsd makes NMEA from binary receivers too).
    if (::gps_stream(&data_, WATCH_ENABLE | WATCH_NMEA, nullptr) != 0) {
      *error = "gpsd refused the watch request";
      return false;
    }
    return true;
  }

  Status read(std::vector<std::string>* lines, int timeoutMs) override {
    const size_t before = lines->size();
    // gps_waiting takes microseconds, hence the factor of 1000.
    if (!::gps_waiting(&data_, timeoutMs * 1000)) {
      // gps_waiting is also false when the daemon went away: a read tells.
      pollfd p{static_cast<int>(data_.gps_fd), POLLIN, 0};
      // A zero-timeout poll that finds the socket readable lets gps_read run, so a closed
      // connection shows up as a negative count and the source ends rather than waiting forever.
      if (::poll(&p, 1, 0) <= 0) return Waiting;
    }
    // Every response buffered so far, one line each.
    do {
      // Zeroed, with one byte kept free, so strlen always finds a terminator whatever gps_read
      // wrote.
      char message[4096] = {0};
      int n = ::gps_read(&data_, message, sizeof message - 1);
      if (n < 0) return lines->size() > before ? Lines : Ended;
      if (n == 0) break;
      std::vector<std::string> got;
      splitter_.push(message, std::strlen(message), &got);
      splitter_.flush(&got);
      // gpsd's own JSON reports (version, devices, watch) are not the receiver's.
      for (std::string& line : got)
        if (line[0] != '{') lines->push_back(std::move(line));
    } while (::gps_waiting(&data_, 0));
    return lines->size() > before ? Lines : Waiting;
  }

 private:
  gps_data_t data_;
  bool open_ = false;
  LineSplitter splitter_;
};
#endif

// A relative path as the current folder makes it, for a message.
std::string triedPath(const std::string& path) {
  char folder[4096];
  // Absolute and empty paths, and a failed getcwd, give the path unchanged. For "logs/a.nmea" in
  // /data the result is "logs/a.nmea (/data/logs/a.nmea)".
  if (path.empty() || path[0] == '/' || !::getcwd(folder, sizeof folder)) return path;
  return path + " (" + folder + "/" + path + ")";
}

// "HOST:PORT" split at the last colon; IPv6 literals in brackets.
bool hostAndPort(const std::string& text, std::string* host, std::string* port) {
  // The last colon splits, so an IPv6 address keeps its colons: "[::1]:5000" gives host "[::1]",
  // brackets stripped to "::1", and port "5000". The host may come out empty, as in ":5000";
  // callers that need one check it.
  size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  *host = text.substr(0, colon);
  *port = text.substr(colon + 1);
  if (host->size() >= 2 && host->front() == '[' && host->back() == ']') *host = host->substr(1, host->size() - 2);
  return !port->empty();
}

bool validPort(const std::string& port) {
  // At most five digits, all decimal, so atoi cannot overflow: "0" and "65536" pass the digit test
  // and fail the range test.
  if (port.empty() || port.size() > 5) return false;
  for (char c : port)
    if (c < '0' || c > '9') return false;
  const int n = std::atoi(port.c_str());
  return n >= 1 && n <= 65535;
}

std::unique_ptr<NmeaSource> openUdp(const std::string& rest, std::string* error) {
  std::string address = "0.0.0.0", port = rest;
  if (rest.find(':') != std::string::npos && !hostAndPort(rest, &address, &port)) port.clear();
  if (!validPort(port)) {
    *error = "udp: needs [ADDR:]PORT, with PORT 1 to 65535";
    return nullptr;
  }
  addrinfo hints{}, *found = nullptr;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  // AI_NUMERICSERV is safe because validPort has already made the port all digits. Only the first
  // address found is bound.
  int rc = ::getaddrinfo(address.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) {
    *error = "udp: " + address + ": " + ::gai_strerror(rc);
    return nullptr;
  }
  int fd = ::socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  if (fd >= 0) {
    // No SO_REUSEADDR nor SO_REUSEPORT: on Linux either lets two UDP sockets bind
    // one port, and the datagrams would go to one of them only.
    int size = 1 << 20;  // room for a burst of fixes while the plug-in writes
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0) {
      if (errno == EADDRINUSE)
        *error = "udp: port " + port + " is already in use on " + address +
                 " (another bridge or program receives on it; ss -ulpn 'sport = :" + port +
                 "' names it): choose another port";
      else
        *error = systemError("udp: bind " + address + ":" + port);
      ::close(fd);
      fd = -1;
    }
  } else {
    *error = systemError("udp: socket");
  }
  ::freeaddrinfo(found);
  if (fd < 0) return nullptr;
  return std::make_unique<UdpSource>(fd);
}

std::unique_ptr<NmeaSource> openTcp(const std::string& rest, std::string* error) {
  std::string host, port;
  if (!hostAndPort(rest, &host, &port) || host.empty() || !validPort(port)) {
    *error = "tcp: needs HOST:PORT, with PORT 1 to 65535";
    return nullptr;
  }
  addrinfo hints{}, *found = nullptr;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) {
    *error = "tcp: " + host + ": " + ::gai_strerror(rc);
    return nullptr;
  }
  int fd = -1;
  // Each address getaddrinfo returns is tried in turn until one connects. *error keeps the reason
  // from the last failed attempt.
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      *error = systemError("tcp: connect to " + host + ":" + port);
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) return nullptr;
  // The socket is owned and closed by the source; a TCP feed is not a log, so it is not paced.
  return std::make_unique<StreamSource>(fd, true, false);
}

// Maps a numeric rate to its termios speed constant; a rate not in the table, or -1, gives false.
bool baudRate(long baud, speed_t* out) {
  static const struct {
    long baud;
    speed_t speed;
  } rates[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
               {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
               {230400, B230400}, {460800, B460800}, {921600, B921600}};
  for (const auto& r : rates)
    if (r.baud == baud) {
      *out = r.speed;
      return true;
    }
  return false;
}

std::unique_ptr<NmeaSource> openSerial(const std::string& rest, std::string* error) {
  std::string device = rest;
  long baud = 4800;  // NMEA 0183's own rate
  // "/dev/ttyUSB0:9600" gives device "/dev/ttyUSB0" and 9600. A trailing colon with nothing after
  // it, or a tail like "96k" where strtol stops early, sets baud to -1, which baudRate refuses.
  size_t colon = rest.rfind(':');
  if (colon != std::string::npos) {
    const std::string tail = rest.substr(colon + 1);
    char* end = nullptr;
    baud = std::strtol(tail.c_str(), &end, 10);
    if (tail.empty() || *end != '\0') baud = -1;
    device = rest.substr(0, colon);
  }
  speed_t speed;
  if (device.empty() || !baudRate(baud, &speed)) {
    *error = "serial: needs DEVICE[:BAUD], BAUD one of 1200 2400 4800 9600 19200 38400 57600 115200 230400 "
             "460800 921600";
    return nullptr;
  }
  // O_NONBLOCK keeps the open from waiting on the port's modem lines. O_NOCTTY keeps the device
  // from becoming the process's controlling terminal.
  int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = systemError("serial: " + device);
    return nullptr;
  }
  termios t;
  // Fails on anything that is not a terminal, such as a plain file named by mistake.
  if (::tcgetattr(fd, &t) != 0) {
    *error = systemError("serial: " + device + " is not a terminal");
    ::close(fd);
    return nullptr;
  }
  ::cfmakeraw(&t);  // 8 data bits, no parity, no echo, no line editing
  // One stop bit, no parity and no hardware flow control. CLOCAL ignores the modem lines and CREAD
  // turns the receiver on.
  t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  // One byte is enough to end a read, with no inter-byte timer; waiting is left to poll in
  // StreamSource.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    *error = systemError("serial: " + device + ": cannot set " + std::to_string(baud) + " baud 8N1");
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<StreamSource>(fd, true, false);
}

std::unique_ptr<NmeaSource> openGpsd(const std::string& rest, std::string* error) {
  // gpsd's usual address. "gpsd:HOST" replaces only the host, and "gpsd:HOST:PORT" replaces both.
  std::string host = "localhost", port = "2947";
  if (!rest.empty()) {
    if (rest.find(':') != std::string::npos) {
      // The return value is not needed: an empty port from a trailing colon is caught by validPort
      // below.
      hostAndPort(rest, &host, &port);
      if (!validPort(port)) {
        *error = "gpsd: needs gpsd[:HOST[:PORT]], with PORT 1 to 65535";
        return nullptr;
      }
    } else {
      host = rest;
    }
  }
#ifdef HAVE_LIBGPS
  auto source = std::make_unique<GpsdSource>();
  if (!source->open(host, port, error)) return nullptr;
  return source;
#else
  *error = "gpsd: this orvandel-host was built without libgps (Debian libgps-dev)";
  return nullptr;
#endif
}

}  // namespace

// Decided when the program is built, by whether HAVE_LIBGPS was defined.
bool nmeaHaveGpsd() {
#ifdef HAVE_LIBGPS
  return true;
#else
  return false;
#endif
}

std::unique_ptr<NmeaSource> openNmeaSource(const std::string& sourceText, std::string* error) {
  auto after = [&](const char* prefix) { return sourceText.substr(std::strlen(prefix)); };
  // rfind(prefix, 0) == 0 is a starts-with test. The prefixes do not overlap, so the order of the
  // tests does not change the outcome.
  if (sourceText.rfind("file:", 0) == 0) {
    const std::string path = after("file:");
    // Standard input is descriptor 0, is not closed by the source and counts as a log.
    if (path == "-") return std::make_unique<StreamSource>(0, false, true);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      *error = systemError("file: " + triedPath(path));
      return nullptr;
    }
    return std::make_unique<StreamSource>(fd, true, true);
  }
  if (sourceText.rfind("udp:", 0) == 0) return openUdp(after("udp:"), error);
  if (sourceText.rfind("tcp:", 0) == 0) return openTcp(after("tcp:"), error);
  if (sourceText.rfind("serial:", 0) == 0) return openSerial(after("serial:"), error);
  if (sourceText == "gpsd") return openGpsd("", error);
  if (sourceText.rfind("gpsd:", 0) == 0) return openGpsd(after("gpsd:"), error);
  *error = "unknown source " + sourceText;
  // Text that is an existing path, or that has no colon but has a '.' or '/' (as "track.nmea"
  // does), is taken to be a file missing its prefix. Anything else gets the list of accepted
  // forms.
  struct stat st;
  if (::stat(sourceText.c_str(), &st) == 0 ||
      (sourceText.find(':') == std::string::npos && sourceText.find_first_of("./") != std::string::npos))
    *error += " (for a log file, write file:" + sourceText + ")";
  else
    *error += " (file:PATH, udp:[ADDR:]PORT, tcp:HOST:PORT, serial:DEVICE[:BAUD], gpsd[:HOST[:PORT]])";
  return nullptr;
}
