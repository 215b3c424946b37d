/*
 * Finds a file under the running program's prefix: it reads /proc/self/exe, goes to its folder's
 * parent, and returns the path only when a regular file exists there, else "".
 */
#include "common/installed.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace installed {

std::string file(const std::string& relative) {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  std::string dir(self, static_cast<size_t>(n));
  dir.erase(dir.find_last_of('/') + 1);  // PREFIX/bin/
  const std::string path = dir + "../" + relative;
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? path : "";
}

}  // namespace installed
