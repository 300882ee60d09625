#!/usr/bin/env bash
# The Windows build: lotto.exe cross-compiled with MinGW-w64 (the `windows-test` preset, in
# build/windows-test), its unit tests run under wine, then the end-to-end cases that apply to the
# Windows console run against `wine lotto.exe`, driven by the Linux build's end-to-end tests (the
# `test` preset, in build/test); and the zip's contents. It installs the cross compiler,
# GoogleTest's sources, wine, unzip and groff (the manual's text in the zip) when they are missing.
#   scripts/windows.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-missing.sh" cmake make g++ pkg-config libgtest-dev libvterm-dev \
  g++-mingw-w64-x86-64 googletest wine wine64 unzip groff-base

cd "$root"
# One wine server for the whole stage, started once the prefix is made: no run meets a server that
# is ending. Wine's own programs (services.exe, explorer.exe, ...) start with the first run and
# stay up with the server: that run has no output that a test's reader would wait on them for.
"$root/scripts/wine-run.sh"
export WINEPREFIX=${LOTTO_WINEPREFIX:-$root/build/wine-prefix}
wineserver -p
trap 'wineserver -k' EXIT
"$root/scripts/wine-run.sh" cmd /c exit </dev/null >/dev/null 2>&1

cmake --preset windows-test >/dev/null
cmake --build --preset windows-test -j"$(nproc)"
ctest --preset windows-test
# The zip: lotto.exe, the README, the licence, the sample year and the manual as text, and nothing
# else; the text files with CR LF line ends, the manual whole.
(cd build/windows-test && cpack >/dev/null)
zip=$(echo build/windows-test/lotto-*-windows-x64.zip)
listed=$(unzip -Z1 "$zip" | sed 's|^[^/]*/||' | LC_ALL=C sort | tr '\n' ' ')
[ "$listed" = "LICENSE README.md lotto.exe lotto.txt lottosz.dat " ] || { echo "$zip holds: $listed" >&2; exit 1; }
for text in LICENSE README.md lotto.txt lottosz.dat; do
  # Read whole first: grep -q would stop reading early, and the SIGPIPE of unzip fail the pipe.
  content=$(unzip -p "$zip" "*/$text")
  if LC_ALL=C grep -qv $'\r$' <<<"$content"; then echo "$zip: $text has a line end without CR" >&2; exit 1; fi
done
manual=$(unzip -p "$zip" '*/lotto.txt')
for heading in NAME SYNOPSIS 'EXIT STATUS' 'SEE ALSO'; do
  LC_ALL=C grep -qx "$heading"$'\r' <<<"$manual" || { echo "$zip: lotto.txt has no $heading" >&2; exit 1; }
done

# Left out: what a Windows console has not (POSIX signals, terminal settings, character sets of
# the locale, users, descriptors, named pipes as files, the window's resize, which wine's console
# does not pass on, a POSIX owner and mode, a link to no file), and what wine's console reads
# otherwise from the terminal than a Windows console from its keyboard (a Ctrl-C, which it turns
# into a signal, among other keys typed). A file held by another program is tried by the unit
# tests, where the program that holds it is a Windows one too.
cases='^e2e\.(MainRun|LineEditing|RuntimeError|Sigint|YearFile\.|InputFault\.DirectoryInPlace'
cases+='|HangUp\.AReadOfTheTerminalGone'
cases+='|EndOfOptions\.|Usage\.NamesTheFilesAndTheManualPage'
cases+='|Cases/(WeekEntry|WindowSize|Statistics|Report|YearFile'
cases+='|ChangedYearFile|MalformedYearFile|MalformedTypedNumber|UnwritableYearFile)Test\.'
cases+='|Cases/CtrlCTest\..*/(AtTheFirstPrompt|AtTheWeekPrompt|AtTheWaitAfterTheCompletionMessage)'
cases+='|Cases/RefusedStartTest\..*/NoControllingTerminal'
cases+='|Cases/YearFileKindTest\..*/(HardLinksWrittenInPlace|ChainOfSymbolicLinksLeadsToTheFileWritten))'
cmake --preset test >/dev/null
cmake --build --preset test --target e2e_tests -j"$(nproc)"
LOTTO_BINARY="$root/build/windows-test/lotto.exe" \
  ctest --test-dir build/test -L e2e -R "$cases" --output-on-failure -j"$(nproc)"
