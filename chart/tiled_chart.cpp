/*
 * Implements the culled chart drawing. build reads the coastline and river levels of detail,
 * compiles the navaid symbols, registers one layer per list and level, and indexes the VOR and NDB
 * symbol boxes. layer() has a layer planned into tiles the first time it finds it. callLayer
 * compiles each tile into its own display list the first time it is in view. emit supplies the
 * vertices for both the compiled and the immediate path. Names are indexed on first use and
 * exercises are compiled by indexExercises, and each is drawn only for the boxes a SpatialIndex
 * query returns. Every query fills the shared scratch_, so its results last only until the next
 * query.
 */
#include "tiled_chart.h"

#include <plib/fnt.h>

#include <algorithm>
#include <cmath>

#include "chart_text.h"
#include "exercise_draw.h"
#include "geo_units.h"
#include "simpath.h"

namespace {

// Primitives per tile: at the highest zooms a frame calls a few tiles of at most
// this many lines or points; at zoom 0 a world-wide layer is a few hundred calls.
const uint32_t kTileCapacity = 1024;

// A symbol's cross reaches one chart unit from its navaid, however it is turned.
const double kSymbolRadius = 1.0;

// Both ends of a runway in chart units, converted from the record's arc seconds. plan and emit
// both use it, so a runway's tile position and its drawn line agree.
struct RunwayEnds {
  double x1, y1, x2, y2;
};
RunwayEnds runwayEnds(const RunwayRecord& r) {
  return {chartXFromArcSeconds(r.longitude1), chartYFromArcSeconds(r.latitude1),
          chartXFromArcSeconds(r.longitude2), chartYFromArcSeconds(r.latitude2)};
}

// Where the name lists start each label, and what they write.
float airportNameX(const AirportRecord& a) { return static_cast<float>(a.longitude + 1); }
// Airport names start one unit right of and one unit below the airport, and navaid names one unit
// above the navaid. indexNames and drawNameBlock share these helpers, so the indexed boxes match
// the drawn labels.
float airportNameY(const AirportRecord& a) { return static_cast<float>(a.latitude - 1); }
float navaidNameX(const NavaidRecord& n) { return static_cast<float>(n.longitude); }
float navaidNameY(const NavaidRecord& n) { return static_cast<float>(n.latitude + 1); }

}  // namespace

// Starts from TextMetrics' defaults and widens them with the bounds of each glyph the font has for
// codes 1 to 255. advance becomes the font's gap plus the largest absolute width or side seen, but
// never less than the default. With no font the defaults come back unchanged.
TextMetrics fontMetrics(fntTexFont* font) {
  TextMetrics m;
  if (font == nullptr) return m;
  double widest = std::fabs(font->getWidth());
  for (int c = 1; c < 256; ++c) {
    float wid = 0, left = 0, right = 0, bottom = 0, top = 0;
    if (!font->getGlyph(static_cast<char>(c), &wid, nullptr, nullptr, nullptr, nullptr, &left, &right,
                        &bottom, &top))
      continue;
    m.left = std::min<double>(m.left, left);
    m.right = std::max<double>(m.right, right);
    m.bottom = std::min<double>(m.bottom, bottom);
    m.top = std::max<double>(m.top, top);
    widest = std::max({widest, std::fabs(static_cast<double>(wid)), std::fabs(static_cast<double>(left)),
                       std::fabs(static_cast<double>(right))});
  }
  m.advance = std::max(m.advance, std::fabs(font->getGap()) + widest);
  return m;
}

