/*
 * Reads flight records other than the plug-in's track file into FlightRecord samples: GPX through
 * expat and NMEA through the bridge's sentence parser and epoch assembler. In both readers each
 * sample's t is seconds elapsed since the first kept point, and any point whose time does not
 * strictly advance is counted as skipped. recordKindOf tells the formats apart by their first
 * meaningful byte. timeUncertainty gives half the local sample spacing. isFlightOf and
 * findFullRateRecord locate the archived ".fixes.gpx" record of a flight, and utcText formats
 * seconds as ISO time.
 */
#include "debrief/flight_record.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "bridge/gpx_writer.h"
#include "bridge/nmea_epoch.h"
#include "bridge/nmea_sentence.h"
#include "bridge/nmea_source.h"
#include "common/sim_folder.h"
#include "common/simpath.h"
#include "geodata/flight_archive.h"

namespace {

// A whole field as a finite number, or NaN.
double number(const std::string& s) {
  // Leading and trailing blanks are tolerated and anything else rejects the field, so " 12.5\n"
  // gives 12.5 while "12m", "", "inf" and overflowing values give NaN.
  const char* b = s.c_str();
  while (*b == ' ' || *b == '\t' || *b == '\n' || *b == '\r') ++b;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(b, &end);
  if (end == b) return kNoValue;
  while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
  return *end == '\0' && std::isfinite(v) ? v : kNoValue;
}

// Element names without a namespace prefix.
const char* localName(const XML_Char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

// depth counts the open elements. trkptDepth remembers where the open trkpt sits, so that only its
// direct children ele and time are captured.
struct GpxState {
  struct Point {
    double lat, lon, eleM, utc;
  };
  std::vector<Point> points;
  int depth = 0;
  int trkptDepth = -1;  // depth of the open trkpt, -1 when none
  Point current{};
  bool inEle = false, inTime = false;
  std::string text;
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attrs) {
  auto* s = static_cast<GpxState*>(data);
  ++s->depth;
  const char* n = localName(name);
  // A trkpt nested inside another open trkpt is ignored. Points start as all-NaN, so missing
  // attributes or children stay NaN.
  if (s->trkptDepth < 0 && std::strcmp(n, "trkpt") == 0) {
    s->trkptDepth = s->depth;
    s->current = {kNoValue, kNoValue, kNoValue, kNoValue};
    for (int i = 0; attrs[i] && attrs[i + 1]; i += 2) {
      if (std::strcmp(attrs[i], "lat") == 0) s->current.lat = number(attrs[i + 1]);
      if (std::strcmp(attrs[i], "lon") == 0) s->current.lon = number(attrs[i + 1]);
    }
  } else if (s->trkptDepth >= 0 && s->depth == s->trkptDepth + 1) {
    s->inEle = std::strcmp(n, "ele") == 0;
    s->inTime = std::strcmp(n, "time") == 0;
    s->text.clear();
  }
}

void XMLCALL onEnd(void* data, const XML_Char*) {
  auto* s = static_cast<GpxState*>(data);
  if (s->trkptDepth >= 0 && s->depth == s->trkptDepth + 1) {
    if (s->inEle) s->current.eleM = number(s->text);
    if (s->inTime) {
      UtcTime t;
      if (parseIsoTime(s->text, &t)) s->current.utc = static_cast<double>(t.seconds) + t.centiseconds / 100.0;
    }
    s->inEle = s->inTime = false;
  } else if (s->depth == s->trkptDepth) {
    s->points.push_back(s->current);
    s->trkptDepth = -1;
  }
  --s->depth;
}

void XMLCALL onText(void* data, const XML_Char* text, int len) {
  auto* s = static_cast<GpxState*>(data);
  // Expat may deliver one element's text in several calls, so the pieces are appended. They are
  // capped near 256 bytes, which is ample for a number or a time.
  if ((s->inEle || s->inTime) && s->text.size() < 256) s->text.append(text, static_cast<size_t>(std::max(0, len)));
}

}  // namespace

RecordKind recordKindOf(const std::string& text) {
  size_t i = 0;
  // An empty text, or one made only of blanks, falls through to TrackFile.
  if (text.compare(0, 3, "\xef\xbb\xbf") == 0) i = 3;  // a byte-order mark
  while (i < text.size() && std::strchr(" \t\r\n", text[i]) && text[i] != '\0') ++i;
  if (i < text.size() && text[i] == '<') return RecordKind::Gpx;
  if (i < text.size() && text[i] == '$') return RecordKind::Nmea;
  return RecordKind::TrackFile;
}

bool readGpxRecord(const std::string& text, FlightRecord* record, std::string* error) {
  *record = FlightRecord{};
  record->kind = RecordKind::Gpx;
  GpxState state;
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (!parser) {
    *error = "out of memory";
    return false;
  }
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, onStart, onEnd);
  XML_SetCharacterDataHandler(parser, onText);
  // Fed in pieces: expat takes an int length.
  const size_t kChunk = 1 << 20;
  bool ok = true;
  // Empty text still makes exactly one final call with length 0, so expat reports a missing root
  // element.
  for (size_t off = 0; ok; off += kChunk) {
    const size_t n = off < text.size() ? std::min(kChunk, text.size() - off) : 0;
    const bool last = off + n >= text.size();
    ok = XML_Parse(parser, text.data() + off, static_cast<int>(n), last) == XML_STATUS_OK;
    if (last) break;
  }
  // On a parse error the points completed so far stay in state and are still converted below.
  if (!ok) {
    std::ostringstream note;
    note << "breaks off at line " << XML_GetCurrentLineNumber(parser) << " ("
         << XML_ErrorString(XML_GetErrorCode(parser)) << "): the " << state.points.size()
         << " points completed before it are kept";
    record->note = note.str();
  }
  XML_ParserFree(parser);

