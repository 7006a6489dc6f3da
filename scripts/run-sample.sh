#!/usr/bin/env bash
# Installs what the program needs, builds only the program (build/lekvano)
# and converts the bundled sample letter (a short Ukrainian letter in Word 97
# format) to RTF, then shows the result.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --program
mkdir -p build/sample
cp tests/fixtures/sample/letter_uk.doc build/sample/letter_uk.doc
./build/lekvano build/sample/letter_uk.doc
echo
echo "The program is build/lekvano; the RTF is build/sample/letter_uk.rtf:"
echo
cat build/sample/letter_uk.rtf
echo
