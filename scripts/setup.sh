#!/usr/bin/env bash
# Installs what a Debian machine lacks for building lekvano, then builds it.
#   scripts/setup.sh [--program] [--sanitize] [--fuzz] [--install-only]
# The build goes to build/ (build-asan/ with --sanitize).  --program installs
# only what the program needs and builds only the program, build/lekvano (no
# tests, no fuzz replays); without it everything the tests need is installed
# and built too.  --fuzz adds clang and its fuzzer runtime to what is
# installed.
set -euo pipefail
cd "$(dirname "$0")/.."

program=0; sanitize=0; fuzz=0; build=1
for a in "$@"; do
  case "$a" in
    --program) program=1 ;;
    --sanitize) sanitize=1 ;;
    --fuzz) fuzz=1 ;;
    --install-only) build=0 ;;
    *) echo "unknown option $a" >&2; exit 2 ;;
  esac
done

# What building and running the program takes: the compiler, CMake and
# pkg-config, the Word library and the other libraries it links.
program_packages=(g++ cmake make pkg-config libwv-dev libexpat1-dev zlib1g-dev libpng-dev)
# What the tests add: GoogleTest; the outside readers the tests open our
# exports with (xmllint, pdflatex and pdftotext, txt2pdbdoc, python3, gzip);
# setfacl (acl) for the converter's ACL cases; mkfs.ext4 (e2fsprogs) for
# its small ext4 file system.
test_packages=(
  libgtest-dev
  libxml2-utils
  gzip
  texlive-latex-base
  texlive-latex-recommended
  texlive-fonts-recommended
  poppler-utils
  txt2pdbdoc
  python3
  acl
  e2fsprogs
)
need=("${program_packages[@]}")
[ "$program" = 1 ] || need+=("${test_packages[@]}")
[ "$fuzz" = 1 ] && need+=(clang libclang-rt-14-dev)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" = 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "$build" = 1 ] || exit 0
jobs=${LEKVANO_JOBS:-$(nproc 2>/dev/null || echo 2)}
dir=build; config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
[ "$sanitize" = 1 ] && { dir=build-asan; config=(-DCMAKE_BUILD_TYPE=Debug -DLEKVANO_SANITIZE=ON); }
# Testing is named either way: the build folder is shared, and a choice
# kept in its cache from the other kind of run must not stand.
if [ "$program" = 1 ]; then
  cmake -S . -B "$dir" "${config[@]}" -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$dir" -j"$jobs" --target lekvano
else
  cmake -S . -B "$dir" "${config[@]}" -DBUILD_TESTING=ON >/dev/null
  cmake --build "$dir" -j"$jobs"
fi
