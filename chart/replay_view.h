// The track at a moment of its flight, for the replay: where the aircraft was, where
// it was heading and how much of the track was flown by then. Free of OpenGL;
// replay_draw.h draws with it.
#pragma once

#include <cstddef>
#include <vector>

#include "track_file.h"

// The index of the last point whose elapsed time is at or before t (binary search:
// seeking in a long track costs a logarithm, not a walk). 0 when t is before the
// first point; points.size() - 1 after the last. The track must be non-empty, with
// elapsed times that never decrease (running sums of the file's non-negative steps;
// a negative step is taken where it falls, the search stays within the vector).
size_t lastPointAtOrBefore(const std::vector<TrackPoint>& points, double t);

// The aircraft at time t: position in chart units, interpolated linearly in time
// between the two points around t (clamped to the first and last point), altitude
// and profile abscissa interpolated alike, and the course on the chart, in degrees
// clockwise from chart north (+y), of the stretch it is on (the stretch before the
// last point at the end; for points that coincide, the nearest stretch before or
// after that moves; 0 for a track that never moves).
struct TrackAt {
  size_t last = 0;       // lastPointAtOrBefore
  bool between = false;  // t falls strictly inside the stretch last..last+1
  double x = 0, y = 0;   // chart units
  double altitude = 0;   // feet
  double elapsedScaled = 0;
  double courseDeg = 0;
};
// False for an empty track.
bool trackAt(const std::vector<TrackPoint>& points, double t, TrackAt* out);

// How much of a track to draw: the points up to `last`, then, when `between`, on to
// (x, y). The whole track is {points.size() - 1, false}.
struct TrackCut {
  size_t last;
  bool between;
  double x, y;
};
inline TrackCut cutOf(const TrackAt& a) { return TrackCut{a.last, a.between, a.x, a.y}; }

// The aircraft symbol, a triangle pointing along the course whose centroid is the
// position (so its drawn pixels centre there): nose kNose pixels ahead, the two tail
// corners kTail behind and kHalfSpan to either side, scaled for the 480-pixel start
// window at that zoom as the students' names are. Six numbers: nose, left, right.
constexpr double kAircraftNosePixels = 12;
constexpr double kAircraftTailPixels = 6;
constexpr double kAircraftHalfSpanPixels = 7;
void aircraftTriangle(double x, double y, double courseDeg, int zoom, double out[6]);
