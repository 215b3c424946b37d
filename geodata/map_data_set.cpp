#include "map_data_set.h"

// Members are declared in reading order, so the track (base), coastlines, rivers and
// database are read in that order and destroyed in the reverse.
MapDataSet::MapDataSet(const char* trackPath, bool readPolylines)
    : TrackFile(trackPath),
      coastlines("data/world_coast.dat", readPolylines),
      coastlineListReady(false),
      rivers("data/rivers.dat", readPolylines),
      riverListReady(false),
      database(),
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
