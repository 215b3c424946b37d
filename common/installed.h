// Files the package installs beside the programs: PREFIX/bin/PROGRAM finds
// PREFIX/share/<package>/... and PREFIX/lib/<package>/... from where it runs,
// so an installed program finds them under any prefix or scratch root, and a
// program run from the build tree finds none and keeps its build's defaults.
#pragma once

#include <string>

namespace installed {

// The package's name (CHART_PACKAGE of cmake/Package.cmake), the folder of its data
// and its plug-in.
constexpr const char* kPackage = "ifrchart";

// PREFIX/RELATIVE for the running program's PREFIX (its folder's parent) when
// that file exists, else "". RELATIVE is e.g. "share/ifrchart/Helvetica.txf".
std::string file(const std::string& relative);

}  // namespace installed