  double first = kNoValue, last = kNoValue;
  for (const GpxState::Point& p : state.points) {
    // Self-comparison rejects NaN. Longitudes up to 360 are accepted and folded by wrap180.
    const bool placed = p.lat == p.lat && p.lon == p.lon && std::fabs(p.lat) <= 90 && std::fabs(p.lon) <= 360;
    // Times must strictly increase: times 10, 10, 12 keep the first and the third and skip the
    // second.
    if (!placed || !(p.utc == p.utc) || (last == last && !(p.utc > last))) {
      ++record->skipped;
      continue;
    }
    if (!(first == first)) first = p.utc;
    last = p.utc;
    TrackSample s{{p.lat, wrap180(p.lon)}, p.utc - first};
    // A point without ele gets NaN altitude.
    s.altFt = p.eleM * kFeetPerMetre;
    s.utc = p.utc;
    record->samples.push_back(s);
  }
  record->hasUtc = !record->samples.empty();
  if (record->samples.empty()) {
    *error = state.points.empty() ? "no track point (trkpt with lat and lon) in it"
                                  : "no track point with a time (the debrief measures times)";
    if (!record->note.empty()) *error += "; it " + record->note;
    return false;
  }
  return true;
}

bool readNmeaRecord(const std::string& text, FlightRecord* record, std::string* error) {
  *record = FlightRecord{};
  record->kind = RecordKind::Nmea;
  std::vector<std::string> lines;
  LineSplitter splitter;
  splitter.push(text.data(), text.size(), &lines);
  splitter.flush(&lines);
  EpochAssembler assembler;
  int64_t date = -1;
  bool anyDate = false;
  double lastAlt = kNoValue, first = kNoValue, last = kNoValue;
  int64_t dayShift = 0, lastTimeMs = -1;
  // An epoch carrying a date sets the day and resets the midnight count. Without a date, a time of
  // day more than 12 h earlier than the last one counts as a new day: 23:59:50 followed by
  // 00:00:05 adds one day.
  auto take = [&](const NmeaEpoch& e) {
    if (e.date >= 0) {
      date = e.date;
      anyDate = true;
      dayShift = 0;
    } else if (lastTimeMs >= 0 && e.timeMs + 12 * 3600000LL < lastTimeMs) {
      ++dayShift;  // past midnight without a date to say so
    }
    lastTimeMs = e.timeMs;
    // Before any date is seen the day is taken as 0, so only the elapsed t is meaningful.
    const double utc = static_cast<double>((date >= 0 ? date : 0) + dayShift) * 86400 + e.timeMs / 1000.0;
    // An epoch without altitude reuses the last altitude seen.
    if (e.hasAltitude) lastAlt = e.altitudeMetres * kFeetPerMetre;
    if (last == last && !(utc > last)) {
      ++record->skipped;
      return;
    }
    if (!(first == first)) first = utc;
    last = utc;
    TrackSample s{{e.latitude, wrap180(e.longitude)}, utc - first};
    s.altFt = lastAlt;
    s.utc = utc;
    record->samples.push_back(s);
  };
  NmeaEpoch epoch;
  for (const std::string& line : lines) {
    NmeaFix fix;
    if (parseNmeaLine(line, &fix) != NmeaOutcome::Used) continue;
    if (assembler.add(fix, &epoch)) take(epoch);
  }
  // finish flushes the epoch still being assembled when the lines run out.
  if (assembler.finish(&epoch)) take(epoch);
  // Without any RMC date the times are times of day only: elapsed, no UTC.
  record->hasUtc = anyDate && !record->samples.empty();
  if (!record->hasUtc)
    for (TrackSample& s : record->samples) s.utc = kNoValue;
  if (record->samples.empty()) {
    *error = "no NMEA fix (RMC or GGA with a valid position) in it";
    return false;
  }
  return true;
}

