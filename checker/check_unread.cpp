// The text the reader never reaches: every '<' that may start an element but was
// not reported by the reader. The first of each run of them is where the reader
// stopped, and the message says why.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "checker/check_context.h"
#include "checker/check_text.h"

namespace checker {

namespace {

// strchr finds the terminating NUL too; a NUL byte of the file is an ordinary byte.
bool isOneOf(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// A '<' that may start an element, as the reader would scan it.
struct Candidate {
  size_t offset;
  enum Kind { Tag, Comment, Markup } kind;
  std::string name;  // Tag: the element name as written
};

std::vector<Candidate> candidatesOf(const std::string& text) {
  std::vector<Candidate> out;
  size_t i = 0;
  while ((i = text.find('<', i)) != std::string::npos) {
    const size_t o = i;
    const char next = o + 1 < text.size() ? text[o + 1] : '\0';
    if (text.compare(o, 4, "<!--") == 0) {
      out.push_back({o, Candidate::Comment, ""});
      const size_t end = text.find("-->", o + 4);
      i = end == std::string::npos ? text.size() : end + 3;
      continue;
    }
    if (next == '!' || next == '?') {
      out.push_back({o, Candidate::Markup, ""});
      const size_t end = text.find('>', o);
      i = end == std::string::npos ? text.size() : end + 1;
      continue;
    }
    i = o + 1;
    if (next == '/' || next == '>' || next == '<' || next == ' ' || next == '\t' || next == '\n' || next == '\r' ||
        next == '\0')
      continue;
    size_t e = o + 1;
    while (e < text.size() && !isOneOf(text[e], " \t\r\n/><")) ++e;
    out.push_back({o, Candidate::Tag, text.substr(o + 1, e - o - 1)});
  }
  return out;
}

// The exercise element (or DATA) a record lies in, for the element column.
std::string topLabel(const CheckContext& c, int32_t index) {
  std::string label;
  for (int32_t i = index; i >= 0; i = c.records[i].parent) {
    if (c.records[i].parent < 0) return label.empty() ? c.records[i].name : label;
    if (c.records[c.records[i].parent].parent < 0) label = c.records[i].name;
  }
  return label;
}

// A closing tag for `name` in another case or with blanks before its '>'.
size_t looseClosing(const std::string& text, const std::string& name, size_t from, size_t limit) {
  const std::string_view inside = std::string_view(text).substr(0, limit);
  size_t p = from;
  while ((p = inside.find("</", p)) != std::string::npos) {
    size_t q = p + 2, k = 0;
    while (k < name.size() && q < limit &&
           std::toupper(static_cast<unsigned char>(text[q])) == std::toupper(static_cast<unsigned char>(name[k]))) {
      ++q;
      ++k;
    }
    if (k == name.size()) {
      while (q < limit && isOneOf(text[q], " \t\r\n")) ++q;
      if (q < limit && text[q] == '>') return p;
    }
    p += 2;
  }
  return std::string::npos;
}

// Why the reader never read the element whose start tag is at `c`.
std::string whyTagUnread(const CheckContext& ctx, const Candidate& c, int32_t enclosing) {
  const std::string& text = ctx.file.text;
  // Searches stay inside the enclosing element: a level holds one such run at most,
  // so the whole check stays linear in the text (times the bounded depth).
  const size_t limit = enclosing >= 0 ? static_cast<size_t>(ctx.records[enclosing].place.end) : text.size();
  const std::string_view inside = std::string_view(text).substr(0, limit);
  const std::string closing = "</" + c.name + ">";
  const size_t exact = inside.find(closing, c.offset);
  const size_t gt = inside.find('>', c.offset);
  const std::string tag = text.substr(c.offset, gt == std::string::npos ? limit - c.offset : gt - c.offset);
  const size_t space = tag.find(' ');
  if (tag.substr(0, space).find_first_of("\t\r\n") != std::string::npos)
    return "a tab or line break inside its start tag becomes part of its name for the reader, so no closing tag "
           "matches it";
  if (exact != std::string::npos)
    return "the reader stopped before it (an element before it is not closed as the reader expects)";
  const size_t loose = looseClosing(text, c.name, c.offset, limit);
  if (loose != std::string::npos) {
    const size_t closeEnd = text.find('>', loose);
    return "it is closed by \"" + checktext::display(text.substr(loose, closeEnd - loose + 1)) + "\" (line " +
           std::to_string(ctx.lines.lineOf(loose)) + "), but the reader needs exactly " + closing;
  }
  return "no " + closing + " closes it" + (enclosing >= 0 ? " before </" + ctx.records[enclosing].name + ">" : "");
}

// One run of unread candidates [first, end) whose first tag is at firstTag,
// inside the record `enclosing` (-1: at the file's level).
void reportUnread(CheckContext& ctx, const std::vector<Candidate>& cands, size_t first, size_t end, size_t firstTag,
                  int32_t enclosing) {
  const Candidate& c = cands[first];
  const std::string& text = ctx.file.text;
  size_t tags = 0;
  for (size_t k = first; k < end; ++k) tags += cands[k].kind == Candidate::Tag;
  const std::string lost = "<" + checktext::display(cands[firstTag].name) + ">" +
                           (tags > 1 ? " and the " + std::to_string(tags - 1) + " element" + (tags > 2 ? "s" : "") +
                                           " after it"
                                     : std::string());
  std::string where = "the file", upTo;
  if (enclosing >= 0) {
    const XmlElementRecord& e = ctx.records[enclosing];
    where = "<" + e.name + ">";
    upTo = " up to </" + e.name + "> (line " + std::to_string(ctx.lines.lineOf(static_cast<size_t>(e.place.end) - 1)) +
           ")";
    for (int32_t i = enclosing; i >= 0; i = ctx.records[i].parent) ctx.lossIn.insert(i);
  }
  std::string message;
  if (c.kind == Candidate::Comment || c.kind == Candidate::Markup) {
    const std::string what =
        c.kind == Candidate::Comment
            ? "a comment: the viewer's reader does not know comments"
            : "\"" + checktext::display(text.substr(c.offset, std::min<size_t>(9, text.size() - c.offset))) +
                  "...\": the viewer's reader does not know declarations";
    message = what + " and stops reading " + where + " here; it never reads " + lost + (upTo.empty() ? "" : "," + upTo);
  } else {
    message = "<" + checktext::display(c.name) + "> is never read: " + whyTagUnread(ctx, c, enclosing) +
              "; the viewer drops it and everything after it" + upTo;
  }
  if (ctx.doc.root.name.empty()) message += "; the viewer reads no exercise from this file";
  ctx.add(ctx.lines.lineOf(c.offset), Severity::Error, enclosing >= 0 ? topLabel(ctx, enclosing) : "", "", message);
}

}  // namespace

void checkUnread(CheckContext& c) {
  const std::vector<Candidate> cands = candidatesOf(c.file.text);
  const auto reported = [&](size_t k) { return c.recordAt.count(static_cast<int32_t>(cands[k].offset)) != 0; };
  std::vector<int32_t> open;  // records enclosing the current offset
  size_t next = 0;            // next record to open
  size_t i = 0;
  while (i < cands.size()) {
    if (reported(i)) {
      ++i;
      continue;
    }
    size_t j = i;
    bool lostTag = false;
    size_t firstTag = i;
    for (; j < cands.size() && !reported(j); ++j) {
      if (cands[j].kind == Candidate::Tag) {
        if (!lostTag) firstTag = j;
        lostTag = true;
      }
    }
    const size_t o = cands[i].offset;
    while (next < c.records.size() && static_cast<size_t>(c.records[next].place.begin) < o) {
      while (!open.empty() && c.records[open.back()].place.end <= c.records[next].place.begin) open.pop_back();
      open.push_back(static_cast<int32_t>(next++));
    }
    while (!open.empty() && static_cast<size_t>(c.records[open.back()].place.end) <= o) open.pop_back();
    if (lostTag) reportUnread(c, cands, i, j, firstTag, open.empty() ? -1 : open.back());
    i = j;
  }
}

}  // namespace checker
