#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, replays the inputs kept in
# fuzz/regressions/<target>/, then fuzzes each target for a bounded time on a
# copy of its seeds.  Any crash, sanitizer report, leak, timeout or
# out-of-memory fails the script; the input is left in
# build-fuzz/work/<target>/artifacts/.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target: the first argument, else $FUZZ_SECONDS, else 30.
# TARGET: a name <t> of fuzz/fuzz_<t>.cpp (default: all of them).
# FUZZ_BUILD_DIR names another build folder than build-fuzz/; LEKVANO_JOBS
# sets the number of parallel build jobs (default: the number of cores).
#
# The Word target drives the Word-file library, which crashes or loops on
# some damaged files by itself.  A finding whose innermost frame of interest
# lies in that library (or the libraries it reads files with), and a timeout
# or out-of-memory in the middle of its walk, are listed as library faults
# and fuzzing goes on; any other finding, in our own code, fails.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-30}
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
# The targets are the fuzz/fuzz_<name>.cpp files, as fuzz/CMakeLists.txt
# finds them; fuzz_tmp.cpp is the targets' shared scratch folder.
all_targets=()
for src in fuzz/fuzz_*.cpp; do
  name=${src#fuzz/fuzz_}
  name=${name%.cpp}
  [ "$name" = tmp ] || all_targets+=("$name")
done
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${all_targets[@]}"); fi
for t in "${targets[@]}"; do
  case " ${all_targets[*]} " in
    *" $t "*) ;;
    *) echo "unknown fuzz target $t (known: ${all_targets[*]})" >&2; exit 2 ;;
  esac
done

# --- install what a Debian machine lacks -------------------------------
bash scripts/setup.sh --fuzz --install-only

# --- build -------------------------------------------------------------
build=${FUZZ_BUILD_DIR:-build-fuzz}
# CI builds fail on any compiler warning.
if [ "${CI:-}" = true ]; then export LEKVANO_WERROR=${LEKVANO_WERROR:-ON}; fi
jobs=${LEKVANO_JOBS:-$(nproc 2>/dev/null || echo 2)}
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLEKVANO_FUZZ=ON >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Per-input time limit (seconds) and memory limit of every run.  The Word
# library asks for gigabytes on some damaged files and clears them, which
# takes seconds under the sanitizer: a single allocation of 512 MiB already
# ends that input as out-of-memory.
timeout_for() { [ "$1" = word ] && echo 5 || echo 10; }
malloc_limit_for() { [ "$1" = word ] && echo 512 || echo 2048; }
# Leaks inside the Word-file library's own modules are left out for the
# Word target (fuzz/word.lsan.supp).
lsan_for() {
  if [ "$1" = word ]; then echo "suppressions=$PWD/fuzz/word.lsan.supp:${LSAN_OPTIONS:-}"
  else echo "${LSAN_OPTIONS:-}"; fi
}
rss_mb=2048

# Seeds: the target's own folder, for the Word road the Word fixtures of
# the tests, and for the RTF importer the tests' RTF files of another program.
seeds_of() {
  local t=$1
  [ -d "fuzz/corpus/$t" ] && find "fuzz/corpus/$t" -type f
  if [ "$t" = word ]; then
    find tests/fixtures -maxdepth 1 -name '*.doc' -type f
    [ -d tests/fixtures/sample ] && find tests/fixtures/sample -maxdepth 1 -name '*.doc' -type f
  fi
  if [ "$t" = rtf ] && [ -d tests/fixtures/rtf ]; then
    find tests/fixtures/rtf -maxdepth 1 -name '*.rtf' -type f
  fi
  return 0
}

# The innermost frame of the first report in a log that is either our own
# code (a source file of this checkout) or one of the Word-file library's
# modules; frames of the runtime, the C library and the rest are passed
# over.  Empty when the stack has neither.  The sanitizers' interceptors
# are linked into the target, which lies in this checkout too, but they
# have no source line: such a frame, "(module+0xoffset)", is not our code.
first_frame_of_interest() {
  awk -v src="$PWD/" '
    /ERROR: |ALARM: |runtime error:/ { seen = 1 }
    seen && /^ *#[0-9]+ 0x[0-9a-f]+ in / {
      line = $0
      sub(/^ *#[0-9]+ 0x[0-9a-f]+ in /, "", line)
      ours = index(line, src) && line !~ /\(.*\+0x[0-9a-f]+\)/
      if (ours || line ~ /libwv|libgsf|libglib|libgobject|libxml2/) {
        print line
        exit
      }
    }' "$1"
}

