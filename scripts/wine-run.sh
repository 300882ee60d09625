#!/usr/bin/env bash
# Runs a Windows program under wine, in the project's own wine prefix (made on first use):
#   scripts/wine-run.sh PROGRAM.exe [ARGUMENT...]
#   scripts/wine-run.sh                       only makes the prefix
# LOTTO_WINEPREFIX names another prefix; the default is build/wine-prefix in the source tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${LOTTO_WINEPREFIX:-$root/build/wine-prefix}
export WINEDEBUG=-all
# Made once, a few seconds; runs started at the same time wait for it. Wine writes the prefix's
# registry files only when its server ends, so a mark of its own tells that the prefix is made.
ready="$WINEPREFIX/.made-by-wineboot"
if [ ! -f "$ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$ready" ]; then
      wine wineboot -i >/dev/null 2>&1 </dev/null
      # Until the server has ended and saved what wineboot made, programs that start meanwhile are
      # slowed for seconds by the prefix's first use, and runs side by side stall each other.
      wineserver -w
      touch "$ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
[ $# -eq 0 ] || exec wine "$@"
