#include "map_data_set.h"

// Members are declared in reading order, so the track (base), coastlines, rivers and
// database are read in that order and destroyed in the reverse.
MapDataSet::MapDataSet(const char* trackPath, bool readPolylines, const SimFolder& folder, std::FILE* messages)
    : TrackFile(trackPath, messages),
      coastlines(folder.path(SimFolder::kCoastlines).c_str(), readPolylines),
      coastlineListReady(false),
      rivers(folder.path(SimFolder::kRivers).c_str(), readPolylines),
      riverListReady(false),
      database(folder),
      polylinesRead_(readPolylines) {
  coastlineListReady = false;
  riverListReady = false;
}

MapDataSet::~MapDataSet() = default;

void MapDataSet::readPolylines() {
  if (polylinesRead_) return;
  polylinesRead_ = true;
  coastlines.loaded = coastlines.load();
  rivers.loaded = rivers.load();
}
