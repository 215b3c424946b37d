// The debrief program on a simulator folder built with the archive writer: its
// table, JSON, CSV and SVG, and its answers to a bad track, a missing navaid and
// wrong command lines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "../exercises/exercise_test_util.h"
#include "flight_builder.h"
#include "navconv.h"
#include "pod_writer.h"

namespace {

struct ToolRun {
  int status;
  std::string out, err;
};

// Standard output and standard error apart: the JSON must be clean of messages.
// Started in `scratch`, so relative names on the command line are taken from there.
ToolRun run(const std::string& args, const std::filesystem::path& scratch) {
  const std::string errFile = (scratch / "stderr.txt").string();
  const std::string cmd = "cd " + scratch.string() + " && " + DEBRIEF_PATH + " " + args + " 2>" + errFile;
  std::FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int raw = p ? ::pclose(p) : -1;
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out, readFile(errFile)};
}

// Runs a shell command; true when it exits 0. `out` gets its output.
bool shell(const std::string& cmd, std::string* out) {
  std::FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return false;
  char buf[4096];
  size_t n;
  out->clear();
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  const int raw = ::pclose(p);
  return WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

class DebriefCli : public ExerciseFileTest {
 protected:
  // Navaid ABC at N43 30 E005 15, variation 2; folders named in another case than
  // the program asks for. The track flies 090 true through it, 1 NM right of course.
  void makeFolder(const std::string& exercises) {
    std::filesystem::create_directories(dir / "System");
    std::filesystem::create_directories(dir / "Data");
    ASSERT_TRUE(writeNavaidArchive((dir / "System" / "Navaid.pod").string(),
                                   {{"K1", "ABC", "ALPHA", 2.0, 1, 43.5 * 3600, 5.25 * 3600}}));
    writeXml(setXml("Exercises", exercises), "Data/Ifr_Exercises.XML");
    std::ofstream(dir / "Data" / "__ORVANDEL.dat")
        << trackText(parallelFlight({43.5, 5.25}, 90, 1, -8.1, 8.15, 0.25, 180));
  }
  const std::string kLine = exerciseXml(0, navaidXml("ABC", "VOR", "ALPHA") +
                                               "<NAV><QDM>88</QDM><QDR>88</QDR></NAV><FORM><TYPE>LINE</TYPE></FORM>");
};

}  // namespace

