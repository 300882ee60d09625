#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (the `fuzz` preset; clang and its fuzzer runtime are
# installed when they are missing) and runs them side by side, each from its seed corpus, for a
# bounded time. Any finding (a failed check, a sanitizer report, a crash, a hang) fails the
# script; the input that found it is kept and printed. Once the fault is fixed, the input goes
# into fuzz/corpus/<target>/ under a name that tells the fault: tests/unit/fuzz_replay_test.cpp
# replays that corpus in every test run.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]      default 60; FUZZ_BUILD_DIR overrides build/fuzz
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
targets=(number_tokens line_editing screen_painting)

"$root/scripts/install-missing.sh" --for fuzz

cd "$root"
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null

# One target's run; its exit status goes to "$run/status".
fuzz_one() {
  local target=$1 run="$build/runs/$1" status=0
  rm -rf "$run"
  mkdir -p "$run/corpus"
  # New inputs go to the scratch corpus (the first directory); the seed corpus is only read.
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$run/" "$run/corpus" "$root/fuzz/corpus/$target" \
    >"$run/log" 2>&1 || status=$?
  echo "$status" >"$run/status"
}

# The targets run side by side, each on a core of its own; the reports come in the targets' order.
for target in "${targets[@]}"; do fuzz_one "$target" & done
wait

failed=()
for target in "${targets[@]}"; do
  run="$build/runs/$target"
  status=$(cat "$run/status")
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log")
  coverage=$(grep -o 'cov: [0-9]*' "$run/log" | tail -1 || true)
  if [ "$status" -eq 0 ]; then
    echo "fuzz_$target: ${executions:-?} executions in ${seconds} s, ${coverage:-cov: ?}, no findings"
    continue
  fi
  failed+=("$target")
  echo "fuzz_$target: FINDING after ${executions:-?} executions (exit status $status)"
  grep -E '^(finding:|==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$run/log" | head -5 | sed 's/^/  /'
  for artifact in "$run"/crash-* "$run"/timeout-* "$run"/oom-* "$run"/leak-*; do
    [ -e "$artifact" ] || continue
    echo "  input: $artifact"
    od -An -tx1 -v "$artifact" | head -8 | sed 's/^/   /'
  done
  echo "  full log: $run/log"
  echo "  after the fix, copy the input into fuzz/corpus/$target/ as a regression case"
done
[ ${#failed[@]} -eq 0 ] || { echo "fuzzing found faults in: ${failed[*]}" >&2; exit 1; }
