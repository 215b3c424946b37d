/*
 * Keeps the replay's tracks on one clock and turns the shown track's debrief into marks on it.
 * update compares each frame's sources with the stored tracks, and only on a change reads archived
 * UTC (reusing it for unchanged tracks), aligns the clocks and resets the replay's span. The
 * debrief is reloaded after any realignment or change of selection. loadDebrief places each
 * exceedance by UTC through elapsedAtUtc when it can, else by its recorded elapsed start, adds the
 * track's offset, and sorts exceedances and marks together. utcAtElapsed and elapsedAtUtc
 * interpolate linearly between points and run on at one second per second outside them.
 */
#include "replay_session.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "flight_archive.h"
#include "simpath.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

bool readFile(const std::string& simulatorPath, std::string* text) {
  // Binary mode keeps the file's bytes as they are; the simulator path is resolved to a real one
  // first.
  std::ifstream in(simpath::resolve(simulatorPath), std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

double utcAtElapsed(const std::vector<TrackPoint>& points, const std::vector<double>& utc, double elapsed) {
  // UTC is usable only as one time per point.
  if (utc.empty() || utc.size() != points.size()) return kNaN;
  const size_t i = lastPointAtOrBefore(points, elapsed);
  // At or before point i, or past the last point, UTC runs on one second per elapsed second from
  // point i: with UTC 1000 at elapsed 50 as the last point, elapsed 53 gives 1003.
  if (i + 1 >= points.size() || elapsed <= points[i].elapsed) return utc[i] + (elapsed - points[i].elapsed);
  const double span = points[i + 1].elapsed - points[i].elapsed;
  // Between two points it is linear: points at 10 and 20 s with UTC 1000 and 1012 give 1006 at 15
  // s; a zero span takes point i's UTC.
  const double f = span > 0 ? (elapsed - points[i].elapsed) / span : 0;
  return utc[i] + f * (utc[i + 1] - utc[i]);
}

double elapsedAtUtc(const std::vector<TrackPoint>& points, const std::vector<double>& utc, double utcTime) {
  // A non-finite time gives NaN, so an exceedance whose startUtc is NaN falls back to its elapsed
  // start in loadDebrief.
  if (utc.empty() || utc.size() != points.size() || !std::isfinite(utcTime)) return kNaN;
  const auto it = std::upper_bound(utc.begin(), utc.end(), utcTime);
  // upper_bound finds the first UTC after utcTime; i is the point before it, or 0 when utcTime
  // precedes every point.
  size_t i = it == utc.begin() ? 0 : static_cast<size_t>(it - utc.begin()) - 1;
  if (i + 1 >= utc.size() || utcTime <= utc[i]) return points[i].elapsed + (utcTime - utc[i]);
  const double span = utc[i + 1] - utc[i];
  const double f = span > 0 ? (utcTime - utc[i]) / span : 0;
  return points[i].elapsed + f * (points[i + 1].elapsed - points[i].elapsed);
}

std::vector<double> archivedUtc(const std::string& trackPath, size_t pointCount) {
  std::string bytes, gpx;
  if (!readFile(trackPath, &bytes) || bytes.empty()) return {};
  const std::string sibling = findArchivedSibling("", bytes, ".gpx");
  if (sibling.empty() || !readFile(sibling, &gpx)) return {};
  std::vector<double> times = gpxPointTimes(gpx);
  if (times.size() != pointCount) return {};
  for (size_t i = 0; i < times.size(); ++i)
    if (!std::isfinite(times[i]) || (i > 0 && times[i] < times[i - 1])) return {};
  return times;
}

void ReplaySession::clear() {
  tracks_.clear();
  selected_.clear();
  debriefLoaded_ = false;
  exceedances_.clear();
  debriefNote_.clear();
}

void ReplaySession::update(const std::vector<ReplaySource>& sources, const std::string& selected) {
  // Sources are matched to tracks by position, so a reordering also counts as a change.
  bool changed = sources.size() != tracks_.size();
  for (size_t i = 0; !changed && i < sources.size(); ++i)
    changed = sources[i].key != tracks_[i].source.key || sources[i].points != tracks_[i].source.points ||
              sources[i].points->size() != tracks_[i].count;
  if (changed) {
    std::vector<ReplayTrack> next;
    std::vector<ClockTrack> clocks;
    std::vector<size_t> placed;  // the tracks with points, which the clock is aligned on
    for (const ReplaySource& s : sources) {
      ReplayTrack t;
      t.source = s;
      t.count = s.points->size();
      if (t.count > 0) {
        // An unchanged track keeps the UTC read before: the archive is read once.
        const auto old = std::find_if(tracks_.begin(), tracks_.end(), [&s](const ReplayTrack& o) {
          return o.source.key == s.key && o.count == s.points->size();
        });
        t.utc = old != tracks_.end() ? old->utc : archivedUtc(s.trackPath, t.count);
        clocks.push_back(ClockTrack{s.points->front().elapsed, s.points->back().elapsed,
                                    t.utc.empty() ? kNaN : t.utc.front()});
        placed.push_back(next.size());
      }
      next.push_back(std::move(t));
    }
    const ClockAlignment a = alignClocks(clocks);
    // alignClocks returns offsets in the order of clocks; placed maps them back to tracks, and
    // tracks without points keep offset 0.
    for (size_t i = 0; i < placed.size(); ++i) next[placed[i]].offset = a.offsets[i];
    tracks_ = std::move(next);
    replay.setSpan(a.start, a.end);
    replay.setUtcAtZero(a.utcAtZero);
    // The marks include the shown track's offset, so a new alignment needs the debrief placed
    // again.
    debriefLoaded_ = false;
  }
  if (selected != selected_) {
    selected_ = selected;
    debriefLoaded_ = false;
  }
  const ReplayTrack* s = shown();
  replay.setShownOffset(s ? s->offset : 0);
  if (!debriefLoaded_) loadDebrief();
}

const ReplayTrack* ReplaySession::shown() const {
  for (const ReplayTrack& t : tracks_)
    if (t.source.key == selected_) return &t;
  return nullptr;
}

bool ReplaySession::at(const ReplayTrack& t, TrackAt* out) const {
  return trackAt(*t.source.points, replay.time() - t.offset, out);
}

double ReplaySession::shownElapsed() const {
  const ReplayTrack* s = shown();
  return s ? replay.time() - s->offset : replay.time();
}

double ReplaySession::shownUtc() const {
  const ReplayTrack* s = shown();
  return s ? utcAtElapsed(*s->source.points, s->utc, shownElapsed()) : kNaN;
}

void ReplaySession::loadDebrief() {
  // Set first so a missing or unreadable debrief is tried once per change, not every frame.
  debriefLoaded_ = true;
  exceedances_.clear();
  const ReplayTrack* s = shown();
  std::vector<double> marks;
  if (!s) {
    debriefNote_ = "no track";
  } else {
    std::string text, error;
    if (!readFile(s->source.debriefPath, &text)) {
      debriefNote_ = "no debrief";
    } else if (!parseExceedances(text, &exceedances_, &error)) {
      debriefNote_ = "debrief unreadable: " + error;
    } else {
      debriefNote_.clear();
      // The debrief may have measured the full-rate record, whose elapsed times
      // start elsewhere: placed by UTC when both have it.
      for (const Exceedance& e : exceedances_) {
        const double byUtc = elapsedAtUtc(*s->source.points, s->utc, e.startUtc);
        // A track with offset 30 and an exceedance found at elapsed 120 gives a mark at clock 150.
        marks.push_back((std::isfinite(byUtc) ? byUtc : e.start) + s->offset);
      }
    }
  }
  // Marks in clock order, exceedances with them.
  std::vector<size_t> order(marks.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorting indices reorders both lists alike, so Replay's mark n names exceedances_[n]; stable
  // keeps equal marks in file order. After a failed read marks is empty, so exceedances_ ends
  // empty too.
  std::stable_sort(order.begin(), order.end(), [&marks](size_t a, size_t b) { return marks[a] < marks[b]; });
  std::vector<double> sortedMarks;
  std::vector<Exceedance> sorted;
  for (size_t i : order) {
    sortedMarks.push_back(marks[i]);
    sorted.push_back(exceedances_[i]);
  }
  exceedances_ = std::move(sorted);
  replay.setMarks(std::move(sortedMarks));
}
