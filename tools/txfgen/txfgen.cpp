// txfgen [--font FILE.ttf] [--size PIXELS] OUT.txf
// Renders a TrueType font into the TXF texture font the viewer loads.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/cli.h"
#include "tools/txfgen/txf_font.h"
#include "txfgen/cli_description.h"  // made from txfgen.cli

int main(int argc, char** argv) {
  std::string font = defaultTtfPath();
  int size = 24;
  cli::Parser args(kCliDescription);
  args.on("--font", [&](const char* v) { return (font = v ? v : "", std::string()); });
  args.on("--size", [&](const char* v) -> std::string {
    if (!v) return "";
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    if (*end != '\0' || n < 8 || n > 96) return "--size takes a whole number from 8 to 96";
    size = static_cast<int>(n);
    return "";
  });
  if (const int status = args.parse(argc, argv); status != cli::kContinue) return status;
  if (args.positional().size() != 1) return args.usageError("");
  const std::string out = args.positional()[0];
  if (out.size() < 4 || out.compare(out.size() - 4, 4, ".txf") != 0) {
    // PLIB picks its loader by the file name's ending.
    std::fprintf(stderr, "txfgen: the output name must end in .txf\n");
    return 2;
  }
  TxfFont txf;
  std::string error;
  if (!renderTxfFont(font, size, &txf, &error) || !writeTxfFont(out, txf, &error)) {
    std::fprintf(stderr, "txfgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
