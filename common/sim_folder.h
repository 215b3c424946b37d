// A simulator folder: its root and the files the programs know in it, each named
// once here.
//
// The names are written as the simulator's own data writes them ('\' between
// folders, any case); they are resolved with simpath's case-insensitive matching.
// The root "" is the working directory: path() then gives the name as written, so
// the viewer, which runs in the simulator's root, opens exactly what it always did.
// A tool run elsewhere names the folder instead of entering it.
#pragma once

#include <string>

class SimFolder {
 public:
  // The simulator's archives of airports, runways and navaids.
  static constexpr const char* kAirportArchive = "SYSTEM\\AIRPORT.POD";
  static constexpr const char* kRunwayArchive = "SYSTEM\\RUNWAY.POD";
  static constexpr const char* kNavaidArchive = "SYSTEM\\NAVAID.POD";
  // The chart's coastlines and rivers.
  static constexpr const char* kCoastlines = "data/world_coast.dat";
  static constexpr const char* kRivers = "data/rivers.dat";
  // The instructor's exercises.
  static constexpr const char* kExercises = "DATA\\IFR_EXERCISES.xml";
  // The track file as the plug-in writes it, and as its readers open it: one file on
  // the simulator's file system, which ignores case.
  static constexpr const char* kRecordedTrackFile = "DATA\\__ORVANDEL.dat";
  static constexpr const char* kTrackFile = "data\\__ORVANDEL.dat";
  // A classroom student's track file, under kClassFolder/<NAME>/.
  static constexpr const char* kTrackFileName = "__ORVANDEL.dat";
  // The bridge's archive of flights, and its classroom.
  static constexpr const char* kFlightsFolder = "DATA\\flights";
  static constexpr const char* kClassFolder = "DATA\\class";

  SimFolder() = default;
  explicit SimFolder(std::string root) : root_(std::move(root)) {}

  // The root as given; "" for the working directory.
  const std::string& root() const { return root_; }
  // `name` inside the folder, unresolved: the name itself for the working directory,
  // else root/name. What a loader that resolves its own path is given.
  std::string path(const std::string& name) const;
  // `name` resolved inside the folder, relative to the root (as simpath::resolve
  // gives it when run in the root).
  std::string find(const std::string& name) const;
  // `name` resolved inside the folder, as a path that opens from the working directory.
  std::string resolve(const std::string& name) const;
  // Whether the root as given names a folder. The empty root names none: a program
  // told the folder on its command line refuses "" as it refuses any non-folder.
  bool exists() const;

 private:
  std::string root_;
};
