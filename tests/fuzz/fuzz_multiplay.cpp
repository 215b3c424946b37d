// FlightGear's multiplayer datagrams: every outcome named, every position on
// the earth and inside the ranges the recording takes.
#include <cmath>

#include "bridge/fg_multiplay.h"
#include "fuzz_entries.h"

std::string fuzzMultiplay(const uint8_t* data, size_t size) {
  fgmp::Position pos;
  const fgmp::Outcome outcome = fgmp::decode(data, size, &pos);
  if (static_cast<int>(outcome) < 0 || outcome >= fgmp::Outcome::Count) return "outcome out of range";
  if (outcome != fgmp::Outcome::Position) return "";
  if (pos.callsign.size() >= fgmp::kCallsignSize) return "callsign without room for its NUL";
  if (pos.model.size() > fgmp::kModelSize) return "model longer than its field";
  if (!(pos.latitudeDeg >= -90 && pos.latitudeDeg <= 90) || !(pos.longitudeDeg >= -180 && pos.longitudeDeg <= 180))
    return "position out of range";
  if (!std::isfinite(pos.heightFt) || !std::isfinite(pos.simTime)) return "height or time not finite";
  return "";
}
