#!/usr/bin/env bash
# Writes the benchmark documents bench/data/bench_30.doc, bench_300.doc,
# bench_1000.doc and bench_3000.doc (about 30, 300, 1,000 and 3,000 A4
# pages of Ukrainian and Russian prose with headings and bold, italic,
# underlined, coloured and resized words) as Word 97 files.  Needs python3 and LibreOffice (Debian package
# libreoffice-writer); the documents are committed, so only a change of the
# prose or of the generator calls for a re-run.
#   bench/make_bench_docs.sh [PAGES...]      (default: 30 300 1000 3000)
set -euo pipefail
cd "$(dirname "$0")"

command -v soffice >/dev/null || { echo "soffice not found (apt-get install libreoffice-writer)" >&2; exit 1; }
pages=("$@")
[ "${#pages[@]}" -gt 0 ] || pages=(30 300 1000 3000)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p data

for n in "${pages[@]}"; do
  python3 make_bench_docs.py "$n" "$work/bench_$n.fodt"
  # A private profile keeps the run independent of any soffice already running.
  soffice -env:UserInstallation="file://$work/profile" --headless \
    --convert-to 'doc:MS Word 97' --outdir data "$work/bench_$n.fodt" >/dev/null 2>&1
  [ -s "data/bench_$n.doc" ] || { echo "conversion of $n pages failed" >&2; exit 1; }
  echo "made data/bench_$n.doc ($(stat -c %s "data/bench_$n.doc") bytes)"
done
