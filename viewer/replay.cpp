/*
 * Holds the replay logic. Free functions map track time to and from a 0..1 slider, halve and
 * double the speed, parse a typed time, place a UTC time of day in the flight, read debrief
 * exceedances, and align several tracks' clocks on one time line. Replay keeps the span, time,
 * speed, marks and typed text; key, advance, setSpan and setMarks change them. The compose
 * functions turn that state into status text. seek clears the jumped mark and the message, while
 * place alone does not.
 */
#include "replay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "flight_archive.h"

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
}

double sliderForTime(double t, double start, double end) {
  // !(end > start) also catches an empty span and NaN bounds, which give 0. With start 100 and end
  // 300, t 150 gives 0.25; times outside the span clamp to 0 or 1.
  if (!(end > start)) return 0;
  return std::min(1.0, std::max(0.0, (t - start) / (end - start)));
}

// The inverse: 0.5 over 100..300 gives 200; values above 1 clamp to end.
double timeForSlider(double value, double start, double end) {
  if (!(end > start)) return start;
  if (!(value >= 0)) value = 0;  // also NaN
  return start + std::min(1.0, value) * (end - start);
}

// Integer halving turns 1 into 0, which the clamp lifts to kMinSpeed.
int slowerSpeed(int speed) { return std::max(kMinSpeed, std::min(kMaxSpeed, speed / 2)); }
int fasterSpeed(int speed) { return std::max(kMinSpeed, std::min(kMaxSpeed, speed * 2)); }

bool parseTimeEntry(const std::string& text, double* seconds, bool* utc) {
  std::string s = text;
  *utc = !s.empty() && (s.back() == 'Z' || s.back() == 'z');
  if (*utc) s.pop_back();
  std::vector<std::string> fields(1);
  for (char c : s) {
    if (c == ':')
      fields.emplace_back();
    else if ((c >= '0' && c <= '9') || c == '.')
      fields.back() += c;
    else
      return false;
  }
  // At most hours:minutes:seconds: "1:02:03.5" gives ((1*60)+2)*60+3.5 = 3723.5, and "90" gives
  // 90.
  if (fields.size() > 3) return false;
  double total = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& f = fields[i];
    const bool last = i + 1 == fields.size();
    if (f.empty() || (!last && f.find('.') != std::string::npos)) return false;
    if (std::count(f.begin(), f.end(), '.') > 1 || f[0] == '.') return false;
    const size_t whole = f.find('.') == std::string::npos ? f.size() : f.find('.');
    // Only the first field is unbounded, so "90:00" is 5400; each later field needs exactly two
    // whole digits and a value below 60, and only the last field may have a fraction.
    if (i > 0 && whole != 2) return false;
    const double v = std::strtod(f.c_str(), nullptr);
    if (i > 0 && v >= 60) return false;
    total = total * 60 + v;
  }
  if (*utc && total >= 86400) return false;
  *seconds = total;
  return true;
}

bool clockForUtcTimeOfDay(double timeOfDay, double utcAtZero, double start, double end, double* clock) {
  if (!std::isfinite(utcAtZero)) return false;
  const double utcStart = utcAtZero + start;
  // Candidate days start at the UTC midnight of the flight's start. With utcAtZero 36000, start 0
  // and end 7200, an entry of 37800 on day 0 gives clock 1800; the first day whose result lies in
  // the span wins.
  const double midnight = std::floor(utcStart / 86400) * 86400;
  for (double day = midnight; day <= utcAtZero + end; day += 86400) {
    const double c = day + timeOfDay - utcAtZero;
    if (c >= start && c <= end) {
      *clock = c;
      return true;
    }
  }
  return false;
}

std::string elapsedText(double seconds) {
  if (!std::isfinite(seconds)) return "?";
  const bool negative = seconds < 0;
  // Works on whole seconds of the magnitude and puts the sign back: -75.3 gives "-1:15", and 3725
  // gives "1:02:05".
  const long s = static_cast<long>(std::floor(std::fabs(seconds)));
  char buf[32];
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%s%ld:%02ld:%02ld", negative ? "-" : "", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(buf, sizeof buf, "%s%ld:%02ld", negative ? "-" : "", s / 60, s % 60);
  return buf;
}

