#!/usr/bin/env bash
# Sets up, builds and runs every test.  --sanitize does it in the
# AddressSanitizer/UndefinedBehaviorSanitizer build instead.
set -euo pipefail
cd "$(dirname "$0")/.."
# CI builds fail on any compiler warning.
if [ "${CI:-}" = true ]; then export LEKVANO_WERROR=${LEKVANO_WERROR:-ON}; fi
bash scripts/setup.sh "$@"
dir=build
for a in "$@"; do [ "$a" = --sanitize ] && dir=build-asan; done
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
# The Word library loses some of its own allocations; only those are ignored.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$dir" --output-on-failure -j"${LEKVANO_JOBS:-$(nproc 2>/dev/null || echo 2)}" </dev/null
