/*
 * Opens the multiplayer source named "udp:[ADDR:]PORT" or "pcap:FILE" and gives the caller batches
 * of datagrams through one read interface. The UDP source binds a socket and waits up to the
 * timeout for a packet. It then takes whatever is already queued, stamping each datagram with its
 * wall-clock arrival and its numeric host:port sender. The capture source replays a pcap file 64
 * packets at a time, and its now() follows the last packet's capture time, so idle checks run on
 * the capture's clock. read reports Waiting, Datagrams, Ended or Failed; on Failed the reason is
 * kept in error_.
 */
#include "bridge/datagram_source.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

double wallClock() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class UdpSource : public DatagramSource {
 public:
  explicit UdpSource(int fd) : fd_(fd) {}
  ~UdpSource() override { ::close(fd_); }
  double now() const override { return wallClock(); }

  Status read(std::vector<UdpDatagram>* out, int timeoutMs) override {
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    // EINTR, like a timeout, returns Waiting.
    if (r < 0 && errno != EINTR) {
      error_ = std::string("udp: ") + std::strerror(errno);
      return Failed;
    }
    if (r <= 0) return Waiting;
    const size_t before = out->size();
    // Everything queued now, so a busy class is read in few wake-ups.
    for (int i = 0; i < 1024; ++i) {
      sockaddr_storage from;
      socklen_t fromLen = sizeof from;
      const ssize_t n = ::recvfrom(fd_, buffer_, sizeof buffer_, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                                   &fromLen);
      if (n < 0) break;
      UdpDatagram d;
      d.captureTime = wallClock();
      char host[NI_MAXHOST] = "?", port[NI_MAXSERV] = "0";
      ::getnameinfo(reinterpret_cast<sockaddr*>(&from), fromLen, host, sizeof host, port, sizeof port,
                    NI_NUMERICHOST | NI_NUMERICSERV);
      d.sourcePort = static_cast<uint16_t>(std::atoi(port));
      // IPv6 senders are bracketed, as in "[::1]:5000", so the port stays separable.
      d.source = (from.ss_family == AF_INET6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" + port;
      d.payload.assign(buffer_, buffer_ + n);
      out->push_back(std::move(d));
    }
    return out->size() > before ? Datagrams : Waiting;
  }

 private:
  int fd_;
  // 64 KiB holds the largest UDP payload.
  uint8_t buffer_[65536];
};

class CaptureSource : public DatagramSource {
 public:
  bool open(const std::string& path) {
    if (reader_.open(path)) return true;
    error_ = reader_.error();
    return false;
  }
  bool isCapture() const override { return true; }
  double now() const override { return now_; }

  Status read(std::vector<UdpDatagram>* out, int) override {
    // A slice at a time, so the caller's idle checks see the capture's clock move.
    for (int i = 0; i < 64; ++i) {
      UdpDatagram d;
      if (!reader_.next(&d)) {
        if (!reader_.error().empty()) {
          error_ = reader_.error();
          return Failed;
        }
        // Ended is returned only by a call that got no datagram; a call that got some returns
        // them, and the next call reports Ended.
        return i ? Datagrams : Ended;
      }
      now_ = d.captureTime;
      out->push_back(std::move(d));
    }
    return Datagrams;
  }

 private:
  PcapUdpReader reader_;
  double now_ = 0;
};

std::unique_ptr<DatagramSource> openUdp(const std::string& rest, std::string* error) {
  std::string address = "0.0.0.0", port = rest;
  // Splits at the last colon, so "[::1]:5000" gives address ::1 and port 5000. A bare "5000"
  // listens on every IPv4 address.
  const size_t colon = rest.rfind(':');
  if (colon != std::string::npos) {
    address = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
      address = address.substr(1, address.size() - 2);
  }
  // The port must be 1 to 5 digits; anything else becomes 0 and is refused, and "70000" is refused
  // by the range check.
  const int number = port.find_first_not_of("0123456789") == std::string::npos && !port.empty() && port.size() <= 5
                         ? std::atoi(port.c_str())
                         : 0;
  if (number < 1 || number > 65535) {
    *error = "udp: needs [ADDR:]PORT, with PORT 1 to 65535";
    return nullptr;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  // AI_NUMERICHOST: the address is never looked up by name.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(address.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) {
    *error = "udp: " + address + ": " + ::gai_strerror(rc);
    return nullptr;
  }
  // Only the first address found is tried.
  const int fd = ::socket(found->ai_family, found->ai_socktype, 0);
  // No SO_REUSEADDR or SO_REUSEPORT: a second listener on the port must fail
  // here, not silently take the class's packets.
  if (fd < 0 || ::bind(fd, found->ai_addr, found->ai_addrlen) != 0) {
    const int e = errno;
    *error = "udp: cannot listen on " + address + ":" + port + ": " + std::strerror(e) +
             (e == EADDRINUSE ? " (another program, or another bridge, receives on this port)" : "");
    if (fd >= 0) ::close(fd);
    ::freeaddrinfo(found);
    return nullptr;
  }
  ::freeaddrinfo(found);
  // A class at 10 Hz sends a few hundred kilobytes a second: room for a stall
  // (starting many recorders at once is one). The system caps SO_RCVBUF at its
  // rmem_max; a bridge allowed to go past it does.
  const int size = 8 << 20;
  // SO_RCVBUFFORCE needs privilege. Without it, plain SO_RCVBUF asks for the same 8 MiB within the
  // system cap.
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  return std::unique_ptr<DatagramSource>(new UdpSource(fd));
}

}  // namespace

std::unique_ptr<DatagramSource> openDatagramSource(const std::string& text, std::string* error) {
  if (text.rfind("udp:", 0) == 0) return openUdp(text.substr(4), error);
  if (text.rfind("pcap:", 0) == 0) {
    std::unique_ptr<CaptureSource> s(new CaptureSource);
    if (!s->open(text.substr(5))) {
      *error = s->error();
      return nullptr;
    }
    return s;
  }
  *error = "unknown multiplayer source " + text + " (udp:[ADDR:]PORT or pcap:FILE)";
  return nullptr;
}
