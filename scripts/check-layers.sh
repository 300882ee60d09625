#!/usr/bin/env bash
# Fails when the includes of src/ break the layering: a circle of units (a unit is a header and its
# source file), textio naming a draws file, draws naming a textio file but textio/program.h (all
# that the program sees of textio), or a header that reaches the system included outside
# the system edge, the sources that CMakeLists.txt lists as TEXTIO_SYSTEM_EDGE (for POSIX and for
# Windows), which a platform provides. With --graph, prints each unit and what it includes, lowest
# units first.
set -euo pipefail
cd "$(dirname "$0")/.."

unit_of() { sed -E 's/\.(h|cpp)$//' <<<"$1"; }

# The standard headers that reach no system service, the only ones outside the edge. Every other
# one is the edge's: POSIX's and the C library's <name.h>, and <cstdio>, <cstdlib> (exit, getenv),
# <csignal>, <cerrno>, <clocale>, <ctime>, <iostream>, <fstream>, <thread>, <chrono>, ... <cassert>
# is here: a failed assertion is a fault of the program, not a service it uses.
pure_headers=" algorithm array bit cassert climits compare concepts cstddef cstdint cstring"
pure_headers+=" initializer_list iterator limits numeric optional source_location span string_view"
pure_headers+=" type_traits utility version "
# Allowed all the same: the type of a flag that a signal handler touches, and nothing else of it.
type_only_include="src/textio/signal_flag.h:csignal"

# The first header of `file` outside the pure ones, if any.
system_header_in() {
  local header
  while IFS= read -r header; do
    [[ "$pure_headers" == *" $header "* || "$1:$header" == "$type_only_include" ]] && continue
    echo "<$header>"
    return
  done < <(sed -n 's/^#include <\([^>]*\)>.*/\1/p' "$1")
}
mapfile -t edge < <(sed -n '/^ *set(TEXTIO_SYSTEM_EDGE/,/)/p' CMakeLists.txt | grep -o 'src/[^ )]*\.cpp')
[ ${#edge[@]} -gt 0 ] || { echo "no TEXTIO_SYSTEM_EDGE in CMakeLists.txt" >&2; exit 1; }

failures=()
pairs=""
while IFS= read -r file; do
  unit=$(unit_of "${file#src/}")
  pairs+="$unit $unit"$'\n'
  while IFS= read -r included; do
    dependency=$(unit_of "$included")
    [ "$dependency" = "$unit" ] && continue
    pairs+="$dependency $unit"$'\n'
    case "$unit:$dependency" in
      textio/*:draws/*) failures+=("$file names $included") ;;
      draws/*:textio/program) ;;
      draws/*:textio/*) failures+=("$file names $included, not textio/program.h") ;;
    esac
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
  if [[ " ${edge[*]} " != *" $file "* ]]; then
    header=$(system_header_in "$file")
    [ -z "$header" ] || failures+=("$file is not in the system edge but includes $header")
  fi
done < <(find src -name '*.h' -o -name '*.cpp' | LC_ALL=C sort)

complaints=$(mktemp)
trap 'rm -f "$complaints"' EXIT
if ! order=$(tsort <<<"$pairs" 2>"$complaints"); then
  failures+=("a circle of includes: $(sed 's/^tsort: //' "$complaints" | tr '\n' ' ')")
fi

if [ "${1:-}" = "--graph" ]; then
  for unit in $order; do
    printf '%s: %s\n' "$unit" "$(awk -v u="$unit" '$2 == u && $1 != u {print $1}' <<<"$pairs" |
      LC_ALL=C sort -u | tr '\n' ' ')"
  done
fi
if [ ${#failures[@]} -gt 0 ]; then
  printf 'Layering broken:\n' >&2
  printf '  %s\n' "${failures[@]}" >&2
  exit 1
fi
echo "src/ includes one way: no circle, textio names no draws file, draws only textio/program.h," \
  "system headers only in the edge"
