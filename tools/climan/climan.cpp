// climan: renders a program's manual page from the description its --help comes from.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "climan/cli_description.h"  // made from climan.cli
#include "common/cli.h"

int main(int argc, char** argv) {
  cli::Parser args(kCliDescription);
  // Anything but kContinue means parsing already finished the run, for example after help or a
  // usage error, and its status is returned.
  if (const int status = args.parse(argc, argv); status != cli::kContinue) return status;
  if (args.positional().size() != 3) return args.usageError("needs DESCRIPTION.cli INSTALLED_NAME OUT.1");
  const std::string& in = args.positional()[0];
  std::ifstream file(in, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  cli::Description d;
  std::string error;
  // An unopened stream reports "cannot be read", not the description parser's error, which was
  // never produced.
  if (!file || !cli::Description::read(text.str(), &d, &error)) {
    std::fprintf(stderr, "climan: %s: %s\n", in.c_str(), file ? error.c_str() : "cannot be read");
    return 1;
  }
  std::ofstream out(args.positional()[2], std::ios::binary);
  out << cli::manPage(d, args.positional()[1], "IFR chart table");
  // Flushing forces buffered output out, so a failed write is caught here rather than lost after
  // main returns 0.
  if (!out.flush()) {
    std::fprintf(stderr, "climan: cannot write %s\n", args.positional()[2].c_str());
    return 1;
  }
  return 0;
}
