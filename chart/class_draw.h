// The class layer (viewer --class): every student's track in its own colour and
// stipple, a dot at its last point and its name beside it. Drawn over the chart
// under the same view transform as drawChart; the looks come from class_view.h.
#pragma once

#include <vector>

#include "chart_view.h"
#include "class_view.h"

class fntRenderer;
class fntTexFont;

void drawStudents(const ChartView& view, const std::vector<StudentDrawing>& students,
                  fntRenderer* text, fntTexFont* font);
