#!/usr/bin/env bash
# Sets up, builds and starts the launcher. On a display (a person's desktop) it shows the desktop's
# own applications; without one it starts under Xvfb on generated sample applications. --samples
# asks for the samples anywhere; the other arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

samples=0
args=()
for arg in "$@"; do
  if [ "$arg" = "--samples" ]; then samples=1; else args+=("$arg"); fi
done

has_display=0
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then has_display=1; fi

bash scripts/setup.sh
BUILD_DIR=$(bash scripts/build.sh | tail -n 1)

if [ -z "${TILEFOLD_ROOT:-}" ] && { [ "$samples" = 1 ] || [ "$has_display" = 0 ]; }; then
  export TILEFOLD_ROOT="$PWD/$BUILD_DIR/sample-root"
  "$BUILD_DIR/tools/make_sample_apps" "$TILEFOLD_ROOT"
  export TILEFOLD_LAUNCH_LOG="$TILEFOLD_ROOT/launches.log"
  echo "run: using the sample applications in $TILEFOLD_ROOT"
  echo "run: launched sample applications are recorded in $TILEFOLD_LAUNCH_LOG"
fi

if [ "$has_display" = 0 ]; then
  echo "run: no display found; starting under Xvfb (a virtual display, nothing is shown on screen)"
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$BUILD_DIR/src/tilefold" ${args[@]+"${args[@]}"}
fi
exec "$BUILD_DIR/src/tilefold" ${args[@]+"${args[@]}"}
