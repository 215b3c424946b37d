// The exercise checker: its diagnostics on a table of bad files, a clean file, and
// the exercheck program run on simulator folders built with the archive writer.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "check_text.h"
#include "exercise_check.h"
#include "exercise_test_util.h"
#include "geo_units.h"
#include "pod_writer.h"
#include "navaid_finder.h"
#include "navconv.h"

namespace {

// Folder of the test data (all_kinds.xml and its golden outputs), set by the build; every readFile
// of those files is relative to it.
const std::string kData = EXERCISE_TEST_DATA;

// Exit status and captured output of one exercheck run.
struct ToolRun {
  int status;
  std::string out;
};

// Runs exercheck through the shell, so arguments such as '' are unquoted by the shell before the
// program sees them. With withStderr the two streams are merged into out; without it stderr is
// discarded, which the --json runs need so that out holds nothing but the JSON.
ToolRun run(const std::string& args, bool withStderr = true) {
  const std::string cmd = std::string(EXERCHECK_PATH) + " " + args + (withStderr ? " 2>&1" : " 2>/dev/null");
  std::FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose gives the wait status, not the exit code; WEXITSTATUS pulls out the code, and a program
  // killed by a signal reports -1, which matches none of the statuses 0, 1 and 2 the tests expect.
  const int raw = ::pclose(p);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out};
}

// The navaids of the table test, in chart units: a VOR, an NDB, an NDB whose name
// has an accent (Latin-1, as the table stores it) and a VOR whose identifier no
// exercise can hold.
const std::vector<NavaidRecord> kVors = {navaid("ABC", "ALPHA", -2.5, 250, 4800, 1),
                                         navaid("ABCD", "LONGID", 0, 500, 4800, 1)};
// The NDB name holds the single Latin-1 byte 0xE2; the "name saved as UTF-8" row writes it as two
// UTF-8 bytes, which the exact table compare rejects. Positions are chart units that the expected
// lines print as degrees: 250 and 4800 are E-2*30.00 and N-48*00.00.
const std::vector<NavaidRecord> kNdbs = {navaid("XY", "XRAY", 1.0, -120, 4700, 8),
                                         navaid("CDN", "Ch\xE2teaudun", -1.2, 4908.0 / 36, 4806, 8)};

// The file as the rows write it: the title on line 1, then each exercise element
// as its start tag, one line per body line, its closing tag.
std::string ex(int n, std::initializer_list<std::string> body) {
  char tag[16];
  std::snprintf(tag, sizeof tag, "DATA%02d", n);
  std::string s = std::string("<") + tag + ">\n";
  for (const std::string& line : body) s += line + "\n";
  return s + "</" + tag + ">\n";
}
std::string file(std::initializer_list<std::string> exercises) {
  std::string s = "<DATA><EXERC>T</EXERC>\n";
  for (const std::string& e : exercises) s += e;
  return s + "</DATA>\n";
}

// A VOR that matches the kVors record exactly in identifier, type and name.
const std::string V = "<NAVAID><NAVAID_ID>ABC</NAVAID_ID><TYPE>VOR</TYPE><NAME>ALPHA</NAME></NAVAID>";
// A user point, which has a position only in a COOR exercise.
const std::string U = "<NAVAID><NAVAID_ID>P</NAVAID_ID><TYPE>USR</TYPE><NAME>FIX</NAME></NAVAID>";
// Courses used by most rows; QDM 90 is also the value a later exercise keeps when its own QDM is
// not a number.
const std::string NAV = "<NAV><QDM>90</QDM><QDR>270</QDR></NAV>";
// A FORM with only its TYPE: a LINE needs nothing else.
const std::string LINE = "<FORM><TYPE>LINE</TYPE></FORM>";
// Builds a NAVAID element from its three fields, for rows that spoil one of them.
std::string navaidOf(const std::string& id, const std::string& type, const std::string& name) {
  return "<NAVAID><NAVAID_ID>" + id + "</NAVAID_ID><TYPE>" + type + "</TYPE><NAME>" + name + "</NAME></NAVAID>";
}
std::string coor(const std::string& lat, const std::string& lon) {
  return ex(0, {U, NAV, "<FORM><TYPE>COOR</TYPE><USER_LAT>" + lat + "</USER_LAT><USER_LON>" + lon + "</USER_LON></FORM>"});
}
// A holding pattern at the VOR: NAV holds only QDM (a HIPP reads no QDR), and formKeys follow TYPE
// inside the FORM.
std::string hold(const std::string& formKeys, const std::string& qdm = "90") {
  return ex(0, {V, "<NAV><QDM>" + qdm + "</QDM></NAV>", "<FORM><TYPE>HIPP</TYPE>" + formKeys + "</FORM>"});
}

// Checks the text in memory against kVors and kNdbs, with no file or program involved. Each
// diagnostic is formatted as if from t.xml, one per line, and the status comes from
// checkExitStatus: the table expects 1 when any error is present and 0 for warnings only.
std::string diagnosticsOf(const std::string& text, int* status) {
  const CheckedFile checked(text, kVors, kNdbs, true);
  const std::vector<Diagnostic> d = checkExercises(checked);
  *status = checkExitStatus(d);
  std::string out;
  for (const Diagnostic& one : d) out += formatDiagnostic("t.xml", one) + "\n";
  return out;
}

}  // namespace

