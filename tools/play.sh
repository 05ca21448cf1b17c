#!/usr/bin/env bash
# Sets up, builds and plays. With no display the game runs headless; extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target quenderholt
args=("$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running headless for 600 frames."
  args=(--headless --frames 600 "${args[@]}")
fi
exec ./build/quenderholt "${args[@]}"
