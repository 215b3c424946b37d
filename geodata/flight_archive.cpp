/*
 * Finds which archived flight a track file belongs to, and turns GPX point times into seconds and
 * clock text. findArchivedSibling filters the flights folder's entries by extension, the optional
 * accept callback, the presence of the sibling file, size and then full content, and keeps the
 * newest match. gpxPointTimes hands the text inside each point's time tag to parseUtcSeconds,
 * which validates the date and converts it through daysFromCivil. utcClockText formats such
 * seconds back as a time of day.
 */
#include "flight_archive.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "simpath.h"

std::string findArchivedSibling(const std::string& folder, const std::string& trackBytes,
                                const std::string& siblingSuffix,
                                const std::function<bool(const std::string&)>& accept) {
  namespace fs = std::filesystem;
  const fs::path flights = simpath::resolve((folder.empty() ? std::string() : folder + "/") + "DATA/flights");
  std::error_code ec;
  std::string best;
  fs::file_time_type bestTime{};
  std::string bestName;
  for (fs::directory_iterator it(flights, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path p = it->path();
    if (p.extension() != ".dat" || !it->is_regular_file(ec)) continue;
    if (accept && !accept(p.filename().string())) continue;
    const fs::path sibling = fs::path(p).replace_extension(siblingSuffix);
    if (!fs::is_regular_file(sibling, ec)) continue;
    // The cheap size comparison comes first, so only files of exactly the track's length are read
    // in full.
    if (fs::file_size(p, ec) != trackBytes.size() || ec) continue;
    std::ifstream in(p, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes != trackBytes) continue;
    const fs::file_time_type when = fs::last_write_time(p, ec);
    const std::string name = p.filename().string();
    // The newer modification time wins, and on equal times the greater file name wins, so the
    // result does not depend on directory order.
    if (best.empty() || when > bestTime || (when == bestTime && name > bestName)) {
      best = sibling.string();
      bestTime = when;
      bestName = name;
    }
  }
  return best;
}

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
long daysFromCivil(long y, unsigned m, unsigned d) {
  // The year is shifted to start in March so the leap day ends it. For 1970-01-01: y 1969, era 4,
  // yoe 369, doy 306, doe 135080, and 4×146097+135080−719468 = 0.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

bool parseUtcSeconds(const std::string& text, double* seconds) {
  int y, mo, d, h, mi, n = 0;
  double s;
  // %n stores how many characters the six fields used, so any trailing text can be checked below.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%lf%n", &y, &mo, &d, &h, &mi, &s, &n) != 6) return false;
  const std::string rest = text.substr(static_cast<size_t>(n));
  if (!(rest.empty() || rest == "Z")) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mo < 1 || mo > 12 || d < 1) return false;
  if (d > kDays[mo - 1] + (mo == 2 && leap(y) ? 1 : 0)) return false;
  // Seconds below 61 let a leap second through.
  if (h > 23 || mi > 59 || !(s >= 0 && s < 61)) return false;
  *seconds = static_cast<double>(daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d))) * 86400.0 +
             h * 3600.0 + mi * 60.0 + s;
  return true;
}

std::vector<double> gpxPointTimes(const std::string& text) {
  std::vector<double> out;
  size_t at = 0;
  for (;;) {
    const size_t open = text.find("<trkpt", at);
    if (open == std::string::npos) break;
    const size_t close = text.find("</trkpt>", open);
    if (close == std::string::npos) break;  // cut short inside this point
    double t = std::numeric_limits<double>::quiet_NaN();
    const size_t ts = text.find("<time>", open);
    // The time must lie before this point's closing tag, or a point without one would take the
    // next point's time.
    if (ts != std::string::npos && ts < close) {
      const size_t te = text.find("</time>", ts);
      double v;
      if (te != std::string::npos && te < close && parseUtcSeconds(text.substr(ts + 6, te - ts - 6), &v)) t = v;
    }
    out.push_back(t);
    at = close + 8;
  }
  return out;
}

std::string utcClockText(double utcSeconds) {
  if (!std::isfinite(utcSeconds)) return "";
  const double day = std::fmod(std::floor(utcSeconds), 86400.0);
  // fmod keeps the sign of a negative input, so one day is added back: −1 gives 86399, printed
  // 23:59:59Z, and 49654 prints 13:47:34Z.
  const long s = static_cast<long>(day < 0 ? day + 86400 : day);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ldZ", s / 3600, s / 60 % 60, s % 60);
  return buf;
}
