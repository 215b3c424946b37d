/*
 * Tests for loading IFR exercise sets from XML. Each test builds a document with the fixture's
 * helpers and the local ones below, then constructs an IfrExerciseSet either from a written file
 * path or from an XmlConfig parsed in memory. It then checks the entries, the raw values the
 * getters left behind, the load log, or the text printed. Output is captured with gtest's internal
 * stdout capture, which must start before the call that prints and be read once afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "exercise_test_util.h"
#include "ifr_exercise_set.h"
#include "xml_config.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// A complete navaid with identifier ABC, type VOR and name ALPHA. It is reused wherever an
// exercise only needs an identifier so that its element counts and the list goes on.
const std::string kVorAbc = navaidXml("ABC", "VOR", "ALPHA");

std::string form(const std::string& inner) { return "<FORM>" + inner + "</FORM>"; }
// std::to_string prints six decimals, so 95.7 becomes "95.700000" and the loader must read that
// text back as the same number.
std::string nav(double qdm, double qdr) {
  return "<NAV><QDM>" + std::to_string(qdm) + "</QDM><QDR>" + std::to_string(qdr) + "</QDR></NAV>";
}

}  // namespace

// A missing path gives the fallback name and no entries. A file holding only a title keeps the
// title and no entries, yet load() still reports true.
TEST_F(ExerciseFileTest, MissingOrEmptyFileGivesEmptySet) {
  IfrExerciseSet missing((dir / "none.xml").string().c_str());
  EXPECT_STREQ(missing.name(), "NO IFR EXERCISE");
  EXPECT_EQ(missing.count(), 0);

  IfrExerciseSet empty(writeXml("").c_str());
  EXPECT_EQ(empty.count(), 0);

  IfrExerciseSet titled(writeXml(setXml("Approach set", "")).c_str());
  EXPECT_STREQ(titled.name(), "Approach set");
  EXPECT_EQ(titled.count(), 0);
  EXPECT_TRUE(titled.load());
}

// Only NAVAID_ID is given, so every other key falls back to its default, both in the entry and in
// set.raw.
TEST_F(ExerciseFileTest, DefaultsOfEveryKey) {
  IfrExerciseSet set(writeXml(setXml("T", exerciseXml(0, "<NAVAID><NAVAID_ID>ABC</NAVAID_ID></NAVAID>"))).c_str());
  ASSERT_EQ(set.count(), 1);
  const IfrExercise& e = set.entry(0);
  EXPECT_STREQ(e.navaidId, "ABC");
  EXPECT_STREQ(e.navaidType, "NO ");  // "NO TYPE" does not fit: cut, and rejected later
  EXPECT_EQ(e.textOverflow, NavaidTypeTooLong);
  EXPECT_STREQ(e.navaidName, "NO NAME");
  EXPECT_EQ(e.kind, NavaidPoint);  // FORM:TYPE defaults to LINE
  EXPECT_EQ(e.qdm, 0.0);
  EXPECT_EQ(e.qdr, 0.0);
  EXPECT_EQ(e.geometryValid, 0);
  // set.raw holds what the getters left after the last pass, which read the absent DATA01, so each
  // field shows its key's default.
  EXPECT_EQ(set.raw.formType, "LINE");
  EXPECT_EQ(set.raw.turn, "RIGHT");
  EXPECT_FLOAT_EQ(set.raw.tri, 1.0f);
  EXPECT_EQ(set.raw.iasMax, 220);
  EXPECT_EQ(set.raw.userLon, "NULL");
  EXPECT_EQ(set.raw.userLat, "NULL");
  EXPECT_EQ(set.raw.navaidId, "NO NAVAID");  // the terminating pass
}

TEST_F(ExerciseFileTest, NumberingStopsAtTheFirstMissingIdentifier) {
  // DATA00 without an identifier: nothing loads, whatever follows.
  IfrExerciseSet none(writeXml(setXml("T", exerciseXml(0, nav(1, 2)) + exerciseXml(1, kVorAbc))).c_str());
  // DATA00 has NAV keys but no identifier, so the valid DATA01 is never reached.
  EXPECT_EQ(none.count(), 0);

  // A gap at DATA02 ends the list; DATA03 is never read.
  IfrExerciseSet gap(writeXml(setXml("T", exerciseXml(0, kVorAbc) + exerciseXml(1, kVorAbc) +
                                              exerciseXml(3, kVorAbc))).c_str());
  EXPECT_EQ(gap.count(), 2);

  // A literal "NO NAVAID" ends the list as well.
  IfrExerciseSet marker(writeXml(setXml("T", exerciseXml(0, kVorAbc) +
                                                 exerciseXml(1, navaidXml("NO NAVAID", "VOR", "X")) +
                                                 exerciseXml(2, kVorAbc))).c_str());
  EXPECT_EQ(marker.count(), 1);

  // Numbers from 100 on have three digits.
  std::string many;
  for (int i = 0; i <= 100; ++i) many += exerciseXml(i, kVorAbc);
  IfrExerciseSet hundred(writeXml(setXml("T", many)).c_str());
  // A count of 101 shows that DATA100 was found after DATA99.
  EXPECT_EQ(hundred.count(), 101);
}

TEST_F(ExerciseFileTest, HoldingPatternFields) {
  // qdm is given in NAV; qdr, ias, tri, leg and left are the expected results. The rows show
  // legLength as ias times tri over 60: 220*1/60 = 3.6666667 and 180*1.5/60 = 4.5.
  struct Row { double qdm; const char* extra; double qdr; int ias; float tri; float leg; int left; };
  // Only the exact text LEFT sets turnLeft; "left" and "Left" keep a right turn. Every row expects
  // qdr to be the reciprocal of qdm: 90 gives 270, 200 gives 20, and 0 gives 180.
  const Row rows[] = {
      {90, "", 270, 220, 1.0f, 3.6666667f, 0},
      {200, "<TURN>LEFT</TURN><TRI>1.5</TRI><IAS_MAX>180</IAS_MAX>", 20, 180, 1.5f, 4.5f, 1},
      {180, "<TURN>left</TURN>", 0, 220, 1.0f, 3.6666667f, 0},
      {0, "<TURN>Left</TURN>", 180, 220, 1.0f, 3.6666667f, 0},
  };
  for (const Row& r : rows) {
    // QDR is written as 0 here, so the expected reciprocal must come from the loader, not from the
    // file.
    IfrExerciseSet set(writeXml(setXml("T", exerciseXml(0, kVorAbc + nav(r.qdm, 0) +
                                                             form(std::string("<TYPE>HIPP</TYPE>") + r.extra))))
                           .c_str());
    ASSERT_EQ(set.count(), 1);
    const IfrExercise& e = set.entry(0);
    EXPECT_EQ(e.kind, HoldingPattern) << r.qdm;
    EXPECT_DOUBLE_EQ(e.qdr, r.qdr) << r.qdm;
    EXPECT_DOUBLE_EQ(e.qdm, r.qdm) << r.qdm;
    EXPECT_EQ(e.ias, r.ias) << r.qdm;
    EXPECT_FLOAT_EQ(e.tri, r.tri) << r.qdm;
    EXPECT_FLOAT_EQ(e.legLength, r.leg) << r.qdm;
    EXPECT_EQ(e.turnLeft, r.left) << r.qdm;
  }
}

TEST_F(ExerciseFileTest, BearingAndCoordinateWaypoints) {
  const std::string xml = setXml(
      "T", exerciseXml(0, kVorAbc + nav(10, 190) +
                              form("<TYPE>RELY</TYPE><USER_DST>12.5</USER_DST><USER_HEADING>135</USER_HEADING>")) +
               exerciseXml(1, navaidXml("WPT", "VOR", "SYDNEY") + nav(180, 0) +
                                  form("<TYPE>COOR</TYPE><USER_LAT>S-33*52.0</USER_LAT><USER_LON>E-151*12.5</USER_LON>")));
  IfrExerciseSet set(writeXml(xml).c_str());
  ASSERT_EQ(set.count(), 2);
  const IfrExercise& rely = set.entry(0);
  EXPECT_EQ(rely.kind, BearingWaypoint);
  EXPECT_DOUBLE_EQ(rely.userDistance, 12.5);
  EXPECT_DOUBLE_EQ(rely.userHeading, 135);
  EXPECT_DOUBLE_EQ(rely.qdr, 190);
  EXPECT_EQ(rely.form, FormRely);  // the same kind as an arc entry, another form

  const IfrExercise& coor = set.entry(1);
  EXPECT_EQ(coor.kind, CoordinateWaypoint);
  EXPECT_STREQ(coor.navaidType, "USR");  // whatever the file said
  EXPECT_EQ(coor.form, FormCoor);
  // S-33*52.0 gives -(33*3600 + 52*60) = -121920; E-151*12.5 gives 151*3600 + 12.5*60 = 544350.
  EXPECT_DOUBLE_EQ(coor.userLatSeconds, -121920);
  EXPECT_DOUBLE_EQ(coor.userLonSeconds, 544350);
  // The expected values are the seconds divided by 36: -121920/36 = -3386.67 and 544350/36 =
  // 15120.83.
  EXPECT_NEAR(coor.latitude, -3386.67, 0.005);
  EXPECT_NEAR(coor.longitude, 15120.83, 0.005);
}

TEST(ParseCoordinate, SyntaxAndErrors) {
  // The form is a letter, a dash, degrees, '*' and minutes, giving degrees*3600 + minutes*60; S
  // and W make the result negative.
  EXPECT_DOUBLE_EQ(parseCoordinate("N-45*30.5"), 45 * 3600 + 30.5 * 60);
  EXPECT_DOUBLE_EQ(parseCoordinate("W-1*07.25"), -(3600 + 7.25 * 60));
  EXPECT_DOUBLE_EQ(parseCoordinate("S-0*30"), -1800);
  EXPECT_DOUBLE_EQ(parseCoordinate("E-10"), 36000);      // minutes not reached: 0
  EXPECT_DOUBLE_EQ(parseCoordinate("NULL"), 0);          // the default
  // Text after the minutes is ignored: 2*3600 + 30.5*60 = 9030.
  EXPECT_DOUBLE_EQ(parseCoordinate("E-2*30.5xyz"), 7200 + 1830);
  // Each of the four malformed inputs below returns 0 and prints exactly one error line.
  CaptureStdout();
  EXPECT_DOUBLE_EQ(parseCoordinate("X-10*0"), 0);
  EXPECT_DOUBLE_EQ(parseCoordinate(" N-10*0"), 0);  // not trimmed
  EXPECT_DOUBLE_EQ(parseCoordinate("n-10*0"), 0);   // upper case only
  EXPECT_DOUBLE_EQ(parseCoordinate(""), 0);
  std::string fourTimes;
  for (int i = 0; i < 4; ++i) fourTimes += "COORD ERROR IN XML FILE\n";
  EXPECT_EQ(GetCapturedStdout(), fourTimes);
  // Degrees wrap in 32 bits instead of overflowing.
  EXPECT_DOUBLE_EQ(parseCoordinate("N-596524*0"), static_cast<double>(static_cast<int32_t>(596524u * 3600u)));
}

TEST_F(ExerciseFileTest, ArcExpansionAndNumbering) {
  // qdm and qdr bound an ADME arc, and bearings lists the expected waypoints. The first is qdm
  // itself, then the whole part of qdm plus steps of 10 (95.7 gives 105, 115, 125), written as 360
  // rather than 0, with none past qdr. From 30 to 25 the arc runs almost all the way round, giving
  // 38 entries, and equal ends give one.
  struct Row { double qdm, qdr; std::vector<double> bearings; };
  const std::vector<Row> rows = {
      {350, 20, {350, 360, 10, 20}},
      {0, 40, {0, 10, 20, 30, 40}},
      {95.7, 130, {95.7, 105, 115, 125}},
      {95.7, 95.7, {95.7}},
      {30, 25, {30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200,
                210, 220, 230, 240, 250, 260, 270, 280, 290, 300, 310, 320, 330, 340, 350, 360, 10, 20}},
  };
  for (const Row& r : rows) {
    const std::string arc = kVorAbc + nav(r.qdm, r.qdr) + form("<TYPE>ADME</TYPE><USER_DST>15</USER_DST>");
    IfrExerciseSet set(writeXml(setXml("T", exerciseXml(0, arc))).c_str());
    ASSERT_EQ(set.count(), static_cast<int32_t>(r.bearings.size())) << r.qdm << " " << r.qdr;
    for (int32_t i = 0; i < set.count(); ++i) {
      const IfrExercise& e = set.entry(i);
      EXPECT_EQ(e.kind, BearingWaypoint);
      EXPECT_STREQ(e.navaidId, "ABC");
      EXPECT_STREQ(e.navaidName, "ALPHA");
      EXPECT_DOUBLE_EQ(e.userDistance, 15);
      // Each waypoint's heading, qdr and qdm all carry the same bearing.
      EXPECT_NEAR(e.userHeading, r.bearings[i], 1e-9) << i;
      EXPECT_NEAR(e.qdr, r.bearings[i], 1e-9) << i;
      EXPECT_NEAR(e.qdm, r.bearings[i], 1e-9) << i;
    }
  }

  // The arc uses up the numbers of its added entries: after a 5-entry arc in
  // DATA00 the next element read is DATA05.
  const std::string arc = kVorAbc + nav(0, 40) + form("<TYPE>ADME</TYPE>");
  // The arc fills entries 0 to 4 and uses DATA00 to DATA04, so DATA01 and DATA02 are skipped.
  // DATA05 is missing, which ends the list at 5.
  IfrExerciseSet skipped(writeXml(setXml("T", exerciseXml(0, arc) + exerciseXml(1, kVorAbc) + exerciseXml(2, kVorAbc))).c_str());
  EXPECT_EQ(skipped.count(), 5);
  // The BAD navaid in DATA01 is never read; DATA05 and DATA06 follow the arc and bring the count
  // to 7.
  IfrExerciseSet continued(writeXml(setXml("T", exerciseXml(0, arc) + exerciseXml(1, navaidXml("BAD", "VOR", "B")) +
                                                    exerciseXml(5, navaidXml("NXT", "NDB", "NEXT")) +
                                                    exerciseXml(6, kVorAbc))).c_str());
  ASSERT_EQ(continued.count(), 7);
  EXPECT_STREQ(continued.entry(5).navaidId, "NXT");
  EXPECT_EQ(continued.entry(5).kind, NavaidPoint);
  // Every entry of the arc knows it came from "ADME" and where the arc begins; the
  // entries after it do not belong to it.
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(continued.entry(i).form, FormAdme) << i;
    // arcFirst is the index of the first entry of the arc that made this entry.
    EXPECT_EQ(continued.entry(i).arcFirst, 0) << i;
  }
  // No FORM TYPE is given here, so the LINE default applies.
  EXPECT_EQ(continued.entry(5).form, FormLine);
  EXPECT_STREQ(formCode(continued.entry(4).form), "ADME");

  // Absurd bearings cannot make an arc run away.
  IfrExerciseSet wild(writeXml(setXml("T", exerciseXml(0, kVorAbc + nav(-1e300, 1e300) + form("<TYPE>ADME</TYPE>")))).c_str());
  // The test only bounds the count: at least the first waypoint and no more than 721, whatever the
  // bearings.
  EXPECT_LE(wild.count(), 721);
  EXPECT_GE(wild.count(), 1);
}

TEST_F(ExerciseFileTest, UntrimmedCodesAndUnknownForms) {
  // FORM TYPE codes are compared exactly, so a trailing space or lower case makes the kind
  // unknown.
  const std::string xml = setXml(
      "T", exerciseXml(0, kVorAbc + form("<TYPE>LINE </TYPE>")) + exerciseXml(1, kVorAbc + form("<TYPE>hipp</TYPE>")) +
               exerciseXml(2, kVorAbc + form("<TYPE>LINE</TYPE>")));
  IfrExerciseSet set(writeXml(xml).c_str());
  ASSERT_EQ(set.count(), 3);
  EXPECT_EQ(set.entry(0).kind, UnknownKind);
  EXPECT_EQ(set.entry(1).kind, UnknownKind);
  EXPECT_EQ(set.entry(2).kind, NavaidPoint);
  EXPECT_EQ(set.entry(1).form, FormUnknown);
  // An unknown form maps back to the code "?".
  EXPECT_STREQ(formCode(set.entry(1).form), "?");
}

TEST_F(ExerciseFileTest, NonNumericKeysKeepThePreviousExercisesValue) {
  const std::string xml = setXml(
      "T", exerciseXml(0, kVorAbc + nav(123, 45)) +
               exerciseXml(1, kVorAbc + "<NAV><QDM>abc</QDM><QDR></QDR></NAV>") +
               exerciseXml(2, kVorAbc));
  IfrExerciseSet set(writeXml(xml).c_str());
  ASSERT_EQ(set.count(), 3);
  // The unreadable QDM and the empty QDR leave the 123 and 45 read for DATA00. In DATA02 the NAV
  // group is absent, and the defaults return.
  EXPECT_DOUBLE_EQ(set.entry(1).qdm, 123);
  EXPECT_DOUBLE_EQ(set.entry(1).qdr, 45);
  EXPECT_DOUBLE_EQ(set.entry(2).qdm, 0);  // absent again: the default
}

TEST_F(ExerciseFileTest, TextsLongerThanTheirFieldsAreCutAndMarked) {
  const std::string longName(5000, 'N');
  // The title is 100000 characters, and the identifier, type and name limits are 3, 3 and 39
  // characters.
  const std::string xml = setXml(
      std::string(100000, 'T'),
      exerciseXml(0, navaidXml("ABCD", "VOR", "ALPHA")) + exerciseXml(1, navaidXml("ABC", "VORTAC", "ALPHA")) +
          exerciseXml(2, navaidXml("ABC", "VOR", longName)) +
          exerciseXml(3, navaidXml("ABC", "VOR", std::string(39, 'M'))) +
          exerciseXml(4, navaidXml("ABC", "VORTAC", "WPT") + form("<TYPE>COOR</TYPE>")));
  CaptureStdout();
  IfrExerciseSet set(writeXml(xml).c_str());
  const std::string out = GetCapturedStdout();
  ASSERT_EQ(set.count(), 5);
  // The set name is kept whole; only the entry fields are cut.
  EXPECT_EQ(std::string(set.name()).size(), 100000u);
  EXPECT_STREQ(set.entry(0).navaidId, "ABC");
  EXPECT_EQ(set.entry(0).textOverflow, NavaidIdTooLong);
  EXPECT_STREQ(set.entry(1).navaidType, "VOR");
  EXPECT_EQ(set.entry(1).textOverflow, NavaidTypeTooLong);
  // The 5000-character name is cut to its first 39 characters.
  EXPECT_EQ(std::string(set.entry(2).navaidName), std::string(39, 'N'));
  EXPECT_EQ(set.entry(2).textOverflow, NavaidNameTooLong);
  EXPECT_EQ(set.entry(3).textOverflow, 0);  // 39 characters fit
  EXPECT_EQ(set.entry(4).textOverflow, 0);  // the type of a coordinate waypoint is always USR
  EXPECT_NE(out.find("MESSAGE ERROR : NAVAID_ID LONGER THAN 3 CHARACTERS IN DATA00 : ABCD"), std::string::npos);
  EXPECT_NE(out.find("MESSAGE ERROR : TYPE LONGER THAN 3 CHARACTERS IN DATA01 : VORTAC"), std::string::npos);
  EXPECT_NE(out.find("MESSAGE ERROR : NAME LONGER THAN 39 CHARACTERS IN DATA02"), std::string::npos);
  // A name of exactly 39 characters and a coordinate waypoint's long type print nothing.
  EXPECT_EQ(out.find("DATA03"), std::string::npos);
  EXPECT_EQ(out.find("DATA04"), std::string::npos);
}

TEST_F(ExerciseFileTest, TenThousandExercisesLoadInOrder) {
  std::string body;
  for (int i = 0; i < 10000; ++i)
    body += exerciseXml(i, navaidXml("V" + std::to_string(i % 100), "VOR", "N" + std::to_string(i)) + nav(i % 360, 0));
  IfrExerciseSet set(writeXml(setXml("Many", body)).c_str());
  ASSERT_EQ(set.count(), 10000);
  EXPECT_STREQ(set.entry(9999).navaidName, "N9999");
  // 9999 % 360 = 279.
  EXPECT_DOUBLE_EQ(set.entry(9999).qdm, 9999 % 360);
  EXPECT_EQ(set.entry(9999).geometryValid, 0);
}

// The load log: the element number each pass read, the entries it made (an arc
// uses up the numbers of its waypoints), each key as found and what the getters
// left in the raw entry, and the pass that ended the list.
TEST_F(ExerciseFileTest, LoadLogFollowsThePasses) {
  const std::string xml = setXml(
      "T", exerciseXml(0, kVorAbc + "<NAV><QDM>350</QDM><QDR>20</QDR></NAV>" + form("<TYPE>ADME</TYPE>")) +
               exerciseXml(4, kVorAbc + "<NAV><QDM>abc</QDM><QDR>1,5</QDR></NAV>") +
               exerciseXml(5, "<NAV><QDM>7</QDM></NAV>"));
  XmlConfig config;
  config.readText(xml);
  ExerciseLoadLog log;
  // Building from an already parsed tree with a log, and a null stream, so nothing is printed.
  IfrExerciseSet set(config, &log, nullptr);
  EXPECT_TRUE(log.titleFound);
  ASSERT_EQ(set.count(), 5);
  // There are three passes: DATA00, which becomes the arc 350 to 20 (350, 360, 10, 20 as entries 0
  // to 3), then DATA04, then DATA05, which ends the list.
  ASSERT_EQ(log.readings.size(), 3u);
  const ExerciseReading& arc = log.readings[0];
  EXPECT_EQ(arc.number, 0);
  EXPECT_EQ(arc.firstEntry, 0);
  EXPECT_EQ(arc.lastEntry, 3);
  EXPECT_FALSE(arc.endOfList);
  EXPECT_TRUE(arc.keys[KeyQdm].found);
  EXPECT_EQ(arc.keys[KeyQdm].text, "350");
  // The arc's FORM gives no USER_DST, so the key is logged as not found.
  EXPECT_FALSE(arc.keys[KeyUserDst].found);

  const ExerciseReading& next = log.readings[1];  // DATA04: the number after the arc's last waypoint
  EXPECT_EQ(next.number, 4);
  EXPECT_EQ(next.firstEntry, 4);
  EXPECT_EQ(next.lastEntry, 4);
  EXPECT_EQ(next.keys[KeyQdm].text, "abc");
  EXPECT_EQ(rawNumber(next.raw, KeyQdm), 350);  // kept from the arc's pass
  EXPECT_EQ(rawNumber(next.raw, KeyQdr), 1);    // "1,5" reads as 1
  // FORM TYPE was not found, so the raw entry holds its default.
  EXPECT_EQ(*rawText(next.raw, KeyFormType), "LINE");
  EXPECT_FALSE(next.keys[KeyFormType].found);

  const ExerciseReading& end = log.readings[2];
  EXPECT_EQ(end.number, 5);
  // DATA05 has no identifier, so it ends the list even though its QDM was found and logged.
  EXPECT_TRUE(end.endOfList);
  EXPECT_FALSE(end.keys[KeyNavaidId].found);
  EXPECT_TRUE(end.keys[KeyQdm].found);

  // The key table is the loader's: paths and defaults.
  EXPECT_STREQ(kExerciseKeys[KeyUserLat].group, "FORM");
  EXPECT_STREQ(kExerciseKeys[KeyUserLat].name, "USER_LAT");
  EXPECT_EQ(kExerciseKeys[KeyIasMax].defaultNumber, 220);
}

// Loading from a tree prints the loader's messages to the stream given, or nowhere;
// the table is the one the path constructor reads from the same bytes.
TEST_F(ExerciseFileTest, MessagesGoWhereTheyAreSent) {
  // The USER_LAT text "x" cannot be parsed, so loading it prints one coordinate error when
  // printing is enabled.
  const std::string xml = setXml("T", exerciseXml(0, navaidXml("P", "USR", "X") + form("<TYPE>COOR</TYPE><USER_LAT>x</USER_LAT>")));
  XmlConfig config;
  config.readText(xml);
  CaptureStdout();
  // Built from the tree with no log and no stream, so it is silent; the path constructor below
  // prints to stdout.
  IfrExerciseSet quiet(config, nullptr, nullptr);
  IfrExerciseSet viewer(writeXml(xml).c_str());
  EXPECT_EQ(GetCapturedStdout(), "COORD ERROR IN XML FILE\n");  // from the path constructor only
  ASSERT_EQ(quiet.count(), 1);
  // Both constructors must produce the same bytes for the whole IfrExercise.
  EXPECT_EQ(std::memcmp(&quiet.entry(0), &viewer.entry(0), sizeof(IfrExercise)), 0);
}

TEST(ScanCoordinate, FieldsReadAndWhereTheScanEnds) {
  // fields is the number of fields read, or -1 for empty text. consumed is the offset just after
  // the minutes (9 for "N-45*30.5", 8 before "xyz"), or -1 when the minutes were not read.
  struct Row {
    const char* text;
    char letter;
    int degrees;
    double minutes;
    int fields, consumed;
  } rows[] = {
      {"N-45*30.5", 'N', 45, 30.5, 3, 9}, {"N45*30.5", 'N', 0, 0, 1, -1}, {"E-10", 'E', 10, 0, 2, -1},
      {"E-2*30.5xyz", 'E', 2, 30.5, 3, 8}, {"", 0, 0, 0, -1, -1},       {"NULL", 'N', 0, 0, 1, -1},
  };
  for (const Row& r : rows) {
    const CoordinateScan s = scanCoordinate(r.text);
    EXPECT_EQ(s.letter, r.letter) << r.text;
    EXPECT_EQ(s.degrees, r.degrees) << r.text;
    EXPECT_EQ(s.minutes, r.minutes) << r.text;
    EXPECT_EQ(s.fields, r.fields) << r.text;
    EXPECT_EQ(s.consumed, r.consumed) << r.text;
  }
  bool known = true;
  // The letter check is case-sensitive, so 'n' yields 0 seconds and sets known to false.
  EXPECT_EQ(coordinateSeconds(scanCoordinate("n-1*0"), &known), 0);
  EXPECT_FALSE(known);
}

// A set built with a stream of its own: the loader's and resolve()'s messages go
// there, in their order, and none to standard output.
TEST_F(ExerciseFileTest, MessagesGoToTheStreamGiven) {
  const std::string xml = setXml(
      "T", exerciseXml(0, navaidXml("WPT", "USR", "X") + nav(180, 0) +
                              form("<TYPE>COOR</TYPE><USER_LAT>Q-1*0</USER_LAT><USER_LON>E-1*0</USER_LON>")) +
               exerciseXml(1, kVorAbc + nav(10, 190) + form("<TYPE>LINE</TYPE>")));
  // A temporary file collects the messages so they can be read back after loading and resolving.
  std::FILE* messages = std::tmpfile();
  ASSERT_NE(messages, nullptr);
  CaptureStdout();
  IfrExerciseSet set(writeXml(xml).c_str(), messages);
  // Resolving against two empty tables cannot find ABC, so it returns false and writes its message
  // to the same stream.
  EXPECT_FALSE(set.resolve({}, {}));  // ABC is in no table
  EXPECT_EQ(GetCapturedStdout(), "");
  // The file position is at the end after writing, so rewind before reading it back.
  std::rewind(messages);
  std::string text;
  for (int c; (c = std::fgetc(messages)) != EOF;) text += static_cast<char>(c);
  std::fclose(messages);
  // The loader's coordinate error comes first, followed by resolve()'s message, in the order they
  // were written.
  EXPECT_EQ(text, "COORD ERROR IN XML FILE\n\n\nMESSAGE ERROR : CAN'T FIND SELECTED NAVAID\n\n");
}
