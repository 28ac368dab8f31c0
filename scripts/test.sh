#!/usr/bin/env bash
# Sets up, builds and runs every test, on a session bus of their own. TILEFOLD_SANITIZE=1 runs them
# under the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
BUILD_DIR=$(bash scripts/build.sh | tail -n 1)
export QT_QPA_PLATFORM=offscreen
# A session bus of the run's own: what the tests post on the bus never reaches the desktop's.
dbus-run-session -- ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)"
