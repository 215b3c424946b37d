#include "class_tracks.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "sim_folder.h"
#include "simpath.h"

bool isStudentName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::vector<std::string> listStudents(const std::string& classFolder) {
  std::vector<std::string> names;
  const std::string dir = simpath::resolve(classFolder);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return names;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (!isStudentName(name)) continue;
    struct stat st;
    if (::stat((dir + "/" + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    names.push_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::string nextStudent(const std::vector<std::string>& cycle, const std::string& current) {
  if (cycle.empty()) return "";
  if (current.empty()) return cycle.front();
  const auto it = std::find(cycle.begin(), cycle.end(), current);
  if (it == cycle.end()) return cycle.front();
  return it + 1 == cycle.end() ? "" : *(it + 1);
}

bool isActive(const FileStamp& stamp, int64_t nowNs) {
  return stamp.exists && nowNs - stamp.mtimeNs <= kActiveSeconds * 1000000000;
}

int64_t wallClockNs() {
  timespec t;
  ::clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

ClassTracks::ClassTracks(std::string folder) : folder_(std::move(folder)) {}

std::string ClassTracks::trackPath(const std::string& name) const {
  return folder_ + "\\" + name + "\\" + SimFolder::kTrackFileName;
}

bool ClassTracks::refresh(double nowSeconds) {
  if (looked_ && nowSeconds - lastLook_ < kCheckEverySeconds && nowSeconds >= lastLook_) return false;
  looked_ = true;
  lastLook_ = nowSeconds;

  for (const std::string& name : listStudents(folder_)) {
    const bool known = std::any_of(students_.begin(), students_.end(),
                                   [&name](const Student& s) { return s.name == name; });
    if (known) continue;
    Student s;
    s.name = name;
    s.stamp.size = -1;  // differs from every real stamp: the first look reads the file
    students_.push_back(std::move(s));
  }

  bool read = false;
  for (Student& s : students_) {
    const std::string path = trackPath(s.name);
    const FileStamp now = fileStamp(path);
    if (now == s.stamp) continue;
    const int64_t previousSize = s.stamp.size;
    s.stamp = now;
    if (!now.exists) {
      // A student whose file (or folder) went away is no longer shown.
      if (s.track) s.track->loaded = false;
      continue;
    }
    // A file that grew but no longer reads was most likely caught with its last line
    // half written: keep what was shown; the rest of the line changes the file again.
    const bool grew = s.drawn() && now.size > previousSize;
    std::vector<TrackPoint> shown;
    if (grew) shown = s.track->points;
    if (!s.track)
      s.track.reset(new TrackFile(path.c_str()));
    else
      s.track->reload(path.c_str());
    if (grew && !s.track->loaded) {
      s.track->points.swap(shown);
      s.track->loaded = true;
    }
    read = true;
  }
  // A load (here, or of the single track) may have raised the shared top of the
  // altitude scale: every curve on it.
  const bool rescale = read || scaledFor_ != TrackFile::maxAltitude;
  scaledFor_ = TrackFile::maxAltitude;
  for (Student& s : students_) {
    if (!s.drawn()) continue;
    // A style when first drawn, so a folder that never held a good track takes none.
    if (s.styleIndex < 0) s.styleIndex = stylesGiven_++;
    if (rescale) scaleForProfile(s.track->points, TrackFile::maxAltitude);
  }
  return read;
}

std::vector<std::string> ClassTracks::drawnNames() const {
  std::vector<std::string> names;
  for (const Student& s : students_)
    if (s.drawn()) names.push_back(s.name);
  return names;
}

std::vector<StudentDrawing> ClassTracks::drawings() const {
  std::vector<StudentDrawing> out;
  for (const Student& s : students_)
    if (s.drawn()) out.push_back(StudentDrawing{&s.track->points, s.name.c_str(), s.styleIndex});
  return out;
}

std::vector<ChartPosition> ClassTracks::activePositions(int64_t nowNs) const {
  std::vector<ChartPosition> out;
  for (const Student& s : students_)
    if (s.drawn() && isActive(s.stamp, nowNs))
      out.push_back(ChartPosition{s.track->points.back().longitude, s.track->points.back().latitude});
  return out;
}

const Student* ClassTracks::selectedStudent() const {
  if (selected_.empty()) return nullptr;
  for (const Student& s : students_)
    if (s.name == selected_) return &s;
  return nullptr;
}
