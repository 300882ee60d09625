#!/usr/bin/env bash
# Fails when the includes of src/ break the layering: a circle of units (a unit is a header and its
# source file), textio naming a draws file, or a system header (one of POSIX or the C library,
# <name.h>) included outside the system edge, the sources that CMakeLists.txt lists as
# TEXTIO_SYSTEM_EDGE (for POSIX and for Windows), which a platform provides. With --graph, prints
# each unit and what it includes, lowest units first.
set -euo pipefail
cd "$(dirname "$0")/.."

unit_of() { sed -E 's/\.(h|cpp)$//' <<<"$1"; }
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
    case "$unit:$dependency" in textio/*:draws/*) failures+=("$file names $included") ;; esac
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
  if [[ " ${edge[*]} " != *" $file "* ]] && grep -q '^#include <[^>]*\.h>' "$file"; then
    failures+=("$file is not in the system edge but includes $(grep -o '<[^>]*\.h>' "$file" | head -1)")
  fi
done < <(find src -name '*.h' -o -name '*.cpp' | LC_ALL=C sort)

if ! order=$(tsort <<<"$pairs" 2>/tmp/check-layers.$$); then
  failures+=("a circle of includes: $(sed 's/^tsort: //' /tmp/check-layers.$$ | tr '\n' ' ')")
fi
rm -f /tmp/check-layers.$$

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
echo "src/ includes one way: no circle, textio names no draws file, system headers only in the edge"
