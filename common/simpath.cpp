/*
 * Resolves paths written with '\' separators and any case on a case-sensitive file system.
 * resolve() turns '\' into '/' and walks the components left to right. A component that is "." or
 * "..", or that exists as written, is kept; any other is replaced by matchInFolder's
 * case-insensitive entry from the folder built so far. On Windows the path is returned untouched,
 * and open() fopens the resolved path.
 */
#include "common/simpath.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace simpath {
namespace {

#ifndef _WIN32
bool exists(const std::string& p) {
  struct stat st;
  // lstat, so a dangling symbolic link still counts as existing.
  return ::lstat(p.c_str(), &st) == 0;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// The folder's entry that matches name ignoring case, or name itself when none does.
std::string matchInFolder(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return name;
  std::vector<std::string> matches;
  while (dirent* e = ::readdir(dir)) {
    std::string entry = e->d_name;
    if (sameIgnoringCase(entry, name)) matches.push_back(entry);
  }
  ::closedir(dir);
  if (matches.empty()) return name;
  // Entries that differ only in case resolve to the smallest, so the choice does not depend on
  // readdir's order.
  return *std::min_element(matches.begin(), matches.end());
}
#endif

}  // namespace

std::string resolve(const std::string& path) {
#ifdef _WIN32
  return path;  // the simulator's own platform: case-insensitive, '\' native
#else
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.empty()) return p;

  std::string result;
  size_t pos = 0;
  if (p[0] == '/') {
    result = "/";
    pos = 1;
  }
  // The <= lets the component after the last slash be read; pos then passes the end and the loop
  // stops.
  while (pos <= p.size()) {
    size_t slash = p.find('/', pos);
    if (slash == std::string::npos) slash = p.size();
    std::string comp = p.substr(pos, slash - pos);
    pos = slash + 1;
    if (comp.empty()) continue;  // "a//b" or a trailing '/'
    std::string candidate = result;
    if (!candidate.empty() && candidate.back() != '/') candidate += '/';
    if (comp == "." || comp == ".." || exists(candidate + comp)) {
      result = candidate + comp;
    } else {
      std::string folder = result.empty() ? "." : result;
      // With no match the component stays as written, and every later one is kept as written too,
      // since its folder cannot be opened.
      result = candidate + matchInFolder(folder, comp);
    }
  }
  // A trailing slash of the input is kept in the result.
  if (p.back() == '/' && (result.empty() || result.back() != '/')) result += '/';
  return result;
#endif
}

std::FILE* open(const char* path, const char* mode) {
  if (!path) return nullptr;
  return std::fopen(resolve(path).c_str(), mode);
}

}  // namespace simpath