// Each bad file gives exactly these lines (after "t.xml:") and this exit status.
TEST(ExerciseCheck, TableOfBadFiles) {
  // name labels a failing row in the test output; expected holds the lines without their "t.xml:"
  // prefix.
  struct Row {
    const char* name;
    std::string text;
    std::string expected;
    int status;
  };
  // Line numbers follow ex's layout. In "warnings only", the arc of DATA01 runs clockwise from 30
  // to 10: 340 degrees, one waypoint each 10 degrees plus the first, 35 in all, so it uses the
  // numbers DATA01 to DATA35 and the next exercise must be DATA36. The "empty file" row has no
  // line number, so its line starts with a space.
  const Row rows[] = {
      {"turn in lower case", file({hold("<TURN>left</TURN><TRI>1</TRI><IAS_MAX>180</IAS_MAX>")}),
       "5: error: DATA00 FORM:TURN: \"left\" is not LEFT; the hold turns right (write LEFT in capitals)\n", 1},
      {"coordinate without its dash", file({coor("N45*30.5", "E-2*30.00")}),
       "5: error: DATA00 FORM:USER_LAT: \"N45*30.5\" is not in the form N-45*30.50 (no '-' after the letter); the "
       "viewer reads N-0*00.00, so the fix lies on the equator\n", 1},
      {"lower-case hemisphere", file({coor("N-45*30.5", "e-2*30.00")}),
       "5: error: DATA00 FORM:USER_LON: \"e-2*30.00\" is not in the form E-5*10.00 (a lower-case hemisphere "
       "letter); the viewer prints COORD ERROR IN XML FILE and puts the fix on the prime meridian\n", 1},
      {"latitude letter in USER_LON", file({coor("N-45*30.5", "N-2*30.00")}),
       "5: error: DATA00 FORM:USER_LON: \"N-2*30.00\" has a latitude letter; the viewer reads it as E-2*30.00 (N "
       "counts as east)\n", 1},
      {"minutes of 60 or more", file({coor("N-45*75.0", "E-2*30.00")}),
       "5: error: DATA00 FORM:USER_LAT: \"N-45*75.0\": minutes of 60 or more; the viewer reads N-46*15.00\n", 1},
      {"degrees out of range", file({coor("N-95*00.0", "E-2*30.00")}),
       "5: error: DATA00 FORM:USER_LAT: \"N-95*00.0\": degrees beyond 90; the viewer puts the fix off the chart "
       "(N-95*00.00)\n", 1},
      {"coordinate missing",
       file({ex(0, {U, NAV, "<FORM><TYPE>COOR</TYPE><USER_LAT>N-45*30.5</USER_LAT></FORM>"})}),
       "5: error: DATA00 FORM:USER_LON: missing; the viewer reads E-0*00.00, so the fix lies on the prime "
       "meridian\n", 1},
      {"decimal comma", file({hold("<TURN>RIGHT</TURN><TRI>1,5</TRI><IAS_MAX>180</IAS_MAX>")}),
       "5: error: DATA00 FORM:TRI: \"1,5\" is not a plain number; the viewer reads 1 (the decimal point is '.')\n", 1},
      {"no number keeps the previous value",
       file({ex(0, {V, NAV, LINE}), ex(1, {V, "<NAV><QDM>ninety</QDM><QDR>270</QDR></NAV>", LINE})}),
       "9: error: DATA01 NAV:QDM: \"ninety\" is not a number; the viewer keeps the previous exercise's value, 90\n", 1},
      {"unknown form code", file({ex(0, {V, NAV, "<FORM><TYPE>Hipp</TYPE></FORM>"})}),
       "5: error: DATA00 FORM:TYPE: \"Hipp\" is not LINE, HIPP, RELY, COOR or ADME: the viewer draws nothing for this "
       "exercise (did you mean HIPP?)\n", 1},
      {"unknown navaid type", file({ex(0, {navaidOf("ABC", "vor", "ALPHA"), NAV, LINE})}),
       "3: error: DATA00 NAVAID:TYPE: \"vor\" is not VOR, NDB or USR; the viewer draws neither this exercise nor any "
       "after it (did you mean VOR?)\n", 1},
      {"name in another case", file({ex(0, {navaidOf("ABC", "VOR", "Alpha"), NAV, LINE})}),
       "3: error: DATA00 NAVAID:NAME: VOR ABC \"Alpha\" is not in the VOR table; the viewer draws neither this "
       "exercise nor any after it; the viewer compares identifier and name exactly, case included. Did you mean: "
       "VOR ABC \"ALPHA\" at N-48*00.00 E-2*30.00\n", 1},
      {"navaid in the other table", file({ex(0, {navaidOf("XY", "VOR", "XRAY"), NAV, LINE})}),
       "3: error: DATA00 NAVAID:NAME: VOR XY \"XRAY\" is not in the VOR table; the viewer draws neither this exercise "
       "nor any after it; it is in the NDB table: write TYPE NDB. Did you mean: NDB XY \"XRAY\" at N-47*00.00 "
       "W-1*12.00\n", 1},
      {"misspelt identifier and name", file({ex(0, {navaidOf("ABX", "VOR", "ALHPA"), NAV, LINE})}),
       "3: error: DATA00 NAVAID:NAVAID_ID: VOR ABX \"ALHPA\" is not in the VOR table; the viewer draws neither this "
       "exercise nor any after it. Did you mean: VOR ABC \"ALPHA\" at N-48*00.00 E-2*30.00\n", 1},
      {"name saved as UTF-8", file({ex(0, {navaidOf("CDN", "NDB", "Ch\xC3\xA2teaudun"), NAV, LINE})}),
       "3: error: DATA00 NAVAID:NAME: NDB CDN \"Ch\xC3\xA2teaudun\" is not in the NDB table; the viewer draws neither "
       "this exercise nor any after it; the file holds the name in UTF-8 but the table in Latin-1: save the file as "
       "ISO-8859-1. Did you mean: NDB CDN \"Ch\xC3\xA2teaudun\" at N-48*03.60 E-1*21.80\n", 1},
      {"identifier longer than its field", file({ex(0, {navaidOf("ABCD", "VOR", "LONGID"), NAV, LINE})}),
       "3: error: DATA00 NAVAID:NAVAID_ID: VOR ABCD \"LONGID\": the identifier is longer than 3 characters, so the "
       "viewer cannot match it; the viewer draws neither this exercise nor any after it. The table has VOR ABCD "
       "\"LONGID\" at N-48*00.00 E-5*00.00, which no exercise can name\n", 1},
      {"numbers used up by an arc",
       file({ex(0, {V, "<NAV><QDM>0</QDM><QDR>20</QDR></NAV>", "<FORM><TYPE>ADME</TYPE><USER_DST>10</USER_DST></FORM>"}),
             ex(1, {V, NAV, LINE})}),
       "7: error: DATA01: never read: the arc of DATA00 gives its 3 waypoints the numbers DATA00 to DATA02, so in its "
       "place the viewer draws the arc's waypoint on bearing 10; the next element read is DATA03\n", 1},
      {"a gap in the numbers", file({ex(0, {V, NAV, LINE}), ex(2, {V, NAV, LINE})}),
       "7: error: DATA02: never read: the list of exercises ends at DATA01 (there is no DATA01)\n", 1},
      {"an element twice", file({ex(0, {V, NAV, LINE}), ex(0, {V, NAV, LINE})}),
       "7: error: DATA00: a second <DATA00> is never read: the viewer reads the first, at line 2\n", 1},
      {"one digit", file({ex(0, {V, NAV, LINE}), "<DATA1>\n" + V + "\n</DATA1>\n"}),
       "7: error: DATA1: never read: the viewer asks for DATA01, written with two digits\n", 1},
      {"misspelt key",
       file({ex(0, {V, NAV, "<FORM><TYPE>RELY</TYPE><USER_DIST>5</USER_DIST><USER_HEADING>45</USER_HEADING></FORM>"})}),
       "5: error: DATA00 FORM:USER_DIST: <USER_DIST> is not a key the viewer reads; it is ignored (did you mean "
       "USER_DST?)\n"
       "5: warning: DATA00 FORM:USER_DST: missing; the viewer uses 0: the waypoint sits on the navaid\n", 1},
      {"key in the wrong element",
       file({ex(0, {V, "<NAV><QDR>270</QDR></NAV>", "<FORM><TYPE>LINE</TYPE><QDM>90</QDM></FORM>"})}),
       "4: warning: DATA00 NAV:QDM: missing; the viewer uses 0\n"
       "5: error: DATA00 FORM:QDM: the viewer reads QDM only inside <NAV>; here it is ignored\n", 1},
      {"closing tag in another case", file({ex(0, {V, "<NAV><QDM>90</qdm><QDR>270</QDR></NAV>", LINE})}),
       "4: error: DATA00: <QDM> is never read: it is closed by \"</qdm>\" (line 4), but the reader needs exactly "
       "</QDM>; the viewer drops it and everything after it up to </NAV> (line 4)\n", 1},
      {"a line break inside a tag", file({ex(0, {"<NAVAID\n>" + V.substr(8), NAV, LINE})}),
       "2: error: DATA00 NAVAID:NAVAID_ID: missing, so the list of exercises ends here: the viewer draws nothing from "
       "DATA00 on\n"
       "3: error: DATA00: <NAVAID> is never read: a tab or line break inside its start tag becomes part of its name for "
       "the reader, so no closing tag matches it; the viewer drops it and everything after it up to </DATA00> (line "
       "7)\n", 1},
      {"a comment", file({ex(0, {V, "<!-- courses -->", NAV, LINE})}),
       "4: error: DATA00: a comment: the viewer's reader does not know comments and stops reading <DATA00> here; it "
       "never reads <NAV> and the 4 elements after it, up to </DATA00> (line 7)\n", 1},
      {"an XML declaration", "<?xml version=\"1.0\"?>\n" + file({ex(0, {V, NAV, LINE})}),
       "1: error: \"<?xml ver...\": the viewer's reader does not know declarations and stops reading the file here; it "
       "never reads <DATA> and the 11 elements after it; the viewer reads no exercise from this file\n", 1},
      {"a user point outside COOR", file({ex(0, {U, NAV, LINE})}),
       "3: error: DATA00 NAVAID:TYPE: USR has a position only in a COOR exercise; the viewer draws this exercise at "
       "N-0*00.00 E-0*00.00\n", 1},
      {"top element not DATA", "<LESSON><EXERC>T</EXERC>\n" + ex(0, {V}) + "</LESSON>\n",
       "1: error: LESSON: the top element is <LESSON>, not <DATA>: the viewer reads no exercise from this file\n", 1},
      {"no exercise", file({}),
       "1: error: DATA: no exercise is read (the viewer prints NO IFR EXERCISES XML FILE FOUND); the first is DATA00\n",
       1},
      {"empty file", "", " error: the file is empty; the viewer shows no exercise\n", 1},
      {"negative distance of a waypoint",
       file({ex(0, {V, NAV, "<FORM><TYPE>RELY</TYPE><USER_DST>-5</USER_DST><USER_HEADING>90</USER_HEADING></FORM>"})}),
       "5: warning: DATA00 FORM:USER_DST: -5 NM: the viewer goes backwards and puts the waypoint 5 NM from the navaid "
       "on the reciprocal bearing 270, not on 90\n", 0},
      {"negative distance of an arc",
       file({ex(0, {V, "<NAV><QDM>300</QDM><QDR>20</QDR></NAV>", "<FORM><TYPE>ADME</TYPE><USER_DST>-12</USER_DST></FORM>"})}),
       "5: warning: DATA00 FORM:USER_DST: -12 NM: the viewer goes backwards and draws the arc 12 NM from the navaid on "
       "the reciprocal bearings, clockwise from 120 to 200, not from 300 to 20\n", 0},
      {"warnings only",
       file({hold("<TURN>RIGHT</TURN><TRI>0.2</TRI><IAS_MAX>30</IAS_MAX>", "400"),
             ex(1, {V, "<NAV><QDM>30</QDM><QDR>10</QDR></NAV>", "<FORM><TYPE>ADME</TYPE><USER_DST>250</USER_DST></FORM>"}),
             ex(36, {navaidOf("PNTS", "USR", "FIX"), NAV,
                     "<FORM><TYPE>COOR</TYPE><USER_LAT>N-45*30.5</USER_LAT><USER_LON>E-2*30.00</USER_LON></FORM>"}),
             ex(37, {V, "<NAV><QDM>90</QDM></NAV>", "<FORM><TYPE>HIPP</TYPE><TRI>1</TRI><IAS_MAX>180</IAS_MAX>"
                                                   "<USER_DST>4</USER_DST></FORM>"})}),
       "4: warning: DATA00 NAV:QDM: 400 is outside 0 to 360; the viewer draws it as 40\n"
       "5: warning: DATA00 FORM:TRI: 0.2 minutes is no practical leg time (0.5 to 5)\n"
       "5: warning: DATA00 FORM:IAS_MAX: 30 kt is no practical holding speed (50 to 400)\n"
       "9: warning: DATA01 NAV:QDR: the arc runs clockwise from QDM 30 to 10, 340 degrees in 35 waypoints (the "
       "viewer always goes clockwise, from QDM to QDR)\n"
       "10: warning: DATA01 FORM:USER_DST: the arc lies 250.0 NM from VOR ABC, more than 200 NM\n"
       "13: warning: DATA36 NAVAID:NAVAID_ID: \"PNTS\" is longer than 3 characters; the viewer keeps \"PNT\"\n"
       "20: warning: DATA37 FORM:USER_DST: not used by a HIPP (holding pattern) exercise; the viewer ignores it\n"
       "20: warning: DATA37 FORM:TURN: missing; the hold turns right\n", 0},
  };
  // Adds the "t.xml:" prefix to each newline-terminated line; text after the last newline would be
  // dropped, so every expected line ends in '\n', and an empty expected string stays empty.
  for (const Row& r : rows) {
    std::string expected;
    size_t start = 0, nl;
    while ((nl = r.expected.find('\n', start)) != std::string::npos) {
      expected += "t.xml:" + r.expected.substr(start, nl - start + 1);
      start = nl + 1;
    }
    // Starts at -1, a value checkExitStatus is never expected to give, so a row whose status is
    // not written fails.
    int status = -1;
    EXPECT_EQ(diagnosticsOf(r.text, &status), expected) << r.name;
    EXPECT_EQ(status, r.status) << r.name;
  }
}

