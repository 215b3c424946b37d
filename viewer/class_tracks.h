// The classroom (viewer --class): every student's track file under DATA/class/.
//
// Each student is a folder DATA/class/<NAME>/ whose __ORVANDEL.dat has the single
// track file's format. ClassTracks looks at the folder at most once a second: new
// student folders are picked up, and a file whose size or modification time changed
// is read again (a file that is missing, empty or bad leaves its student out of the
// drawing and of the Tab cycle until it reads well). A student takes the next
// style index when its track is first drawn (the start-up folder in name order,
// later ones after) and keeps it, so colours never move while the viewer runs. These are the decisions;
// viewer.cpp wires them to the clock, the Tab key, follow mode and the windows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "class_view.h"
#include "follow_mode.h"
#include "track_file.h"

// A student's folder name: letters, digits, '-' and '_', 1 to 64 of them.
bool isStudentName(const std::string& name);

// The student folders in a simulator folder path (resolved as the readers do), in
// byte order of their names; entries that are not folders or whose names are not
// student names are left out. Empty when the folder cannot be read.
std::vector<std::string> listStudents(const std::string& classFolder);

// Tab: the student after `current` in `cycle`; after the last one, none (""), which
// shows the single track again; from none (or a name no longer in the cycle), the first.
std::string nextStudent(const std::vector<std::string>& cycle, const std::string& current);

// A student is flying when its file changed in the last kActiveSeconds (file time
// against the wall clock; a time ahead of the clock counts as now).
constexpr int64_t kActiveSeconds = 30;
bool isActive(const FileStamp& stamp, int64_t nowNs);
// The wall clock in nanoseconds, as file times are.
int64_t wallClockNs();

struct Student {
  std::string name;
  int styleIndex = -1;  // none until its track is first drawn
  FileStamp stamp;
  std::unique_ptr<TrackFile> track;
  bool drawn() const { return track && track->loaded && !track->points.empty(); }
};

class ClassTracks {
 public:
  static constexpr double kCheckEverySeconds = 1.0;
  // A simulator path, "DATA\\class" in the viewer.
  explicit ClassTracks(std::string folder);

  // Looks at the folder when a second has passed since the last look (the first
  // call looks at once). True when a track file was read.
  bool refresh(double nowSeconds);

  const std::vector<Student>& students() const { return students_; }
  // The students with a track to show, in style order.
  std::vector<std::string> drawnNames() const;
  std::vector<StudentDrawing> drawings() const;
  // The last points of the students flying at nowNs (wall clock).
  std::vector<ChartPosition> activePositions(int64_t nowNs) const;

  // Tab; "" when none is selected.
  void selectNext() { selected_ = nextStudent(drawnNames(), selected_); }
  const std::string& selected() const { return selected_; }
  // The selected student's track and style, or null when none is selected.
  const Student* selectedStudent() const;

 private:
  std::string trackPath(const std::string& name) const;

  std::string folder_;
  std::vector<Student> students_;
  std::string selected_;
  int stylesGiven_ = 0;
  double scaledFor_ = 0;  // the maxAltitude the students' profile values were scaled for
  bool looked_ = false;
  double lastLook_ = 0;
};
