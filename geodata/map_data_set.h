// Everything the chart shows that comes from files, gathered in the one set the
// viewer builds before its main function: the track (the base part), coastlines,
// rivers and the simulator's database, read in that order. Missing files leave their
// member empty and not loaded; only the track part is ever re-read (Load).
//
// The culled drawing may take its coastlines and rivers from their levels files
// (polyline_levels.h) instead: built with readPolylines false, the set leaves the
// two polyline files unread until readPolylines() is called.
#pragma once

#include <cstdio>

#include "nav_database.h"
#include "polyline_set.h"
#include "sim_folder.h"
#include "track_file.h"

class MapDataSet : public TrackFile {
 public:
  // The coastlines, rivers and archives are `folder`'s (the working directory by
  // default); the track reader's message goes to `messages`.
  explicit MapDataSet(const char* trackPath, bool readPolylines = true, const SimFolder& folder = SimFolder(),
                      std::FILE* messages = stdout);

  // Reads the coastline and river files when the constructor did not; once only.
  void readPolylines();
  ~MapDataSet() override;

  PolylineSet coastlines;      // SimFolder::kCoastlines
  bool coastlineListReady;     // set by the layer builder
  PolylineSet rivers;          // SimFolder::kRivers
  bool riverListReady;
  NavDatabase database;

 private:
  bool polylinesRead_;
};