bool parseExceedances(const std::string& text, std::vector<Exceedance>* out, std::string* error) {
  using nlohmann::json;
  // out is emptied first, so it is empty after any failure.
  out->clear();
  // Parsing without exceptions yields a discarded value for text that is not JSON.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    *error = "not JSON";
    return false;
  }
  if (!doc.is_object() || !doc.contains("exercises") || !doc["exercises"].is_array()) {
    *error = "no \"exercises\" array: not a debrief";
    return false;
  }
  const auto number = [](const json& o, const char* key, double* v) {
    if (!o.contains(key) || !o[key].is_number()) return false;
    *v = o[key].get<double>();
    return std::isfinite(*v);
  };
  const auto text_of = [](const json& o, const char* key) {
    return o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : std::string();
  };
  for (const json& ex : doc["exercises"]) {
    // Exercises without an exceedances array are skipped, and so are exceedances lacking a finite
    // start_s, end_s, worst or limit; neither fails the whole file.
    if (!ex.is_object() || !ex.contains("exceedances") || !ex["exceedances"].is_array()) continue;
    double index = -1;
    number(ex, "index", &index);
    for (const json& x : ex["exceedances"]) {
      if (!x.is_object()) continue;
      Exceedance e;
      // A missing or out-of-range index becomes -1.
      e.exercise = index >= 0 && index < 1e6 ? static_cast<int>(index) : -1;
      e.form = text_of(ex, "form");
      e.navaid = text_of(ex, "navaid");
      e.metric = text_of(x, "metric");
      if (!number(x, "start_s", &e.start) || !number(x, "end_s", &e.end)) continue;
      if (!number(x, "worst", &e.worst) || !number(x, "limit", &e.limit)) continue;
      double u;
      e.startUtc = x.contains("start_utc") && x["start_utc"].is_string() &&
                           parseUtcSeconds(x["start_utc"].get<std::string>(), &u)
                       ? u
                       : kNaN;
      out->push_back(e);
    }
  }
  // A stable sort by start keeps file order among equal starts, and gives nextMark and
  // previousMark the sorted order their binary searches need.
  std::stable_sort(out->begin(), out->end(),
                   [](const Exceedance& a, const Exceedance& b) { return a.start < b.start; });
  return true;
}

int nextMark(const std::vector<double>& marks, double t) {
  // The 0.1 s margin steps past a mark the time already sits on. With marks 10, 20, 30 and t 20,
  // Next gives index 2 and Previous gives index 0; -1 means there is no mark that way.
  const auto it = std::upper_bound(marks.begin(), marks.end(), t + 0.1);
  return it == marks.end() ? -1 : static_cast<int>(it - marks.begin());
}

int previousMark(const std::vector<double>& marks, double t) {
  const auto it = std::lower_bound(marks.begin(), marks.end(), t - 0.1);
  return it == marks.begin() ? -1 : static_cast<int>(it - marks.begin()) - 1;
}

ClockAlignment alignClocks(const std::vector<ClockTrack>& tracks) {
  ClockAlignment a;
  a.utcAtZero = kNaN;
  a.offsets.assign(tracks.size(), 0.0);
  if (tracks.empty()) return a;
  if (tracks.size() == 1) {
    a.start = tracks[0].first;
    a.end = tracks[0].last;
    if (std::isfinite(tracks[0].utcFirst)) a.utcAtZero = tracks[0].utcFirst - tracks[0].first;
    return a;
  }
  // utcAtZero ends as the earliest finite utcFirst; the !(a <= b) form accepts the first one while
  // utcAtZero is still NaN.
  for (const ClockTrack& t : tracks)
    if (std::isfinite(t.utcFirst) && !(a.utcAtZero <= t.utcFirst)) a.utcAtZero = t.utcFirst;
  bool any = false;
  for (size_t i = 0; i < tracks.size(); ++i) {
    const ClockTrack& t = tracks[i];
    // Take A with first 5 and utcFirst 1000, and B with first 0 and utcFirst 1030. utcAtZero is
    // 1000, A's offset -5 puts it at 0, and B's offset 30 puts it at 30; a track without UTC
    // starts at 0.
    a.offsets[i] = std::isfinite(t.utcFirst) ? t.utcFirst - a.utcAtZero - t.first : -t.first;
    const double s = t.first + a.offsets[i], e = t.last + a.offsets[i];
    a.start = any ? std::min(a.start, s) : s;
    a.end = any ? std::max(a.end, e) : e;
    any = true;
  }
  return a;
}

// ---- Replay ----

void Replay::toggle() {
  on_ = !on_;
  playing_ = false;
  typing_ = false;
  typed_.clear();
  message_.clear();
  mark_ = -1;
  speed_ = 1;
  // Replay opens paused at the end of the span.
  time_ = end_;
}

void Replay::setSpan(double start, double end) {
  // A NaN or backwards end collapses the span to its start.
  if (!(end >= start)) end = start;
  // A time at the old end follows the new end, so a growing span keeps showing its latest point:
  // with end_ 100, time 100 and a new end 120, the time becomes 120.
  const bool atEnd = time_ >= end_;
  start_ = start;
  end_ = end;
  if (atEnd || time_ > end_) time_ = end_;
  if (time_ < start_) time_ = start_;
}

void Replay::setMarks(std::vector<double> marks) {
  marks_ = std::move(marks);
  mark_ = -1;
}

void Replay::place(double t) {
  if (!std::isfinite(t)) return;
  time_ = std::max(start_, std::min(end_, t));
}

