#!/usr/bin/env bash
# Installs what the tests need when it is missing, builds the program and its tests, and runs them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(cmake g++ make pkg-config libgtest-dev libvterm-dev)
# The manual page check, the Debian package (dpkg-shlibdeps) and the format check.
packages+=(groff-base man-db dpkg-dev clang-format)
"$root/scripts/install-missing.sh" "${packages[@]}"

build="$root/build/test"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
# What is installed and shipped is what was tested.
"$root/scripts/check-package.sh" "$build"
"$root/scripts/check-format.sh"
# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for a
# minute.
"$root/scripts/sanitize.sh"
"$root/scripts/fuzz.sh" 60
