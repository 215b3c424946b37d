// gshhg2dat: writes the chart's coastline and river files from the binned
// shoreline and river data of the gmt-gshhg packages.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "common/cli.h"
#include "geodata/polyline_levels.h"
#include "gshhg/cli_description.h"  // made from gshhg2dat.cli
#include "tools/gshhg/gshhg_convert.h"

namespace {

// Accepts comma-separated whole numbers 0..10: "1,2,3" gives {1, 2, 3}; "11", "a", an empty item
// as in "1,,2", or empty text give false.
bool parseClasses(const std::string& text, std::vector<int>* out) {
  std::stringstream in(text);
  std::string item;
  out->clear();
  while (std::getline(in, item, ',')) {
    char* end = nullptr;
    long v = std::strtol(item.c_str(), &end, 10);
    if (item.empty() || *end != '\0' || v < 0 || v > 10) return false;
    out->push_back(static_cast<int>(v));
  }
  return !out->empty();
}

// mkdir -p: the output folder may be several levels deep.
void makeFolders(const std::string& dir) {
  // Makes each prefix that ends before a slash and then the whole path; "a/b/c" makes "a", "a/b",
  // "a/b/c". Errors, such as a folder that exists, are ignored, and a later failed write reports
  // the problem.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0755);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string resolution = "l", dir = "/usr/share/gmt-gshhg", out = "data";
  std::vector<int> classes = {1, 2};
  cli::Parser args(kCliDescription);
  args.on("--resolution", [&](const char* v) -> std::string {
    if (!v) return "";
    resolution = v;
    // The letter becomes part of both input names, as in binned_GSHHS_l.nc.
    if (resolution.size() != 1 || std::strchr("clihf", resolution[0]) == nullptr)
      return "resolution must be c, l, i, h or f";
    return "";
  });
  args.on("--rivers", [&](const char* v) -> std::string {
    // Without a value the default classes 1 and 2 stay.
    if (v && !parseClasses(v, &classes)) return "--rivers wants classes 0..10 separated by commas";
    return "";
  });
  // The comma expression stores the value and returns an empty message, which accepts the option.
  args.on("--gshhg-dir", [&](const char* v) { return (dir = v ? v : "", std::string()); });
  args.on("--out", [&](const char* v) { return (out = v ? v : "", std::string()); });
  if (const int status = args.parse(argc, argv); status != cli::kContinue) return status;
  if (!args.positional().empty()) return args.usageError("unexpected argument " + args.positional()[0]);
  makeFolders(out);

  GeoLineFilter coast;
  // Coastlines keep only level 1; rivers keep the classes chosen with --rivers.
  coast.levels = {1};
  GeoLineFilter rivers;
  rivers.riverFile = true;
  rivers.levels = classes;

  struct Job { const char* what; std::string in, out; const GeoLineFilter* filter; } jobs[] = {
      {"coastlines", dir + "/binned_GSHHS_" + resolution + ".nc", out + "/world_coast.dat", &coast},
      {"rivers", dir + "/binned_river_" + resolution + ".nc", out + "/rivers.dat", &rivers},
  };
  // Jobs run in order and the first failure ends the program, so a failed coastline leaves rivers
  // unwritten.
  for (const Job& job : jobs) {
    GeoLineStats stats;
    std::string error;
    if (!convertBinnedFile(job.in, *job.filter, job.out, &stats, &error)) {
      std::fprintf(stderr, "gshhg2dat: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s: %zu pieces joined into %zu segments, %zu points -> %s\n", job.what, stats.pieces,
                stats.lines, stats.points, job.out.c_str());
    // The levels of detail beside it, so that the viewer simplifies nothing at start-up.
    std::vector<size_t> points;
    // Fills points with the point count of each level of detail it wrote.
    if (!writeLevelsBeside(job.out, &points, &error)) {
      std::fprintf(stderr, "gshhg2dat: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s: levels of detail of", job.what);
    for (size_t n : points) std::printf(" %zu", n);
    std::printf(" points -> %s\n", levelsPathFor(job.out).c_str());
  }
  return 0;
}
