// Seeking in the replay: a 28-hour track of 100,000 points (about one a second),
// random times, each seek as the viewer's frame makes it for the track (the last
// point before the time, the interpolated position and course, the cut to draw) and
// for the slider (time from the slider's value). Against it, the same lookup made by
// walking the track from its start, which is what the binary search avoids.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "replay.h"
#include "replay_view.h"

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

size_t walk(const std::vector<TrackPoint>& points, double t) {
  size_t i = 0;
  while (i + 1 < points.size() && points[i + 1].elapsed <= t) ++i;
  return i;
}

}  // namespace

int main() {
  const size_t n = 100000;
  const double hours = 28;
  std::vector<TrackPoint> track(n);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jitter(0.5, 1.5);
  double e = 0;
  const double step = hours * 3600 / n;
  for (size_t i = 0; i < n; ++i) {
    TrackPoint& p = track[i];
    p.elapsed = e;
    e += step * jitter(rng);
    p.longitude = 500 + 0.01 * static_cast<double>(i % 1000);
    p.latitude = 4300 + 0.01 * static_cast<double>(i / 1000);
    p.altitude = 3000;
    p.elapsedScaled = p.elapsed;
  }
  const double start = track.front().elapsed, end = track.back().elapsed;
  std::uniform_real_distribution<double> where(0, 1);
  const int seeks = 100000;
  std::vector<double> values(seeks);
  for (double& v : values) v = where(rng);

  std::vector<double> each;
  each.reserve(seeks);
  double checksum = 0;
  Replay r;
  r.setSpan(start, end);
  r.toggle();
  for (double v : values) {
    const Clock::time_point a = Clock::now();
    r.seek(timeForSlider(v, start, end));
    TrackAt at;
    trackAt(track, r.time(), &at);
    const TrackCut cut = cutOf(at);
    const Clock::time_point b = Clock::now();
    checksum += cut.x + static_cast<double>(cut.last);
    each.push_back(microseconds(b - a));
  }
  std::sort(each.begin(), each.end());
  double sum = 0;
  for (double x : each) sum += x;

  const int walks = 200;
  const Clock::time_point w0 = Clock::now();
  for (int i = 0; i < walks; ++i) checksum += static_cast<double>(walk(track, timeForSlider(values[i], start, end)));
  const double walkMean = microseconds(Clock::now() - w0) / walks;

  std::printf("track: %zu points over %.1f h\n", n, (end - start) / 3600);
  std::printf("seek (slider to time, last point, position, course, cut), %d random times:\n", seeks);
  std::printf("  mean %.3f us, median %.3f us, 99th percentile %.3f us, max %.3f us\n", sum / seeks,
              each[each.size() / 2], each[each.size() * 99 / 100], each.back());
  std::printf("the same lookup by a walk from the start, %d times: mean %.1f us\n", walks, walkMean);
  std::printf("(checksum %.0f)\n", checksum);
  return 0;
}
