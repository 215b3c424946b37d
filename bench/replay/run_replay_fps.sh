#!/usr/bin/env bash
# Frame rate of the chart while the replay plays, against the same chart without the
# replay, under Xvfb with Mesa's software renderer, both windows open.
#
#   bash bench/replay/run_replay_fps.sh [--seconds S] [--runs N] [--points N] [--bare] [BUILD_DIR]
#
# The folder is fps_world's synthetic world-size one with its track replaced by a
# 28-hour track of N points (default 100,000) around the chart's centre; with --bare,
# a folder with nothing but that track and the font, where the frame is cheap and the
# replay's own work would show. Prints
#   case,fps
# for "without" (viewer), "replay_end" (viewer --replay, standing at the end: the whole
# track, as without) and "replay_playing" (viewer --replay, End, shift+Left ten times, ]
# six times and space: playing at 64x over the last ten minutes of the flight, so nearly
# the whole track is drawn, cut anew and the aircraft moved every frame).
# Chart-window buffer swaps are counted by bench/soak/swap_counter.c over S seconds
# (default 8); with --runs N each figure is the median of N runs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=8 runs=1 points=100000 bare="" build=$root/build
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift ;;
    --runs) runs=$2; shift ;;
    --points) points=$2; shift ;;
    --bare) bare=1 ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    *) build=$(cd "$1" && pwd) ;;
  esac
  shift
done
viewer=$build/viewer/viewer
for b in "$viewer" "$build/bench/fps/fps_world" "$build/tools/txfgen/txfgen"; do
  [ -x "$b" ] || { echo "run_replay_fps: $b is missing; build the project first" >&2; exit 1; }
done
work=$(mktemp -d /tmp/run-replay-fps.XXXXXX)
xpid="" ppid_=""
stop() {
  [ -n "$ppid_" ] && kill "$ppid_" 2>/dev/null && wait "$ppid_" 2>/dev/null || true
  ppid_=""
}
cleanup() {
  stop
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

sim=$work/sim
if [ -n "$bare" ]; then
  mkdir -p "$sim/data" "$sim/SYSTEM"
else
  "$build/bench/fps/fps_world" "$sim" >/dev/null
fi
"$build/tools/txfgen/txfgen" "$sim/data/Helvetica.txf" >/dev/null
# N points over 28 hours, a slow spiral around 5 E 43.3 N (the view fps_world's track has).
awk -v n="$points" 'BEGIN { print "1 0 0"; dt = 28 * 3600 / n;
  for (i = 0; i < n; i++) { a = i / 500.0; r = 600 + 3000 * i / n;
    printf "%.2f %.2f %.2f %.2f\n", 155880 + r * sin(a), 18216 + r * cos(a), 3000 + 1000 * sin(a / 7), (i ? dt : 0) } }' \
  > "$sim/data/__ORVANDEL.dat"
cc -shared -fPIC -O2 -o "$work/swap_counter.so" "$root/bench/soak/swap_counter.c" -ldl

display=$((200 + RANDOM % 600))
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
export DISPLAY=:$display
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# The server now and then refuses a connection on a busy machine: such a start is tried again.
launch() {
  local tries
  for tries in 1 2 3 4; do
    rm -f "$work/frames"
    (cd "$sim" && exec env LD_PRELOAD="$work/swap_counter.so" SOAK_FRAMES_FILE="$work/frames" SOAK_FRAMES_EVERY=10 \
       "$@" >"$work/out" 2>"$work/err") &
    ppid_=$!
    wid=""
    for _ in $(seq 300); do
      wid=$(xdotool search --onlyvisible --name '^TULM_COAST_&_RIVERS_VIEWER$' 2>/dev/null | head -1 || true)
      [ -n "$wid" ] && { hex=$(printf '0x%x' "$wid"); break; }
      kill -0 "$ppid_" 2>/dev/null || break
      sleep 0.2
    done
    [ -n "$wid" ] && break
    stop
    grep -q "failed to open display" "$work/err" || break
    sleep 1
  done
  [ -n "$wid" ] || { echo "run_replay_fps: no chart window; $(tail -3 "$work/err")" >&2; exit 1; }
  local profile
  profile=$(xdotool search --onlyvisible --name '^USER_ALTITUDE_VIEWER$' 2>/dev/null | head -1 || true)
  [ -n "$profile" ] && xdotool windowmove "$profile" 760 80
  sleep 2
}
swaps() {
  awk -v w="$hex" '$1 == w {c = $2} /^time=/ {t = substr($1, 6)} END {print c + 0, t + 0}' "$work/frames" 2>/dev/null || echo "0 0"
}
measure() {
  local a b
  sleep 1
  a=$(swaps)
  sleep "$seconds"
  b=$(swaps)
  awk -v a="$a" -v b="$b" 'BEGIN {split(a, x, " "); split(b, y, " ");
    if (y[2] > x[2]) printf "%.1f\n", (y[1] - x[1]) / (y[2] - x[2]); else print "nan"}'
}
one() {  # $1 case
  case $1 in
    without) launch "$viewer" ;;
    replay_end) launch "$viewer" --replay ;;
    replay_playing)
      launch "$viewer" --replay
      xdotool mousemove --window "$wid" 300 200
      xdotool key --delay 60 End shift+Left shift+Left shift+Left shift+Left shift+Left shift+Left shift+Left \
        shift+Left shift+Left shift+Left bracketright bracketright bracketright bracketright bracketright bracketright space ;;
  esac
  measure
  if [ "$1" = replay_playing ]; then
    grep -q "64x play" "$work/out" || { echo "run_replay_fps: the replay did not play: $(tail -2 "$work/out")" >&2; exit 1; }
  fi
  stop
}
echo "case,fps"
for c in without replay_end replay_playing; do
  vals=()
  for _ in $(seq "$runs"); do vals+=("$(one "$c")"); done
  median=$(printf '%s\n' "${vals[@]}" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
  echo "$c,$median"
  [ "$runs" -gt 1 ] && echo "$c: ${vals[*]}" >&2
done
