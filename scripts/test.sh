#!/usr/bin/env bash
# Installs what is missing, builds a preset and runs every test through CTest.
#   scripts/test.sh [PRESET]   debug (default), release or asan
# The asan preset runs the suite under AddressSanitizer (leak detection on) and
# UndefinedBehaviorSanitizer; any report fails the test.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-debug}
bash scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
QT_QPA_PLATFORM=offscreen ctest --preset "$preset" -j2
