// Turns a recorded track into a GPX 1.1 track, so a flight can be shown in any
// map program.
//
// The track comes from the viewer's own reader (TrackFile), so the same lines
// count as data. Positions go from arc-seconds (longitude eastward 0..1296000) to
// decimal degrees in -180..180, altitudes from feet to metres, and each point's
// time is the start time plus the seconds accumulated up to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geodata/geo_units.h"
#include "geodata/track_file.h"

// A UTC instant to the hundredth of a second.
struct UtcTime {
  int64_t seconds = 0;  // since 1970-01-01T00:00:00Z
  int centiseconds = 0;
};

// "YYYY-MM-DDTHH:MM[:SS[.fff]]" with "Z", "+HH:MM" or "-HH:MM" (the instant is
// kept in UTC) or no zone (taken as UTC). False for anything else, including
// dates that do not exist.
bool parseIsoTime(const std::string& text, UtcTime* out);
// "2026-12-09T01:00:02Z", with ".50" before the Z when there are hundredths.
std::string formatIsoTime(const UtcTime& time);
// start plus a number of seconds, rounded to the hundredth.
UtcTime addSeconds(const UtcTime& start, double seconds);
// Seconds since 1970 rounded to the hundredth.
UtcTime utcFromSeconds(double seconds);

// Degrees from the track's arc-seconds: latitudeDegrees and longitudeDegrees of
// geo_units.h (longitude wrapped into [-180, 180)).

// Text for XML character data and attributes: & < > " ' escaped, control
// characters dropped, bytes that are not UTF-8 replaced by '?'.
std::string xmlText(const std::string& text);

struct GpxResult {
  std::string document;
  int written = 0;  // trkpt elements
  int skipped = 0;  // points with a latitude beyond the poles or a value that is not a number
};

// The whole document. No start time: points carry no <time>.
GpxResult trackToGpx(const std::vector<TrackPoint>& points, const std::string& name, const UtcTime* start);

// ---- The full-rate record of a flight's fixes (DATA/flights/<NAME>.fixes.gpx) ----
//
// GPX 1.1, one <trk> with its <name> and one <trkseg>, one <trkpt> per fix in time order:
//   <trkpt lat="DEG" lon="DEG">        degrees, 7 decimals, longitude -180..180
//     <ele>METRES</ele>                to 0.1 m; absent when the fix had no altitude
//     <time>ISO 8601 UTC</time>        as formatIsoTime writes it
//     <extensions><speed>M/S</speed><course>DEG</course></extensions>
//   </trkpt>                           speed over ground, course true (the names GPX 1.0
//                                      gave them); each absent when the fix lacked it
// The file is written as the flight goes, one point per write, and closed when it
// ends: a writer killed in flight leaves every point written and no closing tags.
struct GpxFix {
  UtcTime time;
  double latitude = 0, longitude = 0;  // degrees
  bool hasElevation = false;
  double elevationMetres = 0;
  bool hasSpeed = false;
  double speedMetresPerSecond = 0;
  bool hasCourse = false;
  double courseDegrees = 0;  // true
};

// The document up to the first <trkpt>, the text of one point, and what closes it.
std::string gpxFixesHead(const std::string& name);
std::string gpxFixPoint(const GpxFix& fix);
extern const char* const kGpxFixesTail;

class GpxFixFile {
 public:
  ~GpxFixFile();  // closes without the closing tags, as a killed writer would
  // Creates the file with its head; false (errno set) when it exists or cannot be created.
  bool create(const std::string& path, const std::string& name);
  // The point goes to the file (not a buffer of ours) before this returns.
  bool append(const GpxFix& fix);
  // The closing tags, fsync, close.
  bool finish();
  bool isOpen() const { return fd_ >= 0; }
  long points() const { return points_; }

 private:
  bool write(const std::string& text);
  int fd_ = -1;
  long points_ = 0;
};
