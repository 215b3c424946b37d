// A classroom on the chart (viewer --class): how each student's track looks, the
// view that holds the students who are flying, where a name goes and the status
// line with the selected student. Free of OpenGL; class_draw.h draws with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "replay_view.h"
#include "track_file.h"

// Eight colours that stay apart from each other and from everything else the chart
// draws (background, coastlines, rivers, grid, airports, navaids, names, exercises,
// the single track); the ninth student takes the first colour again with the next
// stipple pattern, and so on.
constexpr int kStudentPaletteSize = 8;
constexpr int kStudentStippleCount = 3;
struct StudentStyle {
  float colour[3];
  uint16_t stipple;  // glLineStipple pattern, factor 1
};
// A negative index is taken as 0.
StudentStyle studentStyle(int index);

// A point in chart units.
struct ChartPosition {
  double x, y;
};

// The view follow mode gives a class: centred on the middle of the box around the
// positions, at the closest zoom stop whose view holds the box with a margin (the
// panel's sliders and the names at the last points need room). The stops are the
// ends of the zoom bands (350, the closest view with the 36 NM grid, then 250 and
// 100) and, in the world band below 100, halving steps, so a class spread over a
// region is not shown as the whole world. A chart zoomed closer than 350 that still
// holds them all keeps its zoom, as follow mode does for one track. Positions that
// are not finite are left out; false when none is left.
struct ClassView {
  int centreX, centreY, zoom;
};
extern const int kClassZoomStops[];
extern const size_t kClassZoomStopCount;
// The share of the view's width and height the box may take.
constexpr double kClassViewFillX = 0.7;
constexpr double kClassViewFillY = 0.8;
bool classFollowView(const std::vector<ChartPosition>& positions, int currentZoom, ClassView* out);
// True when the box of the positions fits a view of that zoom around (centreX, centreY)
// with the margins above.
bool classViewHolds(const std::vector<ChartPosition>& positions, int centreX, int centreY, int zoom);

// A student's name at its last point: the same height on screen at every zoom
// (kStudentNamePixels in the 480-pixel start window), starting just right of the point.
constexpr double kStudentNamePixels = 14;
struct NamePlace {
  float x, y;       // start of the baseline, chart units
  float pointSize;  // chart units
};
NamePlace studentNamePlace(const TrackPoint& last, int zoom);

// The status line with a selected student: composeStatusLine's text, then
// " *** " and the name. out holds kStatusLineSize bytes; an over-long name is cut.
void composeStudentStatusLine(char* out, const char* longitudeText, const char* latitudeText,
                              int meshNm, const char* name);

// What the class layer draws of one student.
// With a cut (the replay), the track flown by then, the dot and the name at its end.
struct StudentDrawing {
  const std::vector<TrackPoint>* points;
  const char* name;
  int styleIndex;
  bool cut = false;
  TrackCut at{0, false, 0, 0};
};
