/*
 * Reads a program's sectioned description text into a Description, renders it as --help text and
 * as a troff manual page, and parses command lines against it. Description::read is a line-by-line
 * state machine driven by the current "@" section. helpText and manPage walk the same fields, and
 * renamed() substitutes the invoked or installed name in synopsis and example lines. A Parser
 * reads its description at construction and on() and flag() bind handlers to options that must
 * exist in it. parse() then walks argv, whose current position index_ lets handlers use peek() and
 * take().
 */
#include "common/cli.h"

#include <cstdlib>
#include <sstream>

namespace cli {
namespace {

// When s is shorter than prefix, compare sees the whole of s and returns nonzero, so the answer is
// false.
bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Stripping '\r' as well makes CRLF text read like LF text.
std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

// An indented line loses up to four spaces of its indent; deeper indents stay.
std::string unindent(const std::string& s) {
  // A line indented by six spaces keeps two.
  size_t n = 0;
  while (n < 4 && n < s.size() && s[n] == ' ') ++n;
  return s.substr(n);
}

// Only trailing empty lines go; blank lines inside the text stay.
void dropTrailingBlank(std::vector<std::string>* lines) {
  while (!lines->empty() && lines->back().empty()) lines->pop_back();
}

// "-h, --help" or "--out DIR": the names, then what the option takes.
OptionEntry optionHeader(const std::string& line) {
  // Words ending in a comma continue the list of names, and the first word without one ends it.
  // The rest of the line is the value: "-o, --out DIR" gives names {"-o", "--out"} and value
  // "DIR". A lone "-v" leaves pos past the end, so its value is empty.
  OptionEntry e;
  size_t pos = 0;
  while (pos < line.size()) {
    size_t end = line.find(' ', pos);
    if (end == std::string::npos) end = line.size();
    std::string word = line.substr(pos, end - pos);
    const bool more = !word.empty() && word.back() == ',';
    if (more) word.pop_back();
    e.names.push_back(word);
    pos = end + 1;
    if (!more) break;
  }
  if (pos < line.size()) e.value = line.substr(pos);
  return e;
}

// A line of text as troff reads it: backslashes and hyphens escaped, and a
// leading dot or quote kept from being taken as a request.
std::string roff(const std::string& s) {
  // \e prints a backslash and \- a minus sign; the leading \& is a zero-width character that stops
  // a control line.
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

// Text lines for a man page: plain lines are filled, indented ones kept as set.
void roffText(const std::vector<std::string>& lines, std::string* out) {
  // A blank line closes any no-fill block and starts a paragraph. Each run of indented lines is
  // wrapped in .nf/.fi, and a run still open at the end is closed after the loop.
  bool verbatim = false;
  for (const std::string& line : lines) {
    const bool indented = !line.empty() && line[0] == ' ';
    if (line.empty()) {
      if (verbatim) *out += ".fi\n";
      verbatim = false;
      *out += ".PP\n";
      continue;
    }
    if (indented && !verbatim) *out += ".nf\n";
    if (!indented && verbatim) *out += ".fi\n";
    verbatim = indented;
    *out += roff(line) + "\n";
  }
  if (verbatim) *out += ".fi\n";
}

// The program's name at the start of a synopsis or example line, as installed.
std::string renamed(const std::string& line, const std::string& name, const std::string& as) {
  // Replaces the name only when a space or the end of the line follows it, so for name "chart" the
  // word "chartx" is left alone; the indent is kept.
  size_t indent = 0;
  while (indent < line.size() && line[indent] == ' ') ++indent;
  if (line.compare(indent, name.size(), name) == 0 &&
      (line.size() == indent + name.size() || line[indent + name.size()] == ' '))
    return line.substr(0, indent) + as + line.substr(indent + name.size());
  return line;
}

}  // namespace

// The output is reset first, so a failed read leaves a partial Description rather than stale
// fields.
bool Description::read(const std::string& text, Description* out, std::string* error) {
  *out = Description();
  std::istringstream in(text);
  std::string raw, section;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    const std::string line = rtrim(raw);
    // @name and @summary take the rest of their own line; the other known sections take the lines
    // that follow. An unknown section fails with its line number.
    if (startsWith(line, "@")) {
      const size_t space = line.find(' ');
      // The section name is the text between '@' and the first space.
      section = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
      const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
      if (section == "name") out->name = rest;
      else if (section == "summary") out->summary = rest;
      else if (section != "synopsis" && section != "description" && section != "options" && section != "exit" &&
               section != "files" && section != "example") {
        *error = "line " + std::to_string(lineNo) + ": unknown section @" + section;
        return false;
      }
      continue;
    }
    // Synopsis drops blank lines; description, files and example keep them until the trailing ones
    // are trimmed after the loop.
    if (section == "synopsis") {
      if (!line.empty()) out->synopsis.push_back(line);
    } else if (section == "description") {
      out->description.push_back(line);
    } else if (section == "files") {
      out->files.push_back(line);
    } else if (section == "example") {
      out->example.push_back(line);
    } else if (section == "options") {
      // A dash line starts a named entry, and an indented line after a named entry joins its text,
      // unindented. Any other line starts or extends a text-only entry (names empty). Blank lines
      // before the first entry are dropped.
      if (startsWith(line, "-")) {
        out->options.push_back(optionHeader(line));
      } else if (!line.empty() && line[0] == ' ' && !out->options.empty() && !out->options.back().names.empty()) {
        out->options.back().text.push_back(unindent(line));
      } else if (!line.empty() || !out->options.empty()) {
        if (out->options.empty() || !out->options.back().names.empty()) out->options.push_back({});
        out->options.back().text.push_back(line);
      }
    } else if (section == "exit") {
      if (line.empty()) continue;
      // An indented line continues the last status; one before any status is an error.
      if (line[0] == ' ') {
        if (out->exits.empty()) {
          *error = "line " + std::to_string(lineNo) + ": an exit status's text before its status";
          return false;
        }
        out->exits.back().text.push_back(unindent(line));
      } else {
        // The first word is the code. Because rtrim removed trailing spaces, a space here is
        // always followed by text, which becomes the first text line.
        const size_t space = line.find(' ');
        out->exits.push_back({line.substr(0, space), {}});
        if (space != std::string::npos) out->exits.back().text.push_back(line.substr(line.find_first_not_of(' ', space)));
      }
    } else if (!line.empty()) {
      *error = "line " + std::to_string(lineNo) + ": text before the first section";
      return false;
    }
  }
  // Trailing blank lines are trimmed from the free-text sections and from every option's text.
  for (auto* lines : {&out->description, &out->files, &out->example}) dropTrailingBlank(lines);
  for (OptionEntry& o : out->options) dropTrailingBlank(&o.text);
  if (out->name.empty() || out->summary.empty() || out->synopsis.empty()) {
    *error = "@name, @summary and @synopsis are needed";
    return false;
  }
  return true;
}

// The first entry that lists the name; text-only entries never match.
const OptionEntry* Description::option(const std::string& name) const {
  for (const OptionEntry& o : options)
    for (const std::string& n : o.names)
      if (n == name) return &o;
  return nullptr;
}

// The first synopsis line is prefixed "usage: " and later ones are aligned under it with seven
// spaces.
std::string helpText(const Description& d, const std::string& invokedAs) {
  std::string out;
  for (size_t i = 0; i < d.synopsis.size(); ++i)
    out += (i == 0 ? "usage: " : "       ") + renamed(d.synopsis[i], d.name, invokedAs) + "\n";
  auto block = [&](const char* title, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    out += std::string("\n") + title + "\n";
    for (const std::string& l : lines) out += l.empty() ? "\n" : "  " + renamed(l, d.name, invokedAs) + "\n";
  };
  if (!d.description.empty()) {
    out += "\n";
    for (const std::string& l : d.description) out += l + "\n";
  }
  if (!d.options.empty()) {
    out += "\nOptions:\n";
    for (const OptionEntry& o : d.options) {
      if (o.names.empty()) {
        // Text-only entries print flush left; named entries follow as "  -o, --out DIR" with their
        // text indented six spaces.
        for (const std::string& l : o.text) out += l.empty() ? "\n" : l + "\n";
        continue;
      }
      std::string head;
      for (const std::string& n : o.names) head += (head.empty() ? "" : ", ") + n;
      if (!o.value.empty()) head += " " + o.value;
      out += "  " + head + "\n";
      for (const std::string& l : o.text) out += l.empty() ? "\n" : "      " + l + "\n";
    }
  }
  if (!d.exits.empty()) {
    out += "\nExit status:\n";
    for (const ExitEntry& e : d.exits) {
      for (size_t i = 0; i < e.text.size(); ++i)
        out += (i == 0 ? "  " + e.code + std::string(e.code.size() < 4 ? 4 - e.code.size() : 1, ' ') : "      ") +
               e.text[i] + "\n";
      if (e.text.empty()) out += "  " + e.code + "\n";
    }
  }
  block("Files:", d.files);
  block("Example:", d.example);
  return out;
}

std::string manPage(const Description& d, const std::string& installedAs, const std::string& source) {
  std::string upper;
  // ASCII-only uppercasing for the .TH title; other bytes pass unchanged.
  for (char c : installedAs) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  std::string out = ".TH " + roff(upper) + " 1 \"\" \"" + source + "\" \"User Commands\"\n";
  out += ".SH NAME\n" + roff(installedAs) + " \\- " + roff(d.summary) + "\n";
  out += ".SH SYNOPSIS\n.nf\n";
  for (const std::string& l : d.synopsis) out += roff(renamed(l, d.name, installedAs)) + "\n";
  out += ".fi\n";
  if (!d.description.empty()) {
    out += ".SH DESCRIPTION\n";
    roffText(d.description, &out);
  }
  if (!d.options.empty()) {
    out += ".SH OPTIONS\n";
    for (const OptionEntry& o : d.options) {
      if (o.names.empty()) {
        out += ".PP\n";
        roffText(o.text, &out);
        continue;
      }
      std::string head;
      // Names are set in bold and separated by roman commas; the value is set in italics.
      for (const std::string& n : o.names) head += (head.empty() ? "\\fB" : "\\fR, \\fB") + roff(n);
      head += "\\fR";
      if (!o.value.empty()) head += " \\fI" + roff(o.value) + "\\fR";
      out += ".TP\n" + head + "\n";
      roffText(o.text, &out);
    }
  }
  if (!d.exits.empty()) {
    out += ".SH \"EXIT STATUS\"\n";
    for (const ExitEntry& e : d.exits) {
      out += ".TP\n.B " + roff(e.code) + "\n";
      roffText(e.text, &out);
    }
  }
  std::vector<std::string> example;
  // Example lines are indented two spaces so roffText sets them without filling.
  for (const std::string& l : d.example) example.push_back(l.empty() ? l : "  " + renamed(l, d.name, installedAs));
  if (!d.files.empty()) {
    out += ".SH FILES\n";
    roffText(d.files, &out);
  }
  if (!example.empty()) {
    out += ".SH EXAMPLE\n";
    roffText(example, &out);
  }
  return out;
}

// A description that cannot be read ends the program with abort().
Parser::Parser(const char* descriptionText) {
  std::string error;
  if (!Description::read(descriptionText, &description_, &error)) {
    std::fprintf(stderr, "the program's description is malformed: %s\n", error.c_str());
    std::abort();
  }
}

// The binding keeps a pointer into description_.options, which the parser never alters after
// construction; a name absent from the description aborts.
void Parser::on(const std::string& name, Handler handler) {
  const OptionEntry* entry = description_.option(name);
  if (entry == nullptr) {
    std::fprintf(stderr, "%s: option %s is not in the program's description\n", description_.name.c_str(), name.c_str());
    std::abort();
  }
  bound_.push_back({entry, std::move(handler)});
}

// The handler sets the target and never reports an error.
void Parser::flag(const std::string& name, bool* target) {
  on(name, [target](const char*) {
    *target = true;
    return std::string();
  });
}

std::string Parser::usage() const {
  std::string out;
  for (size_t i = 0; i < description_.synopsis.size(); ++i)
    out += (i == 0 ? "usage: " : "       ") + renamed(description_.synopsis[i], description_.name, invokedAs_) + "\n";
  return out;
}

// Exit status 2 for the caller to return.
int Parser::usageError(const std::string& why) const {
  if (!why.empty()) std::fprintf(stderr, "%s: %s\n", description_.name.c_str(), why.c_str());
  std::fputs(usage().c_str(), stderr);
  return 2;
}

// invokedAs_ is argv[0]'s basename; with no '/' the npos + 1 wraps to 0 and the whole string is
// used, and an argv[0] ending in '/' falls back to the description's name.
int Parser::parse(int argc, char** argv) {
  argc_ = argc;
  argv_ = argv;
  invokedAs_ = description_.name;
  if (argc > 0 && argv[0] != nullptr) {
    const std::string self = argv[0];
    invokedAs_ = self.substr(self.find_last_of('/') + 1);
    if (invokedAs_.empty()) invokedAs_ = description_.name;
  }
  bool optionsEnd = false;
  for (index_ = 1; index_ < argc; ++index_) {
    const std::string a = argv[index_];
    // A lone "-" and every argument after "--" are positional.
    if (optionsEnd || a.size() < 2 || a[0] != '-') {
      positional_.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnd = true;
      continue;
    }
    // -h and --help are answered here even without a binding.
    if (a == "--help" || a == "-h") {
      std::fputs(help().c_str(), stdout);
      return 0;
    }
    const Bound* bound = nullptr;
    // With no break the last matching binding wins, so a second on() for the same option overrides
    // the first.
    for (const Bound& b : bound_)
      for (const std::string& n : b.entry->names)
        if (n == a) bound = &b;
    if (bound == nullptr) return usageError(unknown_ + a);
    const char* value = nullptr;
    // An option that takes a value consumes the next argument whatever it looks like: "--out -v"
    // gives "-v". At the end of argv the handler gets nullptr, and an empty reply then becomes
    // "needs a value".
    if (!bound->entry->value.empty() && index_ + 1 < argc) value = argv[++index_];
    std::string why = bound->handler(value);
    if (why.empty() && value == nullptr && !bound->entry->value.empty()) why = a + " needs a value";
    if (!why.empty()) return usageError(why);
  }
  return kContinue;
}

}  // namespace cli
