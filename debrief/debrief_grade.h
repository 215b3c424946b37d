// Grading a debrief against a practical test's tolerances: for each exercise the
// stretches of time where a measure went beyond its limit (exceedances) and a
// verdict, "within" when there is none.
//
// Standards (the published tolerances; a value a standard does not give is not graded):
// - acs:  FAA Instrument Rating Airman Certification Standards (FAA-S-ACS-8C):
//         altitude +-100 ft; course within three-quarter scale: VOR needle 7.5 deg,
//         NDB bearing +-5 deg (the ADF has no scale), a course to a user point
//         0.75 NM (three-quarters of the 1 NM terminal scale); DME arc +-1 NM; in a
//         hold also +-10 kt.
// - easa: EASA Part-FCL Appendix 7 (instrument rating skill test): height +-100 ft,
//         tracking on radio aids +-5 deg, speed +-5 kt.
// The needle is not graded within 1 NM of the station, where it swings.
// Speed is the ground speed from the record's positions (the wind is not removed),
// graded in a hold against its IAS_MAX as a maximum. Altitude is graded against the
// exercise's FORM:ALT, else the altitude at the first point that counts for it.
#pragma once

#include <string>
#include <vector>

#include "debrief/debrief.h"

enum class Standard { None, Acs, Easa };

struct Tolerances {
  double altitudeFt = kNoValue;
  double vorDeg = kNoValue, ndbDeg = kNoValue;
  double userCrossNm = kNoValue;  // course to a user point (no radio aid)
  double dmeNm = kNoValue;
  double holdSpeedKt = kNoValue;  // above IAS_MAX
};
Tolerances tolerancesOf(Standard standard);
const char* standardName(Standard standard);    // "acs", "easa"
const char* standardSource(Standard standard);  // the document
bool parseStandard(const std::string& text, Standard* out);

constexpr double kMinExceedanceS = 5;

// Stretches of time where |v| (or v, when oneSided) exceeds the limit, the value
// interpolated linearly in time between the points of each run; those shorter
// than minDurationS are dropped.
std::vector<Exceedance> findExceedances(const std::vector<std::vector<TimedValue>>& runs, double limit,
                                        bool oneSided, double minDurationS, const std::string& metric);

// Grades each flown exercise of `list` (an unflown one is outside).
void gradeExercises(std::vector<ExerciseDebrief>* list, const std::vector<TrackSample>& track, Standard standard,
                    double minDurationS);
