#!/usr/bin/env python3
"""The layering the build is meant to keep, checked on the sources: each subsystem
folder includes only its own headers and those of the folders below it,

    viewer -> chart -> exercises -> geodata -> xmlconfig, common
    plugin -> common   (the plug-in shares nothing with the viewer but the track file)
    bridge -> exercises, geodata, xmlconfig, common, and the plug-in's host interface
    checker -> exercises, geodata, xmlconfig, common
    tools/exercheck -> checker, exercises, geodata, xmlconfig, common
    debrief -> checker, bridge, exercises, geodata, xmlconfig, common
    tools/debrief -> debrief, checker, exercises, geodata, xmlconfig, common
    tools/host -> bridge, plugin, geodata, common
    tools/gpx -> bridge, geodata, common
    tools/navconv, tools/gshhg, tools/podtool, tools/demo -> geodata, common
    tools/txfgen, tools/climan -> common
    bench/<subsystem> -> the subsystem it measures and what that may include

and the GL-free cores (common, xmlconfig, geodata, the exercise core, the bridge,
the checker, the debrief) include no OpenGL, GLUT or PLIB header. A quoted include is resolved
the way the compiler would: next to the file, then in the folders the file's
library may see; "folder/name.h" must be a header of that folder. In the folders
that name the folder of every include (QUALIFIED), a bare "name.h" is a breach
too. Prints one line per breach and exits 1 when there is any."""
import os
import re
import sys

ALLOWED = {
    "common": ["common"],
    "xmlconfig": ["xmlconfig", "common"],
    "geodata": ["geodata", "common"],
    "exercises": ["exercises", "geodata", "xmlconfig", "common"],
    "chart": ["chart", "exercises", "geodata", "xmlconfig", "common"],
    "viewer": ["viewer", "chart", "exercises", "geodata", "xmlconfig", "common"],
    "plugin": ["plugin", "common"],
    "bridge": ["bridge", "exercises", "geodata", "xmlconfig", "common", "plugin"],
    "checker": ["checker", "exercises", "geodata", "xmlconfig", "common"],
    "tools/exercheck": ["tools/exercheck", "checker", "exercises", "geodata", "xmlconfig", "common"],
    # The debrief reads NMEA logs with the bridge's parser and names missing
    # navaids with the checker's finder.
    "debrief": ["debrief", "checker", "bridge", "exercises", "geodata", "xmlconfig", "common"],
    "tools/debrief": ["tools/debrief", "debrief", "checker", "exercises", "geodata", "xmlconfig", "common"],
    "tools/host": ["tools/host", "bridge", "plugin", "geodata", "common"],
    "tools/gpx": ["tools/gpx", "bridge", "geodata", "common"],
    "tools/navconv": ["tools/navconv", "geodata", "common"],
    "tools/gshhg": ["tools/gshhg", "geodata", "common"],
    "tools/podtool": ["tools/podtool", "geodata", "common"],
    "tools/demo": ["tools/demo", "geodata", "common"],
    "tools/txfgen": ["tools/txfgen", "common"],
    "tools/climan": ["tools/climan", "common"],
    "bench/fps": ["bench/fps", "viewer", "chart", "exercises", "geodata", "xmlconfig", "common"],
    "bench/bridge": ["bench/bridge", "bridge", "exercises", "geodata", "xmlconfig", "common", "plugin"],
    "bench/debrief": ["bench/debrief", "debrief", "checker", "bridge", "exercises", "geodata", "xmlconfig", "common"],
    "bench/exercises": ["bench/exercises", "checker", "exercises", "geodata", "xmlconfig", "common"],
    "bench/geodata": ["bench/geodata", "geodata", "common"],
}
# Folders whose includes name the header's folder ("geodata/nav_database.h").
# The rest (geodata, xmlconfig, exercises, chart, viewer) still include by bare name.
QUALIFIED = {"checker", "tools/exercheck", "debrief", "tools/debrief", "bridge", "common", "plugin", "tools/host",
             "tools/gpx", "tools/navconv", "tools/gshhg", "tools/podtool", "tools/demo", "tools/txfgen", "tools/climan",
             "bench/fps", "bench/bridge", "bench/debrief", "bench/exercises", "bench/geodata"}
# Files of a GL-free folder that are its GL layer (built into a library of their own).
GL_LAYER = {"exercises/exercise_draw.h", "exercises/exercise_draw.cpp"}
GL_FREE = ["common", "xmlconfig", "geodata", "exercises", "bridge", "checker", "tools/exercheck", "debrief", "tools/debrief"]
GL_HEADER = re.compile(r"#\s*include\s*<(GL/|plib/)")
QUOTED = re.compile(r'#\s*include\s*"([^"]+)"')


def main(root):
    folders = list(ALLOWED)
    owner = {}  # header name as included -> folders that hold it
    for f in folders:
        for name in os.listdir(os.path.join(root, f)):
            if name.endswith(".h"):
                owner.setdefault(name, set()).add(f)
                owner.setdefault("%s/%s" % (f, name), set()).add(f)
            elif name.endswith(".cli"):
                # The program's description, embedded by CMake as FOLDER/cli_description.h.
                owner.setdefault("%s/cli_description.h" % os.path.basename(f), set()).add(f)
    breaches = []
    for f in folders:
        for name in sorted(os.listdir(os.path.join(root, f))):
            if not name.endswith((".h", ".cpp", ".c")):
                continue
            rel = "%s/%s" % (f, name)
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as src:
                for n, line in enumerate(src, 1):
                    if f in GL_FREE and rel not in GL_LAYER and GL_HEADER.search(line):
                        breaches.append("%s:%d: a GL-free folder includes %s" % (rel, n, line.strip()))
                    m = QUOTED.search(line)
                    if not m:
                        continue
                    inc = m.group(1)
                    where = owner.get(inc)
                    if f in QUALIFIED and "/" not in inc:
                        breaches.append('%s:%d: "%s" names no folder (write "folder/%s")' % (rel, n, inc, inc))
                    elif where is None:
                        breaches.append("%s:%d: %s is no header of a subsystem" % (rel, n, inc))
                    elif not where & set(ALLOWED[f]):
                        breaches.append("%s:%d: %s includes %s from %s, above it or beside it"
                                        % (rel, n, f, inc, "/".join(sorted(where))))
    for b in breaches:
        print(b)
    print("layering: %d breach(es) in %s" % (len(breaches), ", ".join(folders)))
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")))
