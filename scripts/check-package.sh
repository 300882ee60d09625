#!/usr/bin/env bash
# Checks what a build installs and ships: `cmake --install` with DESTDIR and a prefix of its own,
# then the Debian package built by CPack: lintian, a second build from a fresh build directory
# elsewhere that must give the same bytes, the package unpacked into a scratch root, its fields and
# files, and the whole end-to-end suite run against the packaged binary.
# Usage: scripts/check-package.sh BUILD_DIR (a configured and built tree, tests included)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
# The end-to-end tests that the packaged binary must pass.
tests=${LOTTO_PACKAGE_TESTS:-*}
"$root/scripts/install-missing.sh" dpkg-dev lintian git

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lotto-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "check-package: $*" >&2
  exit 1
}
cached() { sed -n "s/^$1:[A-Z]*=//p" "$2/CMakeCache.txt"; }
source_dir=$(cached CMAKE_HOME_DIRECTORY "$build")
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
# The documentation directory: the copyright file as kept in packaging/, the changelog NEWS
# compressed.
check_documents() {
  cmp -s "$1/copyright" "$source_dir/packaging/copyright" || fail "$1/copyright is not packaging/copyright"
  gzip -dc "$1/changelog.gz" | cmp -s - "$source_dir/NEWS" || fail "$1/changelog.gz is not NEWS"
}
# The copyright file's licence stanza holds the text of LICENSE after its title and copyright.
licence_stanza() { awk '/^License: Expat$/ { n++; next } n == 2' "$source_dir/packaging/copyright"; }
diff <(sed -n '5,$p' "$source_dir/LICENSE") <(licence_stanza | sed 's/^ //; s/^\.$//') >&2 ||
  fail "the licence in packaging/copyright is not the text of LICENSE"
installed_files() {
  local prefix=$1
  printf '%s\n' "$prefix/bin/lotto" "$prefix/share/doc/lotto/changelog.gz" \
    "$prefix/share/doc/lotto/copyright" "$prefix/share/man/man1/lotto.1.gz"
}

echo "== install with DESTDIR and a prefix of its own"
DESTDIR="$scratch/destdir" cmake --install "$build" --prefix /opt/lotto >/dev/null
expect_files "$scratch/destdir" "$(installed_files opt/lotto)"
[ -x "$scratch/destdir/opt/lotto/bin/lotto" ] || fail "the installed lotto is not executable"
check_manual_page "$scratch/destdir/opt/lotto/share/man/man1/lotto.1.gz"
check_documents "$scratch/destdir/opt/lotto/share/doc/lotto"

# The package's times are those of the last commit, so that a build of the same source gives the
# same bytes.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
# Builds the package of a build tree into a directory and prints the package's path.
package() {
  local tree=$1 into=$2 made
  (cd "$tree" && cpack -G DEB -B "$into" >/dev/null)
  made=("$into"/lotto_*.deb)
  [ ${#made[@]} -eq 1 ] && [ -f "${made[0]}" ] || fail "cpack made no single lotto_*.deb in $into"
  echo "${made[0]}"
}

echo "== the Debian package"
deb=$(package "$build" "$scratch/package")
echo "$(basename "$deb")"
field() { dpkg-deb -f "$deb" "$1"; }
version=$(cached CMAKE_PROJECT_VERSION "$build")
[ "$(field Package)" = lotto ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the project's $version"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[[ "$(field Depends)" == *libc6* ]] || fail "Depends '$(field Depends)' was not computed from the binary"
echo "Depends: $(field Depends)"
[[ "$(head -1 "$source_dir/NEWS")" == "lotto ($version) "* ]] ||
  fail "the latest entry of NEWS is not version $version"

echo "== lintian"
# Every finding fails, the pedantic and informational ones too, but for these, each with its
# reason (none at present):
accepted_findings=()
suppress=$(IFS=,; echo "${accepted_findings[*]}")
status=0
findings=$(lintian --pedantic --display-info --fail-on error,warning,info,pedantic \
  ${suppress:+--suppress-tags "$suppress"} "$deb" 2>&1) || status=$?
findings=$(grep -v '^running with root privileges is not recommended!$' <<<"$findings" || true)
[ "$status" -eq 0 ] && [ -z "$findings" ] || fail "lintian (status $status) on $deb:"$'\n'"$findings"
echo "no findings"

echo "== reproducible: the same package from a fresh build directory elsewhere"
settings=()
for name in CMAKE_BUILD_TYPE CMAKE_C_COMPILER CMAKE_CXX_COMPILER LOTTO_SANITIZE \
  LOTTO_WARNINGS_AS_ERRORS LOTTO_PACKAGE_MAINTAINER; do
  settings+=("-D$name=$(cached "$name" "$build")")
done
cmake -S "$source_dir" -B "$scratch/rebuild" -DBUILD_TESTING=OFF "${settings[@]}" >/dev/null
cmake --build "$scratch/rebuild" -j"$(nproc)" >/dev/null
again=$(package "$scratch/rebuild" "$scratch/again")
if ! cmp -s "$deb" "$again"; then
  for made in "$deb" "$again"; do dpkg-deb -R "$made" "$made.tree"; done
  diff -r "$deb.tree" "$again.tree" >&2 || true
  fail "two builds of the same source differ"
fi
echo "identical: $(sha256sum "$deb" | cut -c1-16)"

unpacked="$scratch/root"
dpkg-deb -x "$deb" "$unpacked"
expect_files "$unpacked" "$(installed_files usr)"
[ -x "$unpacked/usr/bin/lotto" ] || fail "the packaged lotto is not executable"
check_manual_page "$unpacked/usr/share/man/man1/lotto.1.gz"
check_documents "$unpacked/usr/share/doc/lotto"
# Read whole before it is searched, as the test list below.
shown=$(MANWIDTH=80 man -l "$unpacked/usr/share/man/man1/lotto.1.gz" 2>&1)
grep -q '^EXIT STATUS' <<<"$shown" || fail "man -l does not show the packaged manual page"

echo "== end-to-end tests against the packaged binary ($tests)"
e2e="$build/tests/e2e_tests"
# Listed in full first: grep -q would stop reading early and, under pipefail, the SIGPIPE of the
# listing would count as a failure.
listed=$("$e2e" --gtest_filter="$tests" --gtest_list_tests)
grep -q '^  ' <<<"$listed" || fail "no test matches $tests"
LOTTO_BINARY="$unpacked/usr/bin/lotto" "$e2e" --gtest_filter="$tests" --gtest_brief=1
