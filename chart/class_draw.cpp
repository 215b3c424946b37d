/*
 * Draws the class layer under the chart's view transform. For each student it draws a stippled
 * line strip of the track up to the cut, a 6-pixel dot at the current position, and the name
 * placed by studentNamePlace in the texture font. drawStudents restores a line width of 1 and a
 * point size of 1 afterwards.
 */
#include "class_draw.h"

#include <GL/gl.h>
#include <plib/fnt.h>

#include <algorithm>

namespace {

void drawOne(const StudentDrawing& s, int zoom, fntRenderer* text, fntTexFont* font) {
  const std::vector<TrackPoint>& points = *s.points;
  if (points.empty()) return;
  const StudentStyle style = studentStyle(s.styleIndex);
  glColor3f(style.colour[0], style.colour[1], style.colour[2]);
  // Two pixels wide: the students' tracks are what a classroom chart is for.
  glLineWidth(2);
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(1, style.stipple);
  // A cut past the end is clamped to the track's size, so end is never beyond the points.
  const size_t end = s.cut ? std::min(s.at.last + 1, points.size()) : points.size();
  // The current position is the last point included, or the spot between points when the cut falls
  // inside a stretch. That spot also closes the strip.
  TrackPoint now = points[end - 1];
  if (s.cut && s.at.between) {
    now.longitude = s.at.x;
    now.latitude = s.at.y;
  }
  glBegin(GL_LINE_STRIP);
  for (size_t i = 0; i < end; ++i) glVertex2d(points[i].longitude, points[i].latitude);
  if (s.cut && s.at.between) glVertex2d(now.longitude, now.latitude);
  glEnd();
  glDisable(GL_LINE_STIPPLE);
  // Where the student is now.
  glPointSize(6);
  glBegin(GL_POINTS);
  glVertex2d(now.longitude, now.latitude);
  glEnd();

  const NamePlace place = studentNamePlace(now, zoom);
  // Texturing is on only for the glyphs, so the lines and dots drawn before and after are
  // untextured.
  glEnable(GL_TEXTURE_2D);
  text->setFont(font);
  text->setPointSize(place.pointSize);
  text->begin();
  text->start2f(place.x, place.y);
  text->puts(s.name);
  text->end();
  glDisable(GL_TEXTURE_2D);
}

}  // namespace

void drawStudents(const ChartView& view, const std::vector<StudentDrawing>& students,
                  fntRenderer* text, fntTexFont* font) {
  if (students.empty()) return;
  const float magnification = static_cast<float>(view.zoom + 1);
  glPushMatrix();
  glScalef(magnification, magnification, 1);
  glTranslatef(static_cast<float>(-view.centreX), static_cast<float>(-view.centreY), 0);
  glDisable(GL_TEXTURE_2D);
  for (const StudentDrawing& s : students) drawOne(s, view.zoom, text, font);
  // drawOne leaves a width of 2 and a point size of 6, so both are reset once here for the layers
  // drawn later.
  glLineWidth(1);
  glPointSize(1);
  glPopMatrix();
}
