#!/usr/bin/env bash
# Installs what the program needs, builds only the program (build/lekvano)
# and converts the bundled sample letter (a short Ukrainian letter in Word 97
# format) to RTF, then shows the RTF and the letter's first lines as text.
set -euo pipefail
cd "$(dirname "$0")/.."

# The text of the RTF's paragraphs, one line each, in Windows-1251: the
# escaped backslash, braces and no-break space become hexadecimal escapes
# first, so that dropping control words and groups leaves only text and
# hexadecimal escapes, which printf turns into their bytes.
rtf_paragraphs() {
  tr -d '\r' <"$1" | grep '\\pard' |
    sed -e 's/\\\\/\\'"'"'5c/g' -e 's/\\{/\\'"'"'7b/g' -e 's/\\}/\\'"'"'7d/g' \
        -e 's/\\~/\\'"'"'a0/g' -e 's/\\tab\b \?/\\'"'"'09/g' \
        -e 's/\\[a-zA-Z]\+-\?[0-9]* \?//g' -e 's/\\[^'"'"']//g' -e 's/[{}]//g' \
        -e 's/\\'"'"'\([0-9a-fA-F][0-9a-fA-F]\)/\\x\1/g' |
    while IFS= read -r line; do printf '%b\n' "$line"; done
}

bash scripts/setup.sh --program
mkdir -p build/sample
cp tests/fixtures/sample/letter_uk.doc build/sample/letter_uk.doc
./build/lekvano build/sample/letter_uk.doc
echo
cat build/sample/letter_uk.rtf
echo
echo
echo "The program is build/lekvano; the RTF above is build/sample/letter_uk.rtf."
echo "The letter's first lines, its Windows-1251 escapes shown as UTF-8:"
echo
rtf_paragraphs build/sample/letter_uk.rtf | sed -n 1,5p | iconv -f CP1251 -t UTF-8
