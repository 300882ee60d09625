#!/usr/bin/env bash
# Builds the program and runs it on the sample year in a scratch directory (./scratch), at this
# terminal. The files it writes stay there to look at.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-missing.sh" cmake g++ make
cmake -S "$root" -B "$root/build/sample" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build/sample" --target lotto -j"$(nproc)" >/dev/null
mkdir -p "$root/scratch"
cp "$root/examples/lottosz.dat" "$root/scratch/lottosz.dat"
cd "$root/scratch"
exec "$root/build/sample/lotto"
