#!/usr/bin/env bash
# Checks what is shipped:
# - the release build (the `release` preset) as `cmake --install` puts it, with DESTDIR and a
#   prefix of its own, the whole end-to-end suite run against its binary; then the uninstall
#   that the README gives, which must leave none of its files or directories;
# - the Debian package, built by `dpkg-buildpackage -us -uc -b` from the tracked files as they are
#   in the working tree, as a build server builds it: without a controlling terminal, as `nobody`
#   when run as root, the test suite run at build time. Then lintian, pedantic and experimental
#   included, on it and on the source package; a second build, under another umask in another
#   directory, as the user, without the tests, which must give the same bytes; the package
#   unpacked into a scratch root, its fields and files; and, run as root, its autopkgtest
#   (debian/tests), the end-to-end suite against the package installed by autopkgtest's chroot
#   runner into a copy-on-write view of this machine (an overlay of / in a mount namespace of its
#   own), so that nothing of the install outlives the check.
# The end-to-end tests come from the `test` preset's build (build/test), built here if need be.
# LOTTO_PACKAGE_TESTS, a ctest regular expression, narrows them.
#   scripts/check-package.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tests=${LOTTO_PACKAGE_TESTS:-.}
"$root/scripts/install-missing.sh" --for build package

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lotto-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "check-package: $*" >&2
  exit 1
}
cd "$root"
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
same_bytes() { cmp -s "$1" "$2" || fail "$1 is not $2"; }
# A compressed file holds the bytes of an uncompressed one.
same_bytes_compressed() { gzip -dc "$1" | cmp -s - "$2" || fail "$1 is not $2, compressed"; }
# The documentation directory of the upstream install: the licence, the changelog, the README and
# the sample year.
check_upstream_documents() {
  local doc=$1 name
  for name in LICENSE NEWS.md README.md; do same_bytes "$doc/$name" "$name"; done
  same_bytes "$doc/examples/lottosz.dat" examples/lottosz.dat
}
# The package's: Debian's copyright file in place of the licence, its changelog beside the
# upstream news, and these and the README compressed (dh_compress).
check_package_documents() {
  local doc=$1
  same_bytes "$doc/copyright" debian/copyright
  same_bytes_compressed "$doc/changelog.gz" debian/changelog
  same_bytes_compressed "$doc/NEWS.md.gz" NEWS.md
  same_bytes_compressed "$doc/README.md.gz" README.md
  same_bytes "$doc/examples/lottosz.dat" examples/lottosz.dat
}
# What an install holds under its prefix: the program, its manual page, and the documents named.
installed_files() {
  local prefix=$1 name
  shift
  { printf '%s\n' "$prefix/bin/lotto" "$prefix/share/doc/lotto/examples/lottosz.dat" \
      "$prefix/share/man/man1/lotto.1.gz"
    for name in "$@"; do echo "$prefix/$name"; done; } | LC_ALL=C sort
}
# The end-to-end suite of the tests' build, run against another binary.
# Its output is shown whole when a test fails, else its summary.
run_e2e_tests() {
  local log="$scratch/e2e.log"
  echo "== end-to-end tests against $1"
  LOTTO_BINARY=$1 ctest --test-dir build/test -L e2e -R "$tests" --output-on-failure \
    -j"$(nproc)" >"$log" 2>&1 || { cat "$log" >&2; fail "the end-to-end tests failed against $1"; }
  test_summary "$log"
}
# The count of tests passed, those skipped and the reasons given, from a ctest log.
test_summary() {
  grep -E '^[0-9]+% tests passed' "$1" || fail "no tests were run ($1)"
  grep -E '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$1" || true
  awk '/^[0-9]+: .*: Skipped$/ { getline; sub(/^[0-9]+: /, "  why: "); print }' "$1" | LC_ALL=C sort -u
}

# The copyright file's licence stanza holds the text of LICENSE after its title and copyright.
licence_stanza() { awk '/^License: Expat$/ { n++; next } n == 2' debian/copyright; }
diff <(sed -n '5,$p' LICENSE) <(licence_stanza | sed 's/^ //; s/^\.$//') >&2 ||
  fail "the licence in debian/copyright is not the text of LICENSE"

