// Quoted CSV records, and opening a CSV file by its header.
#include <cerrno>
#include <cstring>

#include "tools/navconv/navconv.h"
#include "tools/navconv/navconv_parse.h"

// Whether a character is inside quotes decides how it is read: a doubled quote gives one quote and
// a comma splits only outside quotes. For example a,"b,""c""" gives the fields a and b,"c". A CR
// is dropped only outside quotes.
std::vector<std::string> splitCsvRecord(const std::string& record) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < record.size(); ++i) {
    const char c = record[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < record.size() && record[i + 1] == '"') {
          field.push_back('"');
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field.push_back(c);
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(field);
      field.clear();
    } else if (c != '\r') {
      field.push_back(c);
    }
  }
  // The last field is always pushed, so an empty record gives one empty field and a trailing comma
  // gives a trailing empty field.
  fields.push_back(field);
  return fields;
}

// A newline inside quotes stays in the record. A blank line in the middle returns true with an
// empty record; false comes only when the end is reached before any character.
bool readCsvRecord(std::FILE* in, std::string* record) {
  record->clear();
  bool quoted = false, any = false;
  int c;
  while ((c = std::fgetc(in)) != EOF) {
    any = true;
    if (c == '"') quoted = !quoted;  // "" toggles twice: still right
    if (c == '\n' && !quoted) break;
    record->push_back(static_cast<char>(c));
  }
  while (!record->empty() && record->back() == '\r') record->pop_back();
  return any;
}

namespace navconv_detail {

bool openCsv(const std::string& path, const std::vector<const char*>& required, CsvFile* file,
             std::vector<std::string>* header, std::string* error) {
  // The caller opens file->f, so errno still holds the reason that open failed.
  if (!file->f) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string record;
  if (!readCsvRecord(file->f, &record)) {
    *error = path + ": empty file";
    return false;
  }
  *header = splitCsvRecord(record);
  // A fixed three-byte prefix is cut from the first column name so that this name still matches a
  // required name.
  if (!header->empty() && header->front().compare(0, 3, "\xEF\xBB\xBF") == 0) header->front().erase(0, 3);
  CsvColumns cols(*header);
  // The first required column that is missing is the one reported.
  for (const char* name : required) {
    if (!cols.has(name)) {
      *error = path + ": no column \"" + name + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace navconv_detail
