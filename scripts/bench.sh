#!/usr/bin/env bash
# Builds the benchmark (and lekvano) into build-bench/ and runs it over the
# four benchmark documents: a bare walk of the Word library against the
# whole conversion in paired rounds, with median times, ratio and peak
# memory.  Extra arguments go to the benchmark program (for example
# --runs 21).
#   scripts/bench.sh [--runs N] [--lekvano PATH]
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${LEKVANO_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEKVANO_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench --target bench_convert -j"$jobs"
# The walk is measured even when the converter does not build.
cmake --build build-bench --target lekvano -j"$jobs" ||
  echo "lekvano did not build: only the bare walk is measured" >&2

exec build-bench/bench/bench_convert "$@" \
  bench/data/bench_30.doc bench/data/bench_300.doc bench/data/bench_1000.doc bench/data/bench_3000.doc
