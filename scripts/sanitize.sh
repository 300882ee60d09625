#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# the whole suite (the `asan` presets); the end-to-end tests then run the sanitized program. Any
# sanitizer report ends the process that made it with a failure, which fails its test.
#   scripts/sanitize.sh [BUILD_DIR]      default build/asan
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/asan}

cd "$root"
cmake --preset asan -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --preset asan --test-dir "$build"