// One exercise of each form type plus the Latin-1 NDB name. The numbers jump from 4 to 8 because
// the arc of DATA04 from 350 to 20 has waypoints on 350, 0, 10 and 20, using DATA04 to DATA07;
// writing DATA05 there would be the "numbers used up by an arc" error.
TEST(ExerciseCheck, CleanFileOfEveryKindHasNoDiagnostic) {
  const std::string text = file({
      ex(0, {V, NAV, LINE}),
      ex(1, {navaidOf("XY", "NDB", "XRAY"), "<NAV><QDM>90</QDM></NAV>",
             "<FORM><TYPE>HIPP</TYPE><TURN>LEFT</TURN><TRI>1.5</TRI><IAS_MAX>180</IAS_MAX></FORM>"}),
      ex(2, {V, NAV, "<FORM><TYPE>RELY</TYPE><USER_DST>12.5</USER_DST><USER_HEADING>135</USER_HEADING></FORM>"}),
      ex(3, {U, NAV, "<FORM><TYPE>COOR</TYPE><USER_LAT>S-33*52.0</USER_LAT><USER_LON>E-151*12.5</USER_LON></FORM>"}),
      ex(4, {V, "<NAV><QDM>350</QDM><QDR>20</QDR></NAV>", "<FORM><TYPE>ADME</TYPE><USER_DST>15</USER_DST></FORM>"}),
      ex(8, {navaidOf("CDN", "NDB", "Ch\xE2teaudun"), NAV, LINE}),
  });
  int status = -1;
  EXPECT_EQ(diagnosticsOf(text, &status), "");
  EXPECT_EQ(status, 0);
}

