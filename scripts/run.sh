#!/usr/bin/env bash
# Sets up, builds and starts the launcher. On a display (a person's desktop) it shows the desktop's
# own applications; without one it starts under Xvfb on generated sample applications. --samples
# asks for the samples anywhere; --folders asks for them with a folder of 4 and one of 80
# applications, in a configuration folder of their own; the other arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

samples=0
folders=0
args=()
for arg in "$@"; do
  case "$arg" in
    --samples) samples=1 ;;
    --folders) samples=1; folders=1 ;;
    *) args+=("$arg") ;;
  esac
done

has_display=0
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then has_display=1; fi

bash scripts/setup.sh
BUILD_DIR=$(bash scripts/build.sh | tail -n 1)

if [ -z "${TILEFOLD_ROOT:-}" ] && { [ "$samples" = 1 ] || [ "$has_display" = 0 ]; }; then
  export TILEFOLD_ROOT="$PWD/$BUILD_DIR/sample-root"
  if [ "$folders" = 1 ]; then
    "$BUILD_DIR/tools/make_sample_apps" "$TILEFOLD_ROOT" 100 --folders
    export XDG_CONFIG_HOME="$TILEFOLD_ROOT/folders-config"
    echo "run: the launcher's settings and saved folders are in $XDG_CONFIG_HOME"
  else
    "$BUILD_DIR/tools/make_sample_apps" "$TILEFOLD_ROOT"
  fi
  export TILEFOLD_LAUNCH_LOG="$TILEFOLD_ROOT/launches.log"
  echo "run: using the sample applications in $TILEFOLD_ROOT"
  echo "run: launched sample applications are recorded in $TILEFOLD_LAUNCH_LOG"
fi

if [ "$has_display" = 0 ]; then
  echo "run: no display found; starting under Xvfb (a virtual display, nothing is shown on screen)"
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$BUILD_DIR/src/tilefold" ${args[@]+"${args[@]}"}
fi
exec "$BUILD_DIR/src/tilefold" ${args[@]+"${args[@]}"}
