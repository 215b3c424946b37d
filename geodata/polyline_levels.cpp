/*
 * Builds, saves and memory-maps several detail levels of a polyline set for drawing at different
 * zooms. build converts every point to float chart units for the last (full) level, then fills
 * each other level by Douglas-Peucker simplification at its tolerance, dropping repeated tiny
 * polylines in the same cell while keeping their slot. Each level is a starts array (one entry
 * more than polylines) indexing a flat x,y float array. write lays these out after a header
 * stamped with a size-and-sampled-hash signature of the source file, and open maps such a file
 * read-only and checks it before pointing the levels into the mapping, which lives until clear or
 * the next open.
 */
#include "polyline_levels.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "geo_units.h"

namespace {

// open rejects a file whose first eight bytes or version differ from these.
const char kMagic[8] = {'C', 'H', 'A', 'R', 'T', 'L', 'O', 'D'};
const uint32_t kVersion = 1;

// Written and read as raw bytes, so this layout is the on-disk format; sourceSize and sourceHash
// come from polylineFileSignature.
struct FileHeader {
  char magic[8];
  uint32_t version;
  uint32_t levelCount;
  uint64_t sourceSize;
  uint64_t sourceHash;
};
// startsOffset and xyOffset are absolute byte offsets in the file; the starts array has
// polylineCount + 1 entries.
struct LevelHeader {
  double tolerance;
  uint64_t polylineCount;
  uint64_t pointCount;
  uint64_t startsOffset;
  uint64_t xyOffset;
};

// Squared distance of p from the segment a-b (from a when a and b coincide).
double segmentDistance2(const float* p, const float* a, const float* b) {
  const double ax = a[0], ay = a[1], dx = double(b[0]) - ax, dy = double(b[1]) - ay;
  const double px = double(p[0]) - ax, py = double(p[1]) - ay;
  const double len2 = dx * dx + dy * dy;
  // t is the projection of p onto a-b as a fraction of its length. Clamping it measures to the
  // nearer end: a=(0,0), b=(2,0), p=(3,1) gives t 1.5, clamped to 1, and distance² 2.
  double t = len2 > 0 ? (px * dx + py * dy) / len2 : 0.0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  const double ex = px - t * dx, ey = py - t * dy;
  return ex * ex + ey * ey;
}

uint64_t fnv(uint64_t h, const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Rounds up to a multiple of 8: 13 gives 16, and 16 stays 16.
size_t align8(size_t n) { return (n + 7) & ~size_t(7); }

// A polyline no wider or taller than `cell` (an islet, at a coarse level) is a dot:
// *key gets the cell of its first point. Of the dots in one cell a level keeps the
// first only: the others lie within cell × 2√2 of its first point, under the level's
// tolerance when the cell is a quarter of it. Most of the coastline's polylines are
// such islets, each a line of its own at zoom 0.
bool dotCell(const float* xy, size_t n, double cell, uint64_t* key) {
  if (n < 2) return false;
  float minX = xy[0], maxX = xy[0], minY = xy[1], maxY = xy[1];
  for (size_t i = 0; i < n; ++i) {
    // A non-finite coordinate means not a dot, so the polyline reaches simplifyPolyline, which
    // copies it unchanged.
    if (!std::isfinite(xy[2 * i]) || !std::isfinite(xy[2 * i + 1])) return false;
    minX = std::min(minX, xy[2 * i]);
    maxX = std::max(maxX, xy[2 * i]);
    minY = std::min(minY, xy[2 * i + 1]);
    maxY = std::max(maxY, xy[2 * i + 1]);
  }
  if (double(maxX) - minX > cell || double(maxY) - minY > cell) return false;
  const double cx = std::floor(xy[0] / cell), cy = std::floor(xy[1] / cell);
  // The 2e9 bound keeps each cell index inside int32. The key packs x into the high 32 bits and y
  // into the low 32 bits, negative indexes in two's complement.
  if (std::fabs(cx) > 2e9 || std::fabs(cy) > 2e9) return false;
  *key = (uint64_t(uint32_t(int32_t(cx))) << 32) | uint32_t(int32_t(cy));
  return true;
}

}  // namespace

int detailLevelFor(double unitsPerPixel) {
  // Returns the lowest-index simplified level whose tolerance is at most half a pixel; when none
  // qualifies, the full last level.
  for (int i = 0; i + 1 < kDetailLevelCount; ++i)
    if (kDetailTolerances[i] <= unitsPerPixel / 2) return i;
  return kDetailLevelCount - 1;
}

namespace {

// Douglas-Peucker over points [0, n) of xy, appending the kept ones but the last.
void simplifyRun(const float* xy, size_t n, double tol2, std::vector<char>* keep,
                 std::vector<std::pair<size_t, size_t>>* stack, std::vector<float>* out) {
  keep->assign(n, 0);
  (*keep)[0] = (*keep)[n - 1] = 1;
  // An explicit stack of index ranges replaces recursion, so depth does not grow with the point
  // count.
  stack->assign(1, {0, n - 1});
  while (!stack->empty()) {
    const auto [first, last] = stack->back();
    stack->pop_back();
    // Starting below any distance means a range with no interior points keeps nothing new, and the
    // first farthest point wins ties.
    double worst = -1;
    size_t at = first;
    for (size_t i = first + 1; i < last; ++i) {
      const double d = segmentDistance2(xy + 2 * i, xy + 2 * first, xy + 2 * last);
      if (d > worst) {
        worst = d;
        at = i;
      }
    }
    // Squared distance is compared with the squared tolerance, so no square root is needed.
    if (worst > tol2) {
      (*keep)[at] = 1;
      stack->push_back({first, at});
      stack->push_back({at, last});
    }
  }
  // The run's last point is left out because the next run starts on it; simplifyPolyline appends
  // the final point once.
  for (size_t i = 0; i + 1 < n; ++i)
    if ((*keep)[i]) out->insert(out->end(), xy + 2 * i, xy + 2 * i + 2);
}

}  // namespace

void simplifyPolyline(const float* xy, size_t n, double tolerance, std::vector<float>* out) {
  bool finite = true;
  for (size_t i = 0; i < 2 * n && finite; ++i) finite = std::isfinite(xy[i]);
  // Two or fewer points, any non-finite coordinate, or a tolerance that is not positive (NaN
  // included) are copied unchanged.
  if (n <= 2 || !finite || !(tolerance > 0)) {
    out->insert(out->end(), xy, xy + 2 * n);
    return;
  }
  // Douglas-Peucker takes time quadratic in the points in the worst case: runs of
  // at most kRun points, their ends kept, bound it for any input.
  const size_t kRun = 1024;
  std::vector<char> keep;
  std::vector<std::pair<size_t, size_t>> stack;
  // Stepping by kRun − 1 makes each run start on the previous run's last point. With n = 2047 the
  // runs cover 0–1023 and 1023–2046, and point 2046 is then appended below.
  for (size_t first = 0; first + 1 < n; first += kRun - 1) {
    const size_t count = std::min(kRun, n - first);
    simplifyRun(xy + 2 * first, count, tolerance * tolerance, &keep, &stack, out);
  }
  out->insert(out->end(), xy + 2 * (n - 1), xy + 2 * n);
}

std::string levelsPathFor(const std::string& path) {
  const size_t n = path.size();
  // A trailing .dat in any case is replaced ("coast.DAT" gives "coast.lod"); other names get .lod
  // appended ("coast.bin" gives "coast.bin.lod").
  if (n >= 4 && path[n - 4] == '.' && std::tolower(path[n - 3]) == 'd' && std::tolower(path[n - 2]) == 'a' &&
      std::tolower(path[n - 1]) == 't')
    return path.substr(0, n - 4) + ".lod";
  return path + ".lod";
}

// The signature hashes the file size and 16 blocks of 4096 bytes spread from start to end, not the
// whole file, so changes between samples that keep the size go unseen.
bool polylineFileSignature(const std::string& path, uint64_t* size, uint64_t* hash) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  uint64_t h = 14695981039346656037ull;
  const uint64_t total = ok ? uint64_t(st.st_size) : 0;
  h = fnv(h, reinterpret_cast<const unsigned char*>(&total), sizeof total);
  const uint64_t block = 4096, blocks = 16;
  unsigned char buf[4096];
  for (uint64_t b = 0; ok && b < blocks; ++b) {
    // Block b starts at (total − 4096)·b/15, so block 0 starts the file and block 15 ends it; a
    // file of at most 4096 bytes is read from 0 each time.
    const uint64_t at = total > block ? (total - block) * b / (blocks - 1) : 0;
    const ssize_t got = pread(fd, buf, block, off_t(at));
    // A short read at the end hashes only the bytes read, but a read error makes the result false.
    if (got < 0) ok = false;
    else h = fnv(h, buf, size_t(got));
  }
  ::close(fd);
  *size = total;
  *hash = h;
  return ok;
}

