#!/usr/bin/env bash
# Measures, under Xvfb with no compositing manager, with the program on two processors (taskset):
#  - the first start ever (an empty home folder: no settings, no saved layout, the welcome window)
#    and the cold start of a returning user (the settings and layout that first start saved, the
#    welcome done): from the moment the process is started to the first frame the main window
#    draws after the launch presentation gate let its content appear;
#  - re-show: from the moment the running launcher gets a show request for its hidden window to
#    the first frame the window draws again;
#  - the main thread's longest stall over a hide of the returning user's launcher, and over the
#    show that follows once a new desktop entry has been written into the user's applications
#    folder (from the entry written to a second after the show's first frame).
# Two sets of applications (the third argument picks one; both by default):
#  - samples: the 100 sample applications of make_sample_apps (bundles and a few entries);
#  - entries: 1,000 desktop entries in the home's own data folder (make_sample_apps
#    --desktop-tree: hicolor PNG icons in every size, SVG icons, a few absolute icon paths) and
#    nothing else.
# Each run has its own home folder. Frames and stalls are reported by the program when
# TILEFOLD_FRAME_TRACE is set: a STALL line whenever its main queue waited 4 ms or more for a turn
# ("< 4" below: none did). Without a session bus, run it under dbus-run-session as a desktop would
# have one.
#
# usage: bench/startup_timing.sh [build-folder] [runs] [samples|entries|both]
#        (a Release build gives the real figures)
# TILEFOLD_BIN=<program> measures another build of the program with the build folder's tools.
# TIMING_CPUS=<list> changes the processors the program runs on (taskset -c; 0,1 by default);
# TIMING_SERVER_CPUS=<list> the processors of the display server (by default 2,3 when the program
# runs on the default ones and the machine has more than three, so that the server's copies of
# each frame do not take the program's; "any" leaves it unpinned);
# TIMING_DISPLAY=<n> runs the display server as :n instead of the first free one from :90;
# SAMPLE_APPS=<n> makes the samples set that many applications instead of 100.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
RUNS=${2:-5}
SETS=${3:-both}
case "$SETS" in
  both) SETS="samples entries" ;;
  samples|entries) ;;
  *) echo "startup_timing: unknown set '$SETS' (samples, entries or both)" >&2; exit 2 ;;
esac
BIN=${TILEFOLD_BIN:-$BUILD_DIR/src/tilefold}
MAKER="$BUILD_DIR/tools/make_sample_apps"
CPUS=${TIMING_CPUS:-0,1}
[ -x "$BIN" ] || { echo "startup_timing: no $BIN; build first" >&2; exit 1; }
[ -x "$MAKER" ] || { echo "startup_timing: no $MAKER; build first" >&2; exit 1; }
command -v taskset >/dev/null || { echo "startup_timing: taskset is missing" >&2; exit 1; }
ENTRIES=1000

WORK=$(mktemp -d /tmp/tilefold-timing.XXXXXX)
XVFB_PID=""
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# A display of our own.
DISPLAY_NUMBER=${TIMING_DISPLAY:-}
for n in $(seq 90 120); do
  [ -n "$DISPLAY_NUMBER" ] && break
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then DISPLAY_NUMBER=$n; break; fi
done
SERVER_CPUS=${TIMING_SERVER_CPUS:-}
[ -z "$SERVER_CPUS" ] && [ -z "${TIMING_CPUS:-}" ] && [ "$(nproc)" -gt 3 ] && SERVER_CPUS=2,3
[ "$SERVER_CPUS" = any ] && SERVER_CPUS=""
if [ -n "$SERVER_CPUS" ]; then
  taskset -c "$SERVER_CPUS" Xvfb ":$DISPLAY_NUMBER" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
else
  Xvfb ":$DISPLAY_NUMBER" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
fi
XVFB_PID=$!
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$DISPLAY_NUMBER" ] && break; sleep 0.1; done
export DISPLAY=":$DISPLAY_NUMBER" QT_QPA_PLATFORM=xcb TILEFOLD_FRAME_TRACE=1