TEST_F(DebriefCli, TableJsonCsvAndSvg) {
  makeFolder(kLine + exerciseXml(1, navaidXml("ABC", "VOR", "ALPHA") +
                                        "<NAV><QDM>0</QDM><QDR>20</QDR></NAV><FORM><TYPE>ADME</TYPE>"
                                        "<USER_DST>30</USER_DST></FORM>"));
  const ToolRun text = run(dir.string(), dir);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("DEBRIEF of " + dir.string() + "/Data/__ORVANDEL.dat\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("#0 LINE  VOR ABC \"ALPHA\"  QDM 088 (90.0 true) inbound"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("cross-track max 1.00 NM right, rms 1.00 NM"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("#1 ADME  VOR ABC \"ALPHA\"  30.0 NM arc from 000 to 020, 3 entries\n"), std::string::npos);
  EXPECT_NE(text.out.find("NOT FLOWN              closest approach 28.98 NM"), std::string::npos) << text.out;

  const ToolRun json = run("--json " + dir.string(), dir);
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out.rfind("{\"track\": ", 0), 0u) << json.out;
  EXPECT_NE(json.out.find("{\"index\": 0, \"form\": \"LINE\", \"navaid\": \"ABC\", \"flown\": true, \"closest_nm\": 1.000,"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"cross_track_nm\": {\"max\": 1.000, \"rms\": 1.000}"), std::string::npos);
  // Not flown: only its closest approach.
  EXPECT_NE(json.out.find("{\"index\": 1, \"form\": \"ADME\", \"navaid\": \"ABC\", \"flown\": false, \"closest_nm\": 28.98"),
            std::string::npos)
      << json.out;
  EXPECT_EQ(json.out.find("dme_error_nm"), std::string::npos);
  std::string parsed;
  if (!shell("python3 -c 1", &parsed)) GTEST_SKIP() << "python3 cannot run here to check the JSON";
  std::ofstream(dir / "out.json") << json.out;
  ASSERT_TRUE(shell("python3 -c \"import json,sys; d=json.load(open(sys.argv[1])); "
                    "print(len(d['exercises']), d['exercises'][0]['angular_deg']['rms'] > 0)\" " +
                        (dir / "out.json").string(),
                    &parsed))
      << parsed;
  EXPECT_EQ(parsed, "2 True\n");

  const ToolRun csv = run("--csv " + dir.string(), dir);
  EXPECT_EQ(csv.out.rfind("index,form,navaid,metric,value\n0,LINE,ABC,resolved,1\n0,LINE,ABC,flown,1\n", 0), 0u)
      << csv.out;
  EXPECT_NE(csv.out.find("\n0,LINE,ABC,cross_track_max_nm,1.000\n"), std::string::npos);
  EXPECT_NE(csv.out.find("\n1,ADME,ABC,flown,0\n"), std::string::npos);

  const std::string svg = (dir / "plots.svg").string();
  const ToolRun plotted = run("--svg " + svg + " " + dir.string(), dir);
  EXPECT_EQ(plotted.status, 0) << plotted.err;
  const std::string page = readFile(svg);
  EXPECT_NE(page.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
  EXPECT_NE(page.find("cross-track (NM)"), std::string::npos);
  EXPECT_NE(page.find("not flown: closest approach 28.98 NM"), std::string::npos);
  std::string lint;
  if (!shell("xmllint --version", &lint)) GTEST_SKIP() << "xmllint cannot run here: " << lint;
  EXPECT_TRUE(shell("xmllint --noout " + svg, &lint)) << lint;
}

TEST_F(DebriefCli, BadTrackMissingNavaidAndUsage) {
  makeFolder(kLine + exerciseXml(1, navaidXml("XYZ", "NDB", "NOWHERE") + "<FORM><TYPE>LINE</TYPE></FORM>") +
             exerciseXml(2, navaidXml("ABC", "VOR", "ALPHO") + "<FORM><TYPE>RELY</TYPE></FORM>"));
  // Each navaid not found is named, with the nearest candidates of the table.
  const ToolRun named = run(dir.string(), dir);
  EXPECT_EQ(named.status, 1);
  EXPECT_NE(named.out.find("  not resolved           LINE on NDB XYZ \"NOWHERE\": identifier XYZ with name \"NOWHERE\" "
                           "is not in the NDB table of SYSTEM\\NAVAID.POD; not measured\n"
                           "  nearest candidates     none"),
            std::string::npos)
      << named.out;
  EXPECT_NE(named.out.find("RELY on VOR ABC \"ALPHO\": identifier ABC with name \"ALPHO\" is not in the VOR table"),
            std::string::npos)
      << named.out;
  EXPECT_NE(named.out.find("  nearest candidates     VOR ABC \"ALPHA\""), std::string::npos) << named.out;
  // The failed lookup's message goes to standard error; the JSON stays whole.
  const ToolRun missing = run("--json " + dir.string(), dir);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("MESSAGE ERROR : CAN'T FIND SELECTED NAVAID"), std::string::npos) << missing.err;
  EXPECT_NE(missing.out.find("{\"index\": 1, \"form\": \"LINE\", \"navaid\": \"XYZ\", \"resolved\": false, "
                             "\"reason\": \"LINE on NDB XYZ \\\"NOWHERE\\\": identifier XYZ"),
            std::string::npos)
      << missing.out;
  EXPECT_EQ(missing.out.find("MESSAGE"), std::string::npos);

  // A track named on the command line, relative to where the program starts;
  // one whose last line is not a data line is refused as the viewer refuses it.
  std::filesystem::create_directories(dir / "flights");
  std::ofstream(dir / "flights" / "cut.dat") << "1 0 0\n156600.00 18900.00 1000.00 1.00\n\n";
  const ToolRun cut = run(".. cut.dat", dir / "flights");
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.out, "");
  EXPECT_NE(cut.err.find("No user data : bad file format !"), std::string::npos) << cut.err;
  EXPECT_NE(cut.err.find("is not a track the chart can draw"), std::string::npos) << cut.err;
  const ToolRun none = run(dir.string() + " none.dat", dir);
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("debrief: no track file"), std::string::npos);

  EXPECT_EQ(run("", dir).status, 2);
  EXPECT_EQ(run("--json --csv " + dir.string(), dir).status, 2);
  EXPECT_EQ(run("--fast " + dir.string(), dir).status, 2);
  EXPECT_EQ(run((dir / "no_such_folder").string(), dir).status, 2);
  const ToolRun unwritable = run("--svg " + (dir / "no_dir" / "x.svg").string() + " " + dir.string(), dir);
  EXPECT_EQ(unwritable.status, 2);
  EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos);

  const ToolRun help = run("--help", dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("A point counts for a\n  line when it lies within the line's drawn length"), std::string::npos);
}

