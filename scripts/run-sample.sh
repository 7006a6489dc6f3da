#!/usr/bin/env bash
# Sets up, builds and converts the bundled sample letter (a short Ukrainian
# letter in Word 97 format) to RTF, then shows the result.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
mkdir -p build/sample
cp tests/fixtures/sample/letter_uk.doc build/sample/letter_uk.doc
./build/lekvano build/sample/letter_uk.doc
echo
echo "== build/sample/letter_uk.rtf =="
cat build/sample/letter_uk.rtf
echo
