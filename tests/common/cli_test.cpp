// The argument reader and the two renderings of a program's description.
#include "cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks cli::Parser and cli::Description against the one description text kText. parse()
// registers two value handlers and a flag and feeds the given words behind a fixed program path.
// It captures stdout and stderr into one string joined by '|', so an expected message placed right
// after '|' must begin stderr. The first test runs a table of argument lists through parse(), and
// the second checks fragments of helpText and manPage built from the same Description. The third
// checks that malformed descriptions are refused with an error naming the offending line.
const char kText[] = R"(@name tool
@summary does a thing
@synopsis
tool [--out DIR] [--near A [B]] [-v] FILE
@description
First line.
  an indented example
.a line that looks like a request
@options
--out DIR
    where to write
--near A [B]
    one value or two
-v, --verbose
    more
Text between options.
@exit
0 done
2 a usage problem,
  or worse
@files
Reads FILE.
@example
tool --out x in.txt
)";

// One parse run's results: the handlers fill dir, near and verbose; status and the captured output
// come from Parser::parse.
struct Parsed {
  int status;
  std::string out, dir, near;
  bool verbose;
  std::vector<std::string> positional;
};

Parsed parse(std::vector<std::string> words) {
  Parsed r{};
  cli::Parser p(kText);
  // A non-empty returned string rejects the value, and the parser reports it as "tool: <text>"
  // with status 2, as the {"--out", ""} case expects.
  p.on("--out", [&](const char* v) -> std::string {
    if (v && std::string(v).empty()) return "--out is empty";
    r.dir = v ? v : "";
    return "";
  });
  // The second value is optional: peek looks at the next word without consuming it, and take
  // consumes it. So "--near A B x" gives near "A+B" and leaves only x positional, while "--near A
  // x" leaves x for the positionals.
  p.on("--near", [&](const char* v) -> std::string {
    r.near = v ? v : "";
    if (p.peek() && std::string(p.peek()) == "B") {
      r.near += "+B";
      p.take();
    }
    return "";
  });
  // The -v and --verbose spellings both reach this flag through the "-v, --verbose" entry in
  // @options.
  p.flag("--verbose", &r.verbose);
  std::vector<char*> argv;
  // Usage lines print the last component of argv[0] ("prefix-tool"), while error lines use @name
  // ("tool").
  words.insert(words.begin(), "/usr/bin/prefix-tool");
  // The pointers point into words, which lives until parse() returns, past p.parse and
  // p.positional.
  for (std::string& w : words) argv.push_back(w.data());
  // Both captures start before parsing, and each Get call ends its own capture.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  r.status = p.parse(static_cast<int>(argv.size()), argv.data());
  r.out = testing::internal::GetCapturedStdout() + "|" + testing::internal::GetCapturedStderr();
  r.positional = p.positional();
  return r;
}

// The "-" word is a positional, and "--" ends option parsing, so a later "--out" is positional
// too. With "--help" before "--bogus" the status is 0, so the unknown option does not become a
// usage error.
TEST(Cli, ParsesOptionsValuesAndPositionals) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;  // in the output; "" for none
    std::vector<std::string> positional;
  } cases[] = {
      {{"in.txt", "--out", "d", "-v"}, cli::kContinue, "", {"in.txt"}},
      {{"--near", "A", "B", "x"}, cli::kContinue, "", {"x"}},
      {{"--near", "A", "x"}, cli::kContinue, "", {"x"}},
      {{"-", "--", "--out"}, cli::kContinue, "", {"-", "--out"}},
      {{"--out"}, 2, "|tool: --out needs a value\nusage: prefix-tool [--out DIR]", {}},
      {{"--out", ""}, 2, "|tool: --out is empty\n", {}},
      {{"--bogus"}, 2, "tool: unknown option --bogus", {}},
      {{"--help", "--bogus"}, 0, "usage: prefix-tool [--out DIR]", {}},
      {{"-h"}, 0, "  -v, --verbose\n      more\nText between options.\n", {}},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    const Parsed r = parse(c.args);
    EXPECT_EQ(r.status, c.status) << joined;
    // An empty expected message is always found, so "" means the output is not checked.
    EXPECT_NE(r.out.find(c.message), std::string::npos) << joined << "\n" << r.out;
    // Positionals are only meaningful when parsing goes on.
    if (c.status == cli::kContinue) {
      EXPECT_EQ(r.positional, c.positional) << joined;
    }
  }
  const Parsed r = parse({"--out", "d", "--near", "A", "B", "--verbose"});
  EXPECT_EQ(r.dir, "d");
  EXPECT_EQ(r.near, "A+B");
  EXPECT_TRUE(r.verbose);
}

TEST(Cli, HelpAndManualPageShowTheSameDescription) {
  cli::Description d;
  std::string error;
  ASSERT_TRUE(cli::Description::read(kText, &d, &error)) << error;
  const std::string help = cli::helpText(d, "tool");
  // rfind(s, 0) == 0 tests that help starts with s: the usage line comes from @synopsis with the
  // given name, then a blank line, then the description.
  EXPECT_EQ(help.rfind("usage: tool [--out DIR] [--near A [B]] [-v] FILE\n\nFirst line.\n", 0), 0u) << help;
  EXPECT_NE(help.find("Exit status:\n  0   done\n  2   a usage problem,\n      or worse\n"), std::string::npos) << help;
  EXPECT_NE(help.find("Example:\n  tool --out x in.txt\n"), std::string::npos) << help;

  // The man page uses the name passed here, not @name. Hyphens become \-, the .TH name is
  // upper-cased, options become .TP entries with bold flags and italic values, and description and
  // example indented lines sit in .nf/.fi blocks.
  const std::string man = cli::manPage(d, "ifrchart-tool", "IFR chart table");
  for (const char* part :
       {".TH IFRCHART\\-TOOL 1", ".SH NAME\nifrchart\\-tool \\- does a thing\n", ".SH SYNOPSIS\n.nf\nifrchart\\-tool [\\-\\-out DIR]",
        ".nf\n  an indented example\n.fi\n", "\\&.a line that looks like a request\n",
        ".TP\n\\fB\\-v\\fR, \\fB\\-\\-verbose\\fR\nmore\n", ".TP\n\\fB\\-\\-out\\fR \\fIDIR\\fR\nwhere to write\n",
        ".SH \"EXIT STATUS\"\n.TP\n.B 0\ndone\n", ".SH FILES\nReads FILE.\n",
        ".SH EXAMPLE\n.nf\n  ifrchart\\-tool \\-\\-out x in.txt\n.fi\n"})
    EXPECT_NE(man.find(part), std::string::npos) << part << "\n" << man;
}

// Errors about a particular line carry its 1-based number, while missing required sections are
// reported without one, even for empty text.
TEST(Cli, MalformedDescriptionsAreRefusedWithTheLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"text first\n@name x\n", "line 1: text before the first section"},
      {"@name x\n@summary s\n@synopsis\nx\n@bogus\n", "line 5: unknown section @bogus"},
      {"@name x\n@summary s\n@synopsis\nx\n@exit\n  text\n", "line 6: an exit status's text before its status"},
      {"@name x\n@synopsis\nx\n", "@name, @summary and @synopsis are needed"},
      {"", "@name, @summary and @synopsis are needed"},
  };
  for (const Case& c : cases) {
    cli::Description d;
    std::string error;
    EXPECT_FALSE(cli::Description::read(c.text, &d, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