// Owns the mapping that opened levels point into; unmapping on destruction makes those pointers
// dangle, so levels_ must be cleared with it.
struct PolylineLevels::Mapping {
  void* base = nullptr;
  size_t size = 0;
  ~Mapping() {
    if (base) munmap(base, size);
  }
};

PolylineLevels::PolylineLevels() = default;
PolylineLevels::~PolylineLevels() = default;

void PolylineLevels::clear() {
  levels_.clear();
  ownedStarts_.clear();
  ownedXy_.clear();
  mapping_.reset();
}

void PolylineLevels::build(const PolylineSet& set) {
  clear();
  ownedStarts_.resize(kDetailLevelCount);
  ownedXy_.resize(kDetailLevelCount);
  // The full level: the floats the drawing has always sent.
  std::vector<uint64_t>& fullStarts = ownedStarts_.back();
  std::vector<float>& full = ownedXy_.back();
  fullStarts.push_back(0);
  for (const Polyline& seg : set.segments) {
    // Only points both counted and stored are used.
    const size_t n = std::min<size_t>(seg.pointCount, seg.points.size());
    for (size_t j = 0; j < n; ++j) {
      full.push_back(static_cast<float>(chartUnitsFromDegrees(seg.points[j].x)));
      full.push_back(static_cast<float>(chartUnitsFromDegrees(seg.points[j].y)));
    }
    // Polyline p covers points [starts[p], starts[p+1]) of the level.
    fullStarts.push_back(full.size() / 2);
  }
  for (int l = 0; l + 1 < kDetailLevelCount; ++l) {
    std::vector<uint64_t>& starts = ownedStarts_[l];
    std::vector<float>& xy = ownedXy_[l];
    std::unordered_set<uint64_t> dotCells;
    starts.push_back(0);
    for (size_t p = 0; p + 1 < fullStarts.size(); ++p) {
      const float* points = full.data() + 2 * fullStarts[p];
      const size_t n = size_t(fullStarts[p + 1] - fullStarts[p]);
      uint64_t cell;
      // Dots are keyed by cells a quarter of the level's tolerance. A dot is simplified only if
      // its cell is new to this level, while any other polyline always is.
      if (!dotCell(points, n, kDetailTolerances[l] / 4, &cell) || dotCells.insert(cell).second)
        simplifyPolyline(points, n, kDetailTolerances[l], &xy);
      // The dropped dot's range is empty, so every level has the same polyline count, which open
      // requires.
      starts.push_back(xy.size() / 2);  // a dot left out keeps its place, empty
    }
  }
  for (int l = 0; l < kDetailLevelCount; ++l) {
    DetailLevel d;
    d.tolerance = kDetailTolerances[l];
    d.polylineCount = ownedStarts_[l].size() - 1;
    // These pointers stay valid because the owned vectors are not changed after this point.
    d.starts = ownedStarts_[l].data();
    d.pointCount = ownedXy_[l].size() / 2;
    d.xy = ownedXy_[l].data();
    levels_.push_back(d);
  }
}

