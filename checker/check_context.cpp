/*
 * Shared helpers and per-file state for one configuration check. They name exercise elements and
 * keys, trim and upper-case text, suggest close matches and index the file's lines. CheckContext
 * collects diagnostics and returns them sorted by line. ExerciseScope ties one exercise reading to
 * its XML node and its entry, so that diag, missing and unused report at the line of the key, else
 * of its group, else of the element.
 */
#include "checker/check_context.h"

#include <algorithm>
#include <cstdio>

#include "checker/check_text.h"

namespace checker {

// ---------------------------------------------------------------- names

std::string elementName(int32_t number) {
  char buf[24];
  // %02d pads to two digits: 7 gives DATA07, and 123 gives DATA123.
  std::snprintf(buf, sizeof buf, "DATA%02d", number);
  return buf;
}

std::string keyPath(const ExerciseKey& key) { return std::string(key.group) + ":" + key.name; }

const ExerciseKey& keyOf(ExerciseKeyId id) { return kExerciseKeys[id]; }

// The reverse of elementName: it needs DATA followed by at least one character, all digits, and
// gives -1 otherwise. The value is capped at INT32_MAX as it builds, so a long run of digits
// cannot overflow. DATA07 gives 7.
int64_t exerciseNumber(const std::string& name) {
  if (name.size() < 5 || name.compare(0, 4, "DATA") != 0) return -1;
  int64_t n = 0;
  for (size_t i = 4; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    n = std::min<int64_t>(n * 10 + (name[i] - '0'), INT32_MAX);
  }
  return n;
}

Form formOf(const IfrExercise& e) {
  switch (e.form) {
    case FormLine: return Form::Line;
    case FormHipp: return Form::Hipp;
    case FormRely: return Form::Rely;
    case FormCoor: return Form::Coor;
    case FormAdme: return Form::Adme;
    default: return Form::Unknown;
  }
}

const char* formWords(Form f) {
  switch (f) {
    case Form::Line: return "a LINE (navaid point)";
    case Form::Hipp: return "a HIPP (holding pattern)";
    case Form::Rely: return "a RELY (waypoint by bearing and distance)";
    case Form::Coor: return "a COOR (waypoint by coordinates)";
    case Form::Adme: return "an ADME (DME arc)";
    default: return "this";
  }
}

// A key not listed is used by no form, and an unknown form uses none of them.
bool formUses(Form f, ExerciseKeyId id) {
  switch (id) {
    case KeyQdm: return f != Form::Unknown;
    case KeyQdr: return f == Form::Line || f == Form::Rely || f == Form::Coor || f == Form::Adme;
    case KeyTurn:
    case KeyTri:
    case KeyIasMax: return f == Form::Hipp;
    case KeyUserDst: return f == Form::Rely || f == Form::Adme;
    case KeyUserHeading: return f == Form::Rely;
    case KeyUserLon:
    case KeyUserLat: return f == Form::Coor;
    default: return false;
  }
}

// ---------------------------------------------------------------- texts

bool hasOuterBlank(const std::string& t) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  return !t.empty() && (blank(t.front()) || blank(t.back()));
}

// Strips spaces, tabs and line breaks at both ends; an all-blank string gives an empty one.
std::string trimmed(const std::string& t) {
  const size_t b = t.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return t.substr(b, t.find_last_not_of(" \t\r\n") - b + 1);
}

std::string upper(std::string t) {
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return t;
}

std::string blankHint(const std::string& text) {
  return hasOuterBlank(text) ? " (the viewer does not trim the blank or line break around it)" : "";
}

// Prefers a did-you-mean suggestion. Failing that, it lists every known name, for example " (where
// holds A, B)" with where's text.
std::string nearestKnown(const std::string& written, const std::vector<std::string>& known, const std::string& where) {
  const std::string near = didYouMean(written, known);
  if (!near.empty()) return near;
  std::string list;
  for (size_t i = 0; i < known.size(); ++i) list += (i ? ", " : "") + known[i];
  return " (" + where + " holds " + list + ")";
}

