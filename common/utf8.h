// UTF-8 for the project's texts. The simulator's tables hold Latin-1; exercise
// files, navaid sources and track names are whatever an editor or a converter
// wrote; what the programs write (messages, JSON, GPX, SVG) must be valid UTF-8.
// Well-formed here is Unicode's definition: no overlong form, no surrogate,
// nothing past U+10FFFF. Every function reads only inside the text it is given.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

// The length in bytes of the well-formed sequence that starts at text[at], and
// its code point; 0 (code point untouched) when none starts there: a
// continuation byte, C0, C1 or F5..FF, a sequence cut short by another byte or
// by the end of the text, an overlong form, a surrogate, a value past U+10FFFF,
// or `at` at or past the end.
size_t decode(std::string_view text, size_t at, char32_t* codePoint);

bool isValid(std::string_view text);

// Appends a code point's UTF-8 form; a surrogate or a value past U+10FFFF is
// appended as U+FFFD, the replacement character.
void append(std::string* out, char32_t codePoint);

// Latin-1 bytes as UTF-8 (every byte is the code point of its value).
std::string fromLatin1(std::string_view latin1);

// The text with every byte that starts no well-formed sequence replaced by
// `replacement`, one per byte: "?" where the output must stay plain, kReplacement
// where a reader should see that something was lost.
std::string repaired(std::string_view text, std::string_view replacement);
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// UTF-8 text for a Latin-1 table: characters of Latin-1 as they are, the letters
// of Latin Extended-A (and the comma-below S and T) as their base letter,
// typographic quotes and dashes as ' " -, combining accents dropped (the base
// letter stays), anything else `replacement`. Text that is not valid UTF-8 is
// taken to be Latin-1 already and comes back unchanged.
std::string toLatin1(std::string_view text, char replacement = '?');

// The exact Latin-1 form of a UTF-8 text, nothing folded; false when the text is
// not valid UTF-8 or holds a character that Latin-1 lacks.
bool exactLatin1(std::string_view text, std::string* latin1);

}  // namespace utf8
