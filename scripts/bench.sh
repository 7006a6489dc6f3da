#!/usr/bin/env bash
# Builds the benchmark (and lekvano) into build-bench/ and runs it over the
# four benchmark documents and then over the public corpus as one batch of
# small documents: the whole conversion against a bare walk of the Word
# library by path and against one over memory streams, in paired rounds,
# with median wall and CPU times, ratios and peak memory; last, a one-page
# conversion in a folder of 200,000 entries against an empty folder.  Extra arguments
# go to the benchmark program (for example --runs 21).
#   scripts/bench.sh [--runs N] [--lekvano PATH] [--earlier OLD/lekvano]
# The corpus is $LEKVANO_CORPUS, by default ../shared/corpus/public beside
# the source tree; without it the batch is left out.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${LEKVANO_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEKVANO_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench --target bench_convert -j"$jobs"
# The walks are measured even when the converter does not build.
cmake --build build-bench --target lekvano -j"$jobs" ||
  echo "lekvano did not build: only the bare walks are measured" >&2

status=0
build-bench/bench/bench_convert "$@" \
  bench/data/bench_30.doc bench/data/bench_300.doc bench/data/bench_1000.doc bench/data/bench_3000.doc ||
  status=$?

corpus=${LEKVANO_CORPUS:-../shared/corpus/public}
shopt -s nullglob
small=("$corpus"/*.doc)
if [ ${#small[@]} -gt 0 ]; then
  echo
  echo "batch: the ${#small[@]} Word files of $corpus (files the library refuses count as failed runs)"
  build-bench/bench/bench_convert "$@" --batch "${small[@]}" || status=$?
else
  echo "no corpus at $corpus: the batch of small documents is left out" >&2
fi
echo
echo "folder: a one-page document converted beside 200,000 other entries against an empty folder"
build-bench/bench/bench_convert "$@" --folder 200000 tests/fixtures/cyrillic.doc || status=$?
exit $status
