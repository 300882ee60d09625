#!/usr/bin/env bash
# The program cross-built with Debian's cross compilers for a 32-bit machine (i686) and a
# big-endian one (s390x), warnings as errors, and the end-to-end suite run against each through
# qemu-user. Only the program is cross-built: the tests, their harness and libvterm are the native
# build's (the `test` preset, in build/test), which runs the binary named by LOTTO_BINARY.
#   scripts/cross.sh [ARCHITECTURE...]      default i686 s390x
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
architectures=("$@")
[ $# -gt 0 ] || architectures=(i686 s390x)
"$root/scripts/install-missing.sh" --for build cross

# Left out, as what qemu-user cannot give the program rather than what the machine changes: the
# real-time signals, which qemu keeps for itself; the library of call seams that the tests of the
# raw-mode switch, of a delayed open, of an interrupted, refused or slowed save, of interrupted
# calls, of a terminal read that gives nothing and of a slowed restore preload into the program (a
# native library, which the cross-built program cannot load); the waits that the harness reads
# from /proc, which show qemu's own calls; the lowest limit of open files, under which qemu's own
# descriptors count; and for s390x the ISO-8859-2 and multibyte terminals, as the cross C library
# comes without iconv's modules.
left_out='Sigrtmin|ScrollRegion\.AnEndingSignal|RawSwitch|TypedAhead\.ACtrlCTypedJustBefore'
left_out+='|InterruptedSave\.|SaveSignalTest\.|NewFileTest\.|RefusalTest\.|InterruptedCallTest\.'
left_out+='|KeyDuringTheSave\.|HangUp\.AReadOfNothing|StopAndContinue\.AContinueWhile|AtTheOpenFilesLimit'

cd "$root"
cmake --preset test >/dev/null
cmake --build --preset test --target e2e_tests -j"$(nproc)" >/dev/null
for architecture in "${architectures[@]}"; do
  case $architecture in
    i686) emulator=qemu-i386 ;;
    s390x) emulator=qemu-s390x ;;
    *) echo "$0: no cross build for '$architecture'" >&2; exit 64 ;;
  esac
  build="build/cross-$architecture"
  echo "== $architecture"
  cmake -S . -B "$build" -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$architecture" \
    -DCMAKE_C_COMPILER="$architecture-linux-gnu-gcc" -DCMAKE_CXX_COMPILER="$architecture-linux-gnu-g++" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DLOTTO_WARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build "$build" --target lotto -j"$(nproc)" >/dev/null
  # The harness runs one program: this one starts the cross-built lotto under the emulator, with
  # the cross C library in place of the system's.
  printf '#!/bin/sh\nexec %s -L /usr/%s-linux-gnu %q "$@"\n' "$emulator" "$architecture" \
    "$root/$build/lotto" >"$build/lotto-under-qemu"
  chmod +x "$build/lotto-under-qemu"
  skipped=$left_out
  [ "$architecture" != s390x ] || skipped+='|Charset\.(AnIso|LettersTypedInIso)|MultibyteTest\.'
  log="$build/e2e.log"
  LOTTO_BINARY="$root/$build/lotto-under-qemu" ctest --test-dir build/test -L e2e -E "$skipped" \
    --output-on-failure -j"$(nproc)" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
  grep -E '^[0-9]+% tests passed' "$log"
done
