// The navaid of an exercise: its type, identifier and name. For a VOR or NDB the
// viewer's own lookup decided; this pass says why it failed and which navaids of
// the table were probably meant.
#include <algorithm>
#include <cstring>

#include "checker/check_context.h"
#include "checker/check_text.h"
#include "common/utf8.h"

namespace checker {

namespace {

using checktext::quoted;

const char* const kConsequence = "; the viewer draws neither this exercise nor any after it";

std::string identText(const std::string& id) {
  return id.empty() || hasOuterBlank(id) ? quoted(id) : checktext::display(id);
}

std::string tableText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// A user point's texts are only printed, so a cut one is worth a warning only.
void cutWarnings(const ExerciseScope& x) {
  const IfrExercise& e = x.entry;
  if (e.textOverflow & NavaidIdTooLong)
    x.diag(KeyNavaidId, Severity::Warning,
           quoted(x.reading.raw.navaidId) + " is longer than 3 characters; the viewer keeps " + quoted(e.navaidId));
  if (e.textOverflow & NavaidNameTooLong)
    x.diag(KeyNavaidName, Severity::Warning,
           quoted(x.reading.raw.navaidName) + " is longer than 39 characters; the viewer keeps " + quoted(e.navaidName));
  if (!x.reading.keys[KeyNavaidName].found && x.form == Form::Coor)
    x.diag(KeyNavaidName, Severity::Warning, "missing; the report names the fix NO NAME");
}

// How the file's text differs from the table's navaid that folds to the same.
std::string sameNavaidAdvice(const ExerciseScope& x, const NavaidRef& found) {
  const RawExercise& raw = x.reading.raw;
  const std::string tableId = tableText(found.record->ident, sizeof found.record->ident);
  const std::string tableName = tableText(found.record->name, sizeof found.record->name);
  std::string latin1;
  if (std::strcmp(found.type, x.entry.navaidType) != 0 && tableId == raw.navaidId && tableName == raw.navaidName)
    return "; it is in the " + std::string(found.type) + " table: write TYPE " + found.type;
  if (hasOuterBlank(raw.navaidId) || hasOuterBlank(raw.navaidName))
    return "; the viewer does not trim the blank or line break around the text";
  if (utf8::exactLatin1(raw.navaidName, &latin1) && latin1 == tableName)
    return "; the file holds the name in UTF-8 but the table in Latin-1: save the file as ISO-8859-1";
  return "; the viewer compares identifier and name exactly, case included";
}

// A VOR or NDB the viewer did not find in a table it has.
void navaidNotFound(const ExerciseScope& x) {
  const ExerciseReading& r = x.reading;
  const RawExercise& raw = r.raw;
  const IfrExercise& e = x.entry;
  const bool idCut = (e.textOverflow & NavaidIdTooLong) != 0;
  const bool nameCut = (e.textOverflow & NavaidNameTooLong) != 0;
  const std::string what = std::string(e.navaidType) + " " + identText(raw.navaidId) + " " +
                           (r.keys[KeyNavaidName].found ? quoted(raw.navaidName) : "(NAME missing: \"NO NAME\")");
  std::string why = " is not in the " + std::string(e.navaidType) + " table";
  if (idCut) why = ": the identifier is longer than 3 characters, so the viewer cannot match it";
  else if (nameCut) why = ": the name is longer than 39 characters, so the viewer cannot match it";

  const std::string id = trimmed(raw.navaidId), name = trimmed(raw.navaidName);
  const std::vector<NavaidRef>& navaids = x.ctx.file.navaids;
  // Files repeat their navaids: each is looked for once.
  const std::array<std::string, 3> wanted = {e.navaidType, id, name};
  auto cached = x.ctx.suggestions.find(wanted);
  if (cached == x.ctx.suggestions.end())
    cached = x.ctx.suggestions.emplace(wanted, suggestNavaids(navaids, e.navaidType, id, name, 3)).first;
  std::vector<NavaidRef> close = cached->second;
  std::string advice;
  // The same navaid written another way: say how, and name only it.
  if (!close.empty() && !idCut && !nameCut &&
      checktext::fold(tableText(close[0].record->ident, sizeof close[0].record->ident)) == checktext::fold(id) &&
      checktext::fold(tableText(close[0].record->name, sizeof close[0].record->name)) == checktext::fold(name)) {
    advice = sameNavaidAdvice(x, close[0]);
    close.resize(1);
  }
  std::string suggestions;
  if ((idCut || nameCut) && !close.empty() && std::string(close[0].record->ident) == id &&
      std::string(close[0].record->name) == name) {
    // What the file names exists, but no exercise can name it.
    suggestions = ". The table has " + describeNavaid(close[0]) + ", which no exercise can name";
  } else {
    for (size_t i = 0; i < close.size(); ++i) suggestions += (i ? "; " : "") + describeNavaid(close[i]);
    if (!suggestions.empty()) suggestions = ". Did you mean: " + suggestions;
  }
  const bool identKnown = std::any_of(navaids.begin(), navaids.end(), [&](const NavaidRef& n) {
    return raw.navaidId == tableText(n.record->ident, sizeof n.record->ident);
  });
  x.diag(identKnown && !idCut ? KeyNavaidName : KeyNavaidId, Severity::Error,
         what + why + kConsequence + advice + suggestions);
}

}  // namespace

void checkNavaid(const ExerciseScope& x) {
  const IfrExercise& e = x.entry;
  const NavaidClass type = navaidClass(e);
  if (type == NavaidClass::Rejected) {
    const ExerciseKeyRead& k = x.reading.keys[KeyNavaidType];
    const std::string written = k.found ? quoted(k.text) + " is not VOR, NDB or USR" : "missing (NO TYPE)";
    x.diag(KeyNavaidType, Severity::Error,
           written + kConsequence + (k.found ? blankHint(k.text) + didYouMean(k.text, {"VOR", "NDB", "USR"}) : ""));
    return;
  }
  if (type == NavaidClass::User) {
    if (x.form != Form::Coor && x.form != Form::Unknown)
      x.diag(KeyNavaidType, Severity::Error,
             std::string("USR has a position only in a COOR exercise; the viewer draws this ") +
                 (x.form == Form::Hipp ? "hold" : "exercise") + " at N-0*00.00 E-0*00.00");
    cutWarnings(x);
    return;
  }
  // VOR or NDB: the viewer's own lookup decided; here only the why and the suggestions.
  if (x.ctx.file.located[x.reading.firstEntry] == 1) return;
  if (!x.ctx.file.navaidsLoaded) {
    x.diag(KeyNavaidId, Severity::Error,
           std::string(e.navaidType) + " " + identText(x.reading.raw.navaidId) +
               " cannot be found: there is no navaid table (SYSTEM\\NAVAID.POD)" + kConsequence);
    return;
  }
  navaidNotFound(x);
}

}  // namespace checker
