#!/usr/bin/env bash
# The Debian package, tested as an instructor gets it: built from the build tree
# (tools/package.sh), its contents checked (a manual page for every program, the
# plug-in, the font, the documents, dependencies found by dpkg-shlibdeps), installed
# with dpkg into a scratch root, every installed program's --help run and its
# options found in its manual page, the demo's flight recorded, checked and
# debriefed with the installed programs and shown by the installed chart (under
# Xvfb, in a folder without a font of its own), then removed again.
# Exit 77 (skipped), with the reason, only when this machine has no dpkg.
set -uo pipefail
cd "$(dirname "$0")/../.."
src=$(pwd)
build=${BUILD:-build}
for tool in dpkg dpkg-deb; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (not a Debian system)"
    exit 77
  fi
done

passed=0 failed=0
check() {  # check WHAT COMMAND...: one counted check
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $what"
  fi
}
finish() {
  echo "package: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

deb=$(bash tools/package.sh | tail -1)
if [ ! -f "$deb" ]; then
  echo "FAILED: tools/package.sh made no package"
  failed=1
  finish
fi
echo "package: $deb"

work=$(mktemp -d /tmp/package-test-XXXXXX)
xvfb_pid=
viewer_pid=
cleanup() {
  [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# ---- contents ----
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' >"$work/contents"
programs=$(grep '^usr/bin/.' "$work/contents" | sed 's|usr/bin/||')
for p in viewer orvandel-host debrief exercheck track2gpx navconv gshhg2dat podtool txfgen; do
  check "program ifrchart-$p in usr/bin" grep -qx "usr/bin/ifrchart-$p" "$work/contents"
done
for p in $programs; do
  check "manual page of $p" grep -qx "usr/share/man/man1/$p.1.gz" "$work/contents"
done
for f in usr/lib/ifrchart/plugin/OrvandelDLL.so usr/share/ifrchart/Helvetica.txf usr/share/doc/ifrchart/README.md \
         usr/share/doc/ifrchart/exercises.md; do
  check "$f in the package" grep -qx "$f" "$work/contents"
done
if [ -f "$build/plugin/OrvandelDLL.dll" ]; then
  check "the Windows DLL in the package" grep -qx usr/share/ifrchart/OrvandelDLL.dll "$work/contents"
fi
depends=$(dpkg-deb -f "$deb" Depends)
echo "package: Depends: $depends"
# Found by dpkg-shlibdeps: the C library and the chart's own GLUT and netCDF.
for lib in libc6 libglut libnetcdf libexpat1; do
  check "$lib among the dependencies" grep -q "$lib" <<<"$depends"
done

# ---- installed into a scratch root ----
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root holds no libraries: the programs run with this machine's.
check "dpkg installs the package" dpkg --root="$root" --force-depends -i "$deb" >"$work/dpkg.log" 2>&1 ||
  cat "$work/dpkg.log"
bin=$root/usr/bin
for p in $programs; do
  out=$("$bin/$p" --help 2>&1)
  check "$p --help exits 0" test $? -eq 0
  check "$p --help starts with its usage" grep -q "^usage: " <<<"${out%%$'\n'*}"
  # One text, two outputs: every option the help names is in the manual page.
  page=$(zcat "$root/usr/share/man/man1/$p.1.gz")
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS '"EXIT STATUS"' FILES EXAMPLE; do
    check "$p's manual page has $section" grep -qx "\.SH $section" <<<"$page"
  done
  for option in $(grep -oE -- '^  --[a-z][-a-z0-9]*' <<<"$out" | sort -u); do
    check "$p's manual page has $option" grep -qF -- "\\fB${option//-/\\-}\\fR" <<<"$page"
  done
done

# ---- the demo's checks with the installed programs ----
sim=$work/sim
mkdir -p "$sim/SYSTEM" "$sim/DATA"
cp tools/demo/IFR_EXERCISES.xml "$sim/DATA/IFR_EXERCISES.xml"
printf '%s\n' 'LFML,LFML,LFML,MARSEILLE PROVENCE,156120,18810' >"$work/airports.csv"
printf '%s\n' 'LFML,13L/31R,156540,18570,155640,19200' >"$work/runways.csv"
printf '%s\n' 'MTG,MTG,MARTIGUES,1.0,1,156184,18308' 'MJ,MJ,MARSEILLE,1.0,8,155900,19150' >"$work/navaids.csv"
for kind in airports runways navaids; do
  upper=$(tr a-z A-Z <<<"${kind%s}")
  check "ifrchart-podtool $kind" "$bin/ifrchart-podtool" "$kind" "$work/$kind.csv" "$sim/SYSTEM/$upper.POD" >/dev/null
done
check "ifrchart-exercheck finds no error in the demo's exercises" "$bin/ifrchart-exercheck" "$sim" >"$work/exercheck.log"
(cd "$sim" && "$src/$build/tools/demo/demoflight" --out "$work/flight.txt" --aux 1 >/dev/null 2>&1)
# Without --plugin the installed host loads the plug-in the package installed.
LD_DEBUG=files "$bin/ifrchart-orvandel-host" --dir "$sim" --script "$work/flight.txt" --quiet >"$work/host.log" 2>&1
check "ifrchart-orvandel-host records the demo's flight" test $? -eq 0
check "the host loaded the installed plug-in" grep -q "file=$root/usr/lib/ifrchart/plugin/OrvandelDLL.so" "$work/host.log"
check "ifrchart-debrief measures the demo's flight" "$bin/ifrchart-debrief" "$sim" >"$work/debrief.txt" 2>/dev/null
check "the debrief's table" grep -q "^#4 ADME" "$work/debrief.txt"
check "ifrchart-track2gpx exports the track" "$bin/ifrchart-track2gpx" "$sim/DATA/__ORVANDEL.dat" "$work/flight.gpx"

# The installed chart in a folder without data/Helvetica.txf: the packaged font.
if command -v Xvfb >/dev/null 2>&1; then
  display=99
  while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
fi
if [ -z "$xvfb_pid" ]; then
  echo "package: no Xvfb (package xvfb): the installed chart's window is not checked"
elif ! DISPLAY=":$display" glxinfo -B >/dev/null 2>&1; then
  echo "package: no X server with GLX here: the installed chart's window is not checked"
else
  (cd "$sim" && exec env DISPLAY=":$display" "$bin/ifrchart-viewer" >"$work/viewer.log" 2>&1) &
  viewer_pid=$!
  for _ in $(seq 300); do
    grep -q "IFR EXERC" "$work/viewer.log" 2>/dev/null && break
    kill -0 "$viewer_pid" 2>/dev/null || break
    sleep 0.1
  done
  check "the installed chart shows its first frame" grep -q "IFR EXERCICE  : LFML - MARTIGUES ARC AND MJ HOLD" "$work/viewer.log"
  check "the installed chart loads the packaged font" bash -c "! grep -q fntLoadTXF '$work/viewer.log'"
  grep fntLoadTXF "$work/viewer.log"
  kill "$viewer_pid" 2>/dev/null
  wait "$viewer_pid" 2>/dev/null
  viewer_pid=
fi

# ---- removed ----
check "dpkg removes the package" dpkg --root="$root" -r ifrchart >"$work/dpkg-r.log" 2>&1
check "no program left after removal" test -z "$(ls "$bin" 2>/dev/null | grep ifrchart-)"
check "no manual page left after removal" test -z "$(ls "$root/usr/share/man/man1" 2>/dev/null)"
finish