std::string didYouMean(const std::string& written, const std::vector<std::string>& known) {
  const std::string w = upper(trimmed(written));
  std::string best;
  // Starting at 4, above any limit, lets the first candidate within its limit be taken. Later
  // candidates win only at a strictly smaller distance, so ties keep the earlier known name. The
  // limit is a third of the candidate's length, clamped to 1..3: a 4-letter name allows 1 edit, a
  // 12-letter one 3.
  size_t bestDistance = 4;
  for (const std::string& k : known) {
    const size_t limit = std::min<size_t>(3, std::max<size_t>(1, k.size() / 3));
    const size_t d = checktext::editDistance(w, k, limit);
    if (d <= limit && d < bestDistance) {
      best = k;
      bestDistance = d;
    }
  }
  return best.empty() ? "" : " (did you mean " + best + "?)";
}

LineIndex::LineIndex(const std::string& text) {
  starts.push_back(0);
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
}

int32_t LineIndex::lineOf(size_t offset) const {
  return static_cast<int32_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin());
}

// ---------------------------------------------------------------- the state of one check

CheckContext::CheckContext(const CheckedFile& f)
    : file(f), doc(f.config.document), records(f.config.document.elements), lines(f.text) {
  // Maps each record's starting place to its index for recordOf; if two records share a start, the
  // later index stays.
  for (size_t i = 0; i < records.size(); ++i) recordAt[records[i].place.begin] = static_cast<int32_t>(i);
}

void CheckContext::add(int32_t line, Severity s, const std::string& element, const std::string& key,
                       const std::string& message) {
  // Element and key come from the file's names: shown as any other text of it.
  out_.push_back({line, s, checktext::display(element), checktext::display(key), message});
  if (s == Severity::Error) ++errors;
}

std::vector<Diagnostic> CheckContext::finish() {
  // A stable sort keeps the diagnostics of one line in the order they were added.
  std::stable_sort(out_.begin(), out_.end(), [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
  return out_;
}

int32_t CheckContext::recordOf(const XmlPlace& place) const {
  auto it = recordAt.find(place.begin);
  return it == recordAt.end() ? -1 : it->second;
}

// On a repeated key, the warning goes on the earlier line and the remembered line then moves to
// the repeat. A third occurrence therefore warns at the second's line.
void CheckContext::noteDuplicateLeaf(std::map<std::string, int32_t>& seen, const XmlElementRecord& c,
                                     const std::string& element, const std::string& key) {
  auto it = seen.find(key);
  if (it != seen.end()) {
    add(it->second, Severity::Warning, element, key,
        "given again at line " + std::to_string(c.place.line) + "; the viewer uses the later one");
    it->second = c.place.line;
  } else {
    seen[key] = c.place.line;
  }
}

// entry is the set's entry at the reading's firstEntry. lostText is true only when there is a node
// and its record index, -1 for an unknown place, is in lossIn.
ExerciseScope::ExerciseScope(CheckContext& c, const ExerciseReading& r, size_t readingIndex, const XmlNode* element)
    : ctx(c),
      reading(r),
      index(readingIndex),
      node(element),
      entry(c.file.set->entry(r.firstEntry)),
      form(formOf(entry)),
      label(elementName(r.number)),
      lostText(element != nullptr && c.lossIn.count(c.recordOf(element->place)) != 0) {}

// Falls back step by step: without a node it gives 0, without the group the element's line, and
// without the leaf the group's line.
int32_t ExerciseScope::line(ExerciseKeyId id) const {
  if (node == nullptr) return 0;
  const ExerciseKey& key = keyOf(id);
  const XmlNode* group = node->findChild(key.group);
  if (group == nullptr) return node->place.line;
  auto it = group->leaves.find(key.name);
  return it == group->leaves.end() ? group->place.line : it->second.place.line;
}

void ExerciseScope::diag(ExerciseKeyId id, Severity s, const std::string& message) const {
  ctx.add(line(id), s, label, keyPath(keyOf(id)), message);
}

// Stays silent for an element whose text was lost, since the key's absence cannot be judged there.
void ExerciseScope::missing(ExerciseKeyId id, const std::string& words) const {
  if (!lostText) diag(id, Severity::Warning, "missing; " + words);
}

void ExerciseScope::unused(ExerciseKeyId id) const {
  diag(id, Severity::Warning, std::string("not used by ") + formWords(form) + " exercise; the viewer ignores it");
}

}  // namespace checker