// fold reduces Latin-1 and UTF-8 spellings to the same upper-case letters, ß becoming SS, so names
// match whatever encoding the file was saved in.
TEST(CheckText, FoldDistanceAndCoordinates) {
  EXPECT_EQ(checktext::fold("Ch\xE2teaudun"), "CHATEAUDUN");          // Latin-1
  EXPECT_EQ(checktext::fold("Ch\xC3\xA2teaudun"), "CHATEAUDUN");      // UTF-8
  EXPECT_EQ(checktext::fold("Stra\xC3\x9F" "e"), "STRASSE");
  // MARSIELLE and MARSEILLE differ by two neighbouring letters swapped, counted as one edit.
  EXPECT_EQ(checktext::editDistance("MARSIELLE", "MARSEILLE", 3), 1u);  // a swap is one edit
  EXPECT_EQ(checktext::editDistance("ALPHA", "ALHPA", 3), 1u);
  // ABC to ABCDEFGH needs 5 insertions; with a limit of 2 the result stops at 3.
  EXPECT_EQ(checktext::editDistance("ABC", "ABCDEFGH", 2), 3u);          // past the limit: limit + 1
  // Control characters become escapes and Latin-1 bytes become UTF-8, so a message can show a raw
  // file value.
  EXPECT_EQ(checktext::display("A\tB\n\x01"), "A\\tB\\n\\x01");
  EXPECT_EQ(checktext::display("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");  // Latin-1 shown as UTF-8
  // Each row is formatted and then parsed back.
  struct Row {
    double degrees;
    bool latitude;
    const char* text;
  } rows[] = {{45.508333333, true, "N-45*30.50"}, {-1.1208333333, false, "W-1*07.25"}, {0, true, "N-0*00.00"},
              {-33.8666666, true, "S-33*52.00"}, {179.99999999, false, "E-180*00.00"}, {5.0999999, false, "E-5*06.00"}};
  for (const Row& r : rows) {
    EXPECT_EQ(checktext::coordinate(r.degrees, r.latitude), r.text);
    double back = 0;
    ASSERT_TRUE(checktext::parseDegrees(r.text, r.latitude, &back)) << r.text;
    // 1/6000 of a degree is 0.01 minute, the precision of the printed form.
    EXPECT_NEAR(back, r.degrees, 1.0 / 6000) << r.text;
  }
  double d = 0;
  // A plain decimal number is also accepted, its sign kept as the hemisphere.
  EXPECT_TRUE(checktext::parseDegrees("-43.5", true, &d));
  EXPECT_EQ(d, -43.5);
  // Rejected in turn: latitude beyond 90, a longitude letter where a latitude is asked, no dash
  // after the letter, 60 minutes, no number, an empty text and a plain number beyond 90.
  for (const char* bad : {"N-91*00.00", "E-45*00.00", "N45*30", "N-45*60.0", "abc", "", "95"})
    EXPECT_FALSE(checktext::parseDegrees(bad, true, &d)) << bad;
}

TEST(NavaidFinder, SuggestionsFindAndNear) {
  // Two VORs share the identifier MTG; MARTIGUEZ differs from Martigues by one letter once case is
  // folded.
  const std::vector<NavaidRecord> vors = {navaid("MTG", "Martigues", -1, 508.7, 4338.6, 1),
                                          navaid("MTG", "Mitiga", 3, 1327.1, 3289.3, 1),
                                          navaid("AAA", "MARTIGUEZ", 0, 0, 0, 1)};
  const std::vector<NavaidRecord> ndbs = {navaid("MJ", "Marseille/Provence", 0.1, 521.8, 4343.9, 8)};
  // Both tables merged into references that carry the type name and point into the records, so the
  // vectors above must outlive all.
  const std::vector<NavaidRef> all = usableNavaids(vors, ndbs);
  // Renders a result as "TYPE ident name; " per navaid so a whole list compares as one string.
  auto names = [](const std::vector<NavaidRef>& refs) {
    std::string s;
    for (const NavaidRef& r : refs) s += std::string(r.type) + " " + r.record->ident + " " + r.record->name + "; ";
    return s;
  };
  // Same identifier first, by name distance; then close names. With a close name at
  // hand, far names of the same identifier are left out.
  EXPECT_EQ(names(suggestNavaids(all, "VOR", "MTG", "MARTIGUES")), "VOR MTG Martigues; VOR AAA MARTIGUEZ; ");
  EXPECT_EQ(names(suggestNavaids(all, "VOR", "MTG", "NOWHERE")), "VOR MTG Mitiga; VOR MTG Martigues; ");  // nearer first
  // With a last argument of 1, only one of the two close names is returned.
  EXPECT_EQ(names(suggestNavaids(all, "VOR", "XXX", "MARTIGUES", 1)), "VOR MTG Martigues; ");
  // Neither the identifier nor any name is close: no suggestion at all.
  EXPECT_EQ(names(suggestNavaids(all, "VOR", "XXX", "NOWHERE")), "");
  // The identifier asked for, in the table asked for, comes first even when other
  // navaids have closer names; the same identifier in the other table after it.
  const std::vector<NavaidRecord> lfmlVors = {navaid("MJ", "MARSEILLE/PROVENCE", 0, 0, 0, 1)};
  const std::vector<NavaidRecord> lfmlNdbs = {navaid("MAR", "MARSEILLE/PROVENCE", 0, 513.7, 4349.0, 8),
                                              navaid("MJ", "MARSEILLE", 0, 521.7, 4343.8, 8),
                                              navaid("OB", "MARSEILLE/PROVENCE", 0, 566.5, 4323.0, 8)};
  const std::vector<NavaidRef> lfml = usableNavaids(lfmlVors, lfmlNdbs);
  // NDB MJ comes first although its name differs, VOR MJ second, then NDB MAR with the exact name;
  // NDB OB, whose name is also exact, is not in the list.
  EXPECT_EQ(names(suggestNavaids(lfml, "NDB", "MJ", "Marseille/Provence")),
            "NDB MJ MARSEILLE; VOR MJ MARSEILLE/PROVENCE; NDB MAR MARSEILLE/PROVENCE; ");

  // "mart" matches Martigues and MARTIGUEZ only.
  EXPECT_EQ(findNavaids(all, "mart", nullptr).size(), 2u);  // identifier or name, any case
  // The point and variation for distance and magnetic bearing; with an empty pattern every navaid
  // is listed.
  NearPoint near;
  near.pos = {43.44, 5.22};
  near.hasVariation = true;
  near.variation = 0.1;
  const std::vector<FoundNavaid> found = findNavaids(all, "", &near);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_STREQ(found[0].ref.record->ident, "MJ");  // nearest first
  EXPECT_STREQ(found[1].ref.record->name, "Martigues");
  // Martigues' chart position 508.7, 4338.6 is the point 43.386 N 5.087 E; the distance is
  // measured from the near point to it.
  EXPECT_NEAR(found[1].distanceNm, geoDistanceNm(near.pos, {43.386, 5.087}), 1e-9);
  const std::string text = formatFound({found[1]}, &near);
  // Type, identifier and name in padded columns, then the position: 43.386 degrees is 23.16
  // minutes and 5.087 is 05.22.
  EXPECT_EQ(text.substr(0, 45), "VOR  MTG    \"Martigues\"  N-43*23.16 E-5*05.22");
  // The distance column follows the coordinates and ends in " NM  ".
  EXPECT_NE(text.find(" NM  "), std::string::npos);
}

// ---------------------------------------------------------------- the program

namespace {

// Runs the real program on a folder under the base fixture's dir, with files written by its
// writeXml and read by its readFile.
class ExercheckTest : public ExerciseFileTest {
 protected:
  // A simulator folder whose folders are not named in the case the program asks for.
  void makeSimFolder(const std::string& exercises) {
    // System and Data in mixed case, while the guide test writes SYSTEM and DATA; both layouts
    // must be found.
    std::filesystem::create_directories(dir / "System");
    std::filesystem::create_directories(dir / "Data");
    // Latitudes and longitudes in arc-seconds, longitude counted eastward up to 1296000, so W1*12
    // is 1296000 minus 4320.
    const std::vector<PodNavaidIn> navaids = {
        {"K1", "ABC", "ALPHA", -2.5, 1, 172800, 9000},         // N48 00, E002 30
        {"K2", "XY", "XRAY", 1.0, 8, 169200, 1296000 - 4320},  // N47 00, W001 12
    };
    // ASSERT returns from makeSimFolder only; the test then goes on with a folder missing its
    // table.
    ASSERT_TRUE(writeNavaidArchive((dir / "System" / "Navaid.pod").string(), navaids));
    writeXml(exercises, "Data/Ifr_Exercises.XML");
  }
  // Golden files name the exercises file as the program shows it.
  std::string golden(const std::string& name) {
    // The golden files write the folder as SIM/; each occurrence becomes this run's folder so
    // paths in the program's messages compare.
    std::string text = readFile(kData + "/" + name);
    const std::string marker = "SIM/";
    for (size_t at; (at = text.find(marker)) != std::string::npos;) text.replace(at, marker.size(), dir.string() + "/");
    return text;
  }
};

}  // namespace

TEST_F(ExercheckTest, GoldenCheckExplainAndReport) {
  makeSimFolder(readFile(kData + "/all_kinds.xml"));
  const ToolRun check = run(dir.string());
  // Status 1: the file holds errors.
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, golden("all_kinds.exercheck"));

  const ToolRun explain = run("--explain " + dir.string());
  // --explain describes the file and exits 0 even when it holds errors.
  EXPECT_EQ(explain.status, 0);
  EXPECT_EQ(explain.out, golden("all_kinds.explain"));

  // --report prints what the viewer prints: resolve's message, then the report.
  const ToolRun report = run("--report " + dir.string());
  EXPECT_EQ(report.status, 0);
  // resolve's message comes first, framed by two blank lines before and after, then the report
  // itself.
  EXPECT_EQ(report.out, "\n\nMESSAGE ERROR : CAN'T FIND SELECTED NAVAID\n\n" + readFile(kData + "/all_kinds.report"));
}

