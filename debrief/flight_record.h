// The recorded flights the debrief measures: the plug-in's track file (sparse:
// a line per NM or so), a GPX track of any program, the bridge's full-rate GPX
// record (every fix) and an NMEA log. Each becomes the same list of timed
// positions; GPX and NMEA times are real UTC times, kept beside the elapsed ones.
#pragma once

#include <string>
#include <vector>

#include "debrief/debrief.h"

enum class RecordKind { TrackFile, Gpx, Nmea };

struct FlightRecord {
  RecordKind kind = RecordKind::TrackFile;
  std::vector<TrackSample> samples;  // elapsed seconds from the first point
  bool hasUtc = false;               // samples carry `utc`
  size_t skipped = 0;                // points that could not be placed or timed
  std::string note;                  // how a damaged file was read ("breaks off at line 12: ...")
};

// What a file's text is: GPX when its first non-blank character opens a tag,
// NMEA when it is '$' (or the text is a log of lines starting with it), else the
// track file.
RecordKind recordKindOf(const std::string& text);

// Every trkpt of a GPX 1.0 or 1.1 document with lat/lon, optional <ele> (metres)
// and <time> (ISO 8601); unknown elements are ignored. A document cut short or
// broken keeps the points completed before the break (the reason in `note`).
// Points without a usable time, or with a time earlier than the one before, are
// skipped. False with the reason in *error when no timed point remains.
bool readGpxRecord(const std::string& text, FlightRecord* record, std::string* error);

// The epochs of an NMEA log (RMC and GGA of one UTC time make one, as the bridge
// assembles them); an epoch whose time does not run forward is skipped. UTC
// needs a date from an RMC. False with the reason when no epoch is found.
bool readNmeaRecord(const std::string& text, FlightRecord* record, std::string* error);

// Half the time between the track points on either side of `t`: how far an event
// interpolated between them may be off. At a point itself, the longer of the two
// stretches that meet there. NaN outside the track.
double timeUncertainty(const std::vector<TrackSample>& track, double t);
// The spacing itself (twice the uncertainty).
inline double pointSpacing(const std::vector<TrackSample>& track, double t) { return 2 * timeUncertainty(track, t); }

// The last flight's full-rate record in a simulator folder (the current folder
// when `folder` is empty): among DATA/flights/*.dat whose bytes equal `trackBytes`,
// the newest that has <same name>.fixes.gpx beside it; that GPX's path, or "".
// With a `student`, only that classroom student's flights (<UTC>-<NAME>.dat).
std::string findFullRateRecord(const std::string& folder, const std::string& trackBytes,
                               const std::string& student = "");

// Whether an archived flight's file name (without folder) is one of `student`'s:
// "<UTC>-<NAME>.dat", or with the suffix of a name that was taken ("-2",
// "-recovered-2"). The stamp is YYYY-MM-DDTHHMMSSZ. "...Z-HOLD-2.dat" is HOLD's
// second flight or HOLD-2's: the track's bytes, compared after, decide.
bool isFlightOf(const std::string& fileName, const std::string& student);

// "2026-12-09T01:00:02.50Z" for seconds since 1970.
std::string utcText(double utcSeconds);
