// navconv: the simulator's airport, runway and navaid archives from open data.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/cli.h"
#include "navconv/cli_description.h"  // made from navconv.cli
#include "tools/navconv/navconv.h"

int main(int argc, char** argv) {
  // Each of these strings stays empty unless its option is given, and the source checks below
  // treat an empty string as a missing option; only out has a default.
  std::string nav, apt, navaids, runways, airports, out = "SYSTEM";
  cli::Parser args(kCliDescription);
  // Each value option gets a handler that stores its value, or an empty string for a null value,
  // and then returns an empty std::string through the comma expression.
  for (auto [name, target] : {std::pair<const char*, std::string*>{"--nav", &nav}, {"--apt", &apt},
                              {"--navaids", &navaids}, {"--runways", &runways}, {"--airports", &airports},
                              {"--out", &out}})
    args.on(name, [target = target](const char* v) { return (*target = v ? v : "", std::string()); });
  // Any status other than kContinue ends the program with that status as the exit code.
  if (const int status = args.parse(argc, argv); status != cli::kContinue) return status;
  if (args.positional().size() != 1) return args.usageError("");
  const std::string source = args.positional()[0];
  NavData data;
  std::string error;
  bool ok;
  // "fg" needs both --nav and --apt, and "oa" needs both --navaids and --runways; any other
  // combination is a usage error.
  if (source == "fg" && !nav.empty() && !apt.empty()) {
    ok = readNavDat(nav, &data, &error) && readAptDat(apt, &data, &error);
  } else if (source == "oa" && !navaids.empty() && !runways.empty()) {
    // The order matters, because airports are read before runways; with no --airports, the runway
    // reader is told to build the airports itself. The && chain stops at the first failing reader,
    // so its message stays in error.
    ok = readOurAirportsNavaids(navaids, &data, &error) &&
         (airports.empty() || readOurAirportsAirports(airports, &data, &error)) &&
         readOurAirportsRunways(runways, airports.empty(), &data, &error);
  } else {
    return args.usageError("");
  }
  if (!ok) {
    std::fprintf(stderr, "navconv: %s\n", error.c_str());
    return 1;
  }
  // Keys and the missing variations must be filled in before anything is written.
  finishNavData(&data);
  if (!writeNavArchives(out, data, &error)) {
    std::fprintf(stderr, "navconv: %s\n", error.c_str());
    return 1;
  }
  size_t vor = 0, ndb = 0;
  for (const PodNavaidIn& n : data.navaids) {
    // The VOR bit is tested first, so a navaid with both bits counts as a VOR; DME or TACAN alone
    // counts as neither.
    if (n.typeFlags & kNavVor) ++vor;
    else if (n.typeFlags & kNavNdb) ++ndb;
  }
  std::printf("airports %zu, runways %zu, navaids %zu (VOR %zu, NDB %zu; %zu variations from the nearest VOR); "
              "%zu records skipped -> %s\n",
              data.airports.size(), data.runways.size(), data.navaids.size(), vor, ndb, data.variationsFilled,
              data.skippedLines, out.c_str());
  return 0;
}
