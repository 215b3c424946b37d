/*
 * Finds where a recorded track stands at a given elapsed time. A binary search picks the last
 * point reached, and trackAt interpolates position, altitude and profile abscissa toward the next
 * point. The course comes from the nearest stretch that moves. aircraftTriangle then turns that
 * position and course into the symbol's three corners in chart units.
 */
#include "replay_view.h"

#include <algorithm>
#include <cmath>

#include "chart_view.h"

size_t lastPointAtOrBefore(const std::vector<TrackPoint>& points, double t) {
  if (points.empty()) return 0;
  // upper_bound wants a sorted range; on a range with a step back it still returns
  // an index inside it, which is all the drawing needs.
  const auto it = std::upper_bound(points.begin(), points.end(), t,
                                   [](double v, const TrackPoint& p) { return v < p.elapsed; });
  // Example: with elapsed 0, 10 and 20 and t = 15, upper_bound stops at index 2, giving 1; with t
  // = -5 it stops at begin, giving 0.
  return it == points.begin() ? 0 : static_cast<size_t>(it - points.begin()) - 1;
}

namespace {

bool moves(const TrackPoint& a, const TrackPoint& b) { return a.longitude != b.longitude || a.latitude != b.latitude; }

double courseOf(const TrackPoint& a, const TrackPoint& b) {
  // Passing the east offset first and the north offset second gives the angle clockwise from +y: a
  // step due east (dx 1, dy 0) gives 90, and due west gives -90, turned into 270.
  const double deg = std::atan2(b.longitude - a.longitude, b.latitude - a.latitude) * 180.0 / M_PI;
  return deg < 0 ? deg + 360.0 : deg;
}

// The course on the stretch starting at i, or the nearest one that moves.
double courseNear(const std::vector<TrackPoint>& points, size_t i) {
  const size_t n = points.size();
  for (size_t j = i; j + 1 < n; ++j)
    if (moves(points[j], points[j + 1])) return courseOf(points[j], points[j + 1]);
  // Searches back from i for a moving stretch that ends at or before it; std::min keeps the start
  // inside the vector.
  for (size_t j = std::min(i, n - 1); j > 0; --j)
    if (moves(points[j - 1], points[j])) return courseOf(points[j - 1], points[j]);
  return 0;
}

}  // namespace

bool trackAt(const std::vector<TrackPoint>& points, double t, TrackAt* out) {
  if (points.empty()) return false;
  const size_t n = points.size();
  TrackAt a;
  a.last = lastPointAtOrBefore(points, t);
  const TrackPoint& p = points[a.last];
  a.x = p.longitude;
  a.y = p.latitude;
  a.altitude = p.altitude;
  a.elapsedScaled = p.elapsedScaled;
  if (a.last + 1 < n && t > p.elapsed) {
    const TrackPoint& q = points[a.last + 1];
    const double span = q.elapsed - p.elapsed;
    // A zero or negative span (points sharing a time) gives f = 0 instead of dividing; min caps f
    // at 1. Example: p at 10 s, q at 20 s and t = 12.5 give f = 0.25.
    const double f = span > 0 ? std::min(1.0, (t - p.elapsed) / span) : 0.0;
    a.between = f > 0;
    a.x = p.longitude + f * (q.longitude - p.longitude);
    a.y = p.latitude + f * (q.latitude - p.latitude);
    a.altitude = p.altitude + f * (q.altitude - p.altitude);
    a.elapsedScaled = p.elapsedScaled + f * (q.elapsedScaled - p.elapsedScaled);
  }
  // At the last point the forward search finds no stretch, so it falls to the backward loop and
  // takes the stretch ending there.
  a.courseDeg = courseNear(points, a.last + 1 < n ? a.last : n - 1);
  *out = a;
  return true;
}

void aircraftTriangle(double x, double y, double courseDeg, int zoom, double out[6]) {
  // The 480-pixel start window spans 2 * kChartHalfHeight chart units, divided by (zoom + 1) as
  // the chart magnifies.
  const double unitsPerPixel = 2 * kChartHalfHeight / 480.0 / (zoom + 1.0);
  const double r = courseDeg * M_PI / 180.0;
  const double dx = std::sin(r) * unitsPerPixel, dy = std::cos(r) * unitsPerPixel;  // ahead, one pixel
  // right of the course, one pixel: (dy, -dx)
  out[0] = x + kAircraftNosePixels * dx;
  out[1] = y + kAircraftNosePixels * dy;
  out[2] = x - kAircraftTailPixels * dx - kAircraftHalfSpanPixels * dy;
  out[3] = y - kAircraftTailPixels * dy + kAircraftHalfSpanPixels * dx;
  out[4] = x - kAircraftTailPixels * dx + kAircraftHalfSpanPixels * dy;
  out[5] = y - kAircraftTailPixels * dy - kAircraftHalfSpanPixels * dx;
}
