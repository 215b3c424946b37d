/*
 * Draws one chart frame in immediate-mode GL and display lists. The grid helpers send each grid
 * line as its own GL_LINES block. The culled path instead gathers the lines in view into one
 * block. drawTrack sends the stippled track as separate segments. drawChart pushes the view
 * transform, chooses the layer order by the zoom's grid mesh, calls each layer list directly or
 * through the tiled chart, and pops the transform at the end, so the caller's matrix is left
 * unchanged.
 */
#include "chart_draw.h"

#include <GL/gl.h>

#include <algorithm>

#include "chart_grid.h"
#include "chart_lists.h"
#include "tiled_chart.h"

namespace {

void gridLook() {
  glLineWidth(1);
  glColor3f(0.47f, 0.5f, 0.45f);
}

// Every grid line is its own GL_LINES block, drawn immediately each frame.
void meridianLine(int x) {
  glBegin(GL_LINES);
  glVertex2i(x, -9000);
  glVertex2i(x, 9000);
  glEnd();
}

void parallelLine(int y) {
  glBegin(GL_LINES);
  glVertex2i(-18000, y);
  glVertex2i(18000, y);
  glEnd();
}

}  // namespace

void drawGrid900() {
  gridLook();
  forEachGrid900Line(meridianLine, parallelLine);
}

void drawGrid36(double meridianFactor) {
  gridLook();
  forEachGrid36Line(meridianFactor, meridianLine, parallelLine);
}

// The 3 mesh hands its meridians over as floats, so they go through glVertex2f instead of being
// rounded to whole units like the other meshes.
void drawGrid3(double meridianFactor) {
  gridLook();
  forEachGrid3Line(
      meridianFactor,
      [](float x) {
        glBegin(GL_LINES);
        glVertex2f(x, -9000);
        glVertex2f(x, 9000);
        glEnd();
      },
      parallelLine);
}

namespace {

// The culled drawing sends the grid lines in view as one GL_LINES block: the same
// segments, so the same pixels, in one draw instead of one per line.
void drawGridInOneBlock(int mesh, double meridianFactor, const ChartRect& view) {
  gridLook();
  glBegin(GL_LINES);
  const auto meridian = [](int x) {
    glVertex2i(x, -9000);
    glVertex2i(x, 9000);
  };
  const auto parallel = [](int y) {
    glVertex2i(-18000, y);
    glVertex2i(18000, y);
  };
  // Any mesh other than 900 or 36 is drawn as the 3 mesh, matching the fallback in drawChart's
  // uncull grid.
  if (mesh == 900) {
    forEachGrid900Line(meridiansIn(view, meridian), parallelsIn(view, parallel));
  } else if (mesh == 36) {
    forEachGrid36Line(meridianFactor, meridiansIn(view, meridian), parallelsIn(view, parallel));
  } else {
    const auto meridianF = [](float x) {
      glVertex2f(x, -9000);
      glVertex2f(x, 9000);
    };
    forEachGrid3Line(meridianFactor, meridiansIn(view, meridianF), parallelsIn(view, parallel));
  }
  glEnd();
}

}  // namespace

void drawTrack(const std::vector<TrackPoint>& points, const ChartRect& view, const TrackCut* cut) {
  // Only the pattern is set here: the caller turns GL_LINE_STIPPLE on and off around this call.
  glLineStipple(1, 0x1C47);
  glColor3f(1, 0.2f, 0);
  glBegin(GL_LINES);
  // With a cut at last = 5 on ten points, end is 6 and the loop draws segments 1–2 through 4–5;
  // point 0 never starts a segment.
  const size_t end = cut ? std::min(cut->last + 1, points.size()) : points.size();
  for (size_t i = 1; i + 1 < end; ++i) {
    const TrackPoint& a = points[i];
    const TrackPoint& b = points[i + 1];
    if (!mayShow(segmentBox(a.longitude, a.latitude, b.longitude, b.latitude), view)) continue;
    glVertex2d(a.longitude, a.latitude);
    glVertex2d(b.longitude, b.latitude);
  }
  // The part of the stretch flown by the cut's time (from the second point on, as above).
  if (cut && cut->between && cut->last >= 1 && cut->last < points.size()) {
    const TrackPoint& a = points[cut->last];
    if (mayShow(segmentBox(a.longitude, a.latitude, cut->x, cut->y), view)) {
      glVertex2d(a.longitude, a.latitude);
      glVertex2d(cut->x, cut->y);
    }
  }
  glEnd();
}

void drawChart(const ChartView& view, bool namesVisible, const MapDataSet& data,
               ChartOverlay overlay, const TiledChart* tiled, ChartParts parts, const TrackCut* trackCut) {
  const ChartLayers layers = layersForZoom(view.zoom, namesVisible);
  // Zoom 0 gives a scale of 1; each step of zoom adds one to the magnification.
  const float magnification = static_cast<float>(view.zoom + 1);
  const bool all = parts == ChartParts::All;

  glPushMatrix();
  glScalef(magnification, magnification, 1);
  glTranslatef(static_cast<float>(-view.centreX), static_cast<float>(-view.centreY), 0);
  glDisable(GL_TEXTURE_2D);

  // Without a tiled chart the rect covers everywhere and the pixel size is 0, so every test passes
  // and whole lists are called.
  const ChartRect rect = tiled ? tiled->viewRect(view) : kEverywhere;
  const double pixel = tiled ? tiled->pixelSize(view) : 0.0;
  const auto layer = [tiled, &rect, pixel](ChartList list) {
    if (tiled)
      tiled->callLayer(list, rect, pixel);
    else
      glCallList(list);
  };

  const auto grid = [&] {
    if (!all) return;
    if (tiled)
      drawGridInOneBlock(layers.gridMesh, view.meridianFactor, rect);
    else if (layers.gridMesh == 900)
      drawGrid900();
    else if (layers.gridMesh == 36)
      drawGrid36(view.meridianFactor);
    else
      drawGrid3(view.meridianFactor);
  };

  // At the 900 mesh the grid lies under the airports; at finer meshes the runways go down first
  // and the grid is drawn over them.
  if (layers.gridMesh == 900) {
    grid();
    glPointSize(1);
    layer(kAirportList);
  } else if (layers.gridMesh == 36) {
    glLineWidth(3);
    layer(kRunwayList);
    grid();
    glPointSize(2);
    layer(kNavaidList);
  } else {
    glLineWidth(3);
    layer(kRunwayList);
    grid();
    if (all) {
      if (tiled)
        tiled->drawSymbols(rect);
      else
        drawNavaidSymbols(data.database);
    }
  }

  glLineWidth(1);
  layer(kCoastlineList);
  layer(kRiverList);

  // Stipple stays on only around the track, so every other line in the frame is solid.
  if (all) {
    glEnable(GL_LINE_STIPPLE);
    if (data.loaded) drawTrack(data.points, rect, trackCut);
    glDisable(GL_LINE_STIPPLE);
  }
  // The culled drawing's exercises are display lists of their own.
  if (tiled)
    tiled->drawExercises(rect);
  else if (all && overlay)
    overlay();

  // The uncull path calls the name lists for the Small and Large settings and draws nothing for
  // any other setting.
  if (tiled) {
    if (all) tiled->drawNames(layers.names, rect);  // drawn per frame, not from lists
  } else if (layers.names == NameLists::Small) {
    glCallList(kAirportNamesSmall);
    glCallList(kNavaidNamesSmall);
  } else if (layers.names == NameLists::Large) {
    glCallList(kAirportNamesLarge);
    glCallList(kNavaidNamesLarge);
  }
  glPopMatrix();
}