// Registers the layers in the full drawing's order: one per coastline level and per river level,
// then airports, runways and navaids when they are loaded. The point and runway layers take the
// full level index, which is the index callLayer asks for them. Nothing is planned here.
void TiledChart::addLayers() {
  const MapDataSet& data = *data_;
  const NavDatabase& db = data.database;
  auto add = [this](ChartList list, GLenum mode, const float colour[3], const DetailLevel* level, int index) {
    Layer l;
    l.list = list;
    l.mode = mode;
    std::copy(colour, colour + 3, l.color);
    l.level = level;
    l.levelIndex = index;
    layers_.push_back(std::move(l));
  };
  const int full = kDetailLevelCount - 1;
  for (int i = 0; i < coastLevels_.count(); ++i)
    add(kCoastlineList, GL_LINES, kCoastlineColour, &coastLevels_.level(i), i);
  for (int i = 0; i < riverLevels_.count(); ++i) add(kRiverList, GL_LINES, kRiverColour, &riverLevels_.level(i), i);
  if (db.airportsLoaded) add(kAirportList, GL_POINTS, kAirportColour, nullptr, full);
  if (db.runwaysLoaded) add(kRunwayList, GL_LINES, kAirportColour, nullptr, full);
  if (db.navaidsLoaded) add(kNavaidList, GL_POINTS, kNavaidColour, nullptr, full);
}

// Each layer is planned in two passes over the same primitives in the same order. The first pass
// counts each position so the planner can lay out its tiles, and the second adds each one with its
// box. Polyline segments are grouped by polyline s and indexed within it. Table records use group
// 0 and their table index, which is what emit reads back.
void TiledChart::plan(Layer& layer) const {
  const NavDatabase& db = data_->database;
  TilePlanner planner(kTileCapacity);
  // Points of a table: one tile run per stretch of neighbouring records.
  auto points = [&planner](size_t n, auto position) {
    for (size_t i = 0; i < n; ++i) {
      const auto p = position(i);
      planner.count(p.first, p.second);
    }
    for (size_t i = 0; i < n; ++i) {
      const auto p = position(i);
      planner.add(0, static_cast<uint32_t>(i), p.first, p.second, pointBox(p.first, p.second));
    }
  };
  switch (layer.list) {
    case kCoastlineList:
    case kRiverList: {
      const DetailLevel& d = *layer.level;
      // Pass 0 counts and pass 1 adds, through the identical loop, so the planner sees the same
      // sequence twice.
      for (int pass = 0; pass < 2; ++pass)
        for (size_t s = 0; s < d.polylineCount; ++s)
          for (size_t j = 0; j < d.linesOf(s); ++j) {
            const float* a = d.pointAt(s, j);
            // Placed by its midpoint, computed in double from the float ends: a segment from (0,
            // 0) to (2, 4) is placed at (1, 2).
            const double mx = (static_cast<double>(a[0]) + a[2]) / 2, my = (static_cast<double>(a[1]) + a[3]) / 2;
            if (pass == 0)
              planner.count(mx, my);
            else
              planner.add(static_cast<uint32_t>(s), static_cast<uint32_t>(j), mx, my,
                          segmentBox(a[0], a[1], a[2], a[3]));
          }
      break;
    }
    case kAirportList:
      points(db.airports.size(),
             [&db](size_t i) { return std::make_pair(db.airports[i].longitude, db.airports[i].latitude); });
      break;
    case kRunwayList:
      // The runways are counted and then added by the midpoints of their two ends, as the polyline
      // segments are.
      for (const RunwayRecord& r : db.runways) {
        const RunwayEnds e = runwayEnds(r);
        planner.count((e.x1 + e.x2) / 2, (e.y1 + e.y2) / 2);
      }
      for (size_t i = 0; i < db.runways.size(); ++i) {
        const RunwayEnds e = runwayEnds(db.runways[i]);
        planner.add(0, static_cast<uint32_t>(i), (e.x1 + e.x2) / 2, (e.y1 + e.y2) / 2,
                    segmentBox(e.x1, e.y1, e.x2, e.y2));
      }
      break;
    case kNavaidList:
      points(db.navaids.size(),
             [&db](size_t i) { return std::make_pair(db.navaids[i].longitude, db.navaids[i].latitude); });
      break;
    default:
      break;
  }
  layer.tiles = planner.finish();
  // compiled holds one flag per tile, all 0 at first. glGenLists gives a contiguous block of
  // names, so tile i's list is base + i; base 0 makes callLayer emit the tiles immediately.
  layer.compiled.assign(layer.tiles.size(), 0);
  // List names for every tile at once; each tile is compiled when first in view.
  layer.base = layer.tiles.empty() ? 0 : glGenLists(static_cast<GLsizei>(layer.tiles.size()));
  // Set last, so that layer() never plans this layer again.
  layer.planned = true;
}