TEST_F(ExercheckTest, JsonWerrorAndExitStatus) {
  // QDM 400 and no QDR or FORM: only warnings, so the plain run passes and --werror fails.
  makeSimFolder(setXml("T", exerciseXml(0, navaidXml("ABC", "VOR", "ALPHA") + "<NAV><QDM>400</QDM></NAV>")));
  const ToolRun plain = run(dir.string());
  EXPECT_EQ(plain.status, 0) << plain.out;  // warnings only
  EXPECT_EQ(run("--werror " + dir.string()).status, 1);

  // stderr is dropped so that out is nothing but the JSON array.
  const ToolRun json = run("--json " + dir.string(), false);
  EXPECT_EQ(json.status, 0);
  const nlohmann::json parsed = nlohmann::json::parse(json.out);
  ASSERT_TRUE(parsed.is_array());
  ASSERT_EQ(parsed.size(), 3u) << json.out;  // QDM 400, QDR and FORM:TYPE missing
  for (const auto& d : parsed) {
    EXPECT_EQ(d.size(), 6u);
    EXPECT_EQ(d["file"], (dir / "Data" / "Ifr_Exercises.XML").string());
    EXPECT_EQ(d["severity"], "warning");
    EXPECT_EQ(d["element"], "DATA00");
    EXPECT_EQ(d["line"], 1);
  }
  // FORM:TYPE is listed first, before the two NAV findings.
  EXPECT_EQ(parsed[0]["key"], "FORM:TYPE");
  const ToolRun promoted = run("--json --werror " + dir.string(), false);
  EXPECT_EQ(promoted.status, 1);
  // --werror turns each warning into an error in the JSON as well as in the exit status.
  EXPECT_EQ(nlohmann::json::parse(promoted.out)[0]["severity"], "error");
}