double timeUncertainty(const std::vector<TrackSample>& track, double t) {
  // Outside the track's span, or for NaN t, the result is NaN.
  if (track.empty() || !(t >= track.front().t && t <= track.back().t)) return kNoValue;
  if (track.size() == 1) return 0;
  // The first point at or after t.
  const auto it = std::lower_bound(track.begin(), track.end(), t,
                                   [](const TrackSample& s, double v) { return s.t < v; });
  const size_t i = static_cast<size_t>(it - track.begin());
  double spacing;
  if (i == 0) {
    spacing = track[1].t - track[0].t;
  } else if (track[i].t > t) {
    spacing = track[i].t - track[i - 1].t;
  } else {
    spacing = track[i].t - track[i - 1].t;
    if (i + 1 < track.size()) spacing = std::max(spacing, track[i + 1].t - track[i].t);
  }
  return spacing / 2;
}

bool isFlightOf(const std::string& fileName, const std::string& student) {
  // YYYY-MM-DDTHHMMSSZ-
  static const char kStamp[] = "dddd-dd-ddTddddddZ-";
  const size_t n = sizeof kStamp - 1;
  // The name must hold something after the stamp. Each 'd' in kStamp matches any digit, and every
  // other character must match as written.
  if (fileName.size() <= n) return false;
  for (size_t i = 0; i < n; ++i) {
    const bool ok = kStamp[i] == 'd' ? std::isdigit(static_cast<unsigned char>(fileName[i])) != 0 : fileName[i] == kStamp[i];
    if (!ok) return false;
  }
  std::string rest = fileName.substr(n);
  const size_t dot = rest.find('.');
  if (dot == std::string::npos) return false;
  rest.erase(dot);
  // An empty student matches any name.
  if (rest.compare(0, student.size(), student) != 0) return false;
  std::string suffix = rest.substr(student.size());
  if (suffix.empty()) return true;
  // Only ten characters are removed, so the hyphen stays: "-alice-recovered-2" for student "alice"
  // leaves "-2", which passes, while "-alicebob" leaves "bob", which fails.
  if (suffix.compare(0, 11, "-recovered-") == 0) suffix.erase(0, 10);
  return suffix.size() > 1 && suffix[0] == '-' &&
         std::all_of(suffix.begin() + 1, suffix.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string findFullRateRecord(const std::string& folder, const std::string& trackBytes, const std::string& student) {
  // Without a student, any archived sibling with the ".fixes.gpx" suffix is accepted.
  if (student.empty()) return findArchivedSibling(folder, trackBytes, ".fixes.gpx");
  return findArchivedSibling(folder, trackBytes, ".fixes.gpx",
                             [&student](const std::string& name) { return isFlightOf(name, student); });
}

std::string utcText(double utcSeconds) {
  if (!std::isfinite(utcSeconds)) return "";
  const double whole = std::floor(utcSeconds);
  UtcTime t;
  t.seconds = static_cast<int64_t>(whole);
  // Rounding can reach 100 centiseconds: 59.996 gives 59 s and 100 cs, which is carried to 60 s
  // and 0 cs.
  t.centiseconds = static_cast<int>(std::lround((utcSeconds - whole) * 100));
  if (t.centiseconds >= 100) {
    ++t.seconds;
    t.centiseconds -= 100;
  }
  return formatIsoTime(t);
}
