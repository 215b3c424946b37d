// The UTF-8 helper: what counts as a well-formed sequence, encoding back, and the
// repairs and conversions the programs build on it.
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, DecodeAcceptsWellFormedSequencesOnly) {
  struct Case {
    std::string bytes;
    size_t length;  // 0: no sequence starts at byte 0
    char32_t codePoint;
  };
  const Case cases[] = {
      {"A", 1, 0x41},
      {"\xC3\xA9x", 2, 0xE9},
      {"\xE2\x82\xAC", 3, 0x20AC},
      {"\xF0\x9F\x98\x80", 4, 0x1F600},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"\x80", 0, 0},              // continuation byte
      {"\xC0\xAF", 0, 0},          // overlong '/'
      {"\xC1\xBF", 0, 0},          // overlong
      {"\xE0\x80\xAF", 0, 0},      // overlong, three bytes
      {"\xF0\x8F\xBF\xBF", 0, 0},  // overlong, four bytes
      {"\xED\xA0\x80", 0, 0},      // surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xFF", 0, 0},
      {"\xC3", 0, 0},              // cut short by the end
      {"\xE2\x82", 0, 0},
      {"\xC3\x41", 0, 0},          // cut short by another byte
  };
  for (const Case& c : cases) {
    char32_t cp = 0;
    EXPECT_EQ(utf8::decode(c.bytes, 0, &cp), c.length) << c.bytes;
    if (c.length) {
      EXPECT_EQ(cp, c.codePoint) << c.bytes;
    }
    EXPECT_EQ(utf8::isValid(c.bytes), c.length != 0) << c.bytes;  // each case is one sequence or none
  }
  // A view ends where it ends, whatever the buffer holds after it.
  const std::string buffer = "a\xC3\xA9";
  char32_t cp = 0;
  EXPECT_EQ(utf8::decode(std::string_view(buffer).substr(0, 2), 1, &cp), 0u);
  EXPECT_EQ(utf8::decode(buffer, 3, &cp), 0u);
  EXPECT_EQ(utf8::decode(buffer, 99, &cp), 0u);
  EXPECT_TRUE(utf8::isValid(""));
}

TEST(Utf8, AppendRoundTripsAndReplacesWhatIsNoCharacter) {
  for (char32_t cp : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFDu, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string s;
    utf8::append(&s, cp);
    char32_t back = 0;
    ASSERT_EQ(utf8::decode(s, 0, &back), s.size()) << cp;
    EXPECT_EQ(back, cp);
  }
  for (char32_t cp : {0xD800u, 0xDFFFu, 0x110000u}) {
    std::string s;
    utf8::append(&s, cp);
    EXPECT_EQ(s, utf8::kReplacement) << cp;
  }
  EXPECT_EQ(utf8::fromLatin1("Ch\xE2teau\x7F"), "Ch\xC3\xA2teau\x7F");
}

TEST(Utf8, RepairAndLatin1) {
  // One replacement per byte that starts nothing; what is well-formed stays.
  EXPECT_EQ(utf8::repaired("a\xC3(\xE2\x82\xE2\x82\xAC\xFF", "?"), "a?(??\xE2\x82\xAC?");
  EXPECT_EQ(utf8::repaired("\xED\xA0\x80", utf8::kReplacement), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(utf8::repaired("", "?"), "");

  // Folding for a table, and a replacement of one's own.
  EXPECT_EQ(utf8::toLatin1("\xE2\x80\x9CO\xE2\x80\x99H\xE2\x80\x93" "A\xCC\x81\xE2\x80\x9D"), "\"O'H-A\"");
  EXPECT_EQ(utf8::toLatin1("\xE6\x9D\xB1", '_'), "_");
  EXPECT_EQ(utf8::toLatin1("\xED\xA0\x80\xC3\xA9"), "\xED\xA0\x80\xC3\xA9");  // a surrogate: not UTF-8

  std::string latin1 = "unchanged";
  EXPECT_TRUE(utf8::exactLatin1("Ch\xC3\xA2teaudun", &latin1));
  EXPECT_EQ(latin1, "Ch\xE2teaudun");
  latin1 = "unchanged";
  EXPECT_FALSE(utf8::exactLatin1("\xC5\x81\xC3\xB3\x64\xC5\xBA", &latin1));  // Ł has no Latin-1 form
  EXPECT_FALSE(utf8::exactLatin1("Ch\xE2teaudun", &latin1));                  // Latin-1 already
  EXPECT_EQ(latin1, "unchanged");
}

}  // namespace
