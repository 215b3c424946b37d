// The debrief's GPX reader: any bytes give points or a reason, never a crash.
// What it keeps must be usable as a flight: placed positions, times that run
// forward from 0, UTC beside each.
#include <cmath>
#include <string>

#include "flight_record.h"
#include "fuzz_entries.h"

std::string fuzzGpx(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  FlightRecord record;
  std::string error;
  if (!readGpxRecord(text, &record, &error)) {
    if (error.empty()) return "refused without a reason";
    return record.samples.empty() ? "" : "refused but kept points";
  }
  if (record.samples.empty()) return "accepted without a point";
  if (record.samples.front().t != 0) return "elapsed time does not start at 0";
  for (size_t i = 0; i < record.samples.size(); ++i) {
    const TrackSample& s = record.samples[i];
    if (!(std::fabs(s.pos.lat) <= 90) || !(s.pos.lon >= -180 && s.pos.lon <= 180)) return "position out of range";
    if (!std::isfinite(s.utc) || !std::isfinite(s.t)) return "time not finite";
    if (i > 0 && !(s.t > record.samples[i - 1].t)) return "time does not run forward";
  }
  return "";
}
