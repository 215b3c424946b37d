// One argument reader for every program, and one description per program that
// renders both its --help and its manual page, so the two never drift.
//
// A program's description is a text file (PROGRAM.cli beside its main) in
// sections that start with a line "@name", "@summary", "@synopsis",
// "@description", "@options", "@exit", "@files" or "@example". In @options a line
// that starts with '-' names an option ("-h, --help" or "--out DIR": the names,
// then the value it takes), the indented lines after it are its text, and other
// lines are text between the options. In @exit each "N text" line is a status,
// indented lines continue it. CMake embeds the file in the program
// (chart_program_description) and renders its page (climan).
//
// The main names the options it handles with on() and flag(); an option of the
// description without a handler is unknown to the program. parse() answers -h
// and --help itself.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace cli {

struct OptionEntry {
  std::vector<std::string> names;  // empty for a line of text between options
  std::string value;               // what the option takes; empty for a flag
  std::vector<std::string> text;
};

struct ExitEntry {
  std::string code;
  std::vector<std::string> text;
};

struct Description {
  std::string name, summary;
  std::vector<std::string> synopsis, description, files, example;
  std::vector<OptionEntry> options;
  std::vector<ExitEntry> exits;

  // False, with the line and the reason in `error`, on a text that is not one.
  static bool read(const std::string& text, Description* out, std::string* error);
  const OptionEntry* option(const std::string& name) const;
};

// --help: the synopsis with `invokedAs` as the program's name, then every section.
std::string helpText(const Description& d, const std::string& invokedAs);
// The manual page (man(7)) of the program installed as `installedAs`.
std::string manPage(const Description& d, const std::string& installedAs, const std::string& source);

const int kContinue = -1;  // parse() went well: the program goes on

class Parser {
 public:
  // Returns "" when the value is taken, else the message of the usage error. A
  // missing value comes as nullptr; returning "" then gives "OPTION needs a value".
  using Handler = std::function<std::string(const char* value)>;

  // `descriptionText` is the program's embedded description; a malformed one is
  // a fault of the build and ends the program (the page generator checks it first).
  explicit Parser(const char* descriptionText);

  void on(const std::string& name, Handler handler);
  void flag(const std::string& name, bool* target);
  // The start of the message for an argument that is no option ("unknown option ").
  void unknownMessage(const std::string& prefix) { unknown_ = prefix; }

  // Inside a handler: the argument after the current one (nullptr at the end), and
  // taking it as a further value (an option of one or two values).
  const char* peek() const { return index_ + 1 < argc_ ? argv_[index_ + 1] : nullptr; }
  void take() { ++index_; }

  // kContinue, or the exit status to end with: 0 after --help, 2 after a usage error.
  int parse(int argc, char** argv);
  const std::vector<std::string>& positional() const { return positional_; }

  // "NAME: why" (unless empty) and the synopsis on standard error; returns 2.
  int usageError(const std::string& why) const;
  std::string usage() const;
  std::string help() const { return helpText(description_, invokedAs_); }
  const Description& description() const { return description_; }

 private:
  struct Bound {
    const OptionEntry* entry;
    Handler handler;
  };
  Description description_;
  std::vector<Bound> bound_;
  std::vector<std::string> positional_;
  std::string unknown_ = "unknown option ";
  std::string invokedAs_;
  int argc_ = 0, index_ = 0;
  char** argv_ = nullptr;
};

}  // namespace cli
