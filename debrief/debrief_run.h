// Measuring one flight as the program does: the record chosen (the track file, or
// the densest record of the same flight), every exercise measured, the navaids
// that were not found named, each exercise graded. Shared by the debrief of one
// track and that of a classroom, so both measure a flight alike.
#pragma once

#include <string>
#include <vector>

#include "common/sim_folder.h"
#include "debrief/debrief.h"
#include "debrief/debrief_grade.h"
#include "debrief/debrief_output.h"
#include "debrief/flight_record.h"
#include "exercises/ifr_exercise_set.h"
#include "geodata/nav_database.h"
#include "geodata/track_file.h"

struct RecordChoice {
  FlightRecord record;
  std::string trackName;         // the record measured, as the output names it
  std::string source;            // ", the full-rate record (every fix) of TRACK" when it is not the track file
  std::string kind = "track";    // "track" or "full-rate"
  bool sparse = true;            // the plug-in's sparse track file
  std::vector<std::string> messages;  // for standard error: a full-rate record damaged or unreadable
};

// The loaded track file `track` (whose bytes are `bytes`, named `trackName` in the
// output), or, unless sparseOnly, the full-rate record of the same flight found
// by findFullRateRecord in the simulator folder `sim` for `student` ("" for any
// flight); `folderShown` is put before that record's path inside the folder.
RecordChoice chooseTrackRecord(const TrackFile& track, const std::string& bytes, const std::string& trackName,
                               const SimFolder& sim, const std::string& folderShown, bool sparseOnly,
                               const std::string& student = "");

// Why each exercise of `list` that did not resolve did not: its navaid named, with
// the nearest candidates of the table as the checker proposes them.
void nameUnresolved(const IfrExerciseSet& set, const std::vector<NavaidRecord>& vors,
                    const std::vector<NavaidRecord>& ndbs, std::vector<ExerciseDebrief>* list);

// The report's track from `record`, every exercise of `set` measured on it, the
// unresolved ones named and all graded against `standard`. True when every
// exercise resolved. The caller sets the report's names and kind of record.
bool measureFlight(DebriefReport* report, FlightRecord record, const IfrExerciseSet& set,
                   const std::vector<NavaidRecord>& vors, const std::vector<NavaidRecord>& ndbs, Standard standard,
                   double minDurationS);

// The whole file's bytes; false when it cannot be read.
bool readWholeFile(const std::string& path, std::string* bytes);