namespace {

// A GPX 1.1 track of fixes, one a second apart from 2026-12-09T01:00:00Z, as the
// bridge writes its full-rate record; `cut` leaves off the closing tags.
std::string gpxOf(const std::vector<Fix>& flight, bool cut = false) {
  std::string g = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"orvandel-host\" "
                  "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><name>t</name><trkseg>\n";
  char buf[256];
  for (const Fix& f : flight) {
    const int s = static_cast<int>(std::lround(f.t * 100));
    std::snprintf(buf, sizeof buf,
                  "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>609.6</ele><time>2026-12-09T01:%02d:%02d.%02dZ</time>"
                  "<extensions><speed>92.6</speed><course>90.0</course></extensions></trkpt>\n",
                  f.pos.lat, f.pos.lon, s / 6000, s / 100 % 60, s % 100);
    g += buf;
  }
  return cut ? g : g + "</trkseg></trk>\n</gpx>\n";
}

}  // namespace

TEST_F(DebriefCli, FullRateRecordBesideTheArchivedFlightIsMeasured) {
  makeFolder(kLine);
  // The archived copy of the track file with its full-rate record (0.5 NM left,
  // cut off as by a killed bridge), and a newer flight of other bytes whose record
  // must not be taken.
  const auto flights = dir / "Data" / "flights";
  std::filesystem::create_directories(flights);
  std::filesystem::copy_file(dir / "Data" / "__ORVANDEL.dat", flights / "20261209T010000Z.dat");
  const auto flight = parallelFlight({43.5, 5.25}, 90, -0.5, -8.1, 8.15, 0.05, 180);
  std::ofstream(flights / "20261209T010000Z.fixes.gpx") << gpxOf(flight, true);
  std::ofstream(flights / "20261209T020000Z.dat") << "1 0 0\n156600.00 18900.00 1000.00 1.00\n";
  std::ofstream(flights / "20261209T020000Z.fixes.gpx")
      << gpxOf(parallelFlight({43.5, 5.25}, 90, 0.8, -8.1, 8.15, 0.05, 180));

  const ToolRun text = run(dir.string(), dir);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out.rfind("DEBRIEF of " + dir.string() + "/Data/flights/20261209T010000Z.fixes.gpx, the full-rate "
                           "record (every fix) of " + dir.string() + "/Data/__ORVANDEL.dat\n", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("track: " + std::to_string(flight.size()) + " points"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("cross-track max 0.50 NM left, rms 0.50 NM"), std::string::npos) << text.out;
  EXPECT_NE(text.err.find("breaks off"), std::string::npos) << text.err;

  // JSON: the side in the sign, UTC beside the elapsed time.
  const ToolRun json = run("--json " + dir.string(), dir);
  EXPECT_NE(json.out.find("\"record\": \"full-rate\", \"start_utc\": \"2026-12-09T01:00:00Z\""), std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"cross_track_nm\": {\"max\": -0.500, \"rms\": 0.500}"), std::string::npos) << json.out;
  // Closest approach 0.5 NM abeam the navaid, 8.1 NM from the start at 180 kt: 162.0 s.
  EXPECT_NE(json.out.find("\"closest_time_s\": 162.00, \"closest_time_uncertainty_s\": 0.50, "
                          "\"closest_time_utc\": \"2026-12-09T01:02:42Z\""),
            std::string::npos)
      << json.out;
  const ToolRun csv = run("--csv " + dir.string(), dir);
  EXPECT_NE(csv.out.find("\n0,LINE,ABC,closest_time_utc,2026-12-09T01:02:42Z\n"), std::string::npos) << csv.out;

  // --sparse measures the track file itself, with the uncertainty of its times.
  const ToolRun sparse = run("--sparse " + dir.string(), dir);
  EXPECT_EQ(sparse.out.rfind("DEBRIEF of " + dir.string() + "/Data/__ORVANDEL.dat\n", 0), 0u) << sparse.out;
  EXPECT_NE(sparse.out.find("cross-track max 1.00 NM right"), std::string::npos) << sparse.out;
  EXPECT_NE(sparse.out.find("closest approach       1.00 NM at 162.0 s (2:42) +-2.5 s"), std::string::npos)
      << sparse.out;
  // The track file named from another folder finds its full-rate record too.
  const ToolRun fromData = run("--json .. __ORVANDEL.dat", dir / "Data");
  EXPECT_NE(fromData.out.find("\"record\": \"full-rate\""), std::string::npos) << fromData.out << fromData.err;
  // The same record named on the command line.
  const ToolRun named = run("--json " + dir.string() + " Data/flights/20261209T010000Z.fixes.gpx", dir);
  EXPECT_NE(named.out.find("\"record\": \"gpx\""), std::string::npos) << named.out;
  EXPECT_NE(named.out.find("\"max\": -0.500"), std::string::npos) << named.out;
}

