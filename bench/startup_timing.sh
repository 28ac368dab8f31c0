#!/usr/bin/env bash
# Measures, under Xvfb, on the sample applications (100 unless told otherwise):
#  - the first start ever (an empty home folder: no settings, no saved layout, the welcome window)
#    and the cold start of a returning user (the settings and layout that first start saved, the
#    welcome done): from the moment the process is started to the first frame the main window
#    draws after the launch presentation gate let its content appear;
#  - re-show: from the moment the running launcher gets a show request for its hidden window to
#    the first frame the window draws again.
# Each run has its own home folder. Frames are reported by the program when TILEFOLD_FRAME_TRACE
# is set. Without a session bus, run it under dbus-run-session as a desktop would have one.
#
# usage: bench/startup_timing.sh [build-folder] [runs] [applications]
#        (a Release build gives the real figures)
# TILEFOLD_BIN=<program> measures another build of the program with the build folder's tools;
# TIMING_DISPLAY=<n> runs the display server as :n instead of the first free one from :90.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
RUNS=${2:-5}
SAMPLE_APPS=${3:-100}
BIN=${TILEFOLD_BIN:-$BUILD_DIR/src/tilefold}
[ -x "$BIN" ] || { echo "startup_timing: no $BIN; build first" >&2; exit 1; }

WORK=$(mktemp -d /tmp/tilefold-timing.XXXXXX)
XVFB_PID=""
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

"$BUILD_DIR/tools/make_sample_apps" "$WORK/root" "$SAMPLE_APPS" >/dev/null
APPS=$(find "$WORK/root" -maxdepth 4 -name '*.app' -type d | wc -l)

# A display of our own.
DISPLAY_NUMBER=${TIMING_DISPLAY:-}
for n in $(seq 90 120); do
  [ -n "$DISPLAY_NUMBER" ] && break
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then DISPLAY_NUMBER=$n; break; fi
done
Xvfb ":$DISPLAY_NUMBER" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$DISPLAY_NUMBER" ] && break; sleep 0.1; done
export DISPLAY=":$DISPLAY_NUMBER" QT_QPA_PLATFORM=xcb TILEFOLD_ROOT="$WORK/root" TILEFOLD_FRAME_TRACE=1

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

# Starts the launcher with the current home and measures its cold start; sets `frame_ms`,
# `load_ms` (empty when not logged) and `gate_text`, and leaves the process in APP_PID.
cold_start() {
  local out=$1 start gate load
  start=$(now_ms)
  "$BIN" >"$out" 2>&1 &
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

first=() cold=() reshow=() loads=() gates=()
for run in $(seq 1 "$RUNS"); do
  export HOME="$WORK/home$run"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache" \
         XDG_RUNTIME_DIR="$HOME/run"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

  # The very first start: no settings yet, so the welcome window opens beside the launcher.
  OUT="$WORK/first$run.log"
  cold_start "$OUT"
  first+=("$frame_ms")

  # Hide with a second start (the toggle), let the fade end, then show again.
  sleep 0.5
  "$BIN" >/dev/null 2>&1
  wait_for "$OUT" 'visible → hide' >/dev/null
  sleep 1
  "$BIN" >/dev/null 2>&1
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
  cold_start "$WORK/out$run.log"
  cold+=("$frame_ms")
  gates+=("$gate_text")
  [ -n "$load_ms" ] && loads+=("$load_ms")
  stop_app
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "startup_timing: $APPS applications, $RUNS runs, $BIN"
echo "  first start ever, to first frame of content (ms): ${first[*]}  -> median $(median "${first[@]}")"
echo "  cold start to first frame of content (ms):        ${cold[*]}  -> median $(median "${cold[@]}")"
[ ${#loads[@]} -gt 0 ] && echo "  first catalogue load completed at (ms):           ${loads[*]}  -> median $(median "${loads[@]}")"
echo "  gate released:                                    $(printf '%s; ' "${gates[@]}")"
echo "  show request to first frame (ms):                 ${reshow[*]}  -> median $(median "${reshow[@]}")"
