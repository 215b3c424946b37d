/*
 * Pulls UDP datagrams out of a capture file, one per call to PcapUdpReader::next. open reads the
 * file header with libpcap and accepts only the link types udpFromFrame knows. next reads frames
 * in order; udpFromFrame finds the network-layer start for the link type, fromIp checks the IPv4
 * or IPv6 header, and fromUdp checks the UDP length and copies the payload. Frames that yield no
 * datagram are counted in skipped_, and datagrams to a port other than the one asked for are
 * passed over without being counted.
 */
#include "bridge/pcap_udp.h"

#include <arpa/inet.h>
#include <pcap/pcap.h>

#include <cstdio>

namespace {

// Network byte order: the first byte is the high one.
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

constexpr uint16_t kIpv4 = 0x0800, kIpv6 = 0x86dd, kVlan = 0x8100, kQinQ = 0x88a8;
constexpr uint8_t kUdp = 17;

bool fromUdp(const uint8_t* p, size_t size, const std::string& address, UdpDatagram* out) {
  if (size < 8) return false;
  const uint16_t length = be16(p + 4);
  // The UDP length covers its own 8-byte header, so anything shorter is damaged, and anything
  // longer than the bytes present was cut by the capture.
  if (length < 8 || length > size) return false;
  out->sourcePort = be16(p);
  out->destinationPort = be16(p + 2);
  out->source = address + ":" + std::to_string(out->sourcePort);
  out->payload.assign(p + 8, p + length);
  return true;
}

bool fromIp(const uint8_t* p, size_t size, UdpDatagram* out) {
  if (size < 1) return false;
  char text[INET6_ADDRSTRLEN] = "";
  if ((p[0] >> 4) == 4) {
    if (size < 20) return false;
    // The low nibble counts 32-bit words, so a header without options gives 5 * 4 = 20 bytes.
    const size_t header = (p[0] & 0x0f) * 4u;
    const size_t total = be16(p + 2);
    // A fragmented datagram is refused in every piece: later pieces by their nonzero offset, the
    // first by its more-fragments flag.
    const bool laterFragment = (be16(p + 6) & 0x1fff) != 0;
    const bool moreFragments = (p[6] & 0x20) != 0;
    if (header < 20 || total < header || total > size || p[9] != kUdp || laterFragment || moreFragments)
      return false;
    inet_ntop(AF_INET, p + 12, text, sizeof text);
    // The total length bounds the UDP data, so Ethernet padding after the packet is not taken as
    // payload.
    return fromUdp(p + header, total - header, text, out);
  }
  if ((p[0] >> 4) == 6) {
    // Extension headers are not followed: a class's datagrams carry none.
    if (size < 40 || p[6] != kUdp) return false;
    const size_t payload = be16(p + 4);
    if (40 + payload > size) return false;
    inet_ntop(AF_INET6, p + 8, text, sizeof text);
    return fromUdp(p + 40, payload, std::string("[") + text + "]", out);
  }
  return false;
}

bool fromEtherType(uint16_t type, const uint8_t* p, size_t size, UdpDatagram* out) {
  return (type == kIpv4 || type == kIpv6) && fromIp(p, size, out);
}

}  // namespace

bool udpFromFrame(int linkType, const uint8_t* frame, size_t size, UdpDatagram* out) {
  switch (linkType) {
    case DLT_EN10MB: {
      if (size < 14) return false;
      size_t at = 12;
      uint16_t type = be16(frame + at);
      // Each 802.1Q or 802.1ad tag adds 4 bytes. With one tag the type is read at 16 and the IP
      // header starts at 18. The size check makes sure the next type field can be read.
      while ((type == kVlan || type == kQinQ) && size >= at + 6) {
        at += 4;
        type = be16(frame + at);
      }
      return at + 2 <= size && fromEtherType(type, frame + at + 2, size - at - 2, out);
    }
    case DLT_LINUX_SLL:
      return size >= 16 && fromEtherType(be16(frame + 14), frame + 16, size - 16, out);
    case DLT_LINUX_SLL2:
      return size >= 20 && fromEtherType(be16(frame), frame + 20, size - 20, out);
    case DLT_NULL:
    case DLT_LOOP:
      // A 4-byte address family whose byte order and IPv6 number vary by the
      // capturing system: the IP header's own version says which.
      return size >= 4 && fromIp(frame + 4, size - 4, out);
    case DLT_RAW:
#ifdef DLT_IPV4
    case DLT_IPV4:
    case DLT_IPV6:
#endif
      return fromIp(frame, size, out);
    default:
      return false;
  }
}

struct PcapUdpReader::Impl {
  pcap_t* pcap = nullptr;
  int linkType = 0;
};

PcapUdpReader::PcapUdpReader() : impl_(new Impl) {}

PcapUdpReader::~PcapUdpReader() {
  if (impl_->pcap) pcap_close(impl_->pcap);
}

bool PcapUdpReader::open(const std::string& path) {
  char errbuf[PCAP_ERRBUF_SIZE] = "";
  impl_->pcap = pcap_open_offline(path.c_str(), errbuf);
  if (!impl_->pcap) {
    error_ = path + ": " + errbuf;
    return false;
  }
  impl_->linkType = pcap_datalink(impl_->pcap);
  switch (impl_->linkType) {
    case DLT_EN10MB: case DLT_LINUX_SLL: case DLT_LINUX_SLL2: case DLT_NULL: case DLT_LOOP: case DLT_RAW:
#ifdef DLT_IPV4
    case DLT_IPV4: case DLT_IPV6:
#endif
      return true;
    default: {
      const char* name = pcap_datalink_val_to_name(impl_->linkType);
      error_ = path + ": link type " + (name ? name : std::to_string(impl_->linkType)) + " is not read";
      return false;
    }
  }
}

bool PcapUdpReader::next(UdpDatagram* out, uint16_t destinationPort) {
  if (!impl_->pcap) return false;
  for (;;) {
    struct pcap_pkthdr* header = nullptr;
    const u_char* frame = nullptr;
    const int r = pcap_next_ex(impl_->pcap, &header, &frame);
    if (r == PCAP_ERROR_BREAK) return false;
    if (r < 0) {
      error_ = pcap_geterr(impl_->pcap);
      return false;
    }
    // pcap_next_ex returns 0 only on a live timeout; PCAP_ERROR_BREAK marks the end of an offline
    // file.
    if (r == 0) continue;  // only live captures time out
    // caplen is the number of bytes actually captured, so a frame cut by the snap length fails the
    // length checks and is counted here.
    if (!udpFromFrame(impl_->linkType, frame, header->caplen, out)) {
      ++skipped_;
      continue;
    }
    if (destinationPort && out->destinationPort != destinationPort) continue;
    out->captureTime = header->ts.tv_sec + header->ts.tv_usec * 1e-6;
    return true;
  }
}
