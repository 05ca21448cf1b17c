#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# in build-fuzz and runs each for the given seconds over a copy of its seed corpus, all in parallel.
#
#   bash tools/fuzz.sh [seconds] [target ...]     (default 60 seconds, every target)
#
# Exits non-zero when any target crashes, leaks, times out or runs out of memory; the input that did it is
# kept in build-fuzz/crashes/<target>/ and reproduces with: QH_FUZZ_LOG=1 build-fuzz/fuzz_<target> <file>
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
shift || true
jobs=${JOBS:-$(nproc)}

bash tools/setup.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQH_FUZZ=ON \
  -DQH_BUILD_TESTS=OFF -DQH_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_all >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in tests/fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

# The largest input each target tries: a few times its largest seed, small enough to keep runs fast.
max_len() {
  case "$1" in
    replay) echo 4096 ;;
    png | ogg | preferences) echo 16384 ;;
    font) echo 32768 ;;
    *) echo 65536 ;;
  esac
}

# A decoder asking for an absurd size gets null, as it would from the C library in the game, rather than
# ending the run: what it does with the null is what counts.
export ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/fuzz/support/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

# In memory when the machine has it: the preference store writes and syncs its file for every input.
scratch=/dev/shm
[ -d "$scratch" ] && [ -w "$scratch" ] || scratch=${TMPDIR:-/tmp}
work=$(mktemp -d -p "$scratch")
trap 'rm -rf "$work"' EXIT
pids=()
for t in "${targets[@]}"; do
  binary="build-fuzz/fuzz_$t"
  [ -x "$binary" ] || { echo "fuzz: no target '$t'" >&2; exit 2; }
  # A working copy of the corpus, so what the run finds does not grow the committed seeds.
  mkdir -p "$work/$t/corpus" "$work/$t/tmp" "build-fuzz/crashes/$t"
  cp -r "tests/fuzz/corpus/$t/." "$work/$t/corpus/"
  (
    cd "$work/$t"
    # The targets' scratch files go under the run's folder and vanish with it.
    TMPDIR="$work/$t/tmp" "$root/$binary" corpus -max_total_time="$seconds" -max_len="$(max_len "$t")" \
      -rss_limit_mb=2048 -timeout=25 -print_final_stats=1 \
      -artifact_prefix="$root/build-fuzz/crashes/$t/" >"$work/$t/log" 2>&1
  ) &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t/log")
    echo "fuzz $t: clean, ${runs:-?} inputs in ${seconds} s"
  else
    failed=1
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$work/$t/log" | tail -1)
    echo "fuzz $t: FAILED; input: ${artifact:-none written}"
    # The report's first lines and the top of its first stack.
    awk '/ERROR: |runtime error: |SUMMARY: / { shown = 1 } shown && !/^$/ { print; if (++n == 10) exit }
         shown && /^$/ && n > 1 { exit }' "$work/$t/log" | sed 's/^/    /'
  fi
done
exit $failed
