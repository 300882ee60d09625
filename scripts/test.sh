#!/usr/bin/env bash
# The test command: installs what its stages need when it is missing, then runs them in this order.
#   gcc       the program and its tests built with gcc in build/test, warnings as errors, and run
#   clang     the same with clang, in build/clang
#   cross     the program cross-built for i686 and s390x, the end-to-end tests run against it
#             under qemu-user (scripts/cross.sh)
#   package   what is installed and shipped: the release install and the Debian package
#             (scripts/check-package.sh)
#   format    the C and C++ sources as clang-format makes them (scripts/check-format.sh), and
#             and the shell scripts as shellcheck finds them
#   windows   lotto.exe, its tests under wine and its zip (scripts/windows.sh)
#   sanitize  the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer
#             (scripts/sanitize.sh)
#   fuzz      the fuzz targets side by side for a minute (scripts/fuzz.sh)
# Every stage runs, unless some are chosen (--only) or left out (--skip), each a list of stage
# names separated by commas.
#   scripts/test.sh [--only STAGE,...] [--skip STAGE,...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
stages=(gcc clang cross package format windows sanitize fuzz)

usage() {
  echo "usage: $0 [--only STAGE,...] [--skip STAGE,...]"
  echo "stages, in the order they run: ${stages[*]}"
}
# The names in a list separated by commas, one a line; each must be a stage.
stage_names() {
  local name
  for name in ${1//,/ }; do
    [[ " ${stages[*]} " == *" $name "* ]] || { echo "$0: no stage '$name'" >&2; usage >&2; exit 64; }
    echo "$name"
  done
}
only=$(IFS=,; echo "${stages[*]}")
skip=""
while [ $# -gt 0 ]; do
  case $1 in
    --only=*) only=${1#*=} ;;
    --skip=*) skip=${1#*=} ;;
    --only | --skip)
      [ $# -ge 2 ] || { usage >&2; exit 64; }
      if [ "$1" = --only ]; then only=$2; else skip=$2; fi
      shift ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 64 ;;
  esac
  shift
done
only=$(stage_names "$only")
skip=$(stage_names "$skip")
chosen=()
for stage in "${stages[@]}"; do
  if grep -qx "$stage" <<<"$only" && ! grep -qx "$stage" <<<"$skip"; then chosen+=("$stage"); fi
done
[ ${#chosen[@]} -gt 0 ] || { echo "$0: no stage left to run" >&2; exit 64; }
chosen_stage() { [[ " ${chosen[*]} " == *" $1 "* ]]; }

# The packages of the chosen stages (scripts/packages.sh names them).
package_sets=()
for stage in "${chosen[@]}"; do
  case $stage in
    gcc | sanitize) package_sets+=(build) ;;
    clang) package_sets+=(build clang) ;;
    cross | package | windows) package_sets+=(build "$stage") ;;
    format) package_sets+=(format) ;;
    fuzz) package_sets+=(fuzz) ;;
  esac
done
"$root/scripts/install-missing.sh" --for "${package_sets[@]}"

cd "$root"
# The tests' build with a compiler's preset, warnings as errors, and its tests.
build_and_test() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j"$(nproc)"
  ctest --preset "$1"
}
# Every shell script of the project through shellcheck; SC2317 is left out, as it takes the
# functions that a trap or another function calls for code that cannot be reached.
check_shell_scripts() {
  shellcheck -e SC2317 scripts/*.sh debian/tests/e2e .ci/run
  echo "shell scripts clean under shellcheck $(shellcheck --version | sed -n 's/^version: //p')"
}
run_stage() {
  case $1 in
    gcc) build_and_test test ;;
    clang) build_and_test clang ;;
    package) scripts/check-package.sh ;;
    cross) scripts/cross.sh ;;
    format) scripts/check-format.sh && check_shell_scripts ;;
    windows) scripts/windows.sh ;;
    sanitize) scripts/sanitize.sh ;;
    fuzz) scripts/fuzz.sh 60 ;;
  esac
}
times=()
for stage in "${chosen[@]}"; do
  echo "==== $stage"
  start=$SECONDS
  run_stage "$stage"
  times+=("$stage $((SECONDS - start)) s")
done
passed=$(IFS=,; echo "${times[*]}")
echo "==== passed: ${passed//,/, }"