TEST_F(ExercheckTest, UsageHelpAndMissingFiles) {
  const ToolRun help = run("--help");
  EXPECT_EQ(help.status, 0);
  // rfind at position 0 tests that the output starts with the usage line.
  EXPECT_EQ(help.out.rfind("usage: exercheck", 0), 0u);
  // No arguments, an unknown option, three positionals, --find with no pattern, --near with a
  // point that is not a navaid or coordinate, two exclusive modes and a missing folder: each is a
  // usage error, status 2.
  for (const std::string& args : {std::string(""), std::string("--bogus x"), std::string("a b c"),
                                  std::string("--find"), std::string("--near ABC x"), std::string("--explain --report x"),
                                  (dir / "no_such_folder").string()}) {
    const ToolRun r = run(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.out.find("usage:"), std::string::npos) << args;
  }
  // A folder without an exercises file: an error, not a usage problem. Without a
  // navaid table there is nothing to find in: a wrong folder, like a missing one.
  std::filesystem::create_directories(dir / "empty");
  // --find needs the navaid table, so a folder without it counts as no simulator folder, status 2.
  const ToolRun findNoTable = run("--find mar " + (dir / "empty").string());
  EXPECT_EQ(findNoTable.status, 2);
  EXPECT_NE(findNoTable.out.find("no simulator folder"), std::string::npos) << findNoTable.out;
  // A plain check of the same folder is status 1: the missing exercises file is a finding, not a
  // usage problem.
  const ToolRun none = run((dir / "empty").string());
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.out.find("error: cannot be read"), std::string::npos) << none.out;

  // A file named on the command line, relative to the caller; no navaid table.
  const std::string xml = writeXml(setXml("T", exerciseXml(0, navaidXml("ABC", "VOR", "ALPHA"))), "mine.xml");
  const ToolRun noTable = run((dir / "empty").string() + " " + xml);
  EXPECT_EQ(noTable.status, 1);
  EXPECT_NE(noTable.out.find("DATA00 NAVAID:NAVAID_ID: VOR ABC cannot be found: there is no navaid table"),
            std::string::npos)
      << noTable.out;
}

