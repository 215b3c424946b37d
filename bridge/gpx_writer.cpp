/*
 * Converts between ISO text and UtcTime, escapes XML text, and produces GPX in two ways.
 * trackToGpx builds a whole document in memory from TrackPoints. gpxFixesHead, gpxFixPoint and
 * kGpxFixesTail are the three pieces that GpxFixFile writes to disk as a flight goes. The calendar
 * helpers count days from 1970-01-01 in a proleptic Gregorian calendar whose year starts in March,
 * and every conversion rounds to the hundredth through addSeconds. GpxFixFile needs create before
 * append and finish last; after finish, append returns false.
 */
#include "bridge/gpx_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/utf8.h"

namespace {

bool leapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12; parseIsoTime checks the month before calling this.
int daysInMonth(int64_t y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, so January and February belong to the previous year and a leap
  // day falls at a year's end. For 1970-01-01 this traces to y 1969, era 4, yoe 369, doy 306 and
  // doe 135080, and 4 * 146097 + 135080 - 719468 gives 0. Here 146097 is 400 years of days with
  // their 97 leap days.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil: day 0 traces through era 4, doe 135080, yoe 369, doy 306 and mp 10
// back to 1970-01-01. Negative counts reach earlier dates because the era division rounds down.
void civilFromDays(int64_t z, int64_t* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

// Returns false when the digits would run past the end of s or when a character is not a digit;
// *value is then left untouched.
bool digits(const std::string& s, size_t at, size_t count, int* value) {
  if (at + count > s.size()) return false;
  int v = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *value = v;
  return true;
}

}  // namespace

bool parseIsoTime(const std::string& s, UtcTime* out) {
  // The seconds default to 0 when the text stops after the minutes.
  int year, month, day, hour, minute, second = 0;
  // The first digits call guards the length before s[4] is read; the 16-character check covers the
  // remaining fixed positions up to the minutes.
  if (!digits(s, 0, 4, &year) || s.size() < 16 || s[4] != '-' || !digits(s, 5, 2, &month) || s[7] != '-' ||
      !digits(s, 8, 2, &day) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digits(s, 11, 2, &hour) ||
      s[13] != ':' || !digits(s, 14, 2, &minute))
    return false;
  size_t at = 16;
  int centiseconds = 0;
  if (at < s.size() && s[at] == ':') {
    if (!digits(s, at + 1, 2, &second)) return false;
    at += 3;
    if (at < s.size() && (s[at] == '.' || s[at] == ',')) {
      size_t first = ++at;
      double fraction = 0, scale = 0.1;
      while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
        fraction += (s[at] - '0') * scale;
        scale /= 10;
        ++at;
      }
      // A '.' or ',' with no digit after it is rejected.
      if (at == first) return false;
      // The fraction rounds to hundredths: ".999" gives 100 centiseconds, which addSeconds below
      // carries into the next second.
      centiseconds = static_cast<int>(std::lround(fraction * 100));
    }
  }
  int offsetMinutes = 0;
  if (at < s.size()) {
    // A zone marker must end the text: "Z" as its last character, or an offset of exactly six
    // characters.
    if ((s[at] == 'Z' || s[at] == 'z') && at + 1 == s.size()) {
      at += 1;
    } else if ((s[at] == '+' || s[at] == '-') && at + 6 == s.size() && s[at + 3] == ':') {
      int oh, om;
      if (!digits(s, at + 1, 2, &oh) || !digits(s, at + 4, 2, &om) || oh > 23 || om > 59) return false;
      // For example, "+01:30" gives 90 minutes, and the instant is moved back 5400 s to UTC.
      offsetMinutes = (oh * 60 + om) * (s[at] == '-' ? -1 : 1);
      at += 6;
    } else {
      return false;
    }
  }
  // The fields are checked only after the zone is parsed; a second of 60 is refused.
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59)
    return false;
  int64_t seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second -
                    static_cast<int64_t>(offsetMinutes) * 60;
  *out = addSeconds(UtcTime{seconds, 0}, centiseconds / 100.0);
  return true;
}

