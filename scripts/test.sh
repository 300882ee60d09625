#!/usr/bin/env bash
# Installs what the tests need when it is missing, builds the program and its tests, and runs them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(cmake g++ make pkg-config libgtest-dev libvterm-dev)
# The manual page check, the Debian package (dpkg-shlibdeps) and the format check.
packages+=(groff-base man-db dpkg-dev clang-format)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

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
