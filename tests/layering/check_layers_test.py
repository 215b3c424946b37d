#!/usr/bin/env python3
"""The layering check must see what it is meant to catch: on a copy of the sources,
a bare include in each folder that names its folders, and an include from above in
a tool and a benchmark, must each give a breach, and the untouched copy none."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_layers  # noqa: E402

# File, the line put at its top, the words its breach must hold.
CASES = [
    ("common/cli.cpp", '#include "simpath.h"\n', '"simpath.h" names no folder'),
    ("plugin/track_recorder.cpp", '#include "host_interface.h"\n', '"host_interface.h" names no folder'),
    ("bridge/nmea_epoch.cpp", '#include "track_file.h"\n', '"track_file.h" names no folder'),
    ("tools/navconv/main.cpp", '#include "navconv.h"\n', '"navconv.h" names no folder'),
    ("tools/host/orvandel_host_main.cpp", '#include "cli.h"\n', '"cli.h" names no folder'),
    ("bench/fps/fps_world.cpp", '#include "pod_writer.h"\n', '"pod_writer.h" names no folder'),
    ("tools/navconv/main.cpp", '#include "bridge/nmea_bridge.h"\n', "tools/navconv includes bridge/nmea_bridge.h"),
    ("bench/geodata/geodata_bench.cpp", '#include "chart/chart_view.h"\n', "bench/geodata includes chart/chart_view.h"),
]


def run(root):
    out = subprocess.run([sys.executable, os.path.join(HERE, "check_layers.py"), root],
                         capture_output=True, text=True)
    return out.returncode, out.stdout


def main(src):
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for folder in check_layers.ALLOWED:
            shutil.copytree(os.path.join(src, folder), os.path.join(tmp, folder))
        status, text = run(tmp)
        if status != 0:
            print("the untouched copy has breaches:\n" + text)
            failures += 1
        for rel, line, words in CASES:
            path = os.path.join(tmp, rel)
            with open(path, encoding="utf-8") as f:
                original = f.read()
            with open(path, "w", encoding="utf-8") as f:
                f.write(line + original)
            status, text = run(tmp)
            with open(path, "w", encoding="utf-8") as f:
                f.write(original)
            if status != 1 or ("%s:1: " % rel) not in text or words not in text:
                print("%s with %s: expected a breach holding '%s', got (status %d):\n%s"
                      % (rel, line.strip(), words, status, text))
                failures += 1
    print("layering check: %d of %d cases failed" % (failures, len(CASES) + 1))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..")))
