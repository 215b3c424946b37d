// exercheck: the instructor's checker of an exercises file, without a window.
// The command-line front of exercise_check.h, exercise_explain.h and
// navaid_finder.h; see usage() for what it does.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "checker/check_text.h"
#include "checker/exercise_check.h"
#include "checker/exercise_explain.h"
#include "checker/navaid_finder.h"
#include "common/cli.h"
#include "common/sim_folder.h"
#include "common/simpath.h"
#include "geodata/nav_database.h"
#include "exercheck/cli_description.h"  // made from exercheck.cli

namespace {

// Appends the file's bytes to *text in 64 KiB reads, without clearing it first. Returns false when
// the file cannot be opened or a read fails; after a failed read, the bytes read so far stay
// appended.
bool readWhole(const std::string& path, std::string* text) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Mode starts as Check. setMode in parseOptions lets at most one of the other modes replace it.
struct Options {
  enum Mode { Check, Explain, Report, Find } mode = Check;
  bool werror = false, json = false;
  std::string findText;
  // One entry is an identifier or name. Two entries are a latitude and a longitude, and both were
  // already accepted by parseDegrees.
  std::vector<std::string> near;  // IDENT, or LAT LON
  std::vector<std::string> positional;
};

// cli::kContinue, or the exit status to end with (after --help or a usage problem).
int parseOptions(int argc, char** argv, cli::Parser& args, Options* o) {
  const std::string oneMode = "only one of --explain, --report and --find at a time";
  // Succeeds only while the mode is still Check. A second mode flag, even the same one repeated,
  // fails: for example, --explain --explain gives the oneMode message.
  auto setMode = [o](Options::Mode m) {
    if (o->mode != Options::Check) return false;
    o->mode = m;
    return true;
  };
  args.flag("--werror", &o->werror);
  args.flag("--json", &o->json);
  args.on("--explain", [&](const char*) { return setMode(Options::Explain) ? "" : oneMode; });
  args.on("--report", [&](const char*) { return setMode(Options::Report) ? "" : oneMode; });
  args.on("--find", [&](const char* v) -> std::string {
    if (!setMode(Options::Find)) return oneMode;
    if (!v) return "--find needs a text";
    o->findText = v;
    return "";
  });
  // Takes one value. When the next argument parses as a longitude and the first near entry as a
  // latitude, that argument is consumed too: --near 43.5 5.2 yields two entries, while --near MTG
  // yields one.
  args.on("--near", [&](const char* v) -> std::string {
    if (!v) return "--near needs a navaid identifier, or a latitude and a longitude";
    o->near.push_back(v);
    double lat, lon;
    if (args.peek() && checktext::parseDegrees(o->near[0], true, &lat) &&
        checktext::parseDegrees(args.peek(), false, &lon)) {
      o->near.push_back(args.peek());
      args.take();
    }
    return "";
  });
  if (const int status = args.parse(argc, argv); status != cli::kContinue) return status;
  o->positional = args.positional();
  // The cross-checks run after parse, because the flags may come in any order.
  if ((o->werror || o->json) && o->mode != Options::Check)
    return args.usageError("--werror and --json go with checking only");
  if (!o->near.empty() && o->mode != Options::Find) return args.usageError("--near goes with --find");
  // Find takes at most the folder, which defaults to "." in main. The other modes need the folder
  // and take an optional exercises file.
  const size_t maxPositional = o->mode == Options::Find ? 1 : 2;
  if (o->positional.size() > maxPositional) return args.usageError("too many arguments");
  if (o->mode != Options::Find && o->positional.empty()) return args.usageError("no simulator folder given");
  return cli::kContinue;
}

// The simulator folder's navaid table; null when the folder is not one.
std::unique_ptr<NavDatabase> openDatabase(const std::string& folder) {
  // Null only when SimFolder reports that the folder does not exist. The table is opened even when
  // its navaid file is unreadable, and find reports that case itself.
  if (!SimFolder(folder).exists()) return nullptr;
  return std::make_unique<NavDatabase>(SimFolder(folder));
}

// Exit status: 2 for a missing table or an unusable --near, 1 when the search finds nothing, 0
// otherwise.
int find(const Options& o, const NavDatabase& db, const std::string& folder) {
  // Nothing to search is a problem of where exercheck runs, not a search that found nothing.
  if (!db.navaidsLoaded) {
    std::fprintf(stderr, "exercheck: %s is no simulator folder: it has no readable navaid table (SYSTEM/NAVAID.POD)\n",
                 folder.c_str());
    return 2;
  }
  const std::vector<NavaidRef> all = usableNavaids(db.vors, db.ndbs);
  NearPoint near;
  const NearPoint* nearPtr = nullptr;
  // Both texts were already parsed successfully in parseOptions, so the results here are not
  // checked again.
  if (o.near.size() == 2) {
    checktext::parseDegrees(o.near[0], true, &near.pos.lat);
    checktext::parseDegrees(o.near[1], false, &near.pos.lon);
    nearPtr = &near;
  } else if (o.near.size() == 1) {
    // An identifier, or failing that a whole name, ignoring case and accents.
    const std::string wanted = checktext::fold(o.near[0]);
    // Identifier matches win: names are searched only when no identifier matches, so an identifier
    // never competes with a name.
    std::vector<const NavaidRef*> matches;
    for (const NavaidRef& n : all)
      if (wanted == n.foldedIdent) matches.push_back(&n);
    if (matches.empty())
      for (const NavaidRef& n : all)
        if (wanted == n.foldedName) matches.push_back(&n);
    // Zero or several matches end with status 2. Each candidate is printed with a ready-made
    // --near LAT LON that picks it alone.
    if (matches.size() != 1) {
      std::fprintf(stderr, "exercheck: --near %s: %s\n", o.near[0].c_str(),
                   matches.empty() ? "no VOR or NDB has this identifier or name (give LAT LON instead)"
                                   : "several navaids answer to it; give the position of the one meant:");
      for (const NavaidRef* m : matches) {
        const GeoPos p = navaidPosition(*m->record);
        std::fprintf(stderr, "  %s  (--near %s %s)\n", describeNavaid(*m).c_str(),
                     checktext::coordinate(p.lat, true).c_str(), checktext::coordinate(p.lon, false).c_str());
      }
      return 2;
    }
    near.pos = navaidPosition(*matches[0]->record);
    // The chosen navaid's magnetic variation is passed along with its position.
    near.hasVariation = true;
    near.variation = matches[0]->record->variation;
    nearPtr = &near;
  }
  const std::vector<FoundNavaid> found = findNavaids(all, o.findText, nearPtr);
  std::fputs(formatFound(found, nearPtr).c_str(), stdout);
  if (found.empty()) {
    std::fprintf(stderr, "exercheck: no VOR or NDB holds \"%s\" in its identifier or name\n", o.findText.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  cli::Parser args(kCliDescription);
  if (const int status = parseOptions(argc, argv, args, &o); status != cli::kContinue) return status;

  if (o.mode == Options::Find) {
    // Without a folder argument, the search runs in the current directory.
    const std::string folder = o.positional.empty() ? "." : o.positional[0];
    std::unique_ptr<NavDatabase> db = openDatabase(folder);
    if (!db) return args.usageError("cannot enter the simulator folder " + folder);
    return find(o, *db, folder);
  }

  // The exercises file: named on the command line (relative to where we were
  // started), or the folder's own, found whatever the case of its names.
  const std::string folder = o.positional[0];
  // A file named on the command line is taken relative to the working directory. Otherwise the
  // folder's own exercises file is resolved inside it.
  const std::string path = o.positional.size() == 2 ? o.positional[1] : SimFolder(folder).resolve(SimFolder::kExercises);
  if (!SimFolder(folder).exists()) return args.usageError("cannot enter the simulator folder " + folder);
  std::string text;
  // An unreadable file is not a usage error. It becomes an error diagnostic below, so --json and
  // the exit status still cover it.
  const bool readable = readWhole(path, &text);
  std::unique_ptr<NavDatabase> db = openDatabase(folder);
  if (!db) return args.usageError("cannot enter the simulator folder " + folder);

  // Report runs the loader on the text even when it could not be read, and prints the loader's
  // messages and the report straight to stdout.
  if (o.mode == Options::Report) {
    // What the viewer prints: the loader's messages, resolve's, then the report.
    XmlConfig config;
    config.readText(text);
    IfrExerciseSet set(config, nullptr, stdout);
    set.resolve(db->vors, db->ndbs);
    set.printReport(stdout);
    return 0;
  }

  std::vector<Diagnostic> diagnostics;
  std::unique_ptr<CheckedFile> file;
  // With no readable text, file stays null, so the summary shows 0 exercises and 0 table entries.
  if (!readable) {
    diagnostics.push_back({0, Severity::Error, "", "",
                           std::string("cannot be read (") + std::strerror(errno) + "); the viewer shows no exercise"});
  } else {
    file = std::make_unique<CheckedFile>(text, db->vors, db->ndbs, db->navaidsLoaded);
    // Explain prints its account and exits 0 without running the checks.
    if (o.mode == Options::Explain) {
      std::fputs(explainExercises(*file).c_str(), stdout);
      return 0;
    }
    diagnostics = checkExercises(*file);
  }
  // After promotion, every diagnostic is an error, so checkExitStatus returns 1 whenever anything
  // was reported.
  if (o.werror) promoteWarnings(&diagnostics);

  if (o.json) {
    std::fputs(diagnosticsJson(path, diagnostics).c_str(), stdout);
  } else {
    size_t errors = 0, warnings = 0;
    for (const Diagnostic& d : diagnostics) {
      std::printf("%s\n", formatDiagnostic(path, d).c_str());
      (d.severity == Severity::Error ? errors : warnings)++;
    }
    std::string counts;
    if (errors + warnings == 0) {
      counts = "no problems";
    } else {
      // For example, 1 error and 2 warnings give "1 error, 2 warnings", and 0 errors with 1
      // warning gives "1 warning".
      if (errors) counts = std::to_string(errors) + (errors == 1 ? " error" : " errors");
      if (errors && warnings) counts += ", ";
      if (warnings) counts += std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
    }
    // entries counts the loader's table, while exercises counts the readings that are not the
    // end-of-list marker; the two numbers can differ.
    const int32_t entries = file ? file->set->count() : 0;
    size_t exercises = 0;
    if (file)
      for (const ExerciseReading& r : file->log.readings) exercises += !r.endOfList;
    std::printf("exercheck: %s: %zu exercise%s (%d table entr%s): %s\n", path.c_str(), exercises,
                exercises == 1 ? "" : "s", entries, entries == 1 ? "y" : "ies", counts.c_str());
  }
  // 1 when any diagnostic is an error, otherwise 0.
  return checkExitStatus(diagnostics);
}