run_program() { taskset -c "$CPUS" "$BIN" "$@"; }
now_ms() { date +%s%3N; }
# Milliseconds since the epoch of a session-log line's "[yyyy-MM-dd HH:mm:ss.SSS]" stamp.
line_ms() { local stamp; stamp=$(sed -E 's/^\[([^]]+)\].*/\1/' <<<"$1"); echo $(( $(date -d "$stamp" +%s%3N) )); }
# Waits until `pattern` appears in `file` (at most 10 s); prints the first matching line.
wait_for() {
  local file=$1 pattern=$2 line=""
  for _ in $(seq 1 200); do
    line=$(grep -m1 -E "$pattern" "$file" 2>/dev/null || true)
    [ -n "$line" ] && { echo "$line"; return 0; }
    sleep 0.05
  done
  return 1
}
# The first main-window frame drawn at or after `since` (ms).
first_frame_after() {
  local file=$1 since=$2 t
  for _ in $(seq 1 200); do
    t=$(awk -v s="$since" '$1=="FRAME" && $3=="window=TilefoldMainWindow" && $2>=s {print $2; exit}' "$file" 2>/dev/null || true)
    [ -n "$t" ] && { echo "$t"; return 0; }
    sleep 0.05
  done
  return 1
}
# The longest main-thread stall (ms) that ended between `from` and `to` (ms), "<4" for none.
longest_stall() {
  awk -v a="$2" -v b="$3" '$1=="STALL" && $2>=a && $2<=b {sub("gap=", "", $3); if ($3+0 > m) m = $3+0}
                           END {if (m > 0) print m; else print "<4"}' "$1"
}

# Starts the launcher with the current home and measures its cold start; sets `frame_ms`,
# `load_ms` (empty when not logged) and `gate_text`, and leaves the process in APP_PID.
cold_start() {
  local out=$1 start gate load
  start=$(now_ms)
  # Not through run_program: APP_PID must be the program's own process, for stop_app to end it.
  taskset -c "$CPUS" "$BIN" >"$out" 2>&1 &
  APP_PID=$!
  # Nothing else runs while the launcher starts: the log is read once it is up.
  sleep 2
  gate=$(wait_for "$out" 'LaunchPresentationGate: first appearance starts') || { echo "no appearance" >&2; cat "$out" >&2; exit 1; }
  frame_ms=$(first_frame_after "$out" "$(line_ms "$gate")") || { echo "no frame" >&2; exit 1; }
  frame_ms=$((frame_ms - start))
  load=$(grep -m1 'APP LOAD: Completed loadApps()' "$out" || true)
  load_ms=""
  [ -n "$load" ] && load_ms=$(( $(line_ms "$load") - start ))
  gate_text=$(sed -E 's/.*first appearance starts \((.*)\)/\1/' <<<"$gate")
}

