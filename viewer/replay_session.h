// The replay's tracks: the single track and (with --class) every student's, each
// with its UTC times when the bridge archived its flight (flight_archive.h), on one
// clock (alignClocks), and the exceedances of the shown track's debrief as marks on
// that clock. GL-free; viewer.cpp hands it the tracks each frame and draws from it.
#pragma once

#include <string>
#include <vector>

#include "replay.h"
#include "replay_view.h"
#include "track_file.h"

struct ReplaySource {
  std::string key;         // "" for the single track, else the student's name
  std::string trackPath;   // simulator path of its track file
  std::string debriefPath; // simulator path of its debrief JSON
  const std::vector<TrackPoint>* points;
};

struct ReplayTrack {
  ReplaySource source;
  size_t count = 0;          // points when the timeline was made
  std::vector<double> utc;   // per point, empty without an archived flight
  double offset = 0;         // clock = elapsed + offset
};

// UTC at an elapsed time of a track, interpolated between its points' UTC times
// (extrapolated by elapsed time past the ends); NaN without UTC.
double utcAtElapsed(const std::vector<TrackPoint>& points, const std::vector<double>& utc, double elapsed);
// The elapsed time at a UTC time, the inverse; NaN without UTC.
double elapsedAtUtc(const std::vector<TrackPoint>& points, const std::vector<double>& utc, double utcTime);
// The UTC times of a track file's points from its archived flight's GPX: empty when
// there is none or its points do not match the file's one for one.
std::vector<double> archivedUtc(const std::string& trackPath, size_t pointCount);

class ReplaySession {
 public:
  Replay replay;

  // Every frame while replaying: the tracks to show and the one selected ("" the
  // single track). Re-reads UTC and re-aligns only when a track came, went or changed
  // its number of points; reloads the debrief when the selection changed.
  void update(const std::vector<ReplaySource>& sources, const std::string& selected);
  // Forget everything (replay turned off), so turning it on reads afresh.
  void clear();

  const std::vector<ReplayTrack>& tracks() const { return tracks_; }
  const ReplayTrack* shown() const;
  // Where a track is at the clock's time; false when it has no point.
  bool at(const ReplayTrack& t, TrackAt* out) const;
  // The shown track's elapsed time and UTC (NaN without) at the clock's time.
  double shownElapsed() const;
  double shownUtc() const;
  const std::vector<Exceedance>& exceedances() const { return exceedances_; }
  // What the debrief file gave: "" when read, else why not (missing, damaged).
  const std::string& debriefNote() const { return debriefNote_; }

 private:
  void loadDebrief();

  std::vector<ReplayTrack> tracks_;
  std::string selected_;
  bool debriefLoaded_ = false;
  std::vector<Exceedance> exceedances_;
  std::string debriefNote_;
};
