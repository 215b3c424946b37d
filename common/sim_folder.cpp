/*
 * Places simulator file names inside a SimFolder's root. path() joins without resolving, and
 * resolve() joins and then resolves case-insensitively through simpath. find() resolves the same
 * way and strips the root's own resolved prefix. An empty root works in the working directory.
 */
#include "common/sim_folder.h"

#include <sys/stat.h>

#include "common/simpath.h"

std::string SimFolder::path(const std::string& name) const {
  if (root_.empty()) return name;
  return root_ + "/" + name;
}

std::string SimFolder::find(const std::string& name) const {
  if (root_.empty()) return simpath::resolve(name);
  const std::string root = simpath::resolve(root_);
  const std::string full = simpath::resolve(path(name));
  // The root's own resolution is the start of the whole's: what follows it is the name's.
  if (full.size() > root.size() && full.compare(0, root.size(), root) == 0) {
    size_t from = root.size();
    while (from < full.size() && full[from] == '/') ++from;
    return full.substr(from);
  }
  return simpath::resolve(name);
}

std::string SimFolder::resolve(const std::string& name) const {
  return root_.empty() ? simpath::resolve(name) : simpath::resolve(path(name));
}

bool SimFolder::exists() const {
  struct stat st;
  // simpath::resolve("") is "", which stat rejects, so an empty root never exists.
  return ::stat(simpath::resolve(root_).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
