#!/usr/bin/env bash
# scripts/run-sample.sh as a new user runs it, on a copy of what the program
# is built from (no tests/ but the sample, no fuzz/, no bench/): every
# package it asks for is reported installed, apt-get must not be needed, and
# it must compile the program's own objects alone (no shell, no tests, no
# fuzz replays), convert the letter into the RTF it names, show that RTF and
# then the letter's first lines as UTF-8 text.
#   run_sample_check.sh SOURCE_DIR WORK_DIR GOLDEN_RTF BUILD_DIR
# BUILD_DIR is the build of SOURCE_DIR that runs the check, whose objects
# stand in for compiling the same ones again.
set -euo pipefail
src=$1; work=$2; golden=$3; reuse=$4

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

# The compiler as the build calls it, through a stand-in: an object that the
# build running this check compiled from the same sources is taken from
# there rather than compiled again, when it is newer than every file it was
# made from and none of those lies outside what was copied; any other object
# is compiled.
cat >"$work/bin/compile" <<'STUB'
#!/usr/bin/env bash
out=; dep=; prev=
for arg; do
  case $prev in -o) out=$arg ;; -MF) dep=$arg ;; esac
  prev=$arg
done
twin=$REUSE_BUILD/$out
reusable() {
  [ -n "$out" ] && [ -n "$dep" ] && [ -f "$twin" ] && [ -f "$twin.d" ] || return 1
  local file
  for file in $(sed -e '1s/^[^:]*://' -e 's/\\$//' "$twin.d"); do
    [ "$file" -nt "$twin" ] && return 1
    case $file in
      "$REUSE_SRC"/*)
        case ${file#"$REUSE_SRC"/} in
          platform/* | util/* | document/* | graphics/* | impexp/* | shell/* | converter/*) ;;
          *) return 1 ;;
        esac ;;
    esac
  done
}
if reusable; then
  cp "$twin" "$out" && sed "s|$REUSE_SRC/|$REUSE_TREE/|g" "$twin.d" >"$dep"
else
  exec "$@"
fi
STUB
chmod +x "$work/bin/compile"

export ASKED=$work/asked LEKVANO_JOBS=${LEKVANO_JOBS:-3}
export REUSE_SRC=$(cd "$src" && pwd -P) REUSE_TREE=$work/tree REUSE_BUILD=$(cd "$reuse" && pwd -P)
export CMAKE_CXX_COMPILER_LAUNCHER=$work/bin/compile CMAKE_C_COMPILER_LAUNCHER=$work/bin/compile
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
# Every object compiled belongs to one of the program's own targets.
program_targets=" platform util document graphics impexp build_info converter_add converter lekvano "
objects=0
while IFS= read -r object; do
  target=${object#./CMakeFiles/}; target=${target%%.dir/*}
  case "$program_targets" in
    *" $target "*) objects=$((objects + 1)) ;;
    *) fail "compiled $object, which the program does not link" ;;
  esac
done < <(cd "$build" && find . -name '*.o' -not -path './CMakeFiles/[0-9]*')
[ "$objects" -gt 0 ] || fail "compiled no object"

cmp -s "$golden" "$build/sample/letter_uk.rtf" || fail "build/sample/letter_uk.rtf is not the letter's RTF"
# The RTF as it is, then where it is, then the letter's first lines as text.
{
  cat "$golden"
  cat <<'SHOWN'


The program is build/lekvano; the RTF above is build/sample/letter_uk.rtf.
The letter's first lines, its Windows-1251 escapes shown as UTF-8:

ТОВ "Їжакова Левада"
вул. Єлизаветинська, 14, м. Ірпінь
Вих. 27/4 від 3 березня 2025 р.
Лист-пропозиція щодо постачання яблучного повидла
Шановна пані Ірино!
SHOWN
} >"$work/expected"
tail -c "$(wc -c <"$work/expected")" "$work/out" | cmp -s - "$work/expected" ||
  fail "did not show the RTF, its path and the letter's first lines as text"
echo "run-sample.sh compiled the program's $objects objects alone and showed the letter"
