// track2gpx: a recorded track file as a GPX 1.1 track.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "bridge/gpx_writer.h"
#include "common/cli.h"
#include "common/simpath.h"
#include "geodata/track_file.h"
#include "gpx/cli_description.h"  // made from track2gpx.cli

namespace {

// Keeps the part after the last slash or backslash and drops its last extension, unless the dot is
// its first character; "runs/flight.2.dat" gives "flight.2", ".gpx" stays ".gpx", and a path
// ending in a slash gives the fallback "track".
std::string trackName(const std::string& path) {
  std::string name = path;
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name.empty() ? "track" : name;
}

}  // namespace

int main(int argc, char** argv) {
  UtcTime start;
  bool haveStart = false;
  cli::Parser args(kCliDescription);
  // The handler rejects a missing or unparsable value; only a parsed time sets haveStart, which
  // decides whether trackToGpx gets a start at all.
  args.on("--start", [&](const char* v) -> std::string {
    if (!v) return "--start needs a time";
    if (!parseIsoTime(v, &start)) return "--start: not a date and time such as 2026-12-09T01:00:00Z";
    haveStart = true;
    return "";
  });
  if (const int status = args.parse(argc, argv); status != cli::kContinue) return status;
  if (args.positional().empty()) return args.usageError("");
  if (args.positional().size() > 2) return args.usageError("too many file names");
  const std::string input = args.positional()[0];
  const std::string output = args.positional().size() == 2 ? args.positional()[1] : "";
  // The path must fit in TrackFile::fileName with its terminating null, hence the >=.
  if (input.size() >= sizeof(TrackFile::fileName)) {
    std::fprintf(stderr, "track2gpx: %s: path too long\n", input.c_str());
    return 1;
  }
  // Opening once beforehand gives the system's reason for an unreadable path; a failed load below
  // is reported only as content that is not a track file.
  if (std::FILE* probe = simpath::open(input.c_str(), "r")) {
    std::fclose(probe);
  } else {
    std::fprintf(stderr, "track2gpx: cannot read %s: %s\n", input.c_str(), std::strerror(errno));
    return 1;
  }

  TrackFile track(input.c_str());
  if (!track.loaded) {
    std::fprintf(stderr, "track2gpx: %s is not a track file (its last line is not a data line)\n", input.c_str());
    return 1;
  }
  GpxResult gpx = trackToGpx(track.points, trackName(input), haveStart ? &start : nullptr);
  if (gpx.skipped)
    std::fprintf(stderr, "track2gpx: %d point(s) with a latitude beyond the poles left out\n", gpx.skipped);

  if (output.empty()) {
    // A short write and a failed flush both count, since buffered output may only fail when
    // flushed.
    if (std::fwrite(gpx.document.data(), 1, gpx.document.size(), stdout) != gpx.document.size() ||
        std::fflush(stdout) != 0) {
      std::fprintf(stderr, "track2gpx: writing standard output failed\n");
      return 1;
    }
    return 0;
  }
  // Written beside the target and renamed, so a failure never leaves half a file.
  const std::string partial = output + ".part";
  std::FILE* out = std::fopen(partial.c_str(), "wb");
  bool ok = out && std::fwrite(gpx.document.data(), 1, gpx.document.size(), out) == gpx.document.size();
  // fclose runs even after a failed write so the handle is released, and its result also decides
  // ok.
  if (out) ok = std::fclose(out) == 0 && ok;
  if (!ok || std::rename(partial.c_str(), output.c_str()) != 0) {
    std::fprintf(stderr, "track2gpx: cannot write %s: %s\n", output.c_str(), std::strerror(errno));
    // Any failure, of writing or of the rename, removes the partial file so no .part is left
    // behind.
    std::remove(partial.c_str());
    return 1;
  }
  return 0;
}
