// Levels of detail of a coastline or river file, for the culled drawing at low zoom.
//
// Level 0 is the coarsest; each level keeps every polyline of the file, simplified
// (Douglas-Peucker) so that no point of it lies farther than the level's tolerance
// from the simplified line and no point of the simplified line farther than that
// from the original; of islets smaller than a quarter of the tolerance that share
// such a square, the first stands for the others (which stay, empty, in their
// places). The last level holds every point. All points are floats of
// chart units, exactly the values the drawing sends to GL.
//
// The converter writes the levels into a file beside the polyline file (its name
// with ".lod" for ".dat"), so that nothing is simplified at start-up; the viewer
// maps it and checks it against the polyline file it stands for. A levels file that
// is missing, written for another polyline file, for other tolerances or damaged is
// refused, and the levels are then built from the parsed polyline file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "polyline_set.h"

// Tolerances in chart units, coarse to fine; the last level (tolerance 0) holds
// every point. Steps of 4: at 640 pixels wide, level 0 serves zoom 0, then zoom
// 1..6, 7..27, 28..111, 112..449, and every point from zoom 450 on.
const double kDetailTolerances[] = {16.0, 4.0, 1.0, 0.25, 0.0625, 0.0};
const int kDetailLevelCount = 6;

// The coarsest level whose tolerance is at most half of a pixel of `unitsPerPixel`
// chart units; the last level when none is (or the size is not a number).
int detailLevelFor(double unitsPerPixel);

// Appends to *out (x, y pairs) the points of the polyline xy[0..2n) that Douglas-
// Peucker keeps at `tolerance`: the ends always; a polyline with a coordinate that
// is not a finite number is kept whole. Iterative, so a long polyline cannot run
// out of stack.
void simplifyPolyline(const float* xy, size_t n, double tolerance, std::vector<float>* out);

struct DetailLevel {
  double tolerance = 0.0;
  size_t polylineCount = 0;
  const uint64_t* starts = nullptr;  // polylineCount + 1 offsets into the points
  size_t pointCount = 0;
  const float* xy = nullptr;         // 2 × pointCount floats

  size_t pointsOf(size_t polyline) const { return size_t(starts[polyline + 1] - starts[polyline]); }
  size_t linesOf(size_t polyline) const {
    const size_t n = pointsOf(polyline);
    return n > 1 ? n - 1 : 0;
  }
  const float* pointAt(size_t polyline, size_t j) const { return xy + 2 * (starts[polyline] + j); }
};

// "data/world_coast.dat" -> "data/world_coast.lod"; a name without ".dat" gets ".lod" added.
std::string levelsPathFor(const std::string& polylinePath);

class PolylineLevels {
 public:
  PolylineLevels();
  ~PolylineLevels();
  PolylineLevels(const PolylineLevels&) = delete;
  PolylineLevels& operator=(const PolylineLevels&) = delete;

  // Every level from the parsed file (the full level converted to chart units).
  void build(const PolylineSet& set);
  // Maps the levels file; false (and *why) when it is missing, stale or damaged.
  bool open(const std::string& levelsPath, const std::string& sourcePath, std::string* why);
  // Writes the levels file for the polyline file at sourcePath.
  bool write(const std::string& levelsPath, const std::string& sourcePath, std::string* why) const;

  bool empty() const { return levels_.empty(); }
  int count() const { return static_cast<int>(levels_.size()); }
  const DetailLevel& level(int i) const { return levels_[i]; }

 private:
  struct Mapping;
  void clear();
  std::vector<DetailLevel> levels_;
  std::vector<std::vector<uint64_t>> ownedStarts_;
  std::vector<std::vector<float>> ownedXy_;
  std::unique_ptr<Mapping> mapping_;
};

// Reads the polyline file as the viewer does and writes its levels file beside it
// (levelsPathFor); *points gets the points of each level, coarse to fine.
bool writeLevelsBeside(const std::string& polylinePath, std::vector<size_t>* points, std::string* why);

// What identifies a polyline file cheaply: its size and a hash of 16 blocks spread
// over it. False when it cannot be read.
bool polylineFileSignature(const std::string& path, uint64_t* size, uint64_t* hash);