// Emits all of a tile's runs between one glBegin and glEnd pair: two vertices per segment for line
// layers, one vertex per record for point layers. Both the compiled and the immediate path come
// through here.
void TiledChart::emit(const Layer& layer, const Tile& tile) const {
  const NavDatabase& db = data_->database;
  glBegin(layer.mode);
  glColor3f(layer.color[0], layer.color[1], layer.color[2]);
  for (const TileRun& run : tile.runs) {
    for (uint32_t i = run.first; i < run.first + run.count; ++i) {
      switch (layer.list) {
        case kCoastlineList:
        case kRiverList: {
          const float* a = layer.level->pointAt(run.group, i);
          glVertex2f(a[0], a[1]);
          glVertex2f(a[2], a[3]);
          break;
        }
        case kAirportList:
          glVertex2d(db.airports[i].longitude, db.airports[i].latitude);
          break;
        case kRunwayList: {
          const RunwayEnds e = runwayEnds(db.runways[i]);
          glVertex2d(e.x1, e.y1);
          glVertex2d(e.x2, e.y2);
          break;
        }
        case kNavaidList:
          glVertex2d(db.navaids[i].longitude, db.navaids[i].latitude);
          break;
        default:
          break;
      }
    }
  }
  glEnd();
}

// Returns true only when the levels file beside the polyline file opens. Otherwise it loads the
// polyline file if needed and builds the levels in memory, then returns false. If that load fails,
// the levels stay empty.
bool TiledChart::loadLevels(PolylineSet& set, PolylineLevels* levels) {
  const std::string source = simpath::resolve(set.path);
  std::string why;
  if (levels->open(simpath::resolve(levelsPathFor(set.path)), source, &why)) return true;
  // No usable levels file: the polyline file as the full drawing reads it, simplified here
  // (only this one: the other may have its levels file).
  if (!set.loaded) set.loaded = set.load();
  if (set.loaded) levels->build(set);
  return false;
}

// Needs the data and font pointers kept for later frames, and the metrics filled before any text
// box is measured. The ready flags record whether each polyline set has any level to draw.
void TiledChart::build(MapDataSet& data, fntRenderer* text, fntTexFont* font) {
  data_ = &data;
  text_ = text;
  font_ = font;
  metrics_ = fontMetrics(font);
  coastMapped_ = loadLevels(data.coastlines, &coastLevels_);
  loadLevels(data.rivers, &riverLevels_);
  data.coastlineListReady = !coastLevels_.empty();
  data.riverListReady = !riverLevels_.empty();
  const NavDatabase& db = data.database;
  // The symbols keep their fixed numbers; they are compiled first so that the
  // tile lists, named by glGenLists, never take them.
  if (db.navaidsLoaded) {
    buildVorSymbol();
    buildNdbSymbol();
  }
  addLayers();

  // Each VOR and NDB is indexed by a box reaching kSymbolRadius around it, so a symbol whose cross
  // pokes into view is found. Query results are indices into db.vors and db.ndbs.
  std::vector<ChartRect> boxes;
  for (const NavaidRecord& v : db.vors) boxes.push_back(pointBox(v.longitude, v.latitude, kSymbolRadius));
  vors_ = SpatialIndex(std::move(boxes));
  // The boxes were moved into the VOR index; clearing them gives the NDB index an empty vector to
  // start from.
  boxes.clear();
  for (const NavaidRecord& n : db.ndbs) boxes.push_back(pointBox(n.longitude, n.latitude, kSymbolRadius));
  ndbs_ = SpatialIndex(std::move(boxes));
}

