// track2gpx: conversions, the exact document for a small track, and the program's
// answers to files that are not tracks.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gpx_writer.h"
#include "temp_folder.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {


// Returns the exit status, or -1 if the command could not start or did not exit normally; out,
// when given, receives standard output and standard error together.
int run(const std::string& command, std::string* out = nullptr) {
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
  int status = ::pclose(p);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each test works in its own temporary folder, which is not made the working directory.
class Track2Gpx : public ::testing::Test {
 protected:
  void SetUp() override { dir = temp.path(); }
  TempFolder temp{"track2gpx"};
  // Binary mode keeps the bytes exactly as given, line ends included.
  fs::path write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  }
  fs::path dir;
};

const std::string kTool = TRACK2GPX_PATH;
const fs::path kSamples = GPX_SAMPLES_DIR;

}  // namespace

// Longitude is arc-seconds counted eastward, 3600 to the degree. Values from 648000 on are read as
// west by taking off 1296000, so 1296000 - 36 gives -0.01 and 648000 itself gives -180.
TEST(GpxConversions, LongitudeRunsEastwardAndWrapsWest) {
  EXPECT_DOUBLE_EQ(longitudeDegrees(0), 0);
  EXPECT_DOUBLE_EQ(longitudeDegrees(36), 0.01);
  EXPECT_DOUBLE_EQ(longitudeDegrees(1296000 - 36), -0.01);
  // 647999.64 / 3600 = 179.9999, still east.
  EXPECT_DOUBLE_EQ(longitudeDegrees(647999.64), 179.9999);
  EXPECT_DOUBLE_EQ(longitudeDegrees(648000), -180);  // the same meridian; GPX wants < 180
  EXPECT_DOUBLE_EQ(longitudeDegrees(1296000), 0);
  // Negative input is west directly: -36 / 3600 = -0.01.
  EXPECT_DOUBLE_EQ(longitudeDegrees(-36), -0.01);
  EXPECT_DOUBLE_EQ(latitudeDegrees(-324000), -90);
}

TEST(GpxConversions, IsoTimesParseValidateAndFormat) {
  UtcTime t;
  ASSERT_TRUE(parseIsoTime("2026-12-09T01:02:03Z", &t));
  EXPECT_EQ(t.seconds, 1796778123);
  EXPECT_EQ(formatIsoTime(t), "2026-12-09T01:02:03Z");
  // The offset is taken off (03:02 at +02:00 is 01:02 UTC), and fractions keep hundredths, .257
  // rounding to .26.
  ASSERT_TRUE(parseIsoTime("2026-12-09T03:02:03.257+02:00", &t));
  EXPECT_EQ(formatIsoTime(t), "2026-12-09T01:02:03.26Z");
  // A space in place of T and missing seconds are accepted. Adding 1800.5 s to 23:30 on a leap day
  // crosses into March.
  ASSERT_TRUE(parseIsoTime("2024-02-29 23:30", &t));
  EXPECT_EQ(formatIsoTime(addSeconds(t, 1800.5)), "2024-03-01T00:00:00.50Z");
  // Times before 1970 count negative; -1 plus 0.25 still formats as 23:59:59.25.
  ASSERT_TRUE(parseIsoTime("1969-12-31T23:59:59Z", &t));
  EXPECT_EQ(t.seconds, -1);
  EXPECT_EQ(formatIsoTime(addSeconds(t, 0.25)), "1969-12-31T23:59:59.25Z");
  // Refused: a date alone, month 13, 29 February in a common year, hour 24, an unknown zone
  // letter, a dot without digits, an offset without its colon, and another date order.
  for (const char* bad : {"", "2026-12-09", "2026-13-01T00:00Z", "2025-02-29T00:00Z", "2026-12-09T24:00Z",
                          "2026-12-09T01:02:03Q", "2026-12-09T01:02:03.Z", "2026-12-09T01:02:03+0200",
                          "12/09/2026 01:02"})
    EXPECT_FALSE(parseIsoTime(bad, &t)) << bad;
}

