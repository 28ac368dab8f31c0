#!/usr/bin/env bash
# Configures and builds Tilefold into build/ (or build-sanitize/ with TILEFOLD_SANITIZE=1).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=build
EXTRA=()
if [ "${TILEFOLD_SANITIZE:-0}" = "1" ]; then
  BUILD_DIR=build-sanitize
  EXTRA+=(-DTILEFOLD_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
fi

cmake -S . -B "$BUILD_DIR" -G Ninja "${EXTRA[@]}" >&2
cmake --build "$BUILD_DIR" -- -j"$(nproc)" >&2
echo "$BUILD_DIR"
