// The culled drawing (viewer --fast): the picture of the full drawing, pixel for
// pixel, with a frame's work limited to what can be on screen.
//
// build() runs at the first chart frame in place of buildChartLists: every static
// layer is cut into tiles (chart_tiles.h), one display list per tile, and the VOR
// and NDB symbols are indexed (spatial_index.h). Nothing is done before a frame
// needs it: a layer is cut into tiles when it is first drawn, a tile compiled when
// it is first in view, the names indexed when they are first shown.
//
// Coastlines and rivers come in levels of detail (polyline_levels.h), read from the
// levels files beside their files or, without them, simplified from the parsed
// files. A frame draws the coarsest level within half a pixel of the full one; from
// zoom 450 on (640 pixels wide) that is the full level, the picture of the full
// drawing pixel for pixel; below, lines may move by up to a pixel. indexExercises(), once the exercises' geometry is resolved,
// compiles each exercise into a list of its own and indexes them. drawChart, handed
// the tiled chart, then calls only the tiles and exercises in view and sends only
// the grid lines (in one batch), track segments, symbols and names that may touch
// it, each in the order of the full drawing.
#pragma once

#include <GL/gl.h>

#include <vector>

#include "chart_cull.h"
#include "chart_lists.h"
#include "chart_tiles.h"
#include "exercise_cull.h"
#include "ifr_exercise_set.h"
#include "map_data_set.h"
#include "polyline_levels.h"
#include "spatial_index.h"

class fntRenderer;
class fntTexFont;

class TiledChart {
 public:
  // Need the chart window's context; build keeps the pointers for drawing.
  void build(MapDataSet& data, fntRenderer* text, fntTexFont* font);
  void indexExercises(const IfrExerciseSet& set);

  // The view rectangle in the current viewport, with the culling margin, and the
  // chart units a pixel of it spans.
  ChartRect viewRect(const ChartView& view) const;
  double pixelSize(const ChartView& view) const;

  // Calls the tiles of a layer that may touch the view (list: the layer's number
  // in the full drawing: coastlines, rivers, airports, runways, navaids), of the
  // level of detail for a pixel of unitsPerPixel chart units.
  void callLayer(ChartList list, const ChartRect& view, double unitsPerPixel = 0.0) const;
  void drawSymbols(const ChartRect& view) const;
  void drawNames(NameLists names, const ChartRect& view) const;
  void drawExercises(const ChartRect& view) const;

  // Tiles of each layer (of a level of detail), and tiles compiled so far, for
  // tests and the benchmark; counting plans the layer.
  size_t tileCount(ChartList list, int level = kDetailLevelCount - 1) const;
  size_t compiledTiles() const;
  // Tiles and their primitives (lines, points) called since the last reset.
  void resetCallCounts() const { calledTiles_ = calledPrimitives_ = 0; }
  size_t calledTiles() const { return calledTiles_; }
  size_t calledPrimitives() const { return calledPrimitives_; }
  // Where the coastlines' levels came from: true when from their levels file.
  bool coastLevelsMapped() const { return coastMapped_; }

 private:
  struct Layer {
    ChartList list;
    GLenum mode = GL_LINES;
    float color[3] = {0, 0, 0};
    const DetailLevel* level = nullptr;  // coastlines and rivers
    int levelIndex = kDetailLevelCount - 1;
    bool planned = false;
    std::vector<Tile> tiles;
    std::vector<char> compiled;
    GLuint base = 0;  // first list; 0: none could be had, tiles are drawn immediately
  };
  Layer* layer(ChartList list, int level) const;
  void addLayers();
  void plan(Layer& layer) const;
  void emit(const Layer& layer, const Tile& tile) const;
  void indexNames() const;
  bool loadLevels(PolylineSet& set, PolylineLevels* levels);
  void drawNameBlock(const SpatialIndex& index, bool airports, float pointSize, const ChartRect& view) const;

  const MapDataSet* data_ = nullptr;
  fntRenderer* text_ = nullptr;
  fntTexFont* font_ = nullptr;
  TextMetrics metrics_;
  mutable std::vector<Layer> layers_;  // planned and compiled as frames need them
  PolylineLevels coastLevels_, riverLevels_;
  bool coastMapped_ = false;
  SpatialIndex vors_, ndbs_;
  mutable SpatialIndex airportNames_, navaidNames_;
  mutable bool namesIndexed_ = false;
  SpatialIndex exercises_;
  std::vector<GLuint> exerciseLists_;  // one per exercise with geometry, in order
  ExerciseEndState exerciseEnd_;
  mutable std::vector<uint32_t> scratch_;
  mutable size_t calledTiles_ = 0, calledPrimitives_ = 0;
};

// The chart font's glyph bounds (defaults widened by the font's own glyphs).
TextMetrics fontMetrics(fntTexFont* font);