namespace {

// A number after `key` in a JSON text, from `from` on; NaN when absent.
double jsonValue(const std::string& json, const std::string& key, size_t* from) {
  const size_t at = json.find("\"" + key + "\": ", *from);
  if (at == std::string::npos) return NAN;
  *from = at + key.size() + 4;
  return std::atof(json.c_str() + *from);
}

}  // namespace

// The SFO hold flown in FlightGear (left turns, 1 Hz NMEA), recorded through the
// real plug-in in mode 1 and debriefed from that sparse track and from the log
// itself. The exercise is written on the course flown, 292.3 true: QDM 275.3 on
// the VOR's own 17.0 E. From the 1 Hz fixes the two laps' inbound legs last about
// 45.7 s and 38.4 s.
TEST_F(DebriefCli, SfoHoldFromTheSparseTrackAndFromEveryFix) {
  const std::string data = SHARED_DATA_DIR;
  const std::string capture = data + "/flightgear/ksfo-hold-left-c172-1hz.nmea";
  NavData nav;
  std::string error;
  if (!std::filesystem::exists(capture) || !readOurAirportsNavaids(data + "/ourairports/navaids.csv", &nav, &error))
    GTEST_SKIP() << "no SFO capture or OurAirports navaids in " << data << " " << error;
  finishNavData(&nav);
  std::filesystem::create_directories(dir / "SYSTEM");
  std::filesystem::create_directories(dir / "DATA");
  ASSERT_TRUE(writeNavArchives((dir / "SYSTEM").string(), nav, &error)) << error;
  writeXml(setXml("SFO", exerciseXml(0, navaidXml("SFO", "VOR", "San Francisco") +
                                            "<NAV><QDM>275.3</QDM><QDR>95.3</QDR></NAV><FORM><TYPE>HIPP</TYPE>"
                                            "<TURN>LEFT</TURN><TRI>1</TRI><IAS_MAX>140</IAS_MAX></FORM>")),
           "DATA/IFR_EXERCISES.xml");
  std::string out;
  ASSERT_TRUE(shell(std::string(ORVANDEL_HOST_PATH) + " --plugin " + ORVANDEL_PLUGIN_PATH + " --dir " + dir.string() +
                        " --mode 1 --quiet --nmea file:" + capture,
                    &out))
      << out;

  const ToolRun dense = run("--json " + dir.string() + " " + capture, dir);
  ASSERT_EQ(dense.status, 0) << dense.err << dense.out;
  EXPECT_NE(dense.out.find("\"record\": \"nmea\""), std::string::npos);
  size_t at = 0;
  const double leg1 = jsonValue(dense.out, "inbound_leg_s", &at);
  const double u1 = jsonValue(dense.out, "inbound_leg_uncertainty_s", &at);
  const double leg2 = jsonValue(dense.out, "inbound_leg_s", &at);
  EXPECT_NEAR(leg1, 45.7, 2) << dense.out;
  EXPECT_NEAR(leg2, 38.4, 2) << dense.out;
  EXPECT_LE(u1, 3) << "1 Hz: a few seconds";
  EXPECT_TRUE(std::isnan(jsonValue(dense.out, "inbound_leg_s", &at))) << "two laps only";
  // Per lap: the crossing's UTC time (the capture's times are whole seconds) and its cross-track, signed.
  EXPECT_NE(dense.out.find("\"fix_time_utc\": \""), std::string::npos);
  EXPECT_NE(dense.out.find("\"cross_track_nm\": {\"max\": "), std::string::npos);

  // The bridge kept every fix beside the archived flight: the folder alone is
  // debriefed from that record, and says so.
  const ToolRun archived = run("--json " + dir.string(), dir);
  ASSERT_EQ(archived.status, 0) << archived.err;
  EXPECT_NE(archived.out.find(".fixes.gpx"), std::string::npos) << archived.out;
  at = 0;
  EXPECT_NEAR(jsonValue(archived.out, "inbound_leg_s", &at), 45.7, 2) << archived.out;
  EXPECT_NEAR(jsonValue(archived.out, "inbound_leg_s", &at), 38.4, 2) << archived.out;
  EXPECT_NE(run(dir.string(), dir).out.find("the full-rate record (every fix)"), std::string::npos);

  // The sparse track: the same two laps, whose points 17 to 26 s apart on the legs
  // leave each leg more than 10 s uncertain.
  const ToolRun sparse = run("--json --sparse " + dir.string(), dir);
  ASSERT_EQ(sparse.status, 0) << sparse.err;
  at = 0;
  for (int lap = 0; lap < 2; ++lap) {
    EXPECT_FALSE(std::isnan(jsonValue(sparse.out, "inbound_leg_s", &at))) << sparse.out;
    EXPECT_GT(jsonValue(sparse.out, "inbound_leg_uncertainty_s", &at), 10) << sparse.out;
  }
  const ToolRun table = run("--sparse --svg " + (dir / "sparse.svg").string() + " " + dir.string(), dir);
  EXPECT_NE(table.out.find("inbound leg about "), std::string::npos) << table.out;
  EXPECT_NE(table.out.find(" s apart; TRI 60 s)"), std::string::npos) << table.out;
  // Every fix crossing is on the plot's time axis: each panel marks all of them.
  const std::string page = readFile(dir / "sparse.svg");
  size_t marks = 0;
  for (size_t p = page.find(">fix</text>"); p != std::string::npos; p = page.find(">fix</text>", p + 1)) ++marks;
  EXPECT_EQ(marks, 2u * 3u) << "three crossings in two panels";

  // Graded: the aircraft came 8 NM straight in on the inbound course, a direct
  // entry, and flew two laps; FlightGear's autopilot held its altitude, so only
  // the course can be outside.
  const ToolRun graded = run("--json --standard acs " + dir.string() + " " + capture, dir);
  ASSERT_EQ(graded.status, 0) << graded.err;
  EXPECT_NE(graded.out.find("\"standard\": \"acs\""), std::string::npos) << graded.out;
  EXPECT_NE(graded.out.find("\"entry\": {\"flown\": \"direct\", \"recommended\": \"direct\""), std::string::npos)
      << graded.out;
  EXPECT_NE(graded.out.find("\"verdict\": \""), std::string::npos);
  EXPECT_EQ(graded.out.find("\"metric\": \"altitude_ft\""), std::string::npos) << graded.out;
  EXPECT_NE(graded.out.find("\"altitude_reference\": \"first point\""), std::string::npos);
  at = 0;
  for (int lap = 0; lap < 2; ++lap) EXPECT_FALSE(std::isnan(jsonValue(graded.out, "outbound_advice_s", &at)));
  EXPECT_TRUE(std::isnan(jsonValue(graded.out, "outbound_advice_s", &at)));
  const std::string svg = (dir / "graded.svg").string();
  const ToolRun text = run("--standard easa --svg " + svg + " " + dir.string() + " " + capture, dir);
  EXPECT_NE(text.out.find("standard: easa, EASA Part-FCL Appendix 7"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  entry                  flown direct; recommended direct"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  verdict                "), std::string::npos) << text.out;
  EXPECT_NE(readFile(svg).find("altitude (ft)"), std::string::npos);
}