void Replay::seek(double t) {
  place(t);
  mark_ = -1;
  message_.clear();
}

void Replay::advance(double wallSeconds) {
  if (!on_ || !playing_ || !(wallSeconds > 0)) return;
  // Track time advances by wall seconds times speed, so 0.5 s at 4x moves 2 s; reaching the end
  // pauses.
  place(time_ + wallSeconds * speed_);
  if (time_ >= end_) playing_ = false;
}

bool Replay::key(ReplayKey k, char c) {
  // Returning false tells the caller the key was not used.
  if (!on_) return false;
  if (typing_) {
    switch (k) {
      case ReplayKey::Text:
        // Typed text is capped at 16 characters.
        if (typed_.size() < 16) typed_ += c;
        return true;
      case ReplayKey::Backspace:
        if (!typed_.empty()) typed_.pop_back();
        return true;
      case ReplayKey::Escape:
        typing_ = false;
        typed_.clear();
        return true;
      case ReplayKey::Enter: {
        typing_ = false;
        double v, clock = 0;
        bool utc;
        const std::string text = typed_;
        typed_.clear();
        if (!parseTimeEntry(text, &v, &utc)) {
          message_ = "not a time: " + text;
          return true;
        }
        if (utc) {
          if (!clockForUtcTimeOfDay(v, utcAtZero_, start_, end_, &clock)) {
            message_ = std::isfinite(utcAtZero_) ? "not in the flight: " + text : "no UTC in this record";
            return true;
          }
        } else {
          // Without Z, the typed value is shifted by shownOffset_ before seeking.
          clock = v + shownOffset_;
        }
        seek(clock);
        return true;
      }
      default:
        return true;  // every other key waits until the time is typed
    }
  }
  switch (k) {
    case ReplayKey::PlayPause:
      if (!playing_ && time_ >= end_) time_ = start_;  // play again from the start
      playing_ = !playing_;
      message_.clear();
      return true;
    case ReplayKey::Back: seek(time_ - kStep); return true;
    case ReplayKey::Forward: seek(time_ + kStep); return true;
    case ReplayKey::BackLong: seek(time_ - kLongStep); return true;
    case ReplayKey::ForwardLong: seek(time_ + kLongStep); return true;
    case ReplayKey::Slower: speed_ = slowerSpeed(speed_); return true;
    case ReplayKey::Faster: speed_ = fasterSpeed(speed_); return true;
    case ReplayKey::Home: seek(start_); return true;
    case ReplayKey::End: seek(end_); return true;
    case ReplayKey::GoTo:
      typing_ = true;
      typed_.clear();
      message_.clear();
      return true;
    case ReplayKey::Next:
    case ReplayKey::Previous: {
      // Next and Previous call place rather than seek, so mark_ can be set afterwards; the jump
      // also pauses play.
      const int m = k == ReplayKey::Next ? nextMark(marks_, time_) : previousMark(marks_, time_);
      if (marks_.empty()) {
        message_ = "no debrief exceedance";
      } else if (m < 0) {
        mark_ = -1;
        message_ = k == ReplayKey::Next ? "no exceedance after this" : "no exceedance before this";
      } else {
        place(marks_[static_cast<size_t>(m)]);
        playing_ = false;
        mark_ = m;
        message_.clear();
      }
      return true;
    }
    default:
      return false;
  }
}

void composeReplayStatus(char* out, size_t size, const Replay& r, double shownElapsed, double shownUtc,
                         const Exceedance* jumped) {
  // While typing, the status is the prompt with the text so far and an underscore cursor.
  if (r.typing()) {
    std::snprintf(out, size, " *** go to: %s_", r.typed().c_str());
    return;
  }
  const std::string utc = std::isfinite(shownUtc) ? " " + utcClockText(shownUtc) : std::string();
  // After a jump the line names the exceedance; otherwise it shows the speed and the play state.
  // snprintf truncates either one to size.
  if (jumped)
    std::snprintf(out, size, " *** %s%s *** #%d %s %s %s %.4g limit %.4g", elapsedText(shownElapsed).c_str(),
                  utc.c_str(), jumped->exercise, jumped->form.c_str(), jumped->navaid.c_str(), jumped->metric.c_str(),
                  jumped->worst, jumped->limit);
  else
    std::snprintf(out, size, " *** %s%s %dx %s", elapsedText(shownElapsed).c_str(), utc.c_str(), r.speed(),
                  r.playing() ? "play" : "pause");
}

void composeExceedanceText(char* out, size_t size, const Exceedance& e) {
  // One line per exceedance, ending with its elapsed start and end times.
  std::snprintf(out, size, "#%d %s %s %s worst %.4g limit %.4g (%s-%s)", e.exercise, e.form.c_str(),
                e.navaid.c_str(), e.metric.c_str(), e.worst, e.limit, elapsedText(e.start).c_str(),
                elapsedText(e.end).c_str());
}
