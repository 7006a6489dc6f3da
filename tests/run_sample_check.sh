#!/usr/bin/env bash
# scripts/run-sample.sh as a new user runs it, on a copy of what the program
# is built from (no tests/ but the sample, no fuzz/, no bench/): every
# package it asks for is reported installed, apt-get must not be needed, and
# it must build the program alone, convert the letter into the RTF it names
# and show that RTF.
#   run_sample_check.sh SOURCE_DIR WORK_DIR GOLDEN_RTF
set -euo pipefail
src=$1; work=$2; golden=$3

rm -rf "$work"
mkdir -p "$work/tree/tests/fixtures" "$work/bin"
for part in CMakeLists.txt cmake scripts platform util document graphics impexp shell converter; do
  cp -R "$src/$part" "$work/tree/"
done
cp -R "$src/tests/fixtures/sample" "$work/tree/tests/fixtures/"

# Stand-ins that record which packages were asked about.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
for last; do :; done
echo "$last" >>"$ASKED"
printf 'install ok installed'
STUB
printf '#!/bin/sh\necho "apt-get $*" >>"$ASKED"; exit 1\n' >"$work/bin/apt-get"
chmod +x "$work/bin/dpkg-query" "$work/bin/apt-get"

export ASKED=$work/asked LEKVANO_JOBS=${LEKVANO_JOBS:-2}
status=0
PATH=$work/bin:$PATH bash "$work/tree/scripts/run-sample.sh" >"$work/out" 2>"$work/err" || status=$?
fail() { echo "run-sample.sh: $*" >&2; exit 1; }
[ "$status" = 0 ] || { cat "$work/out" "$work/err" >&2; fail "ended with status $status"; }

grep -q '^apt-get' "$work/asked" && fail "called apt-get"
for p in g++ cmake pkg-config libwv-dev libexpat1-dev zlib1g-dev libpng-dev; do
  grep -qx -- "$p" "$work/asked" || fail "never asked for $p"
done
for p in libgtest-dev texlive-latex-base libxml2-utils txt2pdbdoc python3 acl; do
  grep -qx -- "$p" "$work/asked" && fail "asked for $p, which only the tests need"
done

build=$work/tree/build
[ -x "$build/lekvano" ] || fail "no build/lekvano"
[ -e "$build/tests" ] && fail "configured the tests"
[ -z "$(cd "$build" && find . -name '*.o' \( -path '*test*' -o -path '*fuzz*' \))" ] ||
  fail "compiled tests or fuzz replays"
cmp -s "$golden" "$build/sample/letter_uk.rtf" || fail "build/sample/letter_uk.rtf is not the letter's RTF"
grep -q 'build/sample/letter_uk.rtf' "$work/out" || fail "did not say where the RTF is"
tail -c "$(($(wc -c <"$golden") + 1))" "$work/out" | cmp -s - <(cat "$golden"; echo) ||
  fail "did not show the RTF"
echo "run-sample.sh built only the program and showed the letter"