TEST_F(DebriefCli, StandardVerdictsInEveryOutput) {
  // The LINE flown 1 NM right, points every 0.25 NM from 8.1 NM before the navaid
  // (5 s apart): the points that count lie 1.73 to 6 NM from it (30 degrees of
  // needle at most), 45 to 125 s inbound and 200 to 280 s outbound, all beyond
  // the 7.5 degrees the ACS allows on a VOR (9.5 at 6 NM). The track's altitude is
  // 2000 ft throughout; <ALT>1850</ALT> puts all of it 150 ft high.
  makeFolder(exerciseXml(0, navaidXml("ABC", "VOR", "ALPHA") +
                                "<NAV><QDM>88</QDM><QDR>88</QDR></NAV><FORM><TYPE>LINE</TYPE><ALT>1850</ALT></FORM>"));
  const ToolRun text = run("--standard acs " + dir.string(), dir);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("  altitude reference     1850 ft (ALT of the exercise)\n  verdict                outside (acs): 4 "
                          "exceedances\n  altitude               45.0 s (0:45) to 125.0 s (2:05) (80.0 s)"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("worst +150 ft, limit +-100 ft"), std::string::npos) << text.out;
  const ToolRun json = run("--json --standard acs " + dir.string(), dir);
  EXPECT_NE(json.out.find("\"verdict\": \"outside\", \"altitude_reference_ft\": 1850.0, \"altitude_reference\": \"ALT\", "
                          "\"exceedances\": [{\"metric\": \"altitude_ft\", \"start_s\": 45.00, \"end_s\": 125.00, \"worst\": 150.000, \"limit\": 100}, {\"metric\": \"angular_deg\", \"start_s\": 45.00,"),
            std::string::npos)
      << json.out;
  const ToolRun csv = run("--csv --standard acs " + dir.string(), dir);
  EXPECT_EQ(csv.out.rfind("index,form,navaid,metric,value,start_s,end_s,limit\n", 0), 0u) << csv.out;
  EXPECT_NE(csv.out.find("\n0,LINE,ABC,exceedance.altitude_ft,150.000,200.00,280.00,100\n"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find("\n0,LINE,ABC,verdict,outside,,,\n"), std::string::npos) << csv.out;
  // A longer least duration than any exceedance leaves none; a bad one is a usage error.
  EXPECT_NE(run("--standard acs --min-duration 1000 " + dir.string(), dir).out.find("within (acs): no exceedance"),
            std::string::npos);
  EXPECT_EQ(run("--standard faa " + dir.string(), dir).status, 2);
  EXPECT_EQ(run("--standard acs --min-duration -1 " + dir.string(), dir).status, 2);
  EXPECT_EQ(run("--min-duration 3 " + dir.string(), dir).status, 2);
}

// A classroom of three: ALICE 1 NM right of the LINE's course; BOB 0.5 NM left on
// his track file, whose archived flight has a full-rate record 0.3 NM left;
// CAROL's track is no track. A flight of another student with ALICE's bytes must
// not be taken for hers.
TEST_F(DebriefCli, ClassTableOfStudentsByExercises) {
  makeFolder(kLine + exerciseXml(1, navaidXml("ABC", "VOR", "ALPHA") +
                                        "<NAV><QDM>0</QDM><QDR>20</QDR></NAV><FORM><TYPE>ADME</TYPE>"
                                        "<USER_DST>30</USER_DST></FORM>"));
  const auto cls = dir / "Data" / "class";
  const auto flights = dir / "Data" / "flights";
  for (const char* name : {"ALICE", "BOB", "CAROL", ".sim"}) std::filesystem::create_directories(cls / name);
  std::filesystem::create_directories(flights);
  std::filesystem::copy_file(dir / "Data" / "__ORVANDEL.dat", cls / "ALICE" / "__ORVANDEL.dat");
  std::ofstream(cls / "BOB" / "__ORVANDEL.dat") << trackText(parallelFlight({43.5, 5.25}, 90, -0.5, -8.1, 8.15, 0.25, 180));
  std::ofstream(cls / "CAROL" / "__ORVANDEL.dat") << "1 0 0\nnot a data line\n";
  std::filesystem::copy_file(cls / "BOB" / "__ORVANDEL.dat", flights / "2026-12-09T010000Z-BOB.dat");
  std::ofstream(flights / "2026-12-09T010000Z-BOB.fixes.gpx")
      << gpxOf(parallelFlight({43.5, 5.25}, 90, -0.3, -8.1, 8.15, 0.05, 180), false);
  std::filesystem::copy_file(cls / "ALICE" / "__ORVANDEL.dat", flights / "2026-12-09T020000Z-ALICE2.dat");
  std::ofstream(flights / "2026-12-09T020000Z-ALICE2.fixes.gpx")
      << gpxOf(parallelFlight({43.5, 5.25}, 90, 0.8, -8.1, 8.15, 0.05, 180), false);

  const ToolRun text = run("--class --svg plots " + dir.string(), dir);
  EXPECT_EQ(text.status, 1) << "CAROL's track cannot be read";
  EXPECT_NE(text.err.find("CAROL: " + dir.string() + "/Data/class/CAROL/__ORVANDEL.dat is not a track"),
            std::string::npos) << text.err;
  auto line = [&](const std::string& start) {
    const size_t at = text.out.find("\n" + start);
    return at == std::string::npos ? std::string() : text.out.substr(at + 1, text.out.find('\n', at + 1) - at - 1);
  };
  EXPECT_EQ(text.out.rfind("CLASS DEBRIEF of " + dir.string() + "/Data/class: 3 students\n", 0), 0u) << text.out;
  // Columns as wide as their widest cell, two blanks apart, after the widest label.
  EXPECT_NE(text.out.find("\n\n                       ALICE   BOB        CAROL\n"), std::string::npos) << text.out;
  EXPECT_NE(line("record ").find("track   full-rate  UNREADABLE"), std::string::npos) << text.out;
  EXPECT_NE(line("#0 LINE  VOR ABC \"ALPHA\"  QDM 088").size(), 0u) << text.out;
  EXPECT_NE(line("  cross-track max NM ").find("1.00 R  0.30 L     -"), std::string::npos) << text.out;
  EXPECT_NE(line("  cross-track rms NM ").find("1.00    0.30       -"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\n#1 ADME  VOR ABC \"ALPHA\"  30.0 NM arc from 000 to 020, 3 entries\n"
                          "  flown                no      no         -\n"
                          "  closest approach NM  28.98   27.69      -\n"), std::string::npos)
      << "the arc, 29 NM away, not flown: " << text.out;
  EXPECT_NE(text.out.find("\nnot measured:\n  CAROL: "), std::string::npos) << text.out;
  for (const char* name : {"ALICE", "BOB"})
    EXPECT_NE(readFile(dir / "plots" / (std::string(name) + ".svg")).find("DEBRIEF of "), std::string::npos) << name;
  EXPECT_FALSE(std::filesystem::exists(dir / "plots" / "CAROL.svg"));

  const ToolRun json = run("--class --json " + dir.string(), dir);
  EXPECT_NE(json.out.find("{\"name\": \"BOB\", \"track\": \"" + dir.string() +
                          "/Data/flights/2026-12-09T010000Z-BOB.fixes.gpx\", \"record\": \"full-rate\""),
            std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"flown\": true, \"closest_nm\": 1.000, \"cross_track_max_nm\": 1.000, "
                          "\"cross_track_rms_nm\": 1.000"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"cross_track_max_nm\": -0.300"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("{\"name\": \"CAROL\", \"error\": "), std::string::npos) << json.out;
  std::string parsed;
  if (shell("python3 -c 1", &parsed)) {
    EXPECT_TRUE(shell("echo '" + json.out + "' | python3 -c 'import json,sys; d=json.load(sys.stdin); "
                      "assert [s[\"name\"] for s in d[\"students\"]] == [\"ALICE\", \"BOB\", \"CAROL\"]'", &parsed))
        << parsed;
  }

  std::filesystem::remove_all(cls / "CAROL");
  const ToolRun csv = run("--class --csv --sparse --standard acs " + dir.string(), dir);
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out.rfind("student,index,form,navaid,metric,value\nALICE,,,,record,track\n", 0), 0u) << csv.out;
  EXPECT_NE(csv.out.find("\nBOB,0,LINE,ABC,cross_track_max_nm,-0.500\n"), std::string::npos) << "--sparse: " << csv.out;
  EXPECT_NE(csv.out.find("\nALICE,0,LINE,ABC,verdict,"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find("\nBOB,1,ADME,ABC,verdict,outside\n"), std::string::npos) << "not flown: " << csv.out;
  EXPECT_EQ(run("--class " + dir.string() + " Data/__ORVANDEL.dat", dir).status, 2);
}

// A real class: FlightGear's multiplayer capture (student C172SF) with a student
// flying the SFO hold from its NMEA log, recorded by orvandel-host --class and
// debriefed with --class against the hold written on the course flown. HOLD is
// measured through its full-rate record, as the single flight is: two laps of
// about 45.7 s and 38.4 s inbound.
TEST_F(DebriefCli, SfoClassRecordedByTheBridge) {
  const std::string data = SHARED_DATA_DIR;
  const std::string capture = data + "/flightgear/ksfo-mp-c172.pcap";
  const std::string hold = data + "/flightgear/ksfo-hold-left-c172-1hz.nmea";
  NavData nav;
  std::string error;
  if (!std::filesystem::exists(capture) || !std::filesystem::exists(hold) ||
      !readOurAirportsNavaids(data + "/ourairports/navaids.csv", &nav, &error))
    GTEST_SKIP() << "no SFO captures or OurAirports navaids in " << data << " " << error;
  finishNavData(&nav);
  std::filesystem::create_directories(dir / "SYSTEM");
  std::filesystem::create_directories(dir / "DATA");
  ASSERT_TRUE(writeNavArchives((dir / "SYSTEM").string(), nav, &error)) << error;
  writeXml(setXml("SFO", exerciseXml(0, navaidXml("SFO", "VOR", "San Francisco") +
                                            "<NAV><QDM>275.3</QDM><QDR>95.3</QDR></NAV><FORM><TYPE>HIPP</TYPE>"
                                            "<TURN>LEFT</TURN><TRI>1</TRI><IAS_MAX>140</IAS_MAX></FORM>")),
           "DATA/IFR_EXERCISES.xml");
  std::string out;
  ASSERT_TRUE(shell(std::string(ORVANDEL_HOST_PATH) + " --plugin " + ORVANDEL_PLUGIN_PATH + " --dir " + dir.string() +
                        " --quiet --class --mp pcap:" + capture + " --student HOLD=file:" + hold,
                    &out))
      << out;

  const ToolRun json = run("--class --json --standard acs --svg plots " + dir.string(), dir);
  ASSERT_EQ(json.status, 0) << json.err << json.out;
  const size_t holdAt = json.out.find("{\"name\": \"HOLD\"");
  ASSERT_NE(holdAt, std::string::npos) << json.out;
  EXPECT_NE(json.out.find("-HOLD.fixes.gpx\", \"record\": \"full-rate\"", holdAt), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"entry_flown\": \"direct\", \"entry_recommended\": \"direct\", \"laps\": 2", holdAt),
            std::string::npos) << json.out;
  const size_t legs = json.out.find("\"inbound_legs_s\": [", holdAt);
  ASSERT_NE(legs, std::string::npos) << json.out;
  double leg1 = NAN, leg2 = NAN;
  EXPECT_EQ(std::sscanf(json.out.c_str() + legs, "\"inbound_legs_s\": [%lf, %lf]", &leg1, &leg2), 2) << json.out;
  EXPECT_NEAR(leg1, 45.7, 2);
  EXPECT_NEAR(leg2, 38.4, 2);
  EXPECT_NE(json.out.find("{\"name\": \"C172SF\", \"track\": ", 0), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"verdict\": ", holdAt), std::string::npos);
  for (const char* name : {"C172SF", "HOLD"})
    EXPECT_NE(readFile(dir / "plots" / (std::string(name) + ".svg")).find("</svg>"), std::string::npos) << name;
  if (shell("python3 -c 1", &out)) {
    EXPECT_TRUE(shell("echo '" + json.out + "' | python3 -m json.tool", &out)) << out;
  }
  const ToolRun text = run("--class " + dir.string(), dir);
  EXPECT_NE(text.out.find("  laps "), std::string::npos) << text.out;
  EXPECT_EQ(text.err, "") << "a classroom without a single track file";
}
