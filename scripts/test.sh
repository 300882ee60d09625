#!/usr/bin/env bash
# Installs what the tests need when it is missing, builds the program and its tests with gcc and
# with clang, and runs them; then checks what is installed and packaged, the formatting, the suite
# under the sanitizers, and fuzzes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(cmake g++ make pkg-config libgtest-dev libvterm-dev)
# The manual page checks, the Debian package (dpkg-shlibdeps, lintian) and the format check.
packages+=(groff-base man-db mandoc dpkg-dev lintian clang-format)
# The clang build, and the fuzzers.
packages+=(clang libclang-rt-14-dev)
"$root/scripts/install-missing.sh" "${packages[@]}"

cd "$root"
# The tests' build, warnings as errors, with gcc (build/test) and with clang (build/clang).
for preset in test clang; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$(nproc)"
  ctest --preset "$preset"
done
# What is installed and shipped is what was tested.
"$root/scripts/check-package.sh" "$root/build/test"
"$root/scripts/check-format.sh"
# The Windows build and its tests under wine.
"$root/scripts/windows.sh"
# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets side
# by side for a minute.
"$root/scripts/sanitize.sh"
"$root/scripts/fuzz.sh" 60
