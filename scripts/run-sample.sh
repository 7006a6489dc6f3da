#!/usr/bin/env bash
# Sets up, builds and converts the bundled sample letter to RTF.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
./build/lekvano || true