TEST_F(ExercheckTest, FindAndNear) {
  makeSimFolder(setXml("T", ""));
  // The shell turns '' into an empty pattern, which matches every navaid; the name column is
  // padded to the longest name shown, and a negative variation prints as W.
  const ToolRun all = run("--find '' " + dir.string());
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.out,
            "VOR  ABC    \"ALPHA\"  N-48*00.00 E-2*30.00  var 2.5 W\n"
            "NDB  XY     \"XRAY\"   N-47*00.00 W-1*12.00  var 1.0 E\n");
  // Nearest first from a point; from a navaid, with its variation for the magnetic bearing.
  const ToolRun point = run("--find '' --near N-47*00.00 W-1*00.00 " + dir.string());
  // From a point near W1*00 the NDB at W1*12 comes before the VOR.
  EXPECT_EQ(point.out.substr(0, 3), "NDB") << point.out;
  // The navaid after --near is matched in any case, so abc is VOR ABC, and its position and
  // variation are used.
  const ToolRun fromAlpha = run("--find xr --near abc " + dir.string());
  EXPECT_EQ(fromAlpha.status, 0);
  const double dist = geoDistanceNm({48, 2.5}, {47, -1.2});
  const double brg = geoBearing({48, 2.5}, {47, -1.2});
  char expected[160];
  std::snprintf(expected, sizeof expected,
                "NDB  XY     \"XRAY\"  N-47*00.00 W-1*12.00  var 1.0 E   %7.1f NM  %03d T  %03d M\n", dist,
                static_cast<int>(std::lround(brg)) % 360, static_cast<int>(std::lround(wrap360(brg + 2.5))) % 360);
  EXPECT_EQ(fromAlpha.out, expected);
  // A pattern that matches nothing is status 1.
  EXPECT_EQ(run("--find nothing " + dir.string()).status, 1);
}

// ---------------------------------------------------------------- the guide

namespace {

// docs/exercises.md: examples (must pass without a word), pitfalls (with the exact
// lines exercheck prints) and command outputs, each a fenced block after a marker.
struct GuideBlock {
  // kind and name come from a marker "<!-- kind: name -->"; xml and text are the bodies of the
  // fences after it, empty when the kind reads none.
  std::string kind, name, xml, text;
};

// Walks the guide's HTML comments in order; every comment becomes a block, and the tests ignore
// kinds other than example, pitfall and output.
std::vector<GuideBlock> guideBlocks() {
  const std::string guide = readFile(GUIDE_PATH);
  std::vector<GuideBlock> blocks;
  auto fence = [&](size_t from, const std::string& lang, size_t* end) {
    // A fence opens with three backticks, the language and a newline, so its body starts 4 plus
    // the language's length later; with no fence, the empty string comes back and *end is left as
    // it was.
    const size_t open = guide.find("```" + lang + "\n", from);
    if (open == std::string::npos) return std::string();
    const size_t body = open + 4 + lang.size();
    const size_t close = guide.find("```", body);
    *end = close + 3;
    return guide.substr(body, close - body);
  };
  size_t at = 0;
  while ((at = guide.find("<!-- ", at)) != std::string::npos) {
    const size_t close = guide.find(" -->", at);
    const std::string marker = guide.substr(at + 5, close - at - 5);
    const size_t colon = marker.find(": ");
    GuideBlock b{marker.substr(0, colon), marker.substr(colon + 2), "", ""};
    size_t end = close;
    // An example or pitfall takes the first xml fence after its marker; a pitfall's text fence
    // must follow that xml fence, and an output takes the first text fence after its marker.
    if (b.kind == "example" || b.kind == "pitfall") b.xml = fence(close, "xml", &end);
    if (b.kind == "pitfall" || b.kind == "output") b.text = fence(end, "text", &end);
    blocks.push_back(b);
    // Goes on after the last fence read, so markers written inside a consumed fence are not read
    // as markers.
    at = end;
  }
  return blocks;
}

// The guide's navaids, from the CSV podtool reads.
std::vector<PodNavaidIn> guideNavaids() {
  std::vector<PodNavaidIn> out;
  std::istringstream in(readFile(GUIDE_NAVAIDS));
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with '#' are skipped.
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string one; std::getline(fields, one, ',');) f.push_back(one);
    // Seven fields in the order of PodNavaidIn: key, identifier, name, variation, type flags, then
    // the two positions.
    out.push_back({f[0], f[1], f[2], std::stod(f[3]), static_cast<uint32_t>(std::stoul(f[4])), std::stod(f[5]),
                   std::stod(f[6])});
  }
  return out;
}

}  // namespace

