#!/usr/bin/env bash
# The Debian packages that a set of the project's builds and checks needs, one a line. The
# package build's own are written once, as Build-Depends in debian/control; the other sets add
# what that build does not use.
#   scripts/packages.sh SET...
# SET: build (Build-Depends, with the compiler and make), clang, package, format, windows, fuzz,
# cross.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# The names in debian/control's Build-Depends, without their versions, architectures and build
# profiles; debhelper-compat is a virtual package of debhelper's.
build_depends() {
  sed -n '/^Build-Depends:/,/^[^ ]/{/^ /p}' "$root/debian/control" | tr ',' '\n' |
    sed 's/[[:space:]]*[(<[].*//; s/^[[:space:]]*//; /^$/d; s/^debhelper-compat$/debhelper/'
}
for set in "$@"; do
  case $set in
    build) build_depends; echo g++; echo make; echo locales ;;  # locales: what a test's localedef reads
    clang) echo clang ;;
    package) printf '%s\n' man-db dpkg-dev lintian git autopkgtest ;;
    format) printf '%s\n' clang-format shellcheck ;;
    windows) printf '%s\n' g++-mingw-w64-x86-64 googletest wine wine64 unzip git ;;
    fuzz) printf '%s\n' cmake make clang libclang-rt-14-dev ;;
    cross) printf '%s\n' g++-i686-linux-gnu g++-s390x-linux-gnu qemu-user ;;
    *) echo "$0: no set '$set'" >&2; exit 64 ;;
  esac
done | LC_ALL=C sort -u