// Runs once, on the first drawNames; the members it fills are mutable, which is why it can be
// const. Box i matches db.airports[i] or db.navaids[i], which drawNameBlock relies on.
void TiledChart::indexNames() const {
  if (namesIndexed_) return;
  namesIndexed_ = true;
  const NavDatabase& db = data_->database;
  // Names are indexed by their large boxes, which hold the small ones.
  std::vector<ChartRect> boxes;
  for (const AirportRecord& a : db.airports)
    boxes.push_back(textBox(airportNameX(a), airportNameY(a), airportLabel(a.ident, a.shortIdent),
                            kLargeNameSize, metrics_));
  airportNames_ = SpatialIndex(std::move(boxes));
  boxes.clear();
  for (const NavaidRecord& n : db.navaids)
    boxes.push_back(textBox(navaidNameX(n), navaidNameY(n), n.ident, kLargeNameSize, metrics_));
  navaidNames_ = SpatialIndex(std::move(boxes));
}

// An exercise with draw steps and a list name gets one compiled list and one box, pushed together,
// so box i in exercises_ matches exerciseLists_[i]. An exercise with neither steps nor a name gets
// neither. exerciseEnd_ keeps the colour and point size the full drawing leaves current, which
// drawExercises restores.
void TiledChart::indexExercises(const IfrExerciseSet& set) {
  std::vector<ChartRect> boxes;
  std::vector<ExerciseDrawStep> steps;
  exerciseLists_.clear();
  for (int32_t i = 0; i < set.count(); ++i) {
    steps.clear();
    appendExerciseSteps(set.entry(i), &steps);
    if (steps.empty()) continue;
    const GLuint list = glGenLists(1);
    if (list == 0) continue;  // no list name to be had: this exercise is not drawn
    glNewList(list, GL_COMPILE);
    drawExerciseSteps(steps, text_, font_);
    glEndList();
    exerciseLists_.push_back(list);
    boxes.push_back(exerciseStepsBox(steps, metrics_));
  }
  exercises_ = SpatialIndex(std::move(boxes));
  exerciseEnd_ = exerciseEndState(exerciseDrawSteps(set));
}

// Both viewRect and pixelSize read the current GL viewport, so they must be called while the chart
// window's viewport is in place.
ChartRect TiledChart::viewRect(const ChartView& view) const {
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  return visibleRect(view, viewport[2], viewport[3]);
}

double TiledChart::pixelSize(const ChartView& view) const {
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  return chartUnitsPerPixel(view, viewport[2], viewport[3]);
}

// A linear scan; with duplicate matches the last one wins. It plans the found layer on first use,
// which is why tileCount plans too. It returns null when the list was never added, as for tables
// that are not loaded.
TiledChart::Layer* TiledChart::layer(ChartList list, int level) const {
  Layer* found = nullptr;
  for (Layer& l : layers_)
    if (l.list == list && l.levelIndex == level) found = &l;
  if (found != nullptr && !found->planned) plan(*found);
  return found;
}

size_t TiledChart::tileCount(ChartList list, int level) const {
  const Layer* l = layer(list, level);
  return l ? l->tiles.size() : 0;
}

// Counts the non-zero compiled flags over every layer, including every level of detail.
size_t TiledChart::compiledTiles() const {
  size_t n = 0;
  for (const Layer& l : layers_)
    for (char c : l.compiled) n += c != 0;
  return n;
}

// Polyline layers pick their level with detailLevelFor(unitsPerPixel); the other layers always use
// the full index that addLayers gave them. Every tile called counts toward calledTiles_ and
// calledPrimitives_, compiled or not, until resetCallCounts.
void TiledChart::callLayer(ChartList list, const ChartRect& view, double unitsPerPixel) const {
  const bool polylines = list == kCoastlineList || list == kRiverList;
  Layer* l = layer(list, polylines ? detailLevelFor(unitsPerPixel) : kDetailLevelCount - 1);
  if (l == nullptr) return;  // not loaded: the full drawing's list would be empty too
  visibleTiles(l->tiles, view, &scratch_);
  for (uint32_t i : scratch_) {
    ++calledTiles_;
    calledPrimitives_ += l->tiles[i].primitives;
    if (l->base == 0) {  // no list names to be had: the tiles are drawn immediately
      emit(*l, l->tiles[i]);
      continue;
    }
    // GL_COMPILE only records the list, so glCallList is still needed to draw the tile in the
    // frame that compiled it.
    if (!l->compiled[i]) {
      glNewList(l->base + i, GL_COMPILE);
      emit(*l, l->tiles[i]);
      glEndList();
      l->compiled[i] = 1;
    }
    glCallList(l->base + i);
  }
}

