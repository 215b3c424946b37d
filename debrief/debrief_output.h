// The debrief's outputs: the table a person reads, JSON and CSV for programs, and
// an SVG page with one plot per exercise of its deviation against time, the
// tolerance bands shaded. Writers only format what debrief.h measured.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "debrief/debrief.h"
#include "debrief/debrief_grade.h"

struct DebriefReport {
  std::string trackName;  // the record measured, as named to the program
  std::string source;     // how it was chosen, for the header: " (the full-rate record of ...)"
  std::string record = "track";  // "track" (the plug-in's track file), "full-rate", "gpx" or "nmea"
  bool sparse = true;     // the plug-in's sparse track: times are printed with their uncertainty
  bool hasUtc = false;    // the samples carry real UTC times
  Standard standard = Standard::None;  // with --standard: verdicts and exceedances
  double minDurationS = kMinExceedanceS;
  std::string title;      // the exercise set's title
  size_t points = 0;      // track points measured
  size_t skipped = 0;     // track points that could not be placed
  double startS = 0, endS = 0;
  std::vector<TrackSample> track;  // what was measured; the waypoint plots follow it
  std::vector<ExerciseDebrief> exercises;
};

void writeText(std::FILE* out, const DebriefReport& report);
// {"track": FILE, "exercises": [{"index": N, "form": ..., ...}]}, one exercise a line.
void writeJson(std::FILE* out, const DebriefReport& report);
// index,form,navaid,metric,value: one row per exercise and metric.
void writeCsv(std::FILE* out, const DebriefReport& report);
void writeSvg(std::FILE* out, const DebriefReport& report);

// An exercise's heading line: "#0 LINE  VOR ABC \"ALPHA\"  QDM 088 (90.0 true) inbound, ...".
std::string exerciseHeading(const ExerciseDebrief& d);
// "standard: acs, FAA ...: altitude +-100 ft, ...; exceedances of 5 s or more".
std::string standardLine(Standard standard, double minDurationS);

// Text made safe for JSON, XML and CSV: bytes that are not UTF-8 become U+FFFD,
// control characters are dropped (tabs and line ends become blanks).
std::string cleanUtf8(const std::string& text);
// A JSON string literal and a CSV field (quoted when it holds a comma or a quote) of
// the cleaned text.
std::string jsonString(const std::string& s);
std::string csvField(const std::string& s);
