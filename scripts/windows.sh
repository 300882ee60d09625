#!/usr/bin/env bash
# The Windows build: lotto.exe cross-compiled with MinGW-w64 (the `windows-test` preset, in
# build/windows-test), its unit tests run under wine, then the end-to-end cases that apply to the
# Windows console run against `wine lotto.exe`, driven by the Linux build's end-to-end tests (the
# `test` preset, in build/test); and the zip's contents. It installs what it needs when it is
# missing: the cross compiler, GoogleTest's sources, wine and unzip beside the build's own.
#   scripts/windows.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-missing.sh" --for build windows

cd "$root"
# One wine server for the whole stage, started once the prefix is made: no run meets a server that
# is ending. Wine's own programs (services.exe, explorer.exe, ...) start with the first run and
# stay up with the server: that run has no output that a test's reader would wait on them for.
"$root/scripts/wine-run.sh"
export WINEPREFIX=${LOTTO_WINEPREFIX:-$root/build/wine-prefix}
# A server left running in the prefix (a stage stopped half-way) would make -p fail: it goes first.
wineserver -k 2>/dev/null || true
wineserver -w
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
# The manual is lotto.exe's own, of the console and its keys, not the Linux program's.
manual=$(unzip -p "$zip" '*/lotto.txt')
for heading in NAME SYNOPSIS KEYS 'EXIT STATUS' FILES NOTES 'SEE ALSO'; do
  LC_ALL=C grep -qx "$heading"$'\r' <<<"$manual" || { echo "$zip: lotto.txt has no $heading" >&2; exit 1; }
done
for subject in 'Ctrl-Break' 'closing the window' 'CONIN\$' 'ReplaceFile'; do
  grep -q "$subject" <<<"$manual" || { echo "$zip: lotto.txt does not tell of $subject" >&2; exit 1; }
done
if grep -q '/dev/tty' <<<"$manual"; then echo "$zip: lotto.txt is the Linux manual" >&2; exit 1; fi

# Left out: what a Windows console has not (POSIX signals, terminal settings, character sets of
# the locale, users, descriptors, named pipes as files, the window's resize, which wine's console
# does not pass on, a POSIX owner and mode), and what wine's console reads
# otherwise from the terminal than a Windows console from its keyboard (a Ctrl-C, which it turns
# into a signal, among other keys typed). A file held by another program is tried by the unit
# tests, where the program that holds it is a Windows one too.
cases='^e2e\.(MainRun|LineEditing|RuntimeError|Sigint|YearFile\.|InputFault\.DirectoryInPlace'
cases+='|HangUp\.AReadOfTheTerminalGone'
cases+='|EndOfOptions\.|Usage\.NamesTheFilesAndTheManualPage'
cases+='|Cases/(Replay|WindowSize|Statistics|YearFile'
cases+='|ChangedYearFile|MalformedYearFile|MalformedTypedNumber|UnwritableYearFile)Test\.'
cases+='|Cases/CtrlCTest\..*/(AtTheFirstPrompt|AtTheWeekPrompt|AtTheWaitAfterTheCompletionMessage)'
cases+='|Cases/RefusedStartTest\..*/NoControllingTerminal'
cases+='|Cases/YearFileKindTest\..*/(HardLinksWrittenInPlace|ChainOfSymbolicLinksLeadsToTheFileWritten'
cases+='|DanglingSymbolicLinkMakesItsTarget))'
cmake --preset test >/dev/null
cmake --build --preset test --target e2e_tests -j"$(nproc)"
LOTTO_BINARY="$root/build/windows-test/lotto.exe" \
  ctest --test-dir build/test -L e2e -R "$cases" --output-on-failure -j"$(nproc)"

# The zip built again, lotto.exe linked and its texts written anew more than two seconds later
# (the zip's dates count in steps of two), must hold the same bytes.
cp "$zip" "$zip.first"
sleep 3
rm -rf build/windows-test/lotto.exe build/windows-test/zip
cmake --build --preset windows-test --target lotto zip_texts -j"$(nproc)" >/dev/null
(cd build/windows-test && cpack >/dev/null)
cmp -s "$zip.first" "$zip" || { echo "$zip differs from the one built a moment before" >&2; exit 1; }
echo "reproducible: $zip $(sha256sum "$zip" | cut -c1-16)"