// Polygon mode is set to lines while the symbol lists run and set back to fill afterwards, so the
// symbols draw as outlines. VOR symbols are turned by their negated variation about the navaid;
// NDB symbols are not turned.
void TiledChart::drawSymbols(const ChartRect& view) const {
  if (!data_->database.navaidsLoaded) return;
  const NavDatabase& db = data_->database;
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  vors_.query(view, &scratch_);
  for (uint32_t i : scratch_) {
    glPushMatrix();
    glTranslated(db.vors[i].longitude, db.vors[i].latitude, 0);
    glRotated(-db.vors[i].variation, 0, 0, 1);
    glCallList(kVorSymbolList);
    glPopMatrix();
  }
  // This query overwrites scratch_, which is why the VOR loop must finish before it.
  ndbs_.query(view, &scratch_);
  for (uint32_t i : scratch_) {
    glPushMatrix();
    glTranslated(db.ndbs[i].longitude, db.ndbs[i].latitude, 0);
    glCallList(kNdbSymbolList);
    glPopMatrix();
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// Draws nothing when the table is not loaded or there is no text renderer. Each label is placed by
// the same helpers indexNames used. Because the index holds the large boxes, the box at the actual
// point size is tested again with mayShow.
void TiledChart::drawNameBlock(const SpatialIndex& index, bool airports, float pointSize,
                               const ChartRect& view) const {
  const NavDatabase& db = data_->database;
  if (airports ? !db.airportsLoaded : !db.navaidsLoaded) return;
  if (text_ == nullptr) return;
  // The same calls as a name list, less the labels that cannot show.
  glEnable(GL_TEXTURE_2D);
  glColor3f(0, 0, 0);
  text_->setFont(font_);
  text_->setPointSize(pointSize);
  text_->begin();
  index.query(view, &scratch_);
  for (uint32_t i : scratch_) {
    float x, y;
    const char* label;
    if (airports) {
      const AirportRecord& a = db.airports[i];
      x = airportNameX(a);
      y = airportNameY(a);
      label = airportLabel(a.ident, a.shortIdent);
    } else {
      const NavaidRecord& n = db.navaids[i];
      x = navaidNameX(n);
      y = navaidNameY(n);
      label = n.ident;
    }
    if (!mayShow(textBox(x, y, label, pointSize, metrics_), view)) continue;
    text_->start2f(x, y);
    text_->puts(label);
  }
  text_->end();
  // Turning texturing off again keeps the untextured drawing that follows from using the font
  // texture.
  glDisable(GL_TEXTURE_2D);
}

// Small selects kSmallNameSize and any other value but None selects kLargeNameSize; airports are
// drawn before navaids.
void TiledChart::drawNames(NameLists names, const ChartRect& view) const {
  if (names == NameLists::None) return;
  const float size = names == NameLists::Small ? kSmallNameSize : kLargeNameSize;
  indexNames();
  drawNameBlock(airportNames_, true, size, view);
  drawNameBlock(navaidNames_, false, size, view);
}

void TiledChart::drawExercises(const ChartRect& view) const {
  if (exerciseLists_.empty()) return;
  exercises_.query(view, &scratch_);
  // Calls the lists of the exercises whose boxes the query returns, in the order the query gives
  // them.
  for (uint32_t i : scratch_) glCallList(exerciseLists_[i]);
  // What the full drawing leaves current after the last exercise.
  if (exerciseEnd_.hasColor) glColor3f(exerciseEnd_.color[0], exerciseEnd_.color[1], exerciseEnd_.color[2]);
  if (exerciseEnd_.hasSize) glPointSize(exerciseEnd_.size);
}
