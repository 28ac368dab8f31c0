#!/usr/bin/env bash
# Sets up, builds and starts the launcher. On a machine without application folders of its own
# it runs on generated sample applications; without a display it starts under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
BUILD_DIR=$(bash scripts/build.sh | tail -n 1)

if [ -z "${TILEFOLD_ROOT:-}" ] && [ ! -d /Applications ] && [ ! -d /System/Applications ]; then
  export TILEFOLD_ROOT="$PWD/$BUILD_DIR/sample-root"
  "$BUILD_DIR/tools/make_sample_apps" "$TILEFOLD_ROOT"
  export TILEFOLD_LAUNCH_LOG="$TILEFOLD_ROOT/launches.log"
  echo "run: no application folders here; using the sample applications in $TILEFOLD_ROOT"
  echo "run: launched sample applications are recorded in $TILEFOLD_LAUNCH_LOG"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; starting under Xvfb (a virtual display, nothing is shown on screen)"
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$BUILD_DIR/src/tilefold" "$@"
fi
exec "$BUILD_DIR/src/tilefold" "$@"
