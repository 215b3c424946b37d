/*
 * Turns measured exercises into key figures and writes a class's results three ways: a text table
 * of students by figures, JSON and CSV. figuresOf is the single source for all three. Called with
 * a class column and no record, it yields only the row labels; called with a student's exercise
 * and record, it yields each row's cell, JSON value and CSV rows. classRows builds the text table
 * as ClassRow rows first, then writeClassBands measures every column and prints the students in
 * bands that fit the width. A student whose flight could not be measured carries a problem string
 * instead of figures and is shown as such in every output.
 */
#include "debrief/debrief_class.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "debrief/debrief_output.h"
#include "debrief/flight_record.h"

namespace {

// True only for a finite number: v == v is false for NaN, so NaN and both infinities count as no
// value.
bool has(double v) { return v == v && std::isfinite(v); }

// Any non-finite value prints "-". Magnitudes of 1e9 or more switch to "%.4g" so the text stays
// short within the 64-byte buffer; for example 2.5e12 prints "2.5e+12".
std::string fmt(const char* format, double v) {
  if (!has(v)) return "-";
  char buf[64];
  // Adding 0.0 turns a negative zero into a positive one, so a tiny negative value never prints as
  // "-0.00".
  v += 0.0;  // no "-0"
  if (std::fabs(v) >= 1e9) std::snprintf(buf, sizeof buf, "%.4g", v);
  else std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// JSON has no NaN, so a missing value is written as the literal null.
std::string jsonNumber(double v, const char* format) { return has(v) ? fmt(format, v) : "null"; }

// One key figure of an exercise: the table's row label and cell, its JSON member
// and its CSV rows (a figure with several values, the laps' legs, has one each).
struct Figure {
  // label is the text table's row; an empty label puts the figure in no row of its own (classRows
  // skips it), while its JSON and CSV are still written.
  std::string label, cell;
  // json holds already encoded JSON text (a number, string, boolean, array or null), pasted in as
  // it stands.
  std::string metric, json;
  // Pairs of CSV metric name and value; the one-value figures have exactly one pair.
  std::vector<std::pair<std::string, std::string>> csv;
};

// The key figures of an exercise for its form; `d` measured on the student's
// record `r`, or, with r null, only the rows (the table's labels).
std::vector<Figure> figuresOf(const ExerciseDebrief& d, const DebriefReport* r, Standard standard) {
  // Which figures are pushed, and in what order, depends only on d.resolved, d.form and standard,
  // never on the values. The labels-only call and each student's call therefore line up index by
  // index, and classRows relies on that.
  std::vector<Figure> f;
  const bool values = r != nullptr;
  // Measured figures need both a record and a flown exercise; otherwise they show "-", null or an
  // empty CSV value but keep their rows.
  const bool flown = values && d.flown;
  // A number: the cell's text, JSON and CSV from one value (NaN: "-", null, empty).
  auto number = [&](const std::string& label, const std::string& metric, double v, const char* format,
                    const std::string& cell, bool shown) {
    // A figure that is not shown still takes its place, as NaN, so the positions stay aligned.
    if (!shown) v = kNoValue;
    // The cell text comes in separately, often at lower precision than JSON and CSV. A closest
    // approach of 1.234 NM shows "1.23" in the table but 1.234 in JSON.
    f.push_back({label, has(v) ? cell : "-", metric, jsonNumber(v, format), {{metric, has(v) ? fmt(format, v) : ""}}});
  };
  auto text = [&](const std::string& label, const std::string& metric, const std::string& v) {
    f.push_back({label, v.empty() ? "-" : v, metric, v.empty() ? "null" : jsonString(v), {{metric, v}}});
  };
  // An unresolved exercise yields one figure only: JSON false and CSV "0".
  if (!d.resolved) {
    text("not resolved", "resolved", "");
    f.back().json = "false";
    f.back().csv = {{"resolved", "0"}};
    return f;
  }
  // The generic text output is overwritten so that flown is a JSON boolean and a CSV 1/0, both
  // empty or null in the labels-only call.
  text("flown", "flown", values ? (d.flown ? "yes" : "no") : "");
  f.back().json = values ? (d.flown ? "true" : "false") : "null";
  f.back().csv = {{"flown", values ? (d.flown ? "1" : "0") : ""}};
  number("closest approach NM", "closest_nm", d.closest.nm, "%.3f", fmt("%.2f", d.closest.nm), values);
  // The side suffix comes from the sign of the extreme; zero gets none.
  auto side = [](double v, const char* pos, const char* neg) { return std::string(v > 0 ? pos : v < 0 ? neg : ""); };
  if (d.form == FormLine || d.form == FormHipp) {
    // The cell shows the size with a side letter, while JSON and CSV carry the signed extreme. An
    // extreme of -0.42 shows "0.42 L", and its JSON is -0.420.
    number("cross-track max NM", "cross_track_max_nm", d.crossTrack.extreme, "%.3f",
           fmt("%.2f", d.crossTrack.maxAbs) + side(d.crossTrack.extreme, " R", " L"), flown);
    number("cross-track rms NM", "cross_track_rms_nm", d.crossTrack.rms, "%.3f", fmt("%.2f", d.crossTrack.rms), flown);
    // Needle cells show only the size; the sign survives only in JSON and CSV.
    number("needle max deg", "angular_max_deg", d.angular.extreme, "%.2f", fmt("%.1f", d.angular.maxAbs), flown);
    number("needle rms deg", "angular_rms_deg", d.angular.rms, "%.2f", fmt("%.1f", d.angular.rms), flown);
  }
  if (d.form == FormHipp) {
    const HoldResult& h = d.holdResult;
    const HoldEntry& e = h.entry;
    std::string recommended = holdEntryName(e.recommended);
    // A boundary case reads as both entries, e.g. "direct/teardrop".
    if (e.alternative != HoldEntryKind::None) recommended += std::string("/") + holdEntryName(e.alternative);
    text("entry flown", "entry_flown", flown ? holdEntryName(e.flown) : "");
    text("entry recommended", "entry_recommended", flown ? recommended : "");
    number("laps", "laps", static_cast<double>(h.laps.size()), "%.0f", std::to_string(h.laps.size()), flown);
    // Each lap's inbound leg; "~" where the sparse track leaves it uncertain by more than 10 s.
    Figure legs{"inbound legs s (TRI " + fmt("%.0f", d.legTimeS) + ")", "", "inbound_legs_s", "", {}};
    std::string json;
    for (size_t k = 0; flown && k < h.laps.size(); ++k) {
      const Lap& lap = h.laps[k];
      // The "~" mark needs both a report flagged sparse and a leg uncertainty above 10 s. A NaN
      // uncertainty never marks the leg.
      const bool vague = r->sparse && has(lap.inboundLegUncertaintyS) && lap.inboundLegUncertaintyS > 10;
      legs.cell += (k ? "/" : "") + std::string(vague ? "~" : "") + fmt("%.0f", lap.inboundLegS);
      json += (k ? ", " : "") + jsonNumber(lap.inboundLegS, "%.2f");
      legs.csv.push_back({"lap" + std::to_string(k + 1) + ".inbound_leg_s", has(lap.inboundLegS) ? fmt("%.2f", lap.inboundLegS) : ""});
    }
    // With no laps, or nothing measured, the cell is "-" and the JSON is null rather than an empty
    // array.
    if (legs.cell.empty()) legs.cell = "-";
    legs.json = flown ? "[" + json + "]" : "null";
    f.push_back(legs);
  }
  if (d.form == FormAdme) {
    number("DME error max NM", "dme_error_max_nm", d.dmeError.extreme, "%.3f",
           fmt("%.2f", d.dmeError.maxAbs) + side(d.dmeError.extreme, " out", " in"), flown);
    number("DME error rms NM", "dme_error_rms_nm", d.dmeError.rms, "%.3f", fmt("%.2f", d.dmeError.rms), flown);
    number("outside +-1 NM s", "outside_s", d.outsideS, "%.1f", fmt("%.0f", d.outsideS), flown);
  }
  // Grading rows exist only when a standard was chosen, so their labels appear in every column's
  // figures alike.
  if (standard != Standard::None) {
    const Grade& g = d.grade;
    const bool graded = values && g.graded;
    std::string verdict = graded ? (g.within ? "within" : "outside") : "";
    text(std::string("verdict (") + standardName(standard) + ")", "verdict", verdict);
    // A failed verdict shows the exceedance count, "OUTSIDE 3". A graded exercise that was not
    // flown has within left false by gradeExercises, which gives "OUTSIDE not flown".
    if (graded && !g.within)
      f.back().cell = "OUTSIDE" + (d.flown ? " " + std::to_string(g.exceedances.size()) : std::string(" not flown"));
    // The count's cell is empty and its label is cleared on the next line. It adds no table row
    // (the verdict cell already carries the count), but it still gets its JSON member and CSV row.
    number("exceedances", "exceedances", static_cast<double>(g.exceedances.size()), "%.0f", "", graded && d.flown);
    f.back().label.clear();  // in the verdict's cell
  }
  return f;
}

// Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), so "Zoë" counts as 3
// characters. Longer strings are returned whole, never cut.
std::string pad(const std::string& s, size_t width) {
  // Cells are ASCII but for names; count UTF-8 characters, not bytes.
  size_t chars = 0;
  for (unsigned char c : s) chars += (c & 0xc0) != 0x80;
  return s + std::string(width > chars ? width - chars : 0, ' ');
}

}  // namespace

bool isStudentName(const std::string& name) {
  // Accepts only ASCII letters, digits, '-' and '_'; an empty name fails.
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '-' || c == '_')) return false;
  return true;
}