UtcTime addSeconds(const UtcTime& start, double seconds) {
  // Integer division truncates toward zero, so a negative total leaves a negative rest that is
  // moved into the previous second. For example, 30 centiseconds plus -0.5 s gives a total of -20,
  // hence whole -1 and rest 80.
  int64_t total = start.centiseconds + static_cast<int64_t>(std::llround(seconds * 100.0));
  int64_t whole = total / 100, rest = total % 100;
  if (rest < 0) {
    rest += 100;
    whole -= 1;
  }
  return UtcTime{start.seconds + whole, static_cast<int>(rest)};
}

UtcTime utcFromSeconds(double seconds) {
  // floor keeps the fraction in [0, 1): -0.25 becomes -1 s and 75 centiseconds.
  const double whole = std::floor(seconds);
  return addSeconds(UtcTime{static_cast<int64_t>(whole), 0}, seconds - whole);
}

std::string formatIsoTime(const UtcTime& t) {
  // The same correction as in addSeconds, so an instant before 1970 lands on the earlier day with
  // a non-negative time of day.
  int64_t days = t.seconds / 86400, inDay = t.seconds % 86400;
  if (inDay < 0) {
    inDay += 86400;
    days -= 1;
  }
  int64_t y;
  int m, d;
  civilFromDays(days, &y, &m, &d);
  char text[64];
  int n = std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d", static_cast<long long>(y), m, d,
                        static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60),
                        static_cast<int>(inDay % 60));
  // Hundredths are printed only when non-zero, and always with two digits: 5 centiseconds reads
  // ".05".
  if (t.centiseconds) std::snprintf(text + n, sizeof text - n, ".%02d", t.centiseconds);
  return std::string(text) + "Z";
}


std::string xmlText(const std::string& text) {
  // A byte that starts no UTF-8 character becomes '?': the document stays well-formed.
  std::string out;
  for (const char ch : utf8::repaired(text, "?")) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Every control byte except tab is dropped, newline and carriage return included. Bytes
        // from 0x20 up pass through, among them DEL and the bytes above 0x7f.
        if (c >= 0x20 || c == '\t') out += ch;
    }
  }
  return out;
}

// Builds the document in one string; with a null start, neither the metadata nor any point gets a
// <time>.
GpxResult trackToGpx(const std::vector<TrackPoint>& points, const std::string& name, const UtcTime* start) {
  GpxResult result;
  std::string& doc = result.document;
  const std::string title = xmlText(name);
  doc +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"track2gpx\" xmlns=\"http://www.topografix.com/GPX/1/1\"\n"
      "     xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
      "     xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
      "http://www.topografix.com/GPX/1/1/gpx.xsd\">\n";
  doc += "  <metadata>\n    <name>" + title + "</name>\n";
  if (start) doc += "    <time>" + formatIsoTime(*start) + "</time>\n";
  doc += "  </metadata>\n  <trk>\n    <name>" + title + "</name>\n    <trkseg>\n";
  char line[160];
  for (const TrackPoint& p : points) {
    const double lat = latitudeDegrees(p.rawLatitude);
    const double lon = longitudeDegrees(p.rawLongitude);
    // Longitude is not range-checked here; only latitude must lie within the poles.
    if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(p.altitude) || !std::isfinite(p.elapsed) ||
        lat < -90.0 || lat > 90.0) {
      result.skipped++;
      continue;
    }
    // -0.000000 is valid but reads oddly in a map program's info panel.
    std::snprintf(line, sizeof line, "      <trkpt lat=\"%.6f\" lon=\"%.6f\">\n", lat == 0 ? 0.0 : lat,
                  lon == 0 ? 0.0 : lon);
    doc += line;
    // The altitude is in feet and is written in metres: 1000 ft gives <ele>304.80</ele>.
    std::snprintf(line, sizeof line, "        <ele>%.2f</ele>\n", p.altitude * 0.3048);
    doc += line;
    // Each point's time is start plus its elapsed seconds, rounded to the hundredth.
    if (start) doc += "        <time>" + formatIsoTime(addSeconds(*start, p.elapsed)) + "</time>\n";
    doc += "      </trkpt>\n";
    result.written++;
  }
  doc += "    </trkseg>\n  </trk>\n</gpx>\n";
  return result;
}

