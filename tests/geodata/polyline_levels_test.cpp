// Levels of detail: simplification within its tolerance both ways, the level for a
// pixel size, and the levels file: round trip, and refusal of every file that does
// not stand for the polyline file beside it.
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fixture.h"
#include "polyline_levels.h"

namespace {

double segmentDistance(const float* p, const float* a, const float* b) {
  const double dx = b[0] - a[0], dy = b[1] - a[1], len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2 : 0;
  t = std::fmax(0, std::fmin(1, t));
  return std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}
// Distance of p from the polyline xy (n points).
double polylineDistance(const float* p, const std::vector<float>& xy) {
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i + 1 < xy.size() / 2; ++i)
    best = std::fmin(best, segmentDistance(p, &xy[2 * i], &xy[2 * i + 2]));
  return xy.size() == 2 ? std::hypot(p[0] - xy[0], p[1] - xy[1]) : best;
}

std::vector<float> randomWalk(size_t n, double step, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-step, step);
  std::vector<float> xy;
  double x = 500, y = 4300;
  for (size_t i = 0; i < n; ++i) {
    xy.push_back(float(x));
    xy.push_back(float(y));
    x += u(rng);
    y += u(rng);
  }
  return xy;
}

TEST(SimplifyPolyline, WithinToleranceBothWaysKeepingEndsAndOrder) {
  struct Case {
    const char* what;
    std::vector<float> xy;
  };
  std::vector<float> ring = randomWalk(300, 2.0, 7);
  ring.push_back(ring[0]);
  ring.push_back(ring[1]);
  std::vector<float> spiral;  // each turn inside the last: deep splitting
  for (int i = 0; i < 1500; ++i) {
    const double a = i * 0.05, r = 1000.0 / (1 + i * 0.01);
    spiral.push_back(float(r * std::cos(a)));
    spiral.push_back(float(r * std::sin(a)));
  }
  const Case cases[] = {{"random walk", randomWalk(1000, 1.0, 1)},
                        {"closed ring", ring},
                        {"spiral", spiral},
                        {"straight line", {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}},
                        {"repeated point", {5, 5, 5, 5, 5, 5, 5, 5}}};
  for (const Case& c : cases)
    for (double tol : {16.0, 1.0, 0.0625}) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(tol));
      std::vector<float> out;
      simplifyPolyline(c.xy.data(), c.xy.size() / 2, tol, &out);
      ASSERT_GE(out.size(), 4u);
      ASSERT_LE(out.size(), c.xy.size());
      EXPECT_EQ(out[0], c.xy[0]);
      EXPECT_EQ(out[1], c.xy[1]);
      EXPECT_EQ(out[out.size() - 2], c.xy[c.xy.size() - 2]);
      EXPECT_EQ(out.back(), c.xy.back());
      // Each kept point is an original one, in order.
      size_t at = 0;
      for (size_t k = 0; k < out.size(); k += 2) {
        while (at < c.xy.size() && (c.xy[at] != out[k] || c.xy[at + 1] != out[k + 1])) at += 2;
        ASSERT_LT(at, c.xy.size()) << "point " << k / 2 << " is not an original one in order";
      }
      double worst = 0;
      for (size_t i = 0; i < c.xy.size(); i += 2) worst = std::fmax(worst, polylineDistance(&c.xy[i], out));
      EXPECT_LE(worst, tol * (1 + 1e-9));
      // And the simplified line never strays from the original: its points sampled.
      worst = 0;
      for (size_t i = 0; i + 2 < out.size(); i += 2)
        for (int s = 0; s <= 8; ++s) {
          const float p[2] = {out[i] + (out[i + 2] - out[i]) * s / 8.0f,
                              out[i + 1] + (out[i + 3] - out[i + 1]) * s / 8.0f};
          worst = std::fmax(worst, polylineDistance(p, c.xy));
        }
      EXPECT_LE(worst, tol * (1 + 1e-5) + 1e-3);
    }
  // The walk at a coarse tolerance keeps few points; a straight line keeps its ends.
  std::vector<float> out;
  simplifyPolyline(cases[0].xy.data(), 1000, 16.0, &out);
  EXPECT_LT(out.size() / 2, 100u);
  out.clear();
  simplifyPolyline(cases[3].xy.data(), 5, 0.0625, &out);
  EXPECT_EQ(out.size(), 4u);
}

