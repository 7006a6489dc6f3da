#!/usr/bin/env bash
# Installs what a Debian machine lacks for building lekvano, then builds it.
#   scripts/setup.sh [--sanitize] [--fuzz] [--install-only]
# The build goes to build/ (build-asan/ with --sanitize); --fuzz adds clang
# and its fuzzer runtime to what is installed.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=0; fuzz=0; build=1
for a in "$@"; do
  case "$a" in
    --sanitize) sanitize=1 ;;
    --fuzz) fuzz=1 ;;
    --install-only) build=0 ;;
    *) echo "unknown option $a" >&2; exit 2 ;;
  esac
done

# The outside readers the tests open our exports with: pdflatex, xmllint,
# txt2pdbdoc and python3; setfacl (acl) for the converter's ACL cases.
need=(g++ cmake make pkg-config libgtest-dev libexpat1-dev zlib1g-dev libpng-dev libwv-dev
      libxml2-utils gzip texlive-latex-base texlive-latex-recommended
      texlive-fonts-recommended poppler-utils txt2pdbdoc python3 acl)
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
if [ "$sanitize" = 1 ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DLEKVANO_SANITIZE=ON >/dev/null
  cmake --build build-asan -j"$jobs"
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j"$jobs"
fi
