#!/usr/bin/env bash
# The launcher's resident memory after a long session, under Xvfb: the program starts on the
# sample applications, and once its first load is done it is shown and hidden a number of times
# (1,000 unless told otherwise) with its open shortcut (F4), each time searching for a name,
# clearing the search and turning a page. The resident memory is read from /proc after the first
# load and again when the session is over and the program has been idle for a few seconds.
#
# usage: bench/heap_session.sh [build-folder] [cycles] [applications]
# TILEFOLD_BIN=<program> measures another build of the program with the build folder's tools;
# TIMING_DISPLAY=<n> runs the display server as :n instead of the first free one from :90;
# KEEP_LOG=<file> keeps the program's log there. Needs xdotool. Without a session bus, run it
# under dbus-run-session.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
CYCLES=${2:-1000}
SAMPLE_APPS=${3:-1000}
BIN=${TILEFOLD_BIN:-$BUILD_DIR/src/tilefold}
[ -x "$BIN" ] || { echo "heap_session: no $BIN; build first" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "heap_session: needs xdotool" >&2; exit 1; }

WORK=$(mktemp -d /tmp/tilefold-heap.XXXXXX)
XVFB_PID=""
APP_PID=""
cleanup() {
  [ -n "${KEEP_LOG:-}" ] && cp "$WORK/out.log" "$KEEP_LOG" 2>/dev/null || true
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

"$BUILD_DIR/tools/make_sample_apps" "$WORK/root" "$SAMPLE_APPS" >/dev/null

DISPLAY_NUMBER=${TIMING_DISPLAY:-}
for n in $(seq 90 120); do
  [ -n "$DISPLAY_NUMBER" ] && break
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then DISPLAY_NUMBER=$n; break; fi
done
Xvfb ":$DISPLAY_NUMBER" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$DISPLAY_NUMBER" ] && break; sleep 0.1; done
export DISPLAY=":$DISPLAY_NUMBER" QT_QPA_PLATFORM=xcb TILEFOLD_ROOT="$WORK/root"
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache" \
       XDG_RUNTIME_DIR="$HOME/run"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Tilefold" && chmod 700 "$XDG_RUNTIME_DIR"

# A returning user whose launcher opens and closes with F4.
python3 - "$XDG_CONFIG_HOME/Tilefold/com.marvek.ostrel.app.plist" <<'PY'
import plistlib, sys
with open(sys.argv[1], 'wb') as f:
    plistlib.dump({'hasCompletedOnboarding': True, 'openShortcut': 'F4'}, f)
PY

OUT="$WORK/out.log"
"$BIN" >"$OUT" 2>&1 &
APP_PID=$!

# Waits until `pattern` has appeared `count` times in the log, at most `tries` times 20 ms (20 s);
# false when it has not.
wait_count() {
  local pattern=$1 count=$2 tries=${3:-1000}
  for _ in $(seq 1 "$tries"); do
    [ "$(grep -c -- "$pattern" "$OUT" 2>/dev/null || true)" -ge "$count" ] && return 0
    kill -0 "$APP_PID" 2>/dev/null || { echo "heap_session: the program ended" >&2; tail -20 "$OUT" >&2; exit 1; }
    sleep 0.02
  done
  return 1
}
must_see() { wait_count "$@" || { echo "heap_session: no \"$1\" #$2" >&2; tail -20 "$OUT" >&2; exit 1; }; }
# Presses F4 until `pattern` has appeared `count` times: a press while the window still fades is
# taken as part of that fade, not as a new toggle.
toggle() {
  for _ in 1 2 3 4 5; do
    xdotool key F4
    wait_count "$1" "$2" 150 && return 0
  done
  echo "heap_session: F4 brought no \"$1\" #$2" >&2
  exit 1
}
# Resident memory of the program in kB: all of it, and its anonymous part (the heap's share).
resident() { awk '/^VmRSS:/ {r=$2} /^RssAnon:/ {a=$2} END {print r, a}' "/proc/$APP_PID/status"; }

must_see 'APP LOAD: Completed loadApps()' 1
sleep 3
read -r first_rss first_anon < <(resident)

# Waits until the launcher's window is on screen (1) or gone (0), at most 20 s.
wait_shown() {
  for _ in $(seq 1 400); do
    if xdotool search --onlyvisible --pid "$APP_PID" --name '^Tilefold$' >/dev/null 2>&1; then
      [ "$1" = 1 ] && return 0
    else
      [ "$1" = 0 ] && return 0
    fi
    sleep 0.05
  done
  echo "heap_session: the window did not $([ "$1" = 1 ] && echo show || echo hide)" >&2
  exit 1
}

# The first start shows the launcher: it is hidden first, then shown and hidden again each cycle.
wait_shown 1
toggle 'begin timed close' 1
wait_shown 0
start=$(date +%s)
for i in $(seq 1 "$CYCLES"); do
  toggle 'Main window shown' "$i"
  wait_shown 1
  sleep 0.3
  # A search as typed, then cleared; a page turned, forth and back in turns.
  xdotool type --delay 10 "app $((i % 100))"
  sleep 0.25
  xdotool key Escape
  sleep 0.05
  if [ $((i % 2)) = 1 ]; then xdotool key ctrl+Right; else xdotool key ctrl+Left; fi
  must_see 'Main page switched' "$i"
  toggle 'begin timed close' $((i + 1))
  wait_shown 0
  sleep 0.5
done
elapsed=$(( $(date +%s) - start ))
sleep 5
read -r last_rss last_anon < <(resident)

echo "heap_session: $SAMPLE_APPS applications, $CYCLES shows and hides in ${elapsed} s, $BIN"
echo "  resident after the first load (kB):  $first_rss (anonymous $first_anon)"
echo "  resident after the session (kB):     $last_rss (anonymous $last_anon)"
