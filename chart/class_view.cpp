#include "class_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart_text.h"
#include "chart_view.h"

namespace {

// RGB, 0..1: magenta, blue, pink, maroon, sky blue, purple, rose, lavender. Chosen
// by their distances (CIELAB) from each other and from the chart's colours; white
// was left out, as the VOR symbol's cross is nearly white.
const float kPalette[kStudentPaletteSize][3] = {
    {1.0f, 0.0f, 1.0f},   {0.0f, 0.0f, 1.0f},     {1.0f, 0.588f, 0.784f}, {0.471f, 0.0f, 0.118f},
    {0.0f, 0.667f, 1.0f}, {0.431f, 0.0f, 0.549f}, {1.0f, 0.0f, 0.471f},   {0.784f, 0.667f, 1.0f},
};

// Solid for the first eight, then dashes, then long dashes with dots; none is the
// single track's 0x1C47.
const uint16_t kStipples[kStudentStippleCount] = {0xFFFF, 0x0F0F, 0x27FF};

}  // namespace

StudentStyle studentStyle(int index) {
  if (index < 0) index = 0;
  StudentStyle s;
  const int colour = index % kStudentPaletteSize;
  for (int i = 0; i < 3; ++i) s.colour[i] = kPalette[colour][i];
  s.stipple = kStipples[(index / kStudentPaletteSize) % kStudentStippleCount];
  return s;
}

const int kClassZoomStops[] = {350, 250, 100, 50, 25, 12, 6, 3, 1, 0};
const size_t kClassZoomStopCount = sizeof kClassZoomStops / sizeof kClassZoomStops[0];

namespace {

bool usable(const ChartPosition& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= 1e6 && std::fabs(p.y) <= 1e6;
}

struct Box {
  double minX, maxX, minY, maxY;
};

bool boxOf(const std::vector<ChartPosition>& positions, Box* box) {
  bool any = false;
  for (const ChartPosition& p : positions) {
    if (!usable(p)) continue;
    if (!any) *box = Box{p.x, p.x, p.y, p.y};
    box->minX = std::min(box->minX, p.x);
    box->maxX = std::max(box->maxX, p.x);
    box->minY = std::min(box->minY, p.y);
    box->maxY = std::max(box->maxY, p.y);
    any = true;
  }
  return any;
}

bool holds(const Box& b, int centreX, int centreY, int zoom) {
  const double halfW = kClassViewFillX * kChartHalfWidth / (zoom + 1.0);
  const double halfH = kClassViewFillY * kChartHalfHeight / (zoom + 1.0);
  return b.minX >= centreX - halfW && b.maxX <= centreX + halfW && b.minY >= centreY - halfH &&
         b.maxY <= centreY + halfH;
}

}  // namespace

bool classViewHolds(const std::vector<ChartPosition>& positions, int centreX, int centreY, int zoom) {
  Box b;
  return boxOf(positions, &b) && holds(b, centreX, centreY, zoom);
}

bool classFollowView(const std::vector<ChartPosition>& positions, int currentZoom, ClassView* out) {
  Box b;
  if (!boxOf(positions, &b)) return false;
  // Truncated as the single track's follow centre is.
  out->centreX = static_cast<int>((b.minX + b.maxX) / 2);
  out->centreY = static_cast<int>((b.minY + b.maxY) / 2);
  if (currentZoom > kClassZoomStops[0] && holds(b, out->centreX, out->centreY, currentZoom)) {
    out->zoom = currentZoom;
    return true;
  }
  out->zoom = 0;
  for (int stop : kClassZoomStops) {
    if (holds(b, out->centreX, out->centreY, stop)) {
      out->zoom = stop;
      break;
    }
  }
  return true;
}

NamePlace studentNamePlace(const TrackPoint& last, int zoom) {
  // Chart units per pixel of the 480-pixel window at this magnification.
  const double unitsPerPixel = 2 * kChartHalfHeight / 480.0 / (zoom + 1.0);
  NamePlace n;
  n.pointSize = static_cast<float>(kStudentNamePixels * unitsPerPixel);
  n.x = static_cast<float>(last.longitude + 6 * unitsPerPixel);
  n.y = static_cast<float>(last.latitude - 4 * unitsPerPixel);
  return n;
}

void composeStudentStatusLine(char* out, const char* longitudeText, const char* latitudeText,
                              int meshNm, const char* name) {
  std::snprintf(out, kStatusLineSize, "%s %s *** %03d NM *** %s", longitudeText, latitudeText, meshNm,
                name);
}