bool PolylineLevels::write(const std::string& levelsPath, const std::string& sourcePath,
                           std::string* why) const {
  FileHeader fh{};
  std::memcpy(fh.magic, kMagic, sizeof kMagic);
  fh.version = kVersion;
  fh.levelCount = static_cast<uint32_t>(levels_.size());
  if (!polylineFileSignature(sourcePath, &fh.sourceSize, &fh.sourceHash)) {
    *why = "cannot read " + sourcePath;
    return false;
  }
  std::vector<LevelHeader> lh(levels_.size());
  // The whole layout is computed first: headers, then for each level its starts and its xy array
  // padded to 8 bytes. at ends as the expected file length.
  size_t at = align8(sizeof fh + lh.size() * sizeof(LevelHeader));
  for (size_t i = 0; i < levels_.size(); ++i) {
    const DetailLevel& d = levels_[i];
    lh[i] = {d.tolerance, d.polylineCount, d.pointCount, at, 0};
    at += (d.polylineCount + 1) * sizeof(uint64_t);
    lh[i].xyOffset = at;
    at = align8(at + d.pointCount * 2 * sizeof(float));
  }
  // Writing to a temporary name and renaming means levelsPath never holds a half-written file.
  const std::string tmp = levelsPath + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    *why = "cannot write " + tmp;
    return false;
  }
  static const char zeros[8] = {0};
  size_t written = 0;
  // Nothing to write is written: an empty level's arrays may be null.
  auto put = [&](const void* p, size_t n) { written += n == 0 || std::fwrite(p, 1, n, f) == n ? n : 0; };
  put(&fh, sizeof fh);
  put(lh.data(), lh.size() * sizeof(LevelHeader));
  put(zeros, align8(written) - written);
  for (const DetailLevel& d : levels_) {
    put(d.starts, (d.polylineCount + 1) * sizeof(uint64_t));
    put(d.xy, d.pointCount * 2 * sizeof(float));
    put(zeros, align8(written) - written);
  }
  // The file is accepted only if the byte count equals the computed layout and closing succeeds.
  const bool ok = written == at && std::fclose(f) == 0;
  if (!ok || std::rename(tmp.c_str(), levelsPath.c_str()) != 0) {
    std::remove(tmp.c_str());
    *why = "cannot write " + levelsPath;
    return false;
  }
  return true;
}

