#!/usr/bin/env bash
# Fails, naming the files, when C and C++ sources differ from what clang-format makes of them with
# the repository's .clang-format. Fix with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) \
  2>/dev/null | LC_ALL=C sort)
unformatted=()
for source in "${sources[@]}"; do
  clang-format --dry-run --Werror "$source" >/dev/null 2>&1 || unformatted+=("$source")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "Not formatted as .clang-format says ($(clang-format --version)):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "${#sources[@]} sources formatted as .clang-format says"