stop_app() {
  kill "$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=""
  # The display server goes on releasing the windows of the process for a while.
  sleep 1
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# The median of stalls where "<4" counts as less than any figure.
median_stall() { printf '%s\n' "$@" | sed 's/^<4$/0/' | sort -n | awk '{a[NR]=$1} END {m=a[int((NR+1)/2)]; print (m == 0 ? "<4" : m)}'; }

measure_set() {
  local set=$1 root="$WORK/root-$1" data="" apps
  if [ "$set" = samples ]; then
    "$MAKER" "$root" "${SAMPLE_APPS:-100}" >/dev/null
    apps="$(find "$root" -maxdepth 4 -name '*.app' -type d | wc -l) application bundles and $(find "$root" -name '*.desktop' | wc -l) desktop entries"
  else
    # No bundles: the user's 1,000 entries alone, copied into each run's home.
    mkdir -p "$root"
    data="$WORK/data-$set"
    "$MAKER" --desktop-tree "$data" "$ENTRIES" >/dev/null
    apps="$(find "$data/applications" -name '*.desktop' | wc -l) desktop entries ($(find "$data/icons" -name '*.png' | wc -l) PNG and $(find "$data/icons" -name '*.svg' | wc -l) SVG theme icons)"
  fi
  export TILEFOLD_ROOT="$root"

  local first=() cold=() reshow=() loads=() gates=() hide_stalls=() show_stalls=() added_show=()
  local run OUT request request_ms frame written
  for run in $(seq 1 "$RUNS"); do
    export HOME="$WORK/home-$set-$run"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache" \
           XDG_RUNTIME_DIR="$HOME/run"
    mkdir -p "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME/applications" && chmod 700 "$XDG_RUNTIME_DIR"
    [ -n "$data" ] && cp -a "$data/." "$XDG_DATA_HOME/"

    # The very first start: no settings yet, so the welcome window opens beside the launcher.
    OUT="$WORK/first-$set-$run.log"
    cold_start "$OUT"
    first+=("$frame_ms")

    # Hide with a second start (the toggle), let the fade end, then show again.
    sleep 0.5
    run_program >/dev/null 2>&1
    wait_for "$OUT" 'visible → hide' >/dev/null
    sleep 1
    run_program >/dev/null 2>&1
    request=$(wait_for "$OUT" 'hidden → show/create window') || { echo "run $run: no show request" >&2; exit 1; }
    request_ms=$(line_ms "$request")
    frame=$(first_frame_after "$OUT" "$request_ms") || { echo "run $run: no frame after show" >&2; exit 1; }
    reshow+=($((frame - request_ms)))
    stop_app

    # A returning user's start: the settings and the saved layout of the first start, the welcome done.
    python3 - "$XDG_CONFIG_HOME/Tilefold/com.marvek.ostrel.app.plist" <<'PY'
import plistlib, sys
path = sys.argv[1]
with open(path, 'rb') as f:
    values = plistlib.load(f)
values['hasCompletedOnboarding'] = True
with open(path, 'wb') as f:
    plistlib.dump(values, f)
PY
    OUT="$WORK/out-$set-$run.log"
    cold_start "$OUT"
    cold+=("$frame_ms")
    gates+=("$gate_text")
    [ -n "$load_ms" ] && loads+=("$load_ms")

    # Let the start settle, then hide: the stalls from the toggle's start to the fade's end.
    sleep 1
    local hide_from; hide_from=$(now_ms)
    run_program >/dev/null 2>&1
    wait_for "$OUT" 'visible → hide' >/dev/null || { echo "run $run: no hide" >&2; exit 1; }
    sleep 1.5
    hide_stalls+=("$(longest_stall "$OUT" "$hide_from" "$(now_ms)")")

    # One new entry while hidden, then show: the stalls from the entry written until a second
    # after the show's first frame.
    written=$(now_ms)
    printf '[Desktop Entry]\nType=Application\nName=Zebra Notes\nExec=true\nIcon=accessories-text-editor\n' \
      >"$XDG_DATA_HOME/applications/zebra-notes.desktop"
    sleep 1
    run_program >/dev/null 2>&1
    request=$(wait_for "$OUT" 'hidden → show/create window') || { echo "run $run: no second show" >&2; exit 1; }
    request_ms=$(line_ms "$request")
    frame=$(first_frame_after "$OUT" "$request_ms") || { echo "run $run: no frame after the second show" >&2; exit 1; }
    added_show+=($((frame - request_ms)))
    sleep 1
    show_stalls+=("$(longest_stall "$OUT" "$written" "$((frame + 1000))")")
    stop_app
  done

  echo "startup_timing [$set]: $apps, $RUNS runs, $BIN on processors $CPUS, display server on ${SERVER_CPUS:-any}"
  echo "  first start ever, to first frame of content (ms): ${first[*]}  -> median $(median "${first[@]}")"
  echo "  cold start to first frame of content (ms):        ${cold[*]}  -> median $(median "${cold[@]}")"
  [ ${#loads[@]} -gt 0 ] && echo "  first catalogue load completed at (ms):           ${loads[*]}  -> median $(median "${loads[@]}")"
  echo "  gate released:                                    $(printf '%s; ' "${gates[@]}")"
  echo "  show request to first frame (ms):                 ${reshow[*]}  -> median $(median "${reshow[@]}")"
  echo "  longest main-thread stall over a hide (ms):       ${hide_stalls[*]}  -> median $(median_stall "${hide_stalls[@]}")"
  echo "  show after an entry was added, to frame (ms):     ${added_show[*]}  -> median $(median "${added_show[@]}")"
  echo "  longest main-thread stall, entry added + show (ms): ${show_stalls[*]}  -> median $(median_stall "${show_stalls[@]}")"
  return 0
}

for set in $SETS; do measure_set "$set"; done
echo "  machine load at the end: $(uptime | sed -E 's/.*load average: //')"