# A timeout or out-of-memory while the library walks the file: a damaged
# file can make the walk call our callbacks for billions of characters, so
# the frame that the alarm happens to catch says nothing about who is slow.
library_walk_exhausted() {
  grep -q -E 'ERROR: libFuzzer: (timeout|out-of-memory)' "$1" &&
    grep -q -E '^ *#[0-9]+ 0x[0-9a-f]+ in wv[A-Za-z_]* .*libwv' "$1"
}

# Only a frame of one of those modules makes a library fault; anything else,
# an empty answer included, counts as ours.
is_library_frame() {
  case "$1" in
    "$PWD"/*) return 1 ;;
    *libwv*|*libgsf*|*libglib*|*libgobject*|*libxml2*) return 0 ;;
    *) return 1 ;;
  esac
}

status=0
declare -A execs
declare -A library_faults

# --- replay the kept findings ------------------------------------------
for t in "${targets[@]}"; do
  dir=fuzz/regressions/$t
  [ -d "$dir" ] || continue
  mapfile -t inputs < <(find "$dir" -type f ! -name '*.md' | sort)
  [ "${#inputs[@]}" -gt 0 ] || continue
  log=$build/work/$t-regressions.log
  mkdir -p "$build/work"
  if LSAN_OPTIONS=$(lsan_for "$t") "$build/fuzz/fuzz_$t" -timeout="$(timeout_for "$t")" -rss_limit_mb=$rss_mb \
       "${inputs[@]}" </dev/null >"$log" 2>&1; then
    echo "fuzz_$t: ${#inputs[@]} regression input(s) pass"
  else
    echo "fuzz_$t: a regression input fails; log: $log" >&2
    tail -n 60 "$log" >&2
    status=1
  fi
done
[ "$status" = 0 ] || exit 1

# --- fuzz --------------------------------------------------------------
for t in "${targets[@]}"; do
  work=$build/work/$t
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  while IFS= read -r f; do
    cp "$f" "$work/corpus/$(echo "$f" | tr / _)"
  done < <(seeds_of "$t")

  total=0
  round=0
  deadline=$((SECONDS + seconds))
  while [ $((deadline - SECONDS)) -gt 0 ]; do
    round=$((round + 1))
    log=$work/run$round.log
    rc=0
    LSAN_OPTIONS=$(lsan_for "$t") "$build/fuzz/fuzz_$t" -max_total_time=$((deadline - SECONDS)) \
      -timeout="$(timeout_for "$t")" -rss_limit_mb=$rss_mb \
      -malloc_limit_mb="$(malloc_limit_for "$t")" -print_final_stats=1 \
      -close_fd_mask=3 -artifact_prefix="$work/artifacts/" "$work/corpus" \
      </dev/null >"$log" 2>&1 || rc=$?
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -n 1 | awk '{print $2}')
    total=$((total + ${runs:-0}))
    [ "$rc" = 0 ] && break

    artifact=$(grep -o "Test unit written to [^ ]*" "$log" | tail -n 1 | sed 's/Test unit written to //')
    frame=$(first_frame_of_interest "$log")
    if [ "$t" = word ] && { is_library_frame "$frame" || library_walk_exhausted "$log"; }; then
      library_faults[$t]=$(( ${library_faults[$t]:-0} + 1 ))
      echo "fuzz_$t: library fault (not ours) at: $frame; input: ${artifact:-?}"
      continue
    fi
    echo "fuzz_$t: FINDING at: ${frame:-?}; input: ${artifact:-?}; log: $log" >&2
    grep -m 1 -A 40 -E 'ERROR: |ALARM: |runtime error:' "$log" >&2 || tail -n 40 "$log" >&2
    status=1
    break
  done
  execs[$t]=$total
  echo "fuzz_$t: $total executions in ${seconds} s ($round run(s)), corpus $(ls "$work/corpus" | wc -l) inputs"
done

echo
echo "== executions per target (${seconds} s each) =="
for t in "${targets[@]}"; do
  extra=""
  [ -n "${library_faults[$t]:-}" ] && extra=" (${library_faults[$t]} library fault(s), not ours)"
  printf '%-10s %12s%s\n' "$t" "${execs[$t]:-0}" "$extra"
done
exit $status