TEST(GpxConversions, NamesAreSafeXml) {
  EXPECT_EQ(xmlText("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d&apos;");
  EXPECT_EQ(xmlText("Vol_Orl\xc3\xa9" "ans"), "Vol_Orl\xc3\xa9" "ans");
  // Valid UTF-8 passes untouched; the two bytes here that are not valid text come out as one
  // question mark.
  EXPECT_EQ(xmlText("bad\xe9\x01name"), "bad?name");
}

TEST(GpxConversions, PointsBeyondThePolesAreLeftOut) {
  std::vector<TrackPoint> points(3, TrackPoint{});
  // 324000 arc-seconds is 90 degrees, so this latitude lies just past the pole; the NaN altitude
  // is left out as well.
  points[1].rawLatitude = 324000.01;
  points[2].altitude = NAN;
  // Without a start time no point gets a time element.
  GpxResult r = trackToGpx(points, "x", nullptr);
  EXPECT_EQ(r.written, 1);
  EXPECT_EQ(r.skipped, 2);
  EXPECT_EQ(r.document.find("<time>"), std::string::npos) << "no start, no times";
}

TEST_F(Track2Gpx, SmallTrackGivesTheExactDocument) {
  fs::path out = dir / "small.gpx";
  std::string said;
  ASSERT_EQ(run(kTool + " " + (kSamples / "small.dat").string() + " " + out.string() +
                    " --start 2026-12-31T23:59:58Z",
                &said),
            0)
      << said;
  EXPECT_TRUE(said.empty()) << said;
  EXPECT_EQ(readFile(out), readFile(kSamples / "small.gpx"));
  // No .part file stays beside the output.
  EXPECT_FALSE(fs::exists(dir / "small.gpx.part"));

  // Standard output carries the same document.
  std::string printed;
  // With no output path the document goes to standard output; the capture also holds standard
  // error, so equality shows nothing was written there.
  ASSERT_EQ(run(kTool + " --start 2026-12-31T23:59:58Z " + (kSamples / "small.dat").string(), &printed), 0);
  EXPECT_EQ(printed, readFile(kSamples / "small.gpx"));
}

TEST_F(Track2Gpx, OutputIsWellFormedXml) {
  if (run("command -v xmllint >/dev/null") != 0) GTEST_SKIP() << "xmllint not installed (libxml2-utils)";
  // The name carries spaces, <, > and &. The command quotes it, and the name element gets it
  // without .dat, escaped.
  fs::path track = write("Vol <essai> & co.dat", "1 0 0\n10 20 30 1\n11 21 31 1\n");
  fs::path out = dir / "t.gpx";
  ASSERT_EQ(run(kTool + " '" + track.string() + "' " + out.string()), 0);
  std::string said;
  EXPECT_EQ(run("xmllint --noout " + out.string(), &said), 0) << said;
  EXPECT_NE(readFile(out).find("<name>Vol &lt;essai&gt; &amp; co</name>"), std::string::npos);
}

TEST_F(Track2Gpx, RefusesWhatIsNotATrackAndLeavesNoOutput) {
  std::string said;
  // Exit 1 for input that cannot be read or is not a track: a missing file, a header alone, a
  // blank line after the points. None leaves a.gpx behind.
  EXPECT_EQ(run(kTool + " " + (dir / "missing.dat").string() + " " + (dir / "a.gpx").string(), &said), 1);
  EXPECT_NE(said.find("cannot read"), std::string::npos) << said;
  fs::path header = write("header.dat", "1 0 0\n");
  EXPECT_EQ(run(kTool + " " + header.string() + " " + (dir / "a.gpx").string(), &said), 1);
  EXPECT_NE(said.find("not a track file"), std::string::npos) << said;
  fs::path blankEnd = write("blank.dat", "1 0 0\n1 2 3 4\n\n");
  EXPECT_EQ(run(kTool + " " + blankEnd.string() + " " + (dir / "a.gpx").string()), 1);
  EXPECT_FALSE(fs::exists(dir / "a.gpx"));

  fs::path good = write("good.dat", "1 2 3 4\n");
  // Exit 2 for usage mistakes: a start that is not a time, one argument too many, no arguments at
  // all.
  EXPECT_EQ(run(kTool + " " + good.string() + " --start yesterday"), 2);
  EXPECT_EQ(run(kTool + " " + good.string() + " a.gpx b.gpx"), 2);
  EXPECT_EQ(run(kTool), 2);
  // An output folder that does not exist is a failure to write, status 1.
  EXPECT_EQ(run(kTool + " " + good.string() + " " + (dir / "no-such-dir" / "a.gpx").string(), &said), 1);
  EXPECT_NE(said.find("cannot write"), std::string::npos) << said;
}

// The full-rate record: the exact text of each kind of point, the file as it stands
// after each one (no closing tags until the end), and a well-formed whole.
TEST_F(Track2Gpx, FixFileIsWrittenPointByPointAndClosedAtTheEnd) {
  GpxFix full;
  // The second member is hundredths of a second, printed as .50.
  full.time = UtcTime{1796817600, 50};  // 2026-12-09T12:00:00.50Z
  full.latitude = 37.6194722;
  // 237.6261111 - 360 = -122.3738889, written as west.
  full.longitude = 237.6261111;  // eastward: 122.3738889 W
  full.hasElevation = full.hasSpeed = full.hasCourse = true;
  // Elevation and course print one decimal (914.44 to 914.4, 292.34 to 292.3), speed two (72.0656
  // to 72.07), latitude and longitude seven.
  full.elevationMetres = 914.44;
  full.speedMetresPerSecond = 72.0656;
  full.courseDegrees = 292.34;
  GpxFix bare;
  bare.time = UtcTime{1796817601, 0};
  // Negative zero prints without a sign. With no elevation, speed or course only the time is
  // written, without a fraction since the hundredths are 0.
  bare.latitude = -0.0;
  bare.longitude = -180.0;
  GpxFix speedOnly = bare;
  // Speed alone gives extensions holding just the speed, 0.00 here.
  speedOnly.hasSpeed = true;
  struct Case {
    GpxFix fix;
    std::string text;
  } cases[] = {
      {full,
       "      <trkpt lat=\"37.6194722\" lon=\"-122.3738889\">\n        <ele>914.4</ele>\n"
       "        <time>2026-12-09T12:00:00.50Z</time>\n"
       "        <extensions><speed>72.07</speed><course>292.3</course></extensions>\n      </trkpt>\n"},
      {bare, "      <trkpt lat=\"0.0000000\" lon=\"-180.0000000\">\n        <time>2026-12-09T12:00:01Z</time>\n      </trkpt>\n"},
      {speedOnly,
       "      <trkpt lat=\"0.0000000\" lon=\"-180.0000000\">\n        <time>2026-12-09T12:00:01Z</time>\n"
       "        <extensions><speed>0.00</speed></extensions>\n      </trkpt>\n"},
  };
  const fs::path path = dir / "flight.fixes.gpx";
  GpxFixFile file;
  // create writes the header and the escaped track name at once, with no closing tags yet.
  ASSERT_TRUE(file.create(path.string(), "flight <1>"));
  std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"orvandel-host\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
      "  <trk>\n    <name>flight &lt;1&gt;</name>\n    <trkseg>\n";
  EXPECT_EQ(readFile(path), expected);
  for (const Case& c : cases) {
    EXPECT_EQ(gpxFixPoint(c.fix), c.text);
    ASSERT_TRUE(file.append(c.fix));
    expected += c.text;
    // Each append is on disk when it returns, not held until finish.
    EXPECT_EQ(readFile(path), expected) << "on disk at once";
  }
  EXPECT_EQ(file.points(), 3);
  ASSERT_TRUE(file.finish());
  // finish adds only the closing tags.
  EXPECT_EQ(readFile(path), expected + "    </trkseg>\n  </trk>\n</gpx>\n");
  GpxFixFile again;
  // create refuses a path that already exists.
  EXPECT_FALSE(again.create(path.string(), "flight")) << "an existing record is never overwritten";
  std::string said;
  // The XML check runs only where xmllint is installed.
  if (run("command -v xmllint >/dev/null") == 0) {
    EXPECT_EQ(run("xmllint --noout " + path.string(), &said), 0) << said;
  }
}
