// The flights the bridge archives in DATA/flights/: which one a track file is, and
// the real (UTC) times its GPX gives each point.
//
// The plug-in's track file holds only elapsed seconds. When a flight ends the bridge
// copies it to DATA/flights/<NAME>.dat beside <NAME>.gpx (each point's UTC time, one
// trkpt per data line) and the full-rate <NAME>.fixes.gpx; the next recording
// truncates the track file. So the newest archived .dat with the same bytes as the
// track file is its flight. The debrief and the viewer's replay both use this rule.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Among SIMFOLDER/DATA/flights/*.dat (the current folder when `folder` is empty,
// names matched without regard to case as the readers do) whose bytes equal
// `trackBytes` and that have <same name><siblingSuffix> beside them (".gpx",
// ".fixes.gpx"), the newest by modification time (names, UTC stamps, break ties);
// the path of that sibling, or "" when there is none. `accept`, when given, must also
// take the .dat's file name (a classroom's student: only its own flights).
std::string findArchivedSibling(const std::string& folder, const std::string& trackBytes,
                                const std::string& siblingSuffix,
                                const std::function<bool(const std::string&)>& accept = nullptr);

// Seconds since 1970 of "YYYY-MM-DDTHH:MM:SS[.fff]Z" (also without "Z", taken as
// UTC); false for anything else, including dates that do not exist.
bool parseUtcSeconds(const std::string& text, double* seconds);

// The <time> of every <trkpt> of a GPX document in order; NaN for a point without a
// readable time. A document cut short keeps the points read before the cut.
std::vector<double> gpxPointTimes(const std::string& text);

// "13:47:34Z" (time of day, whole seconds, rounded down) for seconds since 1970;
// "" when not finite.
std::string utcClockText(double utcSeconds);
