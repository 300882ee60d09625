#!/usr/bin/env bash
# The test command: installs what its stages need when it is missing, then runs them in this order.
#   gcc       the program and its tests built with gcc in build/test, warnings as errors, and run
#   clang     the same with clang, in build/clang
#   package   what is installed and shipped: the release install and the Debian package
#             (scripts/check-package.sh)
#   format    the C and C++ sources as clang-format makes them (scripts/check-format.sh)
#   windows   lotto.exe, its tests under wine and its zip (scripts/windows.sh), which installs
#             wine and MinGW-w64 when they are missing
#   sanitize  the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer
#             (scripts/sanitize.sh)
#   fuzz      the fuzz targets side by side for a minute (scripts/fuzz.sh)
# Every stage runs, unless some are chosen (--only) or left out (--skip), each a list of stage
# names separated by commas.
#   scripts/test.sh [--only STAGE,...] [--skip STAGE,...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
stages=(gcc clang package format windows sanitize fuzz)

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

# The packages of the chosen stages (the windows stage installs its own).
suite=(cmake g++ make pkg-config libgtest-dev libvterm-dev groff-base mandoc locales)
packages=()
chosen_stage gcc && packages+=("${suite[@]}")
chosen_stage clang && packages+=("${suite[@]}" clang)
chosen_stage package && packages+=("${suite[@]}" man-db dpkg-dev debhelper lintian git)
chosen_stage format && packages+=(clang-format)
chosen_stage sanitize && packages+=("${suite[@]}")
chosen_stage fuzz && packages+=(cmake make clang libclang-rt-14-dev)
[ ${#packages[@]} -eq 0 ] || "$root/scripts/install-missing.sh" $(printf '%s\n' "${packages[@]}" | sort -u)

cd "$root"
# The tests' build with a compiler's preset, warnings as errors, and its tests.
build_and_test() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j"$(nproc)"
  ctest --preset "$1"
}
run_stage() {
  case $1 in
    gcc) build_and_test test ;;
    clang) build_and_test clang ;;
    package) scripts/check-package.sh ;;
    format) scripts/check-format.sh ;;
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
echo "==== passed: $(IFS=,; echo "${times[*]}" | sed 's/,/, /g')"
