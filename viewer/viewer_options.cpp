#include "viewer_options.h"

#include <cstring>

bool takeFastOption(int* argc, char** argv) {
  bool found = false;
  int kept = 0;
  for (int i = 0; i < *argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--fast") == 0) {
      found = true;
      continue;
    }
    argv[kept++] = argv[i];
  }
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
  return argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
}

const char kViewerUsage[] =
    "usage: viewer [--fast] [--class] [--replay] [GLUT's options, such as -geometry 800x600 or -display :1]\n"
    "Draws the chart of the simulator folder it is started in (SYSTEM\\, data\\, DATA\\)\n"
    "and the altitude profile of the track file.\n"
    "  --fast   the same picture, pixel for pixel, with a frame's work limited to what\n"
    "           can be on screen (tiles for the static layers, culled symbols, names,\n"
    "           grid lines, track segments and exercises)\n"
    "  --class  a classroom: every student's track under DATA\\class\\<NAME>\\ in its own\n"
    "           colour with the name at its last point, re-read once a second when it\n"
    "           changed (the single track file is drawn as well)\n"
    "  --replay the replay on from the start (as key r)\n"
    "Keys: f toggles follow mode (re-reads the track file once a second while it grows\n"
    "and keeps the last point in the centre; turning it on zooms to the 36 NM grid unless\n"
    "the chart is closer already; with --class it keeps every student who is flying in\n"
    "view). Tab (with --class) selects the next student: the profile shows its altitude\n"
    "and the status line its name; after the last one, the single track again.\n"
    "r toggles the replay: a time slider over the flight, the track drawn up to its time\n"
    "with the aircraft there, the time on the status line, a cursor in the profile. While\n"
    "it is on: space plays and pauses, left/right step 10 s (with shift 60 s), [ and ]\n"
    "halve and double the speed (1x to 64x), Home and End, g types a time (H:MM:SS, or\n"
    "a UTC time of day ending in Z) then Enter, n and p jump to the next and previous\n"
    "exceedance of DATA\\debrief.json (debrief --json --standard acs|easa).\n";