cmake --preset test >/dev/null
cmake --build --preset test --target e2e_tests -j"$(nproc)" >/dev/null

echo "== the release build installed with DESTDIR and a prefix of its own"
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build/release/CMakeCache.txt)
DESTDIR="$scratch/destdir" cmake --install build/release --prefix /opt/lotto >/dev/null
installed="$scratch/destdir/opt/lotto"
expect_files "$scratch/destdir" "$(installed_files opt/lotto share/doc/lotto/{LICENSE,NEWS.md,README.md})"
[ -x "$installed/bin/lotto" ] || fail "the installed lotto is not executable"
check_manual_page "$installed/share/man/man1/lotto.1.gz"
check_upstream_documents "$installed/share/doc/lotto"
run_e2e_tests "$installed/bin/lotto"
echo "== the uninstall, as the README gives it, of an install into a prefix of its own"
# install_manifest.txt names the files without DESTDIR: the install is made where it is named.
cmake --install build/release --prefix "$scratch/prefix" >/dev/null
manifest=build/release/install_manifest.txt
xargs rm <"$manifest"
sed 's|/[^/]*$||' "$manifest" | LC_ALL=C sort -ru | xargs rmdir --ignore-fail-on-non-empty
left=$(cd "$scratch/prefix" && find . \( -type f -o -path '*/bin' -o -path '*/man1' -o -path '*/doc/lotto*' \) -print)
[ -z "$left" ] || fail "the uninstall left"$'\n'"$left"
echo "nothing of it left"

# The source: the tracked files as the working tree has them (a new file counts once added).
source_commit=$(git stash create)
source_commit=${source_commit:-HEAD}
# Unpacks the source into a new directory, whose files take the umask in force.
unpack_source() {
  mkdir -p "$1"
  git archive "$source_commit" | tar -x --no-same-permissions --no-same-owner -C "$1"
}
# Runs dpkg-buildpackage in a source tree, its output in build.log beside it; shown when it fails.
build_package() {
  local tree=$1
  shift
  (cd "$tree" && "$@" dpkg-buildpackage -us -uc -b -j"$(nproc)" </dev/null >../build.log 2>&1) || {
    tail -n 60 "$tree/../build.log" >&2
    fail "dpkg-buildpackage failed in $tree (its log: $tree/../build.log)"
  }
}

echo "== the Debian package, built without a terminal, its tests run at build time"
first="$scratch/first"
(umask 022 && unpack_source "$first/lotto-$version")
(cd "$first" && dpkg-source --build "lotto-$version" >/dev/null)
mkdir "$first/home"
builder=()
if [ "$(id -u)" -eq 0 ]; then
  # As a build server, without the rights of root: the tests that need them skip and say why.
  chmod a+rx "$scratch"
  chown -R nobody:nogroup "$first"
  builder=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
build_package "$first/lotto-$version" env HOME="$first/home" TMPDIR="$first/home" \
  "${builder[@]}" setsid --wait
test_summary "$first/build.log"
debs=$(cd "$first" && find . -maxdepth 1 -name '*.deb' | sed 's|^\./||' | LC_ALL=C sort)
echo "$debs"

echo "== lintian"
# Every finding fails, the pedantic, informational and experimental ones too, an override that is
# no longer used among them, but for these, each with its reason (none at present; the package's
# own overrides, each with its reason, are in debian/lotto.lintian-overrides):
accepted_findings=()
suppress=$(IFS=,; echo "${accepted_findings[*]}")
status=0
findings=$(lintian --pedantic --display-info --display-experimental \
  --fail-on error,warning,info,pedantic,experimental ${suppress:+--suppress-tags "$suppress"} \
  "$first/lotto_${version}_"*.changes "$first/lotto_$version.dsc" 2>&1) || status=$?