bool PolylineLevels::open(const std::string& levelsPath, const std::string& sourcePath, std::string* why) {
  clear();
  // Clearing on failure drops any levels already added and the mapping they point into.
  auto fail = [&](const char* what) {
    clear();
    *why = levelsPath + ": " + what;
    return false;
  };
  uint64_t sourceSize = 0, sourceHash = 0;
  if (!polylineFileSignature(sourcePath, &sourceSize, &sourceHash)) return fail("no polyline file beside it");
  const int fd = ::open(levelsPath.c_str(), O_RDONLY);
  if (fd < 0) return fail("missing");
  struct stat st;
  if (fstat(fd, &st) != 0 || uint64_t(st.st_size) < sizeof(FileHeader)) {
    ::close(fd);
    return fail("too short");
  }
  auto m = std::make_unique<Mapping>();
  m->size = size_t(st.st_size);
  // The mapping stays valid after the descriptor is closed.
  void* base = mmap(nullptr, m->size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (base == MAP_FAILED) return fail("cannot be mapped");
  m->base = base;
  mapping_ = std::move(m);
  const unsigned char* bytes = static_cast<const unsigned char*>(base);
  const uint64_t size = mapping_->size;

  FileHeader fh;
  std::memcpy(&fh, bytes, sizeof fh);
  if (std::memcmp(fh.magic, kMagic, sizeof kMagic) != 0 || fh.version != kVersion) return fail("not a levels file");
  // A matching signature ties this file to the current polyline file; any change in size or in
  // sampled bytes marks it stale.
  if (fh.sourceSize != sourceSize || fh.sourceHash != sourceHash) return fail("written for another polyline file");
  if (fh.levelCount != kDetailLevelCount) return fail("other levels");
  if (sizeof fh + uint64_t(fh.levelCount) * sizeof(LevelHeader) > size) return fail("cut short");
  for (uint32_t i = 0; i < fh.levelCount; ++i) {
    LevelHeader lh;
    std::memcpy(&lh, bytes + sizeof fh + i * sizeof(LevelHeader), sizeof lh);
    // Tolerances must equal the built-in table exactly, so the level index means the same zoom as
    // when built.
    if (lh.tolerance != kDetailTolerances[i]) return fail("other levels");
    // Every count and offset is checked against the mapped size before use, without overflow.
    if (lh.polylineCount >= size / sizeof(uint64_t) || lh.pointCount > size / (2 * sizeof(float)) ||
        lh.startsOffset % 8 != 0 || lh.xyOffset % 4 != 0 || lh.startsOffset > size ||
        (lh.polylineCount + 1) * sizeof(uint64_t) > size - lh.startsOffset || lh.xyOffset > size ||
        lh.pointCount * 2 * sizeof(float) > size - lh.xyOffset)
      return fail("damaged");
    // The alignment checks above let the casts below read uint64 and float values at aligned
    // addresses of the page-aligned mapping.
    DetailLevel d;
    d.tolerance = lh.tolerance;
    d.polylineCount = size_t(lh.polylineCount);
    d.starts = reinterpret_cast<const uint64_t*>(bytes + lh.startsOffset);
    d.pointCount = size_t(lh.pointCount);
    d.xy = reinterpret_cast<const float*>(bytes + lh.xyOffset);
    // The offsets must run from 0 to the point count without going back.
    if (d.starts[0] != 0 || d.starts[d.polylineCount] != lh.pointCount) return fail("damaged");
    for (size_t p = 0; p < d.polylineCount; ++p)
      if (d.starts[p + 1] < d.starts[p]) return fail("damaged");
    // Every level must have as many polylines as the first, so index p names the same source
    // polyline at every level.
    if (!levels_.empty() && levels_.front().polylineCount != d.polylineCount) return fail("damaged");
    levels_.push_back(d);
  }
  return true;
}

bool writeLevelsBeside(const std::string& polylinePath, std::vector<size_t>* points, std::string* why) {
  PolylineSet set(polylinePath.c_str());
  if (!set.loaded) {
    *why = "cannot read " + polylinePath;
    return false;
  }
  PolylineLevels levels;
  levels.build(set);
  points->clear();
  // The per-level point counts are reported before writing, so the caller gets them even when the
  // write fails.
  for (int i = 0; i < levels.count(); ++i) points->push_back(levels.level(i).pointCount);
  return levels.write(levelsPathFor(polylinePath), polylinePath, why);
}
