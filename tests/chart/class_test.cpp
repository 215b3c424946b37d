// The classroom's decisions: styles by index, the view that holds the flying
// students, names, the status text, the student list, Tab, and the re-reads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "chart_text.h"
#include "chart_view.h"
#include "class_tracks.h"
#include "class_view.h"
#include "viewer_options.h"

namespace {

double distance(const float* a, const float* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(ClassStyle, EightColoursApartFromEachOtherAndTheChartThenTheNextStipple) {
  // What the chart draws already: background, grid, coastlines, rivers, airports,
  // navaids, the VOR cross, NDBs, names, the single track, its profile curve, course
  // lines and the bearing waypoints.
  const float chart[][3] = {{0.43f, 0.47f, 0.41f}, {0.47f, 0.5f, 0.45f}, {0, 1, 0},       {0, 1, 1},
                            {0.658f, 0.658f, 0.658f}, {1, 1, 0},       {1, 1, 0.784f},  {0.47f, 0.745f, 0.784f},
                            {0, 0, 0},             {1, 0.2f, 0},        {0.8f, 0.5f, 0}, {0.647f, 0.686f, 0.647f},
                            {1, 0.5f, 0}};
  for (int i = 0; i < kStudentPaletteSize; ++i) {
    const StudentStyle s = studentStyle(i);
    for (int j = i + 1; j < kStudentPaletteSize; ++j)
      EXPECT_GT(distance(s.colour, studentStyle(j).colour), 0.3) << i << " and " << j;
    for (const auto& c : chart) EXPECT_GT(distance(s.colour, c), 0.3) << i << " near a chart colour";
  }
  for (int i = 0; i < 3 * kStudentPaletteSize * kStudentStippleCount; ++i) {
    const StudentStyle s = studentStyle(i), first = studentStyle(i % kStudentPaletteSize);
    EXPECT_EQ(distance(s.colour, first.colour), 0) << i;
    const int round = (i / kStudentPaletteSize) % kStudentStippleCount;
    EXPECT_EQ(s.stipple == first.stipple, round == 0) << i;
    EXPECT_EQ(s.stipple, studentStyle(round * kStudentPaletteSize).stipple) << i;
    EXPECT_NE(s.stipple, 0x1C47) << "the single track's stipple, at " << i;
  }
  EXPECT_EQ(studentStyle(0).stipple, 0xFFFF) << "the first eight are solid";
  EXPECT_NE(studentStyle(8).stipple, studentStyle(16).stipple);
  EXPECT_EQ(distance(studentStyle(-3).colour, studentStyle(0).colour), 0);
}

TEST(ClassView, TheClosestStopThatHoldsEveryFlyingStudent) {
  const double nan = std::nan("");
  const struct Row {
    std::vector<ChartPosition> positions;
    int currentZoom;
    bool ok;
    int x, y, zoom;
  } rows[] = {
      {{{500.7, 4350.2}}, 0, true, 500, 4350, 350},                        // one: as follow mode
      {{{500, 4300}, {560, 4340}}, 0, true, 530, 4320, 350},               // 0.6 by 0.4 degrees
      {{{500, 4300}, {600, 4300}}, 0, true, 550, 4300, 250},               // a degree across
      {{{500, 4300}, {700, 4400}}, 0, true, 600, 4350, 100},
      {{{0, 4300}, {1000, 4400}}, 0, true, 500, 4350, 12},                 // ten degrees: a region
      {{{-17000, -8000}, {17000, 8000}}, 0, true, 0, 0, 0},                // the whole world
      {{{-17999, 0}, {18000, 0}}, 2000, true, 0, 0, 0},
      {{{500, 4300}, {510, 4305}}, 1200, true, 505, 4302, 1200},           // zoomed in and still held
      {{{500, 4300}, {560, 4340}}, 1200, true, 530, 4320, 350},            // zoomed in too far: out
      {{{500, 4300}, {nan, 3}, {INFINITY, 0}, {560, 1e9}}, 0, true, 500, 4300, 350},
      {{{nan, nan}}, 0, false, 0, 0, 0},
      {{}, 0, false, 0, 0, 0},
  };
  for (const Row& r : rows) {
    ClassView v{-1, -1, -1};
    ASSERT_EQ(classFollowView(r.positions, r.currentZoom, &v), r.ok) << r.x << "," << r.y;
    if (!r.ok) continue;
    EXPECT_EQ(v.centreX, r.x);
    EXPECT_EQ(v.centreY, r.y);
    EXPECT_EQ(v.zoom, r.zoom) << r.x << "," << r.y;
    EXPECT_TRUE(v.zoom == 0 || classViewHolds(r.positions, v.centreX, v.centreY, v.zoom));
    // No closer stop holds them (the kept current zoom aside).
    for (size_t i = 0; i < kClassZoomStopCount; ++i) {
      if (kClassZoomStops[i] > v.zoom) {
        EXPECT_FALSE(classViewHolds(r.positions, v.centreX, v.centreY, kClassZoomStops[i])) << kClassZoomStops[i];
      }
    }
  }
  EXPECT_EQ(kClassZoomStops[0], kFollowZoom) << "one student is followed as one track is";
}

TEST(ClassView, NameBesideTheLastPointTheSameSizeOnScreenAtEveryZoom) {
  TrackPoint last{};
  last.longitude = 500;
  last.latitude = 4300;
  for (int zoom : {0, 99, 350, 2500}) {
    const NamePlace n = studentNamePlace(last, zoom);
    const double pixel = 27000.0 / 480 / (zoom + 1);  // chart units per pixel of the start window
    EXPECT_NEAR(n.pointSize / pixel, kStudentNamePixels, 1e-3) << zoom;
    EXPECT_GT(n.x, 500 + 3 * pixel) << "right of the dot";
    EXPECT_LT(n.x, 500 + 10 * pixel);
    EXPECT_NEAR(n.y, 4300, 6 * pixel);
  }
}

TEST(ClassView, StatusLineEndsWithTheName) {
  char out[kStatusLineSize];
  char plain[kStatusLineSize];
  composeStatusLine(plain, "  5 00'00\" E", " 43 30'00\" N", 36);
  composeStudentStatusLine(out, "  5 00'00\" E", " 43 30'00\" N", 36, "CAROL-7");
  EXPECT_EQ(std::string(out), std::string(plain) + " *** CAROL-7");
  const std::string longName(300, 'x');
  composeStudentStatusLine(out, "a", "b", 3, longName.c_str());
  EXPECT_EQ(std::string(out), "a b *** 003 NM *** " + std::string(kStatusLineSize - 20, 'x'));
}

TEST(ClassTracks, StudentNamesAndTabCycle) {
  const struct {
    std::string name;
    bool ok;
  } names[] = {{"ALICE", true}, {"bob_2", true}, {"c-3", true},      {"", false},        {".", false},
               {"..", false},   {"a b", false},  {"a/b", false},     {"\xc3\xa9t\xc3\xa9", false},
               {"x.dat", false}, {"-", true},    {std::string(64, 'a'), true}};
  for (const auto& n : names) EXPECT_EQ(isStudentName(n.name), n.ok) << n.name;
  EXPECT_FALSE(isStudentName(std::string(65, 'a')));

  const std::vector<std::string> cycle = {"A", "B", "C"};
  const struct {
    const char* current;
    const char* next;
  } tabs[] = {{"", "A"}, {"A", "B"}, {"B", "C"}, {"C", ""}, {"GONE", "A"}};
  for (const auto& t : tabs) EXPECT_EQ(nextStudent(cycle, t.current), t.next) << t.current;
  EXPECT_EQ(nextStudent({}, ""), "");
  EXPECT_EQ(nextStudent({}, "A"), "");
}

TEST(ClassTracks, ActiveForThirtySecondsAfterTheFileChanged) {
  const int64_t s = 1000000000;
  const FileStamp written{true, 10, 100 * s};
  EXPECT_TRUE(isActive(written, 100 * s));
  EXPECT_TRUE(isActive(written, 130 * s));
  EXPECT_FALSE(isActive(written, 130 * s + 1));
  EXPECT_TRUE(isActive(written, 90 * s)) << "a file time ahead of the clock";
  EXPECT_FALSE(isActive(FileStamp{}, 100 * s));
}

TEST(ViewerOptions, ClassIsTakenOutBesideFast) {
  std::vector<std::string> storage = {"viewer", "--class", "-display", ":1", "--fast", "--classy"};
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(&s[0]);
  argv.push_back(nullptr);
  int argc = static_cast<int>(storage.size());
  EXPECT_TRUE(takeClassOption(&argc, argv.data()));
  EXPECT_TRUE(takeFastOption(&argc, argv.data()));
  ASSERT_EQ(argc, 4);
  EXPECT_STREQ(argv[1], "-display");
  EXPECT_STREQ(argv[3], "--classy");
  EXPECT_EQ(argv[4], nullptr);
  EXPECT_FALSE(takeClassOption(&argc, argv.data()));
}

// A simulator folder with DATA/class in it; removed at the end.
class ClassFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/class-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    ASSERT_EQ(::mkdir((root + "/DATA").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/DATA/Class").c_str(), 0755), 0);
  }
  void TearDown() override { std::system(("rm -rf " + root).c_str()); }

  void write(const std::string& rel, const std::string& text) {
    const std::string path = root + "/DATA/Class/" + rel;
    ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  // A track whose points sit at latitude `lat` arc-seconds, `n` points, altitude alt.
  void track(const std::string& name, double lat, int n, double alt) {
    std::string text = "1 0 0\n";
    char line[128];
    for (int i = 0; i < n; ++i) {
      std::snprintf(line, sizeof line, "%.2f %.2f %.2f 10.00\n", lat, 18000.0 + 360 * i, alt);
      text += line;
    }
    write(name + "/__ORVANDEL.dat", text);
  }
  std::string classPath() const { return root + "\\data\\class"; }  // as the viewer names it

  std::string root;
};

TEST_F(ClassFolder, ListsTheStudentFoldersByName) {
  track("carol", 0, 2, 0);
  track("ALICE", 0, 2, 0);
  ::mkdir((root + "/DATA/Class/no_file_yet").c_str(), 0755);
  ::mkdir((root + "/DATA/Class/bad name").c_str(), 0755);
  write("loose.dat", "1 0 0\n");
  EXPECT_EQ(listStudents(classPath()), (std::vector<std::string>{"ALICE", "carol", "no_file_yet"}));
  EXPECT_TRUE(listStudents(root + "/DATA/none").empty());
  ClassTracks none(root + "\\DATA\\none");
  EXPECT_FALSE(none.refresh(1.0));
  EXPECT_TRUE(none.drawings().empty());
  none.selectNext();
  EXPECT_EQ(none.selected(), "");
}

TEST_F(ClassFolder, ReadsEachStudentOnceASecondWhenItChangedAndSkipsBadFiles) {
  track("B", 156600, 3, 1000);
  track("A", 158400, 2, 2000);
  write("EMPTY/__ORVANDEL.dat", "");
  write("BAD/__ORVANDEL.dat", "1 0 0\nnot a track\n\x01\x02\n");
  ::mkdir((root + "/DATA/Class/NOFILE").c_str(), 0755);
  ClassTracks c(classPath());
  EXPECT_TRUE(c.refresh(5.0));
  EXPECT_EQ(c.drawnNames(), (std::vector<std::string>{"A", "B"}));
  ASSERT_EQ(c.students().size(), 5u);
  for (const Student& s : c.students()) {
    // Styles in name order at start, for the students drawn only.
    const int expected = s.name == "A" ? 0 : s.name == "B" ? 1 : -1;
    EXPECT_EQ(s.styleIndex, expected) << s.name;
  }
  const std::vector<StudentDrawing> d = c.drawings();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_STREQ(d[1].name, "B");
  EXPECT_EQ(d[1].points->size(), 3u);
  EXPECT_NEAR(d[1].points->back().longitude, (18000.0 + 720) / 36, 1e-9);

  // Both were written just now: flying; a minute on, not any more.
  EXPECT_EQ(c.activePositions(wallClockNs()).size(), 2u);
  EXPECT_TRUE(c.activePositions(wallClockNs() + 61 * 1000000000LL).empty());

  // A new student and a grown file: seen at the next second, not before; the
  // newcomer takes the next style, the others keep theirs.
  track("AARON", 154800, 2, 500);
  track("B", 156600, 4, 1000);
  EXPECT_FALSE(c.refresh(5.5));
  EXPECT_EQ(c.drawnNames().size(), 2u);
  EXPECT_TRUE(c.refresh(6.0));
  EXPECT_EQ(c.drawnNames(), (std::vector<std::string>{"A", "B", "AARON"}));
  EXPECT_EQ(c.students().back().styleIndex, 2);
  EXPECT_EQ(c.drawings()[1].points->size(), 4u);
  EXPECT_FALSE(c.refresh(7.0)) << "nothing changed: nothing read";

  // One altitude scale for all: A's 2000 ft sits at 2000 / (maxAltitude + 1000), also
  // after another track (the single one) raised the top.
  const double top = TrackFile::maxAltitude + 1000;
  EXPECT_NEAR(c.drawings()[0].points->front().altitudeScaled, 2000 * 1000 / top, 1e-9);
  TrackFile::maxAltitude += 1000;
  EXPECT_FALSE(c.refresh(8.0));
  EXPECT_NEAR(c.drawings()[0].points->front().altitudeScaled, 2000 * 1000 / (top + 1000), 1e-9);

  // Tab: A, B, AARON, none.
  EXPECT_EQ(c.selectedStudent(), nullptr);
  c.selectNext();
  EXPECT_EQ(c.selected(), "A");
  ASSERT_NE(c.selectedStudent(), nullptr);
  EXPECT_EQ(c.selectedStudent()->styleIndex, 0);
  c.selectNext();
  c.selectNext();
  EXPECT_EQ(c.selected(), "AARON");
  c.selectNext();
  EXPECT_EQ(c.selected(), "");

  // A new flight truncates the file: the header alone shows nothing until a point
  // comes; the student keeps its colour, and a bad file that turns good takes the next.
  write("B/__ORVANDEL.dat", "1 0 0\n");
  EXPECT_TRUE(c.refresh(20.0));
  EXPECT_EQ(c.drawnNames(), (std::vector<std::string>{"A", "AARON"}));
  track("B", 156600, 2, 1000);
  track("BAD", 156600, 2, 1000);
  c.refresh(21.0);
  EXPECT_EQ(c.drawnNames(), (std::vector<std::string>{"A", "B", "BAD", "AARON"}));
  EXPECT_EQ(c.drawings()[1].styleIndex, 1);
  EXPECT_EQ(c.drawings()[2].styleIndex, 3);

  // A last line caught half written keeps what was shown and is read again later.
  track("B", 156600, 3, 1000);
  c.refresh(22.0);
  write("B/__ORVANDEL.dat", "1 0 0\n156600.00 18000.00 1000.00 10.00\n156600.00 18360.00 1000.00 10.00\n"
                            "156600.00 18720.00 1000.00 10.00\n156600.00 190");
  c.refresh(23.0);
  EXPECT_EQ(c.drawings()[1].points->size(), 3u) << "the half line hid the student";
  track("B", 156600, 4, 1000);
  c.refresh(24.0);
  EXPECT_EQ(c.drawings()[1].points->size(), 4u);

  // A student whose folder went away is no longer drawn.
  std::system(("rm -rf " + root + "/DATA/Class/A").c_str());
  c.refresh(25.0);
  EXPECT_EQ(c.drawnNames(), (std::vector<std::string>{"B", "BAD", "AARON"}));
}

}  // namespace