findings=$(grep -v '^running with root privileges is not recommended!$' <<<"$findings" || true)
if [ "$status" -ne 0 ] || [ -n "$findings" ]; then fail "lintian (status $status):"$'\n'"$findings"; fi
echo "no findings"

echo "== reproducible: the same packages under umask 0002, elsewhere, without the tests"
again="$scratch/again/under another name"
(umask 0002 && unpack_source "$again/source" &&
  build_package "$again/source" env DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" \
    DEB_BUILD_PROFILES=nocheck)
for deb in $debs; do
  [ -f "$again/$deb" ] || fail "the second build made no $deb"
  if ! cmp -s "$first/$deb" "$again/$deb"; then
    for made in "$first/$deb" "$again/$deb"; do
      ar tv "$made" >&2
      dpkg-deb -R "$made" "$made.tree"
    done
    diff -r "$first/$deb.tree" "$again/$deb.tree" >&2 || true
    fail "two builds of $deb differ"
  fi
  echo "identical: $deb $(sha256sum "$first/$deb" | cut -c1-16)"
done

deb="$first/lotto_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $deb"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = lotto ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] ||
  fail "Version is '$(field Version)' (debian/changelog), the project's $version (CMakeLists.txt)"
# An address that mail can reach, not in one of the domains kept for examples and tests.
maintainer_domain=$(field Maintainer | sed -n 's/^[^<]*<[^@>]*@\([a-z0-9.-]*\.[a-z]*\)>$/\1/p')
case $maintainer_domain in
  "" | *.invalid | *.test | *.example | *localhost | example.* | *.example.*)
    fail "the Maintainer '$(field Maintainer)' is no address mail can reach" ;;
esac
[[ "$(field Depends)" == *libc6* ]] || fail "Depends '$(field Depends)' was not computed from the binary"
echo "Depends: $(field Depends)"
unpacked="$scratch/root"
dpkg-deb -x "$deb" "$unpacked"
expect_files "$unpacked" "$(installed_files usr share/doc/lotto/{copyright,changelog.gz,NEWS.md.gz,README.md.gz} \
  share/lintian/overrides/lotto)"
[ -x "$unpacked/usr/bin/lotto" ] || fail "the packaged lotto is not executable"
check_manual_page "$unpacked/usr/share/man/man1/lotto.1.gz"
check_package_documents "$unpacked/usr/share/doc/lotto"
# Read whole before it is searched: grep -q would stop reading early and, under pipefail, the
# SIGPIPE of man would count as a failure.
shown=$(MANWIDTH=80 man -l "$unpacked/usr/share/man/man1/lotto.1.gz" 2>&1)
grep -q '^EXIT STATUS' <<<"$shown" || fail "man -l does not show the packaged manual page"

if [ "$(id -u)" -ne 0 ]; then
  echo "== the autopkgtest: skipped, as its chroot runner needs root"
  exit 0
fi
echo "== the autopkgtest, the package installed in a copy-on-write view of this machine"
log="$scratch/autopkgtest.log"
view="$scratch/view"
mkdir "$view"
# The overlay's writes land in a tmpfs of the namespace: they, the mounts and the installed
# package all end with it.
# shellcheck disable=SC2016 # the inner script expands its own arguments
unshare --mount --propagation private bash -euc '
  view=$1 deb=$2 source=$3
  mount -t tmpfs tmpfs "$view"
  mkdir "$view/upper" "$view/work" "$view/root"
  mount -t overlay overlay -o "lowerdir=/,upperdir=$view/upper,workdir=$view/work" "$view/root"
  mount -t proc proc "$view/root/proc"
  mount --rbind /dev "$view/root/dev"
  mount --rbind /sys "$view/root/sys"
  autopkgtest "$deb" "$source" -- chroot "$view/root"
' bash "$view" "$deb" "$first/lotto-$version" >"$log" 2>&1 ||
  { tail -n 80 "$log" >&2; fail "the autopkgtest failed (its log: $log)"; }
test_summary "$log"
grep -qE '^e2e +PASS' "$log" || fail "the autopkgtest did not pass"
echo "autopkgtest: e2e PASS"