// Any error opening or stepping through the folder ends the listing quietly with the names found
// so far; an unreadable folder gives an empty list. The names are sorted so the students' columns
// come in a stable order.
std::vector<std::string> classStudents(const std::string& classFolder) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(classFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The name is checked first; an entry whose type cannot be read counts as not a folder.
    if (isStudentName(name) && it->is_directory(ec)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// The class table is built as rows first and printed in bands after, so that the
// widths of every column are known before the first line is written.
struct ClassRow {
  std::string label;
  // Heading rows carry no cells and are printed across the whole width.
  bool heading = false;          // a line of its own (an exercise), not a row of cells
  // Every non-heading row must hold exactly one cell per student, because writeClassBands indexes
  // cells[s] directly.
  std::vector<std::string> cells;  // one per student
};

// Rows: the record, then each exercise's heading and its figures.
std::vector<ClassRow> classRows(const ClassReport& c) {
  // Rows 0 and 1 are the record and the point count; an unmeasured student gets "UNREADABLE" and
  // "-" there.
  std::vector<ClassRow> rows;
  rows.push_back({"record", false, {}});
  rows.push_back({"points", false, {}});
  for (const ClassStudent& s : c.students) {
    rows[0].cells.push_back(s.problem.empty() ? s.report.record : "UNREADABLE");
    rows[1].cells.push_back(s.problem.empty() ? std::to_string(s.report.points) : "-");
  }
  for (size_t e = 0; e < c.exercises.size(); ++e) {
    const ExerciseDebrief& col = c.exercises[e];
    rows.push_back({exerciseHeading(col), true, {}});
    if (!col.resolved) {
      rows.push_back({"not resolved: " + (col.unresolvedReason.empty() ? std::string("no geometry") : col.unresolvedReason),
                      true, {}});
      continue;
    }
    // The labels come from the class's column with no record; first marks where this exercise's
    // figure rows begin, so each student's cells land in the same rows.
    const std::vector<Figure> labels = figuresOf(col, nullptr, c.standard);
    const size_t first = rows.size();
    for (const Figure& f : labels)
      if (!f.label.empty()) rows.push_back({"  " + f.label, false, {}});
    for (const ClassStudent& s : c.students) {
      std::vector<Figure> figs;
      // A student with a problem, or with fewer exercises, leaves figs empty, so each of these
      // rows gets "-" and its cell count stays equal to the student count.
      if (s.problem.empty() && e < s.report.exercises.size()) figs = figuresOf(s.report.exercises[e], &s.report, c.standard);
      size_t k = first;
      for (size_t i = 0; i < labels.size(); ++i) {
        // Empty labels are skipped at the same index for the student as for the labels, which
        // keeps each cell under its own row.
        if (labels[i].label.empty()) continue;
        rows[k++].cells.push_back(i < figs.size() ? figs[i].cell : "-");
      }
    }
  }
  return rows;
}

// Bands of students that fit the width, each with the labels again.
void writeClassBands(std::FILE* out, const ClassReport& c, const std::vector<ClassRow>& rows, size_t width) {
  // The label width is measured in bytes over non-heading rows; headings are printed unpadded and
  // may run longer.
  size_t labelWidth = 0;
  for (const ClassRow& r : rows)
    if (!r.heading) labelWidth = std::max(labelWidth, r.label.size());
  std::vector<size_t> widths;
  for (size_t s = 0; s < c.students.size(); ++s) {
    // The column width is the widest of the name and the student's cells, in bytes.
    size_t w = c.students[s].name.size();
    for (const ClassRow& r : rows)
      if (!r.heading) w = std::max(w, r.cells[s].size());
    widths.push_back(w);
  }
  for (size_t from = 0; from < c.students.size();) {
    size_t to = from, used = labelWidth;
    while (to < c.students.size() && (to == from || used + 2 + widths[to] <= width)) used += 2 + widths[to++];
    std::string line = pad("", labelWidth);
    for (size_t s = from; s < to; ++s) line += "  " + pad(c.students[s].name, widths[s]);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // Each band opens with a blank line and the students' names, then repeats every row label and
    // heading.
    std::fprintf(out, "\n%s\n", line.c_str());
    for (const ClassRow& r : rows) {
      if (r.heading) {
        std::fprintf(out, "%s\n", r.label.c_str());
        continue;
      }
      line = pad(r.label, labelWidth);
      for (size_t s = from; s < to; ++s) line += "  " + pad(r.cells[s], widths[s]);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      std::fprintf(out, "%s\n", line.c_str());
    }
    from = to;
  }
}

}  // namespace

// With no students only the heading lines are written. Otherwise the students who could not be
// measured are listed under the table with their reasons.
void writeClassText(std::FILE* out, const ClassReport& c, size_t width) {
  std::fprintf(out, "CLASS DEBRIEF of %s: %zu student%s\n", c.folder.c_str(), c.students.size(),
               c.students.size() == 1 ? "" : "s");
  std::fprintf(out, "exercises: %s\n", c.title.c_str());
  if (c.standard != Standard::None) std::fprintf(out, "%s\n", standardLine(c.standard, c.minDurationS).c_str());
  if (c.students.empty()) return;
  writeClassBands(out, c, classRows(c), width);
  bool any = false;
  for (const ClassStudent& s : c.students) {
    if (s.problem.empty()) continue;
    if (!any) std::fprintf(out, "\nnot measured:\n");
    any = true;
    std::fprintf(out, "  %s: %s\n", s.name.c_str(), s.problem.c_str());
  }
}

// The JSON is written piecewise: each array element after the first is preceded by a comma, and a
// closing bracket gets its own newline only when the array has elements.
void writeClassJson(std::FILE* out, const ClassReport& c) {
  std::fprintf(out, "{\"class\": %s, \"title\": %s", jsonString(c.folder).c_str(), jsonString(c.title).c_str());
  if (c.standard != Standard::None) std::fprintf(out, ", \"standard\": %s", jsonString(standardName(c.standard)).c_str());
  std::fprintf(out, ", \"exercises\": [");
  for (size_t e = 0; e < c.exercises.size(); ++e) {
    const ExerciseDebrief& d = c.exercises[e];
    // The exercises array describes the class's columns as resolved; an unresolved one adds its
    // reason.
    std::fprintf(out, "%s\n  {\"index\": %d, \"form\": %s, \"navaid\": %s, \"heading\": %s", e ? "," : "", d.index,
                 jsonString(formCode(d.form)).c_str(), jsonString(d.navaidId).c_str(),
                 jsonString(exerciseHeading(d)).c_str());
    if (!d.resolved) std::fprintf(out, ", \"resolved\": false, \"reason\": %s", jsonString(d.unresolvedReason).c_str());
    std::fprintf(out, "}");
  }
  std::fprintf(out, "%s], \"students\": [", c.exercises.empty() ? "" : "\n");
  for (size_t i = 0; i < c.students.size(); ++i) {
    const ClassStudent& s = c.students[i];
    std::fprintf(out, "%s\n  {\"name\": %s", i ? "," : "", jsonString(s.name).c_str());
    if (!s.problem.empty()) {
      // An unmeasured student gets only a name and an error member, no figures.
      std::fprintf(out, ", \"error\": %s}", jsonString(s.problem).c_str());
      continue;
    }
    const DebriefReport& r = s.report;
    std::fprintf(out, ", \"track\": %s, \"record\": %s, \"points\": %zu", jsonString(r.trackName).c_str(),
                 jsonString(r.record).c_str(), r.points);
    // start_utc appears only when the record has real times and at least one track point.
    if (r.hasUtc && !r.track.empty()) std::fprintf(out, ", \"start_utc\": %s", jsonString(utcText(r.track.front().utc)).c_str());
    std::fprintf(out, ", \"exercises\": [");
    for (size_t e = 0; e < r.exercises.size(); ++e) {
      const ExerciseDebrief& d = r.exercises[e];
      std::string m = "{\"index\": " + std::to_string(d.index) + ", \"form\": " + jsonString(formCode(d.form));
      // Each figure becomes a member named by its metric, holding its prepared JSON text.
      for (const Figure& f : figuresOf(d, &r, c.standard)) m += ", \"" + f.metric + "\": " + f.json;
      std::fprintf(out, "%s\n    %s}", e ? "," : "", m.c_str());
    }
    std::fprintf(out, "%s]}", r.exercises.empty() ? "" : "\n  ");
  }
  std::fprintf(out, "%s]}\n", c.students.empty() ? "" : "\n");
}

void writeClassCsv(std::FILE* out, const ClassReport& c) {
  // A long format with one row per value; an unmeasured student writes a single error row, and the
  // record and point-count rows leave index, form and navaid empty.
  std::fprintf(out, "student,index,form,navaid,metric,value\n");
  for (const ClassStudent& s : c.students) {
    const std::string name = csvField(s.name);
    if (!s.problem.empty()) {
      std::fprintf(out, "%s,,,,error,%s\n", name.c_str(), csvField(s.problem).c_str());
      continue;
    }
    std::fprintf(out, "%s,,,,record,%s\n", name.c_str(), csvField(s.report.record).c_str());
    std::fprintf(out, "%s,,,,points,%zu\n", name.c_str(), s.report.points);
    for (const ExerciseDebrief& d : s.report.exercises) {
      const std::string lead =
          name + "," + std::to_string(d.index) + "," + formCode(d.form) + "," + csvField(d.navaidId) + ",";
      for (const Figure& f : figuresOf(d, &s.report, c.standard))
        for (const auto& row : f.csv) std::fprintf(out, "%s%s,%s\n", lead.c_str(), row.first.c_str(), csvField(row.second).c_str());
    }
  }
}