TEST(SimplifyPolyline, LongAndNonFiniteInput) {
  // A zigzag of 200,000 points that mostly stay, Douglas-Peucker's worst case: no
  // recursion to run out of stack, and no time quadratic in the whole line.
  std::vector<float> zig;
  for (int i = 0; i < 200000; ++i) {
    zig.push_back(float(i * 0.01));
    zig.push_back(float((i % 2) * 10.0));
  }
  std::vector<float> out;
  simplifyPolyline(zig.data(), zig.size() / 2, 1.0, &out);
  EXPECT_GT(out.size(), zig.size() * 3 / 4);
  EXPECT_EQ(out[0], zig[0]);
  EXPECT_EQ(out.back(), zig.back());
  // A point that is not a number keeps its polyline whole.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> bad = {0, 0, 1, 0.01f, nan, 0, 3, 0, 4, 0};
  out.clear();
  simplifyPolyline(bad.data(), 5, 16.0, &out);
  ASSERT_EQ(out.size(), bad.size());
  EXPECT_TRUE(std::isnan(out[4]));
}

TEST(DetailLevel, ForPixelSize) {
  // 640 pixels wide: 56.25 / (zoom + 1) chart units a pixel.
  const struct {
    int zoom;
    int level;
  } cases[] = {{0, 0}, {1, 1}, {6, 1}, {7, 2}, {27, 2}, {28, 3}, {111, 3}, {112, 4}, {449, 4}, {450, 5}, {2500, 5}};
  for (const auto& c : cases) EXPECT_EQ(detailLevelFor(56.25 / (c.zoom + 1)), c.level) << "zoom " << c.zoom;
  EXPECT_EQ(detailLevelFor(1e9), 0);
  EXPECT_EQ(detailLevelFor(0.0), kDetailLevelCount - 1);
  EXPECT_EQ(detailLevelFor(std::nan("")), kDetailLevelCount - 1);
  EXPECT_EQ(levelsPathFor("data/world_coast.dat"), "data/world_coast.lod");
  EXPECT_EQ(levelsPathFor("data/RIVERS.DAT"), "data/RIVERS.lod");
  EXPECT_EQ(levelsPathFor("coast"), "coast.lod");
}

class LevelsFileTest : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    std::string text = "3 1 30\n1 0 0 0 0 400\n";
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-0.05, 0.05);
    double x = 5, y = 43;
    for (int i = 0; i < 400; ++i) {
      text += std::to_string(x) + " " + std::to_string(y) + "\n";
      x += u(rng);
      y += u(rng);
    }
    text += "2 0 0 0 0 1\n10 10\n3 0 0 0 0 2\n-179.9 50\n179.9 50\n";
    writeText("coast.dat", text);
  }
  static std::vector<char> bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void put(const std::string& path, const std::vector<char>& b) {
    writeText(path, std::string(b.begin(), b.end()));
  }
};

