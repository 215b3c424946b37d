// One exercise as the loader read it: its form, the numbers the form uses (and
// those it ignores), and the texts of the form. The navaid, the coordinates, the
// arc and the distances have passes of their own, called from here in order.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "checker/check_context.h"
#include "checker/check_text.h"
#include "geodata/great_circle.h"

namespace checker {

namespace {

using checktext::number;
using checktext::quoted;

// A missing FORM:TYPE falls back to LINE; any other text the loader did not recognise makes the
// form Unknown, and then the exercise draws nothing.
void checkForm(const ExerciseScope& x) {
  const ExerciseKeyRead& formKey = x.reading.keys[KeyFormType];
  if (!formKey.found) {
    x.missing(KeyFormType, "the viewer draws a LINE (navaid point)");
  } else if (x.form == Form::Unknown) {
    x.diag(KeyFormType, Severity::Error,
           quoted(formKey.text) + " is not LINE, HIPP, RELY, COOR or ADME: the viewer draws nothing for this exercise" +
               blankHint(formKey.text) + didYouMean(formKey.text, {"LINE", "HIPP", "RELY", "COOR", "ADME"}));
  }
}

// These are the words used when a number key is absent; QDM and USER distance read differently for
// a hold or an arc.
std::string defaultWords(ExerciseKeyId id, Form form) {
  switch (id) {
    case KeyQdm: return form == Form::Hipp ? "the viewer uses 0: the inbound course is 000" : "the viewer uses 0";
    case KeyQdr: return "the viewer uses 0";
    case KeyTri: return "the viewer uses 1: legs of one minute";
    case KeyIasMax: return "the viewer uses 220 kt";
    case KeyUserDst:
      return form == Form::Adme ? "the viewer uses 0: the arc shrinks onto the navaid"
                                : "the viewer uses 0: the waypoint sits on the navaid";
    case KeyUserHeading: return "the viewer uses 0: the waypoint lies north of the navaid (magnetic)";
    default: return "the viewer uses its default";
  }
}

// True when the text is a plain number of the key's kind; otherwise what the getter made of it.
bool plainNumber(const ExerciseKey& key, const std::string& text, const ExerciseReading& r, size_t index,
                 std::string* problem) {
  bool whole = false, read = false;
  double value = 0;
  // The text is parsed as the getter's own type, int, float or double, so the value reported is
  // the value that type holds; it is then widened to double.
  if (key.getter == ExerciseGetter::Int) {
    int32_t v = 0;
    read = xmlExtractNumber(text, v, &whole);
    value = v;
  } else if (key.getter == ExerciseGetter::Float) {
    float v = 0;
    read = xmlExtractNumber(text, v, &whole);
    value = v;
  } else {
    read = xmlExtractNumber(text, value, &whole);
  }
  // The raw value is what the message shows the viewer keeping after a failed parse; for the first
  // reading, index 0, the message says 0 instead.
  const double kept = rawNumber(r.raw, key.id);
  if (!read) {
    *problem = quoted(text) + " is not a number; the viewer keeps " +
               (index == 0 ? "0 (nothing was read before)" : "the previous exercise's value, " + number(kept));
    return false;
  }
  // A text only partly read, such as "12,5", gives a number but not a whole one; a comma gets the
  // decimal-point hint, and an Int key otherwise gets the whole-number hint.
  if (!whole) {
    std::string hint;
    if (text.find(',') != std::string::npos) hint = " (the decimal point is '.')";
    else if (key.getter == ExerciseGetter::Int) hint = " (a whole number is expected)";
    *problem = quoted(text) + " is not a plain number; the viewer reads " + number(value) + hint;
    return false;
  }
  return true;
}

// The branches are exclusive, so at most one warning is given. Bearings may run from 0 to 360
// inclusive: 370 is warned about and shown wrapped.
void rangeCheck(const ExerciseScope& x, ExerciseKeyId id, double v) {
  const bool bearing = id == KeyQdm || id == KeyQdr || id == KeyUserHeading;
  if (bearing && (v < 0 || v > 360)) {
    x.diag(id, Severity::Warning, number(v) + " is outside 0 to 360; the viewer draws it as " + number(wrap360(v)));
  } else if (id == KeyTri && (v < 0.5 || v > 5)) {
    x.diag(id, Severity::Warning,
           number(v) + " minutes is no practical leg time (0.5 to 5)" +
               (v <= 0 ? "; the viewer draws legs of no length" : ""));
  } else if (id == KeyIasMax && (v < 50 || v > 400)) {
    x.diag(id, Severity::Warning,
           number(v) + " kt is no practical holding speed (50 to 400)" +
               (v <= 0 ? "; the viewer draws legs of no length" : ""));
  } else if (id == KeyUserDst && v == 0) {
    x.diag(id, Severity::Warning,
           number(v) + " NM: " +
               (x.form == Form::Adme ? "the arc shrinks onto the navaid" : "the waypoint sits on the navaid"));
  }
}

// The viewer goes a negative distance backwards: the waypoints lie that far on
// the reciprocal bearings, and an arc keeps its clockwise order there.
void negativeDistance(const ExerciseScope& x) {
  const ExerciseReading& r = x.reading;
  const double v = r.raw.userDistance;
  // Written as !(v < 0) so that zero, positive values and NaN all return.
  if (!(v < 0)) return;
  const std::string away = number(-v) + " NM from the navaid";
  auto reciprocal = [](double bearing) { return number(wrap360(bearing + 180)); };
  if (x.form == Form::Adme) {
    const IfrExerciseSet& set = *x.ctx.file.set;
    // Clamped as in checkArc, because lastEntry may lie past the table.
    const int32_t last = std::min(r.lastEntry, set.count() - 1);
    const double from = set.entry(r.firstEntry).userHeading, to = set.entry(last).userHeading;
    x.diag(KeyUserDst, Severity::Warning,
           number(v) + " NM: the viewer goes backwards and draws the arc " + away +
               " on the reciprocal bearings, clockwise from " + reciprocal(from) + " to " + reciprocal(to) +
               ", not from " + number(wrap360(from)) + " to " + number(wrap360(to)));
  } else {
    const double heading = r.raw.userHeading;
    x.diag(KeyUserDst, Severity::Warning,
           number(v) + " NM: the viewer goes backwards and puts the waypoint " + away + " on the reciprocal bearing " +
               reciprocal(heading) + ", not on " + number(wrap360(heading)));
  }
}

// A number key the form uses: there, a plain number, in range.
void checkUsedNumber(const ExerciseScope& x, ExerciseKeyId id) {
  const ExerciseKeyRead& k = x.reading.keys[id];
  // A missing key gets the form's default words; a bad text stops before the range check, which
  // reads the loader's raw value and not the text.
  if (!k.found) {
    x.missing(id, defaultWords(id, x.form));
    return;
  }
  std::string problem;
  if (!plainNumber(keyOf(id), k.text, x.reading, x.index, &problem)) {
    x.diag(id, Severity::Error, problem);
    return;
  }
  rangeCheck(x, id, rawNumber(x.reading.raw, id));
  // A negative distance is explained only once the number has parsed cleanly.
  if (id == KeyUserDst) negativeDistance(x);
}

// The numbers: the ones this form uses, then the ones it ignores.
void checkNumbers(const ExerciseScope& x) {
  // This fixed order is the order of same-line diagnostics.
  for (ExerciseKeyId id : {KeyQdm, KeyQdr, KeyTri, KeyIasMax, KeyUserDst, KeyUserHeading}) {
    const ExerciseKeyRead& k = x.reading.keys[id];
    if (formUses(x.form, id)) {
      checkUsedNumber(x, id);
    } else if (k.found && std::strcmp(keyOf(id).group, "FORM") == 0) {
      x.unused(id);
    } else if (k.found && id == KeyQdr && x.form == Form::Hipp) {
      // For a hold, the entry's qdr is compared with what the file gives, and a difference is
      // warned about.
      const double reciprocal = x.entry.qdr;
      double given = 0;
      bool whole = false;
      if (xmlExtractNumber(k.text, given, &whole) && std::fabs(wrap360(given) - wrap360(reciprocal)) > 1e-9)
        x.diag(id, Severity::Warning,
               number(given) + " is not used by a holding pattern: the outbound leg follows QDM - 180 = " +
                   number(reciprocal));
    }
  }
}

// The texts of the form: a hold's turn, a fix's coordinates.
void checkFormTexts(const ExerciseScope& x) {
  const ExerciseReading& r = x.reading;
  if (x.form == Form::Hipp) {
    const ExerciseKeyRead& turn = r.keys[KeyTurn];
    // Only exact "LEFT" or "RIGHT" is accepted; the trimmed upper-case word serves only to choose
    // the hint, so "left" gets "write LEFT in capitals".
    const std::string word = upper(trimmed(turn.text));
    if (!turn.found)
      x.missing(KeyTurn, "the hold turns right");
    else if (turn.text != "LEFT" && turn.text != "RIGHT")
      x.diag(KeyTurn, Severity::Error,
             quoted(turn.text) + " is not LEFT; the hold turns right" + blankHint(turn.text) +
                 (word == "LEFT"    ? " (write LEFT in capitals)"
                  : word == "RIGHT" ? " (as meant, but write RIGHT in capitals)"
                                    : ""));
  } else if (r.keys[KeyTurn].found) {
    x.unused(KeyTurn);
  }
  // Coordinates are checked only in COOR; in any other form a coordinate key that is present is
  // reported as unused.
  for (ExerciseKeyId id : {KeyUserLat, KeyUserLon}) {
    if (x.form == Form::Coor)
      checkCoordinate(x, id);
    else if (r.keys[id].found)
      x.unused(id);
  }
}

}  // namespace

void checkKeys(CheckContext& c, const ExerciseReading& r, size_t index, const XmlNode* node) {
  // A reading whose first entry lies past the table has no entry, so nothing is checked.
  if (r.firstEntry >= c.file.set->count()) return;
  const ExerciseScope x(c, r, index, node);
  checkForm(x);
  checkNavaid(x);
  // The form and the navaid are checked even for an Unknown form; the passes after this need a
  // known form.
  if (x.form == Form::Unknown) return;
  checkNumbers(x);
  checkFormTexts(x);
  if (x.form == Form::Adme) checkArc(x);
  checkDistance(x);
}

}  // namespace checker
