#include "checker/exercise_check.h"

#include <nlohmann/json.hpp>

#include "checker/check_context.h"

CheckedFile::CheckedFile(const std::string& fileText, const std::vector<NavaidRecord>& vors,
                         const std::vector<NavaidRecord>& ndbs, bool loaded)
    : text(fileText), navaidsLoaded(loaded) {
  config.document.recordElements = true;
  config.readText(text);
  set = std::make_unique<IfrExerciseSet>(config, &log, nullptr);
  navaids = usableNavaids(vors, ndbs);
  set->resolve(vors, ndbs);
  const int32_t n = set->count();
  drawn.assign(static_cast<size_t>(n), 0);
  located.assign(static_cast<size_t>(n), -1);
  for (int32_t i = 0; i < n; ++i) drawn[i] = set->entry(i).geometryValid;
  // The same lookup resolve() makes, for every entry: where it stopped, and the
  // positions of the entries it never reached.
  for (int32_t i = 0; i < n; ++i) {
    const NavaidClass type = navaidClass(set->entry(i));
    if (type == NavaidClass::Rejected) {
      if (firstFailure < 0) firstFailure = i;
      continue;
    }
    if (type == NavaidClass::User) {
      located[i] = 1;
      if (!drawn[i]) {
        set->entry(i).variation = 0;
        set->computeGeometry(i);
      }
      continue;
    }
    if (drawn[i] || set->findNavaid(type == NavaidClass::Vor ? vors : ndbs, i)) {
      located[i] = 1;
      if (!drawn[i]) set->computeGeometry(i);
    } else {
      located[i] = 0;
      if (firstFailure < 0) firstFailure = i;
    }
  }
}

const XmlNode* CheckedFile::exerciseNode(int32_t number) const {
  if (config.document.root.name != "DATA") return nullptr;
  return config.document.root.findChild(checker::elementName(number));
}

// The passes in their order: the order of diagnostics on one line.
std::vector<Diagnostic> checkExercises(const CheckedFile& file) {
  using namespace checker;
  CheckContext c(file);
  if (file.text.empty()) {
    c.add(0, Severity::Error, "", "", "the file is empty; the viewer shows no exercise");
    return c.finish();
  }
  checkUnread(c);
  if (!checkTop(c)) return c.finish();
  checkTopChildren(c);
  for (size_t r = 0; r < file.log.readings.size(); ++r) {
    const ExerciseReading& reading = file.log.readings[r];
    const XmlNode* node = file.exerciseNode(reading.number);
    if (node) checkElement(c, *node, elementName(reading.number));
    if (!reading.endOfList) checkKeys(c, reading, r, node);
  }
  if (file.set->count() == 0 && c.errors == 0)
    c.add(c.doc.root.place.line, Severity::Error, "DATA", "",
          "no exercise is read (the viewer prints NO IFR EXERCISES XML FILE FOUND); the first is DATA00");
  return c.finish();
}

std::string formatDiagnostic(const std::string& file, const Diagnostic& d) {
  std::string s = file + ":";
  if (d.line > 0) s += std::to_string(d.line) + ":";
  s += d.severity == Severity::Error ? " error: " : " warning: ";
  if (!d.element.empty()) s += d.element + (d.key.empty() ? ": " : " ");
  if (!d.key.empty()) s += d.key + ": ";
  return s + d.message;
}

std::string diagnosticsJson(const std::string& file, const std::vector<Diagnostic>& diagnostics) {
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const Diagnostic& d : diagnostics) {
    nlohmann::ordered_json j;
    j["file"] = file;
    j["line"] = d.line > 0 ? nlohmann::ordered_json(d.line) : nlohmann::ordered_json(nullptr);
    j["severity"] = d.severity == Severity::Error ? "error" : "warning";
    j["element"] = d.element;
    j["key"] = d.key;
    j["message"] = d.message;
    all.push_back(std::move(j));
  }
  // A file name that is not UTF-8 must not stop the output.
  return all.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

void promoteWarnings(std::vector<Diagnostic>* diagnostics) {
  for (Diagnostic& d : *diagnostics) d.severity = Severity::Error;
}

int checkExitStatus(const std::vector<Diagnostic>& diagnostics) {
  for (const Diagnostic& d : diagnostics)
    if (d.severity == Severity::Error) return 1;
  return 0;
}
