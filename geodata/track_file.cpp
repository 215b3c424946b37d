/*
 * Reads a track file into TrackPoints: load() scans each line for four numbers, keeps a running
 * sum of the time field, converts positions to chart units, then scaleForProfile sets the profile
 * values. The constructor and reload() only store a path that fits fileName and then call load().
 * The shared maxAltitude is raised by every data line read, even in a file that is refused
 * afterwards.
 */
#include "track_file.h"

#include <cstdio>
#include <cstring>

#include "geo_units.h"
#include "simpath.h"

double TrackFile::maxAltitude = 0.0;

namespace {

// Copies path into name when it fits; false (name untouched) when it does not.
bool setName(char (&name)[260], const char* path) {
  // A null path stores the empty name, which load() then refuses.
  if (!path) path = "";
  size_t len = std::strlen(path);
  // A length of 260 needs 261 bytes with the terminator, so the longest path accepted is 259
  // characters.
  if (len >= sizeof name) return false;
  std::memcpy(name, path, len + 1);
  return true;
}

}  // namespace

TrackFile::TrackFile(const char* path, std::FILE* messageStream) : loaded(false), messages(messageStream) {
  fileName[0] = '\0';
  if (setName(fileName, path)) load();
}

TrackFile::~TrackFile() = default;

bool TrackFile::reload(const char* path) {
  loaded = false;
  if (!setName(fileName, path)) return false;
  return load();
}

bool TrackFile::load() {
  loaded = false;
  if (fileName[0] == '\0') return false;
  std::FILE* f = simpath::open(fileName, "r");
  // This returns before points are cleared, so a file that cannot be opened leaves the previous
  // points in place.
  if (!f) return false;

  double running = 0.0;
  points.clear();
  int lastScan = 0;
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    double lat = 0.0, lon = 0.0, alt = 0.0;
    float dt = 0.0f;
    lastScan = std::sscanf(line, "%lf %lf %lf %f", &lat, &lon, &alt, &dt);
    if (lastScan != 4) continue;
    if (alt > maxAltitude) maxAltitude = alt;
    running += dt;
    TrackPoint p{};
    p.rawLatitude = lat;
    p.rawLongitude = lon;
    p.altitude = alt;
    p.elapsed = running;
    p.latitude = chartYFromArcSeconds(lat);
    p.longitude = chartXFromArcSeconds(lon);
    points.push_back(p);
  }
  std::fclose(f);

  // Only the last line's scan counts, and an empty file leaves 0 here. A refused file keeps the
  // points it did read.
  if (lastScan != 4) {
    if (messages) std::fputs("No user data : bad file format !\n", messages);
    return false;
  }

  scaleForProfile(points, maxAltitude);
  loaded = true;
  return true;
}

void scaleForProfile(std::vector<TrackPoint>& points, double maxAltitude) {
  if (points.empty()) return;
  // With a maxAltitude of 4000 the scale is 5000, so 2500 ft maps to 500.
  double altitudeScale = maxAltitude + 1000;
  double timeScale = points.back().elapsed;
  for (TrackPoint& p : points) {
    p.altitudeScaled = p.altitude * 1000 / altitudeScale;
    // A track of no duration sits at the profile's left edge rather than at 0/0.
    p.elapsedScaled = timeScale != 0 ? p.elapsed * 1000 / timeScale : 0.0;
  }
}