// ---- fixes ----

const char* const kGpxFixesTail = "    </trkseg>\n  </trk>\n</gpx>\n";

std::string gpxFixesHead(const std::string& name) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<gpx version=\"1.1\" creator=\"orvandel-host\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
         "  <trk>\n    <name>" + xmlText(name) + "</name>\n    <trkseg>\n";
}

std::string gpxFixPoint(const GpxFix& f) {
  char line[200];
  // fmod keeps the sign of its argument, giving a value in (-360, 360), and the two corrections
  // bring it into [-180, 180). So 190 becomes -170, -190 becomes 170, and 540 becomes -180.
  double lon = std::fmod(f.longitude, 360.0);
  if (lon >= 180.0) lon -= 360.0;
  if (lon < -180.0) lon += 360.0;
  // -0.0000000 is valid but reads oddly in a map program's info panel.
  std::snprintf(line, sizeof line, "      <trkpt lat=\"%.7f\" lon=\"%.7f\">\n", f.latitude == 0 ? 0.0 : f.latitude,
                lon == 0 ? 0.0 : lon);
  std::string s = line;
  if (f.hasElevation) {
    // The elevation is already in metres and is written to one decimal.
    std::snprintf(line, sizeof line, "        <ele>%.1f</ele>\n", f.elevationMetres);
    s += line;
  }
  s += "        <time>" + formatIsoTime(f.time) + "</time>\n";
  if (f.hasSpeed || f.hasCourse) {
    s += "        <extensions>";
    if (f.hasSpeed) {
      std::snprintf(line, sizeof line, "<speed>%.2f</speed>", f.speedMetresPerSecond);
      s += line;
    }
    if (f.hasCourse) {
      std::snprintf(line, sizeof line, "<course>%.1f</course>", f.courseDegrees);
      s += line;
    }
    s += "</extensions>\n";
  }
  return s + "      </trkpt>\n";
}

GpxFixFile::~GpxFixFile() {
  if (fd_ >= 0) ::close(fd_);
}

// A write may take only part of the text. The loop resumes at the first unwritten byte, retries
// after EINTR, and gives up on any other error or a zero return.
bool GpxFixFile::write(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool GpxFixFile::create(const std::string& path, const std::string& name) {
  // A file still open is closed without its closing tags before the new one replaces it.
  if (fd_ >= 0) ::close(fd_);
  // O_EXCL makes create fail with EEXIST when the path already exists, which lets a caller try the
  // next name. O_APPEND sends every write to the end of the file.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
  points_ = 0;
  return fd_ >= 0 && write(gpxFixesHead(name));
}

bool GpxFixFile::append(const GpxFix& fix) {
  if (fd_ < 0) return false;
  // With O_APPEND the offset after each successful write is the end of the file, so this is where
  // the new point begins.
  const off_t before = ::lseek(fd_, 0, SEEK_CUR);
  if (!write(gpxFixPoint(fix))) {
    // A disk that fills mid-point leaves the file as it was, ending after the
    // last whole point, so every reader still takes what was recorded.
    const int e = errno;
    if (before >= 0 && ::ftruncate(fd_, before) == 0) ::lseek(fd_, before, SEEK_SET);
    // errno is put back after ftruncate and lseek, so the caller's message reports the write's own
    // failure.
    errno = e;
    return false;
  }
  ++points_;
  return true;
}

bool GpxFixFile::finish() {
  if (fd_ < 0) return false;
  // Each of the three steps runs even when an earlier one failed. ok stays true only when all
  // three succeed, and the descriptor is given up either way.
  bool ok = write(kGpxFixesTail);
  ok = ::fsync(fd_) == 0 && ok;
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  return ok;
}