TEST_F(LevelsFileTest, RoundTripAndRefusals) {
  std::vector<size_t> points;
  std::string why;
  ASSERT_TRUE(writeLevelsBeside("coast.dat", &points, &why)) << why;
  ASSERT_EQ(points.size(), size_t(kDetailLevelCount));
  EXPECT_EQ(points.back(), 403u);
  EXPECT_LT(points.front(), 40u);

  PolylineSet set("coast.dat");
  PolylineLevels built;
  built.build(set);
  PolylineLevels mapped;
  ASSERT_TRUE(mapped.open("coast.lod", "coast.dat", &why)) << why;
  ASSERT_EQ(mapped.count(), kDetailLevelCount);
  for (int l = 0; l < kDetailLevelCount; ++l) {
    const DetailLevel &a = built.level(l), &b = mapped.level(l);
    ASSERT_EQ(a.polylineCount, 3u);
    ASSERT_EQ(b.polylineCount, 3u);
    ASSERT_EQ(a.pointCount, b.pointCount);
    EXPECT_EQ(std::vector<uint64_t>(a.starts, a.starts + 4), std::vector<uint64_t>(b.starts, b.starts + 4));
    EXPECT_EQ(std::vector<float>(a.xy, a.xy + 2 * a.pointCount), std::vector<float>(b.xy, b.xy + 2 * b.pointCount));
    EXPECT_EQ(b.linesOf(1), 0u);  // the one-point polyline draws nothing at every level
    EXPECT_EQ(b.linesOf(2), 1u);
  }
  // The full level holds the floats the drawing has always sent.
  EXPECT_EQ(mapped.level(kDetailLevelCount - 1).xy[0], 500.0f);
  EXPECT_EQ(mapped.level(kDetailLevelCount - 1).xy[805], 5000.0f);

  const std::vector<char> good = bytes("coast.lod");
  const struct {
    const char* what;
    size_t at;    // byte to change (or the length to cut to)
    bool cut;
  } damages[] = {{"cut to its header", 20, true},      {"cut in its points", good.size() - 9, true},
                 {"empty", 0, true},                  {"another magic", 0, false},
                 {"another version", 8, false},       {"another level count", 12, false},
                 {"another signature", 24, false},    {"another tolerance", 32 + 7, false},
                 {"a huge polyline count", 32 + 15, false}, {"a huge offset", 32 + 31, false},
                 {"starts not from 0", 272 + 7, false}};
  for (const auto& d : damages) {
    std::vector<char> b = good;
    if (d.cut)
      b.resize(d.at);
    else
      b[d.at] ^= 0x40;
    put("coast.lod", b);
    PolylineLevels levels;
    EXPECT_FALSE(levels.open("coast.lod", "coast.dat", &why)) << d.what;
    EXPECT_TRUE(levels.empty()) << d.what;
  }
  // Offsets that go back within the points.
  {
    std::vector<char> b = good;
    b[272 + 8 + 7] ^= 0x40;  // the second offset of level 0
    put("coast.lod", b);
    PolylineLevels levels;
    EXPECT_FALSE(levels.open("coast.lod", "coast.dat", &why));
  }
  // Missing, or the polyline file changed since (same size, one digit).
  put("coast.lod", good);
  PolylineLevels levels;
  EXPECT_FALSE(levels.open("missing.lod", "coast.dat", &why));
  EXPECT_FALSE(levels.open("coast.lod", "missing.dat", &why));
  std::vector<char> text = bytes("coast.dat");
  text[text.size() - 3] = text[text.size() - 3] == '9' ? '8' : '9';
  put("coast.dat", text);
  EXPECT_FALSE(levels.open("coast.lod", "coast.dat", &why));
  EXPECT_NE(why.find("another polyline file"), std::string::npos) << why;
}

TEST_F(LevelsFileTest, IsletsShareAPointWithinTheTolerance) {
  // 1,000 islets of about 0.8 chart units in a square of 60, and one long coast.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> at(0, 0.6), size(0, 0.008);
  std::string text = "1001 1 30\n1 0 0 0 0 3\n0 0\n1 0.05\n2 0\n";
  for (int i = 0; i < 1000; ++i) {
    const double x = 5 + at(rng), y = 43 + at(rng);
    text += std::to_string(i + 2) + " 0 0 0 0 4\n";
    for (int k = 0; k < 4; ++k) text += std::to_string(x + size(rng)) + " " + std::to_string(y + size(rng)) + "\n";
  }
  writeText("islets.dat", text);
  PolylineSet set("islets.dat");
  PolylineLevels levels;
  levels.build(set);
  const DetailLevel& full = levels.level(kDetailLevelCount - 1);
  for (int l = 0; l + 1 < kDetailLevelCount; ++l) {
    const DetailLevel& d = levels.level(l);
    ASSERT_EQ(d.polylineCount, 1001u);
    std::vector<std::vector<float>> kept;
    size_t islets = 0;
    for (size_t p = 1; p < d.polylineCount; ++p) {
      islets += d.pointsOf(p) > 0;
      if (d.pointsOf(p) > 0) kept.emplace_back(d.pointAt(p, 0), d.pointAt(p, 0) + 2 * d.pointsOf(p));
    }
    if (l == 0) {
      EXPECT_LT(islets, 300u);
    }
    if (l == kDetailLevelCount - 2) {
      EXPECT_EQ(islets, 1000u);
    }
    // Every point of every islet lies within the tolerance of a point the level keeps.
    double worst = 0;
    for (size_t p = 1; p < full.polylineCount; ++p)
      for (size_t j = 0; j < full.pointsOf(p); ++j) {
        const float* q = full.pointAt(p, j);
        double best = 1e300;
        for (const std::vector<float>& k : kept) best = std::fmin(best, polylineDistance(q, k));
        worst = std::fmax(worst, best);
      }
    EXPECT_LE(worst, d.tolerance) << "level " << l;
  }
}

}  // namespace
