// A classroom: every student's flight recorded by the plug-in's own sampling, as
// if each sat at a simulator with the plug-in loaded.
//
// Each student's flight is recorded by a process of its own (the plug-in keeps
// its state in globals, and the host's functions carry no context, so one
// plug-in instance lives per process). That also keeps students apart: a
// recorder that fails or dies takes no one else with it. The process runs in
// DATA/class/<NAME>/.sim, whose DATA is a link back to DATA/class/<NAME>, so the
// plug-in's track file is DATA/class/<NAME>/__ORVANDEL.dat, read by the viewer
// and the debrief as the single one is; each finished flight is archived as
// DATA/flights/<UTC>-<NAME>.dat with its GPX and full-rate record.
//
// FlightGear's multiplayer datagrams are read and sorted into students here
// (ClassRoster), and each fix goes down a pipe to its student's recorder; a
// student with an NMEA or gpsd source (--student NAME=SOURCE) has a recorder that
// reads its source itself. While a flight is recorded, DATA/class/<NAME>/recording
// names it, so a bridge killed mid-session leaves flights that the next start
// archives, never loses and never overwrites.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct ClassOptions {
  std::string mp;  // "udp:[ADDR:]PORT" or "pcap:FILE"; empty: no multiplayer source
  std::vector<std::pair<std::string, std::string>> students;  // NAME, NMEA source
  std::string pluginPath;
  int mode = 1;
  double idleEndSeconds = 30;
  bool progress = true;  // the status table (terminal) or a line every 10 s (stderr)
};

// What the status table shows of a student.
struct StudentStatus {
  std::string name, source;
  long fixes = 0, lines = 0, skipped = 0;
  double sinceLastFix = -1;  // seconds; negative before the first
  std::string state;         // "flying", "ended", "disk full", "recorder failed: ..."
};

// The table, a line per student under a heading.
std::string classTable(const std::vector<StudentStatus>& rows);

// Archives each flight left unfinished under classFolder (DATA/class) by a bridge
// that was killed into flightsFolder; returns a line per flight for the log.
std::vector<std::string> recoverUnfinishedFlights(const std::string& classFolder, const std::string& flightsFolder);

// "NAME=SOURCE" split; false when NAME is empty, not a folder name, or SOURCE empty.
bool parseStudentOption(const std::string& text, std::string* name, std::string* source);

// The whole session in the current folder (the simulator's root): until the
// sources end or SIGINT/SIGTERM. The summary per student goes to `out`.
// Exit status: 0, 1 when a student's recording had a fault, 2 for a source that
// cannot be opened, 3 without a DATA folder.
int runClass(const ClassOptions& options, std::FILE* out);
