#!/usr/bin/env bash
# Start-up of the viewer with GSHHG coastlines and rivers, from launch to the first
# chart frame, under Xvfb with Mesa's software renderer.
#
#   bash bench/startup/run_startup.sh [--runs N] [--resolutions "l i f"] [--work DIR] [BUILD_DIR]
#
# For each resolution whose GSHHG file is installed (l and i: gmt-gshhg-low, f:
# gmt-gshhg-full), a simulator folder is written once into DIR (default
# /tmp/chart-startup, reused): the synthetic world's archives, exercises and track
# (bench/fps/fps_world), the chart font, and gshhg2dat's coastlines and rivers with
# their levels files. Then, for the viewer with and without --fast, N runs each
# (default 3; medians printed, the spread to standard error) of:
#   steps     fps_lists --startup: read (the bytes of every file the start-up reads),
#             parse, windows, first lists, first frame (drawn, swapped, finished)
#   launch    the real viewer from launch to its first chart-window buffer swap (the
#             swap counter bench/soak/swap_counter.c stamps it with the monotonic clock)
# One CSV line per resolution and mode:
#   resolution,mode,read_ms,parse_ms,windows_ms,first_lists_ms,first_frame_ms,steps_total_ms,launch_to_first_frame_ms
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

runs=3 resolutions="l i f" work=/tmp/chart-startup build=$root/build
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift ;;
    --resolutions) resolutions=$2; shift ;;
    --work) work=$2; shift ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    *) build=$(cd "$1" && pwd) ;;
  esac
  shift
done
for b in viewer/viewer bench/fps/fps_lists bench/fps/fps_world tools/txfgen/txfgen tools/gshhg/gshhg2dat; do
  [ -x "$build/$b" ] || { echo "run_startup: $build/$b is missing; build the project first" >&2; exit 1; }
done
mkdir -p "$work"
cc -shared -fPIC -O2 -o "$work/swap_counter.so" "$root/bench/soak/swap_counter.c" -ldl

xpid=""
cleanup() { [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null; true; }
trap cleanup EXIT
display=$((200 + RANDOM % 600))
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
export DISPLAY=:$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# Launch to the first chart swap, in ms, of the viewer with the arguments given.
launch() {
  python3 - "$build/viewer/viewer" "$work/swap_counter.so" "$work/swaps.$$" "$@" <<'EOF'
import os, subprocess, sys, time
viewer, shim, swaps, args = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
if os.path.exists(swaps):
    os.remove(swaps)
env = dict(os.environ, LD_PRELOAD=shim, SOAK_FIRST_SWAPS_FILE=swaps)
t0 = time.monotonic()
p = subprocess.Popen([viewer] + args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
first = None
# Both windows' first swaps; the chart window was created first, so its id is the lower.
while time.monotonic() - t0 < 60 and p.poll() is None:
    try:
        with open(swaps) as f:
            seen = sorted((int(w, 16), float(t)) for w, t in (l.split() for l in f if l.strip()))
        if len(seen) == 2:
            first = seen[0][1]
            break
    except (OSError, ValueError):
        pass
    time.sleep(0.005)
p.terminate()
p.wait()
print("%.1f" % ((first - t0) * 1000) if first else "nan")
EOF
}

median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

echo "resolution,mode,read_ms,parse_ms,windows_ms,first_lists_ms,first_frame_ms,steps_total_ms,launch_to_first_frame_ms"
for r in $resolutions; do
  [ -e "/usr/share/gmt-gshhg/binned_GSHHS_$r.nc" ] || { echo "run_startup: GSHHG $r is not installed, skipped" >&2; continue; }
  sim=$work/$r
  if [ ! -e "$sim/data/world_coast.lod" ]; then
    "$build/bench/fps/fps_world" "$sim" >/dev/null
    "$build/tools/gshhg/gshhg2dat" --resolution "$r" --out "$sim/data" >&2
    "$build/tools/txfgen/txfgen" "$sim/data/Helvetica.txf" >/dev/null
  fi
  for mode in fast full; do
    args=()
    [ $mode = fast ] && args=(--fast)
    rows=() launches=()
    for _ in $(seq "$runs"); do
      line=$(cd "$sim" && "$build/bench/fps/fps_lists" "${args[@]}" --startup 2>/dev/null | tail -1)
      rows+=("$(echo "$line" | sed 's/[a-z ]* \([0-9.]*\) ms/\1/g')")
      launches+=("$(cd "$sim" && launch "${args[@]}")")
    done
    cols=()
    for c in 1 2 3 4 5 6; do
      cols+=("$(printf '%s\n' "${rows[@]}" | cut -d, -f$c | median)")
    done
    l=$(printf '%s\n' "${launches[@]}" | median)
    echo "run_startup: $r $mode: launch ${launches[*]} ms; steps ${rows[*]}" >&2
    echo "$r,$mode,$(IFS=,; echo "${cols[*]}"),$l"
  done
done