TEST_F(ExercheckTest, TheGuidesExamplesPitfallsAndOutputs) {
  std::vector<NavaidRecord> vors, ndbs;
  // Bit 1 of the type flags puts a navaid in the VOR table, any other in the NDB table; positions
  // go from arc-seconds to chart units.
  for (const PodNavaidIn& n : guideNavaids())
    (n.typeFlags & 1 ? vors : ndbs)
        .push_back(navaid(n.ident.c_str(), n.name.c_str(), n.variation, chartXFromArcSeconds(n.longitudeSeconds),
                          chartYFromArcSeconds(n.latitudeSeconds), n.typeFlags));
  // Upper-case folder names, unlike makeSimFolder.
  std::filesystem::create_directories(dir / "SYSTEM");
  std::filesystem::create_directories(dir / "DATA");
  ASSERT_TRUE(writeNavaidArchive((dir / "SYSTEM" / "NAVAID.POD").string(), guideNavaids()));

  // Examples keyed by the first word of their name, for the "--explain <name>" outputs; an example
  // must come before any output that names it.
  std::map<std::string, std::string> examples;
  size_t counts[3] = {0, 0, 0};
  for (const GuideBlock& b : guideBlocks()) {
    if (b.kind == "example") {
      ++counts[0];
      examples[b.name.substr(0, b.name.find(' '))] = b.xml;
      const CheckedFile checked(b.xml, vors, ndbs, true);
      std::string out;
      for (const Diagnostic& d : checkExercises(checked)) out += formatDiagnostic("lesson.xml", d) + "\n";
      EXPECT_EQ(out, "") << "example " << b.name;
      // The number of entries of drawn equal to 1 must equal the number of exercises in the set.
      EXPECT_EQ(std::count(checked.drawn.begin(), checked.drawn.end(), 1), checked.set->count()) << b.name;
    } else if (b.kind == "pitfall") {
      ++counts[1];
      const CheckedFile checked(b.xml, vors, ndbs, true);
      std::string out;
      for (const Diagnostic& d : checkExercises(checked)) out += formatDiagnostic("lesson.xml", d) + "\n";
      EXPECT_EQ(out, b.text) << "pitfall " << b.name;
    } else if (b.kind == "output") {
      ++counts[2];
      // An output's name is the argument list; "--explain X" (the prefix is 10 characters) first
      // writes example X as the exercises file, in yet another case, and the program is run on the
      // folder.
      std::string args = b.name;
      if (args.rfind("--explain ", 0) == 0) {
        writeXml(examples[args.substr(10)], "DATA/IFR_EXERCISES.xml");
        args = "--explain";
      }
      // stderr is dropped: the guide shows only what goes to stdout.
      const ToolRun r = run(args + " " + dir.string(), false);
      EXPECT_EQ(r.out, b.text) << "output of exercheck " << b.name;
    }
  }
  // Exactly six examples, and at least five pitfalls and three outputs, so blocks lost to a broken
  // marker are noticed.
  EXPECT_EQ(counts[0], 6u);  // one per kind and a whole lesson
  EXPECT_GE(counts[1], 5u);
  EXPECT_GE(counts[2], 3u);
}

// The guide's examples against the demo's navaid table, made as tools/demo.sh makes
// it: from the simulator-data package's nav.dat once the demo has downloaded it, or
// else from the OurAirports copy, in which case the examples get the names that the
// demo writes into its own exercises then. Every xml block is an example, which must
// pass --werror, or a pitfall, a deliberate mistake, which must not.
TEST_F(ExercheckTest, TheGuidesExamplesPassOnTheDemoTable) {
  // OURAIRPORTS_DIR, when set, replaces the shared data folder as the place of navaids.csv.
  const char* oaDir = std::getenv("OURAIRPORTS_DIR");
  const std::string oaCsv = (oaDir ? std::string(oaDir) : std::string(SHARED_DATA_DIR) + "/ourairports") + "/navaids.csv";
  const bool fromPackage = std::filesystem::exists(DEMO_NAV_DAT);
  if (!fromPackage && !std::filesystem::exists(oaCsv))
    GTEST_SKIP() << "no navaid data: neither " << DEMO_NAV_DAT << " (bash tools/demo.sh downloads it) nor " << oaCsv;
  NavData data;
  std::string error;
  // Whichever source exists is read, the package's nav.dat preferred, and the table is written as
  // the archive the program reads.
  ASSERT_TRUE(fromPackage ? readNavDat(DEMO_NAV_DAT, &data, &error) : readOurAirportsNavaids(oaCsv, &data, &error))
      << error;
  finishNavData(&data);
  std::filesystem::create_directories(dir / "SYSTEM");
  ASSERT_TRUE(writeNavaidArchive((dir / "SYSTEM" / "NAVAID.POD").string(), data.navaids));

  // Each line of the names file is "package name|OurAirports name"; both are wrapped in NAME tags
  // so only whole names are replaced, and lines without a bar are skipped.
  std::vector<std::pair<std::string, std::string>> renames;  // <NAME>s, package -> OurAirports
  if (!fromPackage) {
    std::istringstream in(readFile(DEMO_OA_NAMES));
    for (std::string line; std::getline(in, line);) {
      const size_t bar = line.find('|');
      if (line.empty() || line[0] == '#' || bar == std::string::npos) continue;
      renames.push_back({"<NAME>" + line.substr(0, bar) + "</NAME>", "<NAME>" + line.substr(bar + 1) + "</NAME>"});
    }
    // With OurAirports data and no renames, examples would be checked under names the table may
    // not hold.
    ASSERT_FALSE(renames.empty());
  }
  size_t checked = 0;
  for (const GuideBlock& b : guideBlocks()) {
    if (b.kind != "example" && b.kind != "pitfall") continue;
    std::string xml = b.xml;
    for (const auto& r : renames)
      for (size_t at; (at = xml.find(r.first)) != std::string::npos;) xml.replace(at, r.first.size(), r.second);
    // Each block is written as guide.xml and checked with --werror against the archive: an example
    // must exit 0, a pitfall 1.
    const ToolRun r = run("--werror " + dir.string() + " " + writeXml(xml, "guide.xml"));
    if (b.kind == "example") {
      EXPECT_EQ(r.status, 0) << "example " << b.name << " (" << (fromPackage ? "nav.dat" : "OurAirports") << "):\n"
                             << r.out;
    } else {
      EXPECT_EQ(r.status, 1) << "pitfall " << b.name << " passes:\n" << r.out;
    }
    ++checked;
  }
  // No xml block of the guide escapes: each is marked as an example or a pitfall.
  const std::string guide = readFile(GUIDE_PATH);
  size_t blocks = 0;
  // Counts the xml fences; the step of 7 is the length of the fence opening.
  for (size_t at = 0; (at = guide.find("```xml\n", at)) != std::string::npos; at += 7) ++blocks;
  // Every xml fence must have been checked, so each one belongs to an example or a pitfall marker.
  EXPECT_EQ(checked, blocks);
}
