// UDP datagrams out of a packet capture, so a recorded class replays exactly as
// it was flown (`tcpdump -i any -w class.pcap udp port 5000`).
//
// libpcap reads the file; this walks the link layers tcpdump writes (Ethernet
// with or without VLAN tags, Linux "any" cooked v1 and v2, BSD loopback, raw IP)
// and IPv4 or IPv6 down to UDP. Fragments past the first, other protocols and
// packets cut short by the capture's snap length are counted and skipped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct UdpDatagram {
  double captureTime = 0;   // seconds since 1970, from the capture
  std::string source;       // "ADDR:PORT"
  uint16_t sourcePort = 0, destinationPort = 0;
  std::vector<uint8_t> payload;
};

class PcapUdpReader {
 public:
  PcapUdpReader();
  ~PcapUdpReader();
  // False with error() set when libpcap cannot read the file or its link type
  // is not one of the above.
  bool open(const std::string& path);
  // The next UDP datagram to destinationPort (any port when 0); false at the end
  // of the capture or on a read error (error() non-empty then).
  bool next(UdpDatagram* out, uint16_t destinationPort = 0);
  const std::string& error() const { return error_; }
  long skipped() const { return skipped_; }  // packets that held no whole UDP datagram

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
  long skipped_ = 0;
};

// The UDP datagram inside one captured frame of the given libpcap link type
// (DLT_*). False when the frame holds none. Plain function for the tests.
bool udpFromFrame(int linkType, const uint8_t* frame, size_t size, UdpDatagram* out);
