// Where a classroom's multiplayer datagrams come from: a UDP port the students'
// simulators send to (udp:[ADDR:]PORT), or a tcpdump capture of such a session
// (pcap:FILE), which replays it exactly.
//
// One call waits at most a given time and hands out what arrived, each datagram
// with its sender and its arrival time: the wall clock for a port, the capture's
// own time for a capture (so silences, and with them the ends of flights, fall
// where they fell in the session). A port already bound by another program is
// refused, never shared.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bridge/pcap_udp.h"

class DatagramSource {
 public:
  enum Status { Datagrams, Waiting, Ended, Failed };
  virtual ~DatagramSource() = default;
  virtual Status read(std::vector<UdpDatagram>* out, int timeoutMs) = 0;
  // A capture: its times are the capture's, and it may be read as fast as wished.
  virtual bool isCapture() const { return false; }
  // The time now on the source's clock (the last datagram's for a capture).
  virtual double now() const = 0;
  const std::string& error() const { return error_; }

 protected:
  std::string error_;
};

// "udp:[ADDR:]PORT" or "pcap:FILE"; null with the reason in *error.
std::unique_ptr<DatagramSource> openDatagramSource(const std::string& text, std::string* error);
