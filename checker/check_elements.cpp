// Inside one exercise element: its groups (NAVAID, NAV, FORM), each read once,
// and the keys each group may hold.
#include <algorithm>

#include "checker/check_context.h"
#include "checker/check_text.h"

namespace checker {

namespace {

// These three are the only child elements an exercise element may hold as groups.
bool isGroup(const std::string& name) { return name == "NAVAID" || name == "NAV" || name == "FORM"; }

// One name may be a key in more than one group, so every match is returned and callers pick the
// one they need.
std::vector<const ExerciseKey*> keysNamed(const std::string& name) {
  std::vector<const ExerciseKey*> out;
  for (const ExerciseKey& k : kExerciseKeys)
    if (name == k.name) out.push_back(&k);
  return out;
}

// The group's direct children are scanned up to the first record that begins at or past the
// group's end. Records nested deeper are skipped by the parent test.
void checkGroup(CheckContext& ctx, int32_t group, const std::string& label, const std::string& groupName,
                std::map<std::string, int32_t>& leafSeen) {
  const XmlElementRecord& g = ctx.records[group];
  std::vector<std::string> known;
  for (const ExerciseKey& k : kExerciseKeys)
    if (groupName == k.group) known.push_back(k.name);
  for (size_t i = static_cast<size_t>(group) + 1; i < ctx.records.size() && ctx.records[i].place.begin < g.place.end;
       ++i) {
    const XmlElementRecord& c = ctx.records[i];
    if (c.parent != group) continue;
    const std::string path = groupName + ":" + c.name;
    const bool isKey = std::find(known.begin(), known.end(), c.name) != known.end();
    // leafSeen is shared by every group of the exercise and keyed by GROUP:KEY, so a leaf repeated
    // within one group is reported while the same name in two groups is not.
    if (isKey && c.leaf) {
      ctx.noteDuplicateLeaf(leafSeen, c, label, path);
    } else if (isKey) {
      ctx.add(c.place.line, Severity::Error, label, path,
              "holds a '<', so the viewer reads no text from it and uses the default");
    } else {
      std::string where;
      // where ends as the last other group that has a key of this name, and it stays empty when no
      // group knows the name.
      for (const ExerciseKey* k : keysNamed(c.name))
        if (groupName != k->group) where = k->group;
      if (!where.empty())
        ctx.add(c.place.line, Severity::Error, label, path,
                "the viewer reads " + c.name + " only inside <" + where + ">; here it is ignored");
      else
        ctx.add(c.place.line, Severity::Error, label, path,
                "<" + checktext::display(c.name) + "> is not a key the viewer reads; it is ignored" +
                    nearestKnown(c.name, known, "<" + groupName + ">"));
    }
  }
}

}  // namespace

// An element without a record is not checked at all.
void checkElement(CheckContext& ctx, const XmlNode& exercise, const std::string& label) {
  const int32_t ex = ctx.recordOf(exercise.place);
  if (ex < 0) return;
  std::map<std::string, int32_t> firstGroup;
  std::map<std::string, int32_t> leafSeen;
  for (size_t i = static_cast<size_t>(ex) + 1;
       i < ctx.records.size() && ctx.records[i].place.begin < exercise.place.end; ++i) {
    const XmlElementRecord& c = ctx.records[i];
    if (c.parent != ex) continue;
    const std::vector<const ExerciseKey*> sameName = keysNamed(c.name);
    // Any leaf, or any element that is not a group, is reported here and its contents are not
    // looked at.
    if (c.leaf || !isGroup(c.name)) {
      if (!sameName.empty())
        ctx.add(c.place.line, Severity::Error, label, c.name,
                "stands directly in " + label + "; the viewer reads it only inside <" + sameName[0]->group + ">");
      else
        ctx.add(c.place.line, Severity::Error, label, c.name,
                "<" + checktext::display(c.name) + "> is not an element the viewer reads; it is ignored" +
                    nearestKnown(c.name, {"NAVAID", "NAV", "FORM"}, "an exercise"));
      continue;
    }
    auto first = firstGroup.find(c.name);
    // A repeated group is reported with the line of the first one; its children are not checked,
    // so they add no diagnostics of their own.
    if (first != firstGroup.end()) {
      ctx.add(c.place.line, Severity::Error, label, c.name,
              "a second <" + c.name + "> is never read: the viewer reads the first, at line " +
                  std::to_string(first->second));
      continue;
    }
    firstGroup[c.name] = c.place.line;
    // The group at records index i is checked only the first time its name appears.
    checkGroup(ctx, static_cast<int32_t>(i), label, c.name, leafSeen);
  }
}

}  // namespace checker
