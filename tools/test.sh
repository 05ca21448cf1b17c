#!/usr/bin/env bash
# Sets up, builds (with AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
# The engine's module lines first (a second, before the long build): includes and links match the declared
# dependencies.
python3 tools/check_module_lines.py
jobs=$(nproc)
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQH_SANITIZE=ON >/dev/null
cmake --build build-tests -j "$jobs"
ctest --test-dir build-tests -j "$jobs" --output-on-failure --timeout 300
# The fuzz targets, a few seconds each: they keep building and their seed corpora keep passing.
bash tools/fuzz.sh 5
