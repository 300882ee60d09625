#!/usr/bin/env bash
# Checks what a build installs and ships: `cmake --install` with DESTDIR and a prefix of its own,
# then the Debian package built by CPack, unpacked into a scratch root, its fields and files, and
# the whole end-to-end suite run against the packaged binary.
# Usage: scripts/check-package.sh BUILD_DIR (a configured and built tree, tests included)
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
# The end-to-end tests that the packaged binary must pass.
tests=${LOTTO_PACKAGE_TESTS:-*}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lotto-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "check-package: $*" >&2
  exit 1
}
# The files under a root, one relative path a line, sorted.
files_under() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }
expect_files() {
  local root=$1 expected=$2 actual
  actual=$(files_under "$root")
  [ "$actual" = "$expected" ] || fail "$root holds"$'\n'"$actual"$'\n'"instead of"$'\n'"$expected"
}
# The manual page as installed formats without a warning.
check_manual_page() {
  local warnings
  warnings=$(gzip -dc "$1" | groff -man -Tutf8 -ww -z 2>&1) || fail "groff failed on $1"
  [ -z "$warnings" ] || fail "$1: $warnings"
}

echo "== install with DESTDIR and a prefix of its own"
DESTDIR="$scratch/destdir" cmake --install "$build" --prefix /opt/lotto >/dev/null
expect_files "$scratch/destdir" $'opt/lotto/bin/lotto\nopt/lotto/share/man/man1/lotto.1.gz'
[ -x "$scratch/destdir/opt/lotto/bin/lotto" ] || fail "the installed lotto is not executable"
check_manual_page "$scratch/destdir/opt/lotto/share/man/man1/lotto.1.gz"

echo "== the Debian package"
(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null)
packages=("$scratch"/package/lotto_*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "cpack made no single lotto_*.deb"
deb=${packages[0]}
echo "$(basename "$deb")"
field() { dpkg-deb -f "$deb" "$1"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$(field Package)" = lotto ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the project's $version"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[[ "$(field Depends)" == *libc6* ]] || fail "Depends '$(field Depends)' was not computed from the binary"
echo "Depends: $(field Depends)"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
expect_files "$root" $'usr/bin/lotto\nusr/share/man/man1/lotto.1.gz'
[ -x "$root/usr/bin/lotto" ] || fail "the packaged lotto is not executable"
check_manual_page "$root/usr/share/man/man1/lotto.1.gz"
MANWIDTH=80 man -l "$root/usr/share/man/man1/lotto.1.gz" 2>&1 | grep -q '^EXIT STATUS' ||
  fail "man -l does not show the packaged manual page"

echo "== end-to-end tests against the packaged binary ($tests)"
e2e="$build/tests/e2e_tests"
# Listed in full first: grep -q would stop reading early and, under pipefail, the SIGPIPE of the
# listing would count as a failure.
listed=$("$e2e" --gtest_filter="$tests" --gtest_list_tests)
grep -q '^  ' <<<"$listed" || fail "no test matches $tests"
LOTTO_BINARY="$root/usr/bin/lotto" "$e2e" --gtest_filter="$tests" --gtest_brief=1
