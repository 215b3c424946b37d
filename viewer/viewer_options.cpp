/*
 * Strips the viewer's switches from argv by compacting the array in place, so GLUT later parses
 * only what remains, and checks the first argument for a usage request.
 */
#include "viewer_options.h"

#include <cstring>

bool takeFastOption(int* argc, char** argv) {
  bool found = false;
  int kept = 0;
  for (int i = 0; i < *argc; ++i) {
    // The i > 0 test keeps argv[0], the program name, even if it reads "--fast".
    if (i > 0 && std::strcmp(argv[i], "--fast") == 0) {
      found = true;
      continue;
    }
    // kept never exceeds i, so copying down is in place and keeps the order.
    argv[kept++] = argv[i];
  }
  // Nulls the freed tail: with "prog --fast x", kept is 2 and argv[2] becomes the terminating
  // null.
  for (int i = kept; i < *argc; ++i) argv[i] = nullptr;
  *argc = kept;
  return found;
}

bool takeClassOption(int* argc, char** argv) {
  bool found = false;
  int kept = 0;
  for (int i = 0; i < *argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--class") == 0) {
      found = true;
      continue;
    }
    argv[kept++] = argv[i];
  }
  for (int i = kept; i < *argc; ++i) argv[i] = nullptr;
  *argc = kept;
  return found;
}

bool takeReplayOption(int* argc, char** argv) {
  bool found = false;
  int kept = 0;
  for (int i = 0; i < *argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--replay") == 0) {
      found = true;
      continue;
    }
    argv[kept++] = argv[i];
  }
  for (int i = kept; i < *argc; ++i) argv[i] = nullptr;
  *argc = kept;
  return found;
}

bool wantsHelp(int argc, char** argv) {
  // Checking argc first guards argv[1]; a "-h" later in the line is ignored here.
  return argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
}

