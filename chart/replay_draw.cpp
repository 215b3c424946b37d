/*
 * Draws the replay's marks with immediate-mode OpenGL: the aircraft triangle from
 * aircraftTriangle, filled in kAircraftColour and then outlined in black, and the profile window's
 * vertical time cursor.
 */
#include "replay_draw.h"

#include <GL/gl.h>

void drawAircraft(const ChartView& view, const TrackAt& at) {
  const float magnification = static_cast<float>(view.zoom + 1);
  double v[6];
  aircraftTriangle(at.x, at.y, at.courseDeg, view.zoom, v);
  glPushMatrix();
  // Scaling before translating puts a vertex at (v - centre) * (zoom + 1); the push and pop leave
  // the caller's matrix as it was.
  glScalef(magnification, magnification, 1);
  glTranslatef(static_cast<float>(-view.centreX), static_cast<float>(-view.centreY), 0);
  glDisable(GL_TEXTURE_2D);
  glColor3f(kAircraftColour[0], kAircraftColour[1], kAircraftColour[2]);
  glBegin(GL_TRIANGLES);
  for (int i = 0; i < 3; ++i) glVertex2d(v[2 * i], v[2 * i + 1]);
  glEnd();
  glLineWidth(1);
  glColor3f(0, 0, 0);
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < 3; ++i) glVertex2d(v[2 * i], v[2 * i + 1]);
  glEnd();
  glPopMatrix();
}

void drawProfileCursor(double elapsedScaled) {
  glDisable(GL_TEXTURE_2D);
  glLineWidth(1);
  glColor3f(kProfileCursorColour[0], kProfileCursorColour[1], kProfileCursorColour[2]);
  glBegin(GL_LINES);
  glVertex2d(elapsedScaled, 0);
  glVertex2d(elapsedScaled, 1000);
  glEnd();
}
