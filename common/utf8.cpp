/*
 * Converts between UTF-8 and Latin-1 text. decode reads one strictly formed UTF-8 sequence and
 * returns its length, or 0 when it is malformed. isValid, repaired, toLatin1 and exactLatin1 all
 * step through the text by decode's lengths. toLatin1 passes text that is not valid UTF-8 through
 * unchanged and otherwise maps each code point with latin1For. exactLatin1 succeeds only when
 * every code point fits in one byte. append encodes a code point, and fromLatin1 uses it for each
 * byte.
 */
#include "common/utf8.h"

#include <utility>

namespace utf8 {

namespace {

// Base letters of U+0100..U+017F, for names outside Latin-1.
const char kLatinExtA[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOo"
    "OoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
// 128 letters and the terminating null, one letter for each code point.
static_assert(sizeof(kLatinExtA) == 129, "one letter per code point U+0100..U+017F");

// Code points below U+0100 are their own byte, and U+0100..U+017F index the table. The listed
// punctuation maps to an apostrophe, double quote or hyphen, and everything else gives the
// replacement.
char latin1For(char32_t cp, char replacement) {
  if (cp < 0x100) return static_cast<char>(cp);
  if (cp < 0x180) return kLatinExtA[cp - 0x100];
  switch (cp) {
    case 0x2018: case 0x2019: case 0x201B: case 0x2032: return '\'';
    case 0x201C: case 0x201D: return '"';
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: return '-';
    case 0x0218: return 'S'; case 0x0219: return 's';  // comma-below forms
    case 0x021A: return 'T'; case 0x021B: return 't';
    default: return replacement;
  }
}

}  // namespace

size_t decode(std::string_view text, size_t at, char32_t* codePoint) {
  if (at >= text.size()) return 0;
  const unsigned char c = static_cast<unsigned char>(text[at]);
  size_t length;
  char32_t cp, minimum;
  if (c < 0x80) {
    length = 1, cp = c, minimum = 0;
  } else if (c >= 0xC2 && c <= 0xDF) {
    length = 2, cp = c & 0x1F, minimum = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3, cp = c & 0x0F, minimum = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4, cp = c & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is malformed.
  if (length > text.size() - at) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char d = static_cast<unsigned char>(text[at + k]);
    if ((d & 0xC0) != 0x80) return 0;
    // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, with length 2.
    cp = (cp << 6) | (d & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *codePoint = cp;
  return length;
}

bool isValid(std::string_view text) {
  char32_t cp;
  for (size_t i = 0, n; i < text.size(); i += n)
    if ((n = decode(text, i, &cp)) == 0) return false;
  return true;
}

void append(std::string* out, char32_t cp) {
  // Values that UTF-8 cannot encode are written as U+FFFD.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string fromLatin1(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  // Each byte is its own code point, so bytes of 0x80 and above become two bytes.
  for (unsigned char c : latin1) append(&out, c);
  return out;
}

std::string repaired(std::string_view text, std::string_view replacement) {
  std::string out;
  out.reserve(text.size());
  char32_t cp;
  for (size_t i = 0; i < text.size();) {
    const size_t n = decode(text, i, &cp);
    // Only one byte is skipped per failure, so a cut-off sequence E2 82 gives two replacements.
    if (n == 0) {
      out.append(replacement);
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string toLatin1(std::string_view text, char replacement) {
  if (!isValid(text)) return std::string(text);  // already Latin-1 (or close enough)
  std::string out;
  out.reserve(text.size());
  char32_t cp = 0;
  for (size_t i = 0, n; i < text.size(); i += n) {
    n = decode(text, i, &cp);  // at least 1: the text is valid
    // Combining marks U+0300..U+036F are dropped, so "e" followed by U+0301 becomes "e".
    if (cp >= 0x300 && cp < 0x370) continue;  // combining accents: keep the base letter
    out.push_back(latin1For(cp, replacement));
  }
  return out;
}

bool exactLatin1(std::string_view text, std::string* latin1) {
  std::string out;
  out.reserve(text.size());
  char32_t cp;
  for (size_t i = 0, n; i < text.size(); i += n) {
    // On failure *latin1 is left unchanged.
    if ((n = decode(text, i, &cp)) == 0 || cp > 0xFF) return false;
    out.push_back(static_cast<char>(cp));
  }
  *latin1 = std::move(out);
  return true;
}

}  // namespace utf8
