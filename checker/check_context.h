// What the checker's passes share: the file as the viewer read it, the
// diagnostics made so far, and the names and words every pass uses. The passes
// (declared at the end) each check one aspect of the file; checkExercises runs
// them in a fixed order, which is the order of same-line diagnostics.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "checker/exercise_check.h"
#include "checker/navaid_finder.h"

namespace checker {

// ---- names

std::string elementName(int32_t number);        // DATA07
std::string keyPath(const ExerciseKey& key);    // FORM:TURN
const ExerciseKey& keyOf(ExerciseKeyId id);

// DATA followed by digits only: the number, or -1. Numbers past what the loader
// can reach are clamped; they are never read all the same.
int64_t exerciseNumber(const std::string& name);
// Past this an element number is beyond any file the loader could read to.
constexpr int64_t kUnreachable = 100000000;

enum class Form { Line, Hipp, Rely, Coor, Adme, Unknown };

Form formOf(const IfrExercise& e);  // the form the loader gave the entry
const char* formWords(Form f);      // "a HIPP (holding pattern)"
// The keys each form uses; the navaid's identifier, type and name and FORM:TYPE
// are checked for every form on their own.
bool formUses(Form f, ExerciseKeyId id);

// ---- texts

bool hasOuterBlank(const std::string& t);
std::string trimmed(const std::string& t);
std::string upper(std::string t);
// " (the viewer does not trim ...)" when the text has a blank around it, else "".
std::string blankHint(const std::string& text);
// " (did you mean X?)" for the nearest of `known` within a few edits, ignoring case.
std::string didYouMean(const std::string& written, const std::vector<std::string>& known);
// The same, or when none is close, the list of what is known there.
std::string nearestKnown(const std::string& written, const std::vector<std::string>& known, const std::string& where);

struct LineIndex {
  std::vector<size_t> starts;
  explicit LineIndex(const std::string& text);
  int32_t lineOf(size_t offset) const;
};

// ---- the state of one check

class CheckContext {
 public:
  explicit CheckContext(const CheckedFile& f);

  void add(int32_t line, Severity s, const std::string& element, const std::string& key, const std::string& message);
  // Every diagnostic, sorted by line (stable: same-line ones in the order made).
  std::vector<Diagnostic> finish();

  int32_t recordOf(const XmlPlace& place) const;  // the element record at a place, or -1
  // A leaf given twice in one element: a warning at the first, which the later one overrides.
  void noteDuplicateLeaf(std::map<std::string, int32_t>& seen, const XmlElementRecord& c, const std::string& element,
                         const std::string& key);

  const CheckedFile& file;
  const XmlDocument& doc;
  const std::vector<XmlElementRecord>& records;
  const LineIndex lines;
  std::map<int32_t, int32_t> recordAt;  // place.begin -> record index
  std::set<int32_t> lossIn;             // records holding text the reader never reached
  std::map<std::array<std::string, 3>, std::vector<NavaidRef>> suggestions;  // by type, identifier, name
  int errors = 0;

 private:
  std::vector<Diagnostic> out_;
};

// One exercise as the loader read it (its reading made a table entry), for the
// passes over its keys.
struct ExerciseScope {
  ExerciseScope(CheckContext& c, const ExerciseReading& r, size_t readingIndex, const XmlNode* element);

  int32_t line(ExerciseKeyId id) const;  // of the key, else of its group, else of the element
  void diag(ExerciseKeyId id, Severity s, const std::string& message) const;
  // A key missing because the reader stopped early has its error already.
  void missing(ExerciseKeyId id, const std::string& words) const;
  void unused(ExerciseKeyId id) const;

  CheckContext& ctx;
  const ExerciseReading& reading;
  size_t index;          // of the reading in the load log
  const XmlNode* node;   // the exercise element, or null
  const IfrExercise& entry;  // its first table entry
  Form form;
  std::string label;  // DATA07
  bool lostText;      // the reader stopped inside the element
};

// ---- the passes

// Every '<' that starts an element the reader did not report (check_unread.cpp).
void checkUnread(CheckContext& c);
// The top element (check_structure.cpp); false when no exercise can be read.
bool checkTop(CheckContext& c);
// Children of the top element(s): the title, exercise elements, and anything else.
void checkTopChildren(CheckContext& c);
// The groups and keys inside one exercise element (check_elements.cpp).
void checkElement(CheckContext& c, const XmlNode& exercise, const std::string& label);
// One exercise: its form, numbers and texts (check_keys.cpp), navaid
// (check_navaids.cpp), coordinates, arc and distances (check_coordinates.cpp).
void checkKeys(CheckContext& c, const ExerciseReading& r, size_t index, const XmlNode* node);
void checkNavaid(const ExerciseScope& x);
void checkCoordinate(const ExerciseScope& x, ExerciseKeyId id);
void checkArc(const ExerciseScope& x);
void checkDistance(const ExerciseScope& x);

}  // namespace checker
