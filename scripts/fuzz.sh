#!/usr/bin/env bash
# Builds the fuzz targets with clang (address and undefined-behaviour sanitizers) and runs one
# target, or each in turn, for the given seconds.
#   scripts/fuzz.sh [target|all] [seconds]      (defaults: all, 60)
# Each run starts from the target's seed inputs plus what earlier runs found (build-fuzz/corpus/).
# An input that crashes, runs over 1 s or asks for over 256 MiB at once is written to
# fuzz/crashes/<target>/ (the whole process may grow to 1 GiB: the engine's own records and the
# Qt libraries the readers load take 90-180 MiB before any input);
# once the reader is mended, move it to fuzz/regressions/<target>/, which the test run replays.
set -euo pipefail
cd "$(dirname "$0")/.."

WHICH=${1:-all}
SECONDS_EACH=${2:-60}
BUILD_DIR=build-fuzz

bash scripts/setup.sh --fuzz >&2
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILEFOLD_FUZZ=ON \
  -DTILEFOLD_BUILD_TESTS=OFF -DTILEFOLD_BUILD_BENCH=OFF >&2

if [ "$WHICH" = "all" ]; then
  mapfile -t TARGETS < <(sed -n 's/^TILEFOLD_FUZZ_TARGET(\([a-z_0-9]*\)).*/\1/p' fuzz/targets/target_list.h)
  cmake --build "$BUILD_DIR" --target fuzz_all fuzz_write_seeds -- -j"$(nproc)" >&2
else
  TARGETS=("$WHICH")
  cmake --build "$BUILD_DIR" --target "fuzz_$WHICH" fuzz_write_seeds -- -j"$(nproc)" >&2
fi

export QT_QPA_PLATFORM=offscreen
# The address sanitizer holds freed memory back for 256 MiB by default, to catch late uses of it;
# a target that frees much (the picture decoders) then grows by that much over its run without
# leaking anything. A smaller quarantine keeps the process near what the readers really hold.
export ASAN_OPTIONS="quarantine_size_mb=32${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
failed=()
for target in "${TARGETS[@]}"; do
  corpus="$BUILD_DIR/corpus/$target"
  mkdir -p "$corpus" "fuzz/crashes/$target"
  "$BUILD_DIR/fuzz/fuzz_write_seeds" "$BUILD_DIR/corpus" "$target"
  log="$BUILD_DIR/fuzz-$target.log"
  echo "== $target: ${SECONDS_EACH}s"
  status=0
  "$BUILD_DIR/fuzz/fuzz_$target" "$corpus" -max_total_time="$SECONDS_EACH" -timeout=1 -rss_limit_mb=1024 \
    -malloc_limit_mb=256 -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="fuzz/crashes/$target/" \
    >"$log" 2>&1 || status=$?
  # The engine's last progress line holds the executions and the coverage reached.
  grep -E '^#[0-9]+' "$log" | tail -n 1 || true
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" || true
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    grep -E '^(==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)' "$log" | head -n 5 || true
  fi
done
rmdir fuzz/crashes/* 2>/dev/null || true

if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz: faults found in ${failed[*]} (inputs in fuzz/crashes/, logs in $BUILD_DIR/)"
  exit 1
fi
echo "fuzz: no faults found"
