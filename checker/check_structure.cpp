// The top element and its children: the title and the exercise elements, and
// which of them the loader reads.
#include "checker/check_context.h"
#include "checker/check_text.h"

namespace checker {

namespace {

std::vector<std::string> nearNames(const std::string& name) {
  std::vector<std::string> names = {"EXERC"};
  std::string digits;
  for (char ch : name)
    if (ch >= '0' && ch <= '9') digits += ch;
  if (!digits.empty() && digits.size() < 6) names.push_back(elementName(std::stoi(digits)));
  return names;
}

std::string whyNotRead(const CheckContext& c, int32_t number, const ExerciseReading* end) {
  for (const ExerciseReading& r : c.file.log.readings) {
    if (!r.endOfList && number > r.number && number <= r.lastEntry) {
      std::string in;
      if (number < c.file.set->count())
        in = ", so in its place the viewer draws the arc's waypoint on bearing " +
             checktext::number(c.file.set->entry(number).userHeading);
      return "the arc of " + elementName(r.number) + " gives its " + std::to_string(r.lastEntry - r.number + 1) +
             " waypoints the numbers " + elementName(r.number) + " to " + elementName(r.lastEntry) + in +
             "; the next element read is " + elementName(r.lastEntry + 1);
    }
  }
  if (end) {
    const std::string last = elementName(end->number);
    std::string reason;
    if (c.file.exerciseNode(end->number) == nullptr)
      reason = c.doc.root.leaves.count(last) ? last + " holds no elements" : "there is no " + last;
    else if (end->keys[KeyNavaidId].found)
      reason = last + " names NO NAVAID, the end marker";
    else
      reason = last + " has no NAVAID:NAVAID_ID";
    return "the list of exercises ends at " + last + " (" + reason + ")";
  }
  return "the list of exercises ended before it";
}

// A child of the top element whose name is DATA and digits: is it the element
// the loader reads under that number?
void checkExerciseChild(CheckContext& ctx, const XmlElementRecord& c, int64_t n, const std::set<int32_t>& read,
                        const ExerciseReading* end) {
  const std::string canonical = elementName(static_cast<int32_t>(n));
  const std::string label = c.name;
  if (n >= kUnreachable) {
    ctx.add(c.place.line, Severity::Error, label, "", "never read: no list of exercises reaches that number");
    return;
  }
  if (canonical != c.name) {
    ctx.add(c.place.line, Severity::Error, label, "",
            "never read: the viewer asks for " + canonical + ", written with " + (n < 10 ? "two digits" : "no leading zero"));
    return;
  }
  const XmlNode* first = ctx.doc.root.findChild(c.name);
  const bool isFirst = !c.leaf && first != nullptr && first->place.begin == c.place.begin;
  if (!c.leaf && !isFirst) {
    ctx.add(c.place.line, Severity::Error, label, "",
            "a second <" + c.name + "> is never read: the viewer reads the first, at line " +
                std::to_string(first ? first->place.line : 0));
    return;
  }
  if (c.leaf && first != nullptr) return;  // a node of the name is what is read
  const int32_t number = static_cast<int32_t>(n);
  if (end && number == end->number) {
    if (c.leaf)
      ctx.add(c.place.line, Severity::Error, label, "",
              "holds no NAVAID, NAV or FORM element, so the list of exercises ends here: the viewer draws nothing "
              "from " + label + " on");
    else if (!end->keys[KeyNavaidId].found)
      ctx.add(c.place.line, Severity::Error, label, "NAVAID:NAVAID_ID",
              "missing, so the list of exercises ends here: the viewer draws nothing from " + label + " on");
    return;
  }
  if (read.count(number) && !c.leaf) return;
  ctx.add(c.place.line, Severity::Error, label, "", "never read: " + whyNotRead(ctx, number, end));
}

}  // namespace

bool checkTop(CheckContext& c) {
  const XmlNode& root = c.doc.root;
  std::vector<int32_t> tops;
  for (size_t i = 0; i < c.records.size(); ++i)
    if (c.records[i].parent < 0 && !c.records[i].leaf) tops.push_back(static_cast<int32_t>(i));
  for (const XmlElementRecord& r : c.records)
    if (r.parent < 0 && r.leaf)
      c.add(r.place.line, Severity::Error, "", r.name, "<" + r.name + "> stands outside any element; the viewer ignores it");
  if (root.name.empty()) {
    if (c.errors == 0) c.add(0, Severity::Error, "", "", "no element is read; the viewer shows no exercise");
    return false;
  }
  if (root.name != "DATA") {
    c.add(root.place.line, Severity::Error, root.name, "",
          "the top element is <" + root.name + ">, not <DATA>: the viewer reads no exercise from this file" +
              didYouMean(root.name, {"DATA"}));
    return false;
  }
  if (tops.size() > 1)
    c.add(c.records[tops[1]].place.line, Severity::Warning, "DATA", "",
          "a second top element <" + c.records[tops[1]].name + ">: the viewer adds what it holds to the first <DATA>");
  if (!c.file.log.titleFound)
    c.add(root.place.line, Severity::Warning, "DATA", "EXERC", "missing; the report's title reads NO IFR EXERCISE");
  return true;
}

void checkTopChildren(CheckContext& ctx) {
  std::set<int32_t> tops;
  for (size_t i = 0; i < ctx.records.size(); ++i)
    if (ctx.records[i].parent < 0 && !ctx.records[i].leaf) tops.insert(static_cast<int32_t>(i));
  std::set<int32_t> read;
  for (const ExerciseReading& r : ctx.file.log.readings) read.insert(r.number);
  const std::vector<ExerciseReading>& readings = ctx.file.log.readings;
  const ExerciseReading* end = !readings.empty() && readings.back().endOfList ? &readings.back() : nullptr;
  std::map<std::string, int32_t> firstLeafLine;
  for (const XmlElementRecord& c : ctx.records) {
    if (!tops.count(c.parent)) continue;
    if (c.name == "EXERC" && c.leaf) {
      ctx.noteDuplicateLeaf(firstLeafLine, c, "DATA", "EXERC");
      continue;
    }
    const int64_t n = exerciseNumber(c.name);
    if (n >= 0) {
      checkExerciseChild(ctx, c, n, read, end);
    } else if (c.name != "EXERC") {
      const std::string near = didYouMean(c.name, nearNames(c.name));
      ctx.add(c.place.line, Severity::Error, "DATA", "",
              "<" + checktext::display(c.name) + "> is not an element the viewer reads; it is ignored" +
                  (near.empty() ? " (<DATA> holds EXERC and DATA00, DATA01, ...)" : near));
    } else {
      ctx.add(c.place.line, Severity::Error, "DATA", "EXERC", "holds elements; the viewer reads no title from it");
    }
  }
}

}  // namespace checker
