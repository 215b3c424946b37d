// The replay's marks: the aircraft symbol on the chart (under the chart's view
// transform, drawn over everything else) and the time cursor in the profile window.
#pragma once

#include "chart_view.h"
#include "replay_view.h"

// White with a black edge: no layer of the chart is white (the VOR symbols' cross,
// the nearest, is a pale yellow), and it stands out from every student's colour.
const float kAircraftColour[3] = {1.0f, 1.0f, 1.0f};

void drawAircraft(const ChartView& view, const TrackAt& at);

// A vertical line at the profile abscissa (0..1000) from the time axis to the top.
const float kProfileCursorColour[3] = {1.0f, 1.0f, 1.0f};
void drawProfileCursor(double elapsedScaled);
