// The replay (key r, option --replay): a clock over the flight with a slider, play
// and pause, steps, speeds, an exact time typed in and jumps between the debrief's
// exceedances. These are the decisions, free of OpenGL and PUI; viewer.cpp wires
// them to the keys, the slider, the frames and the windows.
//
// The clock runs in seconds. For one track it is the track's elapsed time; for a
// class (alignClocks) each track's elapsed time is the clock less its offset.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// ---- the slider ----

// The slider's value (0..1) for a time on [start, end], and back; clamped, and 0
// for a span of no length.
double sliderForTime(double t, double start, double end);
double timeForSlider(double value, double start, double end);

// ---- speeds: 1x to 64x, halved with [ and doubled with ] ----
constexpr int kMinSpeed = 1;
constexpr int kMaxSpeed = 64;
int slowerSpeed(int speed);
int fasterSpeed(int speed);

// ---- an exact time typed after g ----

// "SS", "MM:SS" or "H:MM:SS" (fields of two digits after the first, seconds may have
// a fraction) as elapsed seconds; with a final "Z" a UTC time of day in the same
// forms, as seconds since midnight. False for anything else.
bool parseTimeEntry(const std::string& text, double* seconds, bool* utc);
// A UTC time of day as the clock time on [start, end] whose UTC has that time of day
// (the first such, the day of the start first); utcAtZero is the UTC of clock 0.
// False when the track has no UTC (NaN) or no such time falls on the span.
bool clockForUtcTimeOfDay(double timeOfDay, double utcAtZero, double start, double end, double* clock);

// "1:02:03" (or "2:03" under an hour) for elapsed seconds, whole seconds rounded down;
// negative times get a "-".
std::string elapsedText(double seconds);

// ---- the debrief's exceedances ----

struct Exceedance {
  int exercise = -1;  // the debrief's exercise index
  std::string form, navaid, metric;
  double start = 0, end = 0;  // elapsed seconds of the debrief's record
  double startUtc = 0;        // NaN when the record had no real time
  double worst = 0, limit = 0;
};
// Every exceedance of `debrief --json --standard ...` output, in order of start
// time. False, with the reason, for text that is not such a document (not JSON,
// no "exercises" array); members of the wrong type leave their exceedance out.
bool parseExceedances(const std::string& json, std::vector<Exceedance>* out, std::string* error);

// The index of the first mark after t (next) or the last before it (previous), with
// a tenth of a second's margin so a jump does not find the mark it stands on; -1
// when there is none. Marks are clock times in increasing order.
int nextMark(const std::vector<double>& marks, double t);
int previousMark(const std::vector<double>& marks, double t);

// ---- the class: one clock for every track ----

struct ClockTrack {
  double first = 0, last = 0;  // elapsed seconds of the first and last point
  double utcFirst = 0;         // UTC of the first point; NaN when the track has none
};
struct ClockAlignment {
  std::vector<double> offsets;  // clock = elapsed + offset, per track
  double start = 0, end = 0;    // the clock's span
  double utcAtZero = 0;         // UTC at clock 0; NaN when no track has UTC
};
// One track keeps its own elapsed clock (offset 0). Several: tracks with UTC are
// placed by it, clock 0 at the earliest UTC start; a track without UTC starts at
// clock 0 (with the earliest start) on its own elapsed time.
ClockAlignment alignClocks(const std::vector<ClockTrack>& tracks);

// ---- the keys: a state machine ----

enum class ReplayKey {
  PlayPause,    // space
  Back,         // left: 10 s
  Forward,      // right
  BackLong,     // shift+left: 60 s
  ForwardLong,  // shift+right
  Slower,       // [
  Faster,       // ]
  Home,
  End,
  GoTo,      // g: start typing a time
  Next,      // n: next exceedance
  Previous,  // p
  Text,      // a character while typing (digits, ':', '.', 'Z')
  Enter,
  Escape,
  Backspace,
};

class Replay {
 public:
  static constexpr double kStep = 10, kLongStep = 60;

  bool on() const { return on_; }
  // On: at the end of the span, paused, 1x; off: everything as it was without it.
  void toggle();

  // The clock's span; a clock that stood at the old end (or beyond the new span)
  // moves to the new end, so a growing track still shows whole.
  void setSpan(double start, double end);
  double start() const { return start_; }
  double end() const { return end_; }
  // UTC at clock 0, NaN without one (for a typed UTC time).
  void setUtcAtZero(double utc) { utcAtZero_ = utc; }
  // clock = elapsed + offset for the track whose times are typed and shown.
  void setShownOffset(double offset) { shownOffset_ = offset; }
  // The exceedances' clock times, increasing; forgets which was jumped to.
  void setMarks(std::vector<double> marks);

  double time() const { return time_; }
  // A move by the user: clamped to the span, pauses nothing, forgets the exceedance.
  void seek(double t);
  int speed() const { return speed_; }
  bool playing() const { return playing_; }
  bool typing() const { return typing_; }
  const std::string& typed() const { return typed_; }
  // The exceedance the last n or p jumped to, -1 after any other move.
  int mark() const { return mark_; }
  // A message for the status line after a key that could not do its work ("no
  // exceedance after 12:30", "not a time: 1:2:3:4"); "" otherwise.
  const std::string& message() const { return message_; }

  // While playing, wallSeconds of real time move the clock speed times as far;
  // it stops at the end.
  void advance(double wallSeconds);

  // True when the key meant something to the replay (off: nothing does).
  bool key(ReplayKey k, char c = 0);

 private:
  void place(double t);

  bool on_ = false;
  bool playing_ = false;
  bool typing_ = false;
  std::string typed_;
  std::string message_;
  double start_ = 0, end_ = 0, time_ = 0;
  double utcAtZero_ = 0.0 / 0.0;
  double shownOffset_ = 0;
  int speed_ = 1;
  std::vector<double> marks_;
  int mark_ = -1;
};

// What the status line adds while replaying: " *** " then the shown track's elapsed
// time, its UTC time of day when it has one, the speed and "play" or "pause"; after a
// jump to an exceedance (`jumped`), in place of the speed, " *** #N FORM NAVAID METRIC
// WORST limit LIMIT"; while typing, "go to: " and the text. At most `size` bytes with
// the terminator.
void composeReplayStatus(char* out, size_t size, const Replay& r, double shownElapsed, double shownUtc,
                         const Exceedance* jumped = nullptr);
// The exceedance jumped to: "#N FORM NAVAID METRIC worst X limit Y (start-end)".
void composeExceedanceText(char* out, size_t size, const Exceedance& e);
