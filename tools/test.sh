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
if ! ctest --test-dir build-tests -j "$jobs" --output-on-failure --timeout 300; then
  # Now and then, on a loaded machine, the leak checker's own tracer crashes at a test's exit, after the
  # test has passed. Such tests (and only such) run once more, with the leak check on as before.
  python3 tools/leak_checker_crashed.py build-tests
  ctest --test-dir build-tests --rerun-failed --output-on-failure --timeout 300
fi
# The fuzz targets, a few seconds each: they keep building and their seed corpora keep passing.
bash tools/fuzz.sh 5
