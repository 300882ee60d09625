#!/usr/bin/env bash
# The benchmark: lotto as a user meets it, side by side with the floor (bench/floor.c, the least a
# program can do to show the first prompt and echo keys), on pseudo-terminals with the sample year
# and one fixed key script: start-up, whole runs (and what flushing the year file to the disk costs
# them) and bytes at 80 by 25; the echo of single keys and of a paste at 80 by 25, 132 by 43 and
# 255 by 255; whole runs with a lottosz.dat of 1 GiB of zero bytes after the data (never read) and
# of 1 GiB of separators before it (read to the end), this one beside a plain loop of 64 KiB reads
# of the same file (bench/read_floor.c). Installs what it needs when missing, builds in release
# mode and prints a Markdown table of medians and ratios beside the targets.
#
# Environment: STARTUP_RUNS (default 50), ECHO_PAIRS (digit and Backspace pairs a size, default
# 2000), PASTE_RUNS (pastes a size, default 11), PASTE_PAIRS (pairs a paste, default 10000),
# WHOLE_RUNS (default 21), BENCH_BUILD (the build directory, default build-bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
startup_runs=${STARTUP_RUNS:-50}
echo_pairs=${ECHO_PAIRS:-2000}
paste_runs=${PASTE_RUNS:-11}
paste_pairs=${PASTE_PAIRS:-10000}
whole_runs=${WHOLE_RUNS:-21}
build=${BENCH_BUILD:-$root/build-bench}
batches=5  # the echo series run in batches that alternate between the programs; the others run by run
sizes=(80x25 132x43 255x255)

packages=(cmake g++ make strace)
"$root/scripts/install-missing.sh" "${packages[@]}"

echo "Building in $build ..." >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DLOTTO_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target lotto lotto_traced bench_floor bench_read_floor \
  pty_driver alloc_counter no_flush >/dev/null

lotto=$build/lotto
traced=$build/bench/lotto_traced
floor=$build/bench/bench_floor
read_floor=$build/bench/bench_read_floor
driver=$build/bench/pty_driver
counter=$build/bench/liballoc_counter.so
no_flush=$build/bench/libno_flush.so

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sample=$work/sample
junk_after=$work/junk-after
separators_before=$work/separators-before
mkdir -p "$sample" "$junk_after" "$separators_before"
cp "$root/examples/lottosz.dat" "$sample/lottosz.dat"
# The 255 numbers first, then zero bytes up to 1 GiB: a sparse file that takes no disk space.
cp "$root/examples/lottosz.dat" "$junk_after/lottosz.dat"
truncate -s 1G "$junk_after/lottosz.dat"
# 1 GiB of separators, 2^24 lines of 62 blanks and CR LF, then the 255 numbers: read to the end.
(set +o pipefail; yes "$(printf '%62s\r' '')" | head -n $((1 << 24))) >"$separators_before/lottosz.dat"
cat "$root/examples/lottosz.dat" >>"$separators_before/lottosz.dat"
sync "$separators_before/lottosz.dat"  # written back: no write-back runs beside the reads

# Week 52 typed one number a line, N, the Enter after the first screen and the two at the end.
keys='80\r5\r47\r12\r33\r7\r\r\r\r'
enters=9  # the floor leaves after as many Enters

declare -A figure
# Runs the driver and keeps its "name=value" lines as figure[prefix.name].
measure() {
  local prefix=$1
  shift
  while IFS='=' read -r name value; do
    figure[$prefix.$name]=$value
  done < <("$driver" "$@")
}

# The median and the 99th percentile of a file of samples, one a line.
percentile() {
  sort -g "$1" | awk -v p="$2" '{ v[NR] = $1 } END { i = int(p * NR) + 1; if (i > NR) i = NR; print v[i] }'
}

echo "Start-up to the first prompt, $startup_runs runs each ..." >&2
for ((run = 0; run < startup_runs; ++run)); do
  measure x --dir "$sample" --samples "$work/startup.lotto" startup 1 -- "$lotto"
  measure x --dir "$sample" --samples "$work/startup.floor" startup 1 -- "$floor" "$enters"
done

for size in "${sizes[@]}"; do
  echo "Echo latency at $size, $((2 * echo_pairs)) keys each ..." >&2
  for ((batch = 0; batch < batches; ++batch)); do
    n=$(( (echo_pairs + batches - 1) / batches ))
    measure x --size "$size" --dir "$sample" --samples "$work/echo.lotto.$size" echo "$n" -- "$lotto"
    measure x --size "$size" --dir "$sample" --samples "$work/echo.floor.$size" echo "$n" -- "$floor" "$enters"
  done
  echo "A paste of $paste_pairs digit/Backspace pairs at $size, $paste_runs runs each ..." >&2
  for ((run = 0; run < paste_runs; ++run)); do
    measure x --size "$size" --dir "$sample" --samples "$work/paste.lotto.$size" paste "$paste_pairs" -- "$lotto"
    measure x --size "$size" --dir "$sample" --samples "$work/paste.floor.$size" paste "$paste_pairs" -- "$floor" "$enters"
  done
done

echo "Whole scripted runs, $whole_runs each (sample year, 1 GiB after it, 1 GiB before it and its read loop, year file not flushed, floor) ..." >&2
# whole_run SERIES DIRECTORY [DRIVER_OPTION...] -- COMMAND...: one run of COMMAND in DIRECTORY;
# wall and CPU times go to files, the rest to figure[].
whole_run() {
  local series=$1 directory=$2 options=()
  shift 2
  while [ "$1" != "--" ]; do
    options+=("$1")
    shift
  done
  shift
  measure "$series" --dir "$directory" --keys "$keys" --save "$work/screen.$series" "${options[@]}" \
    run 1 -- "$@"
  echo "${figure[$series.run_median_us]}" >>"$work/run.$series"
  echo "${figure[$series.run_cpu_median_us]}" >>"$work/cpu.$series"
  echo "${figure[$series.peak_rss_kb]}" >>"$work/rss.$series"
}
load_before=$(cut -d' ' -f1 /proc/loadavg)
for ((run = 0; run < whole_runs; ++run)); do
  whole_run lotto "$sample" -- "$lotto"
  whole_run junk "$junk_after" -- "$lotto"
  whole_run separators "$separators_before" -- "$lotto"
  "$read_floor" "$separators_before/lottosz.dat" >>"$work/run.read_floor"
  # The year file left to the system's cache: fsync() made a no-op.
  whole_run unflushed "$sample" --env "LD_PRELOAD=$no_flush" -- "$lotto"
  whole_run floor "$sample" -- "$floor" "$enters"
done
load_after=$(cut -d' ' -f1 /proc/loadavg)
if ! cmp -s "$work/screen.lotto" "$work/screen.separators"; then
  echo "warning: the run with 1 GiB of separators before the data drew another screen" >&2
fi
# The time the gigabyte added to each run, and its ratio to the read loop of the same round.
paste "$work/run.separators" "$work/run.lotto" | awk '{ print $1 - $2 }' >"$work/added.separators"
paste "$work/added.separators" "$work/run.read_floor" |
  awk '{ printf "%.2f\n", $1 / $2 }' >"$work/ratio.separators"

echo "Lower bound of the terminal bytes, write calls, heap allocations ..." >&2
measure traced --dir "$sample" --keys "$keys" --save "$work/screen.traced" \
  --env "LOTTO_BOUND_OUT=$work/bound" run 1 -- "$traced"
while IFS='=' read -r name value; do figure[bound.$name]=$value; done <"$work/bound"
if ! cmp -s "$work/screen.lotto" "$work/screen.traced"; then
  echo "warning: lotto_traced wrote other bytes than lotto; its lower bound may not fit" >&2
fi

# write() calls of one run, all of them and those to the terminal (the fd that /dev/tty got).
count_writes() {
  local prefix=$1 trace=$work/strace.$1
  shift
  measure x --dir "$sample" --keys "$keys" run 1 -- strace -qq -o "$trace" -e trace=openat,write "$@"
  figure[$prefix.writes]=$(grep -c '^write(' "$trace" || true)
  local tty_fd
  tty_fd=$(sed -n 's|^openat(.*"/dev/tty".*= \([0-9]*\)$|\1|p' "$trace" | head -1)
  figure[$prefix.tty_writes]=$(grep -c "^write($tty_fd," "$trace" || true)
}
count_writes lotto "$lotto"
count_writes floor "$floor" "$enters"

count_allocations() {
  local prefix=$1 out=$work/alloc.$1
  shift
  measure x --dir "$sample" --keys "$keys" --env "LD_PRELOAD=$counter" --env "ALLOC_COUNTER_OUT=$out" \
    run 1 -- "$@"
  while IFS='=' read -r name value; do figure[$prefix.$name]=$value; done <"$out"
}
count_allocations lotto "$lotto"
count_allocations floor "$floor" "$enters"

# ---- the table ----
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "-"; else printf "%.2f", a / b }'; }
within() { awk -v r="$1" -v t="$2" 'BEGIN { print (r != "-" && r <= t) ? "yes" : "**no**" }'; }
ms() { awk -v us="$1" 'BEGIN { printf "%.2f ms", us / 1000 }'; }
us() { awk -v us="$1" 'BEGIN { printf "%.1f µs", us }'; }
row() { printf '| %s | %s | %s | %s | %s | %s |\n' "$@"; }

run_lotto=$(percentile "$work/run.lotto" 0.5)
run_floor=$(percentile "$work/run.floor" 0.5)
run_junk=$(percentile "$work/run.junk" 0.5)
cpu_lotto=$(percentile "$work/cpu.lotto" 0.5)
cpu_floor=$(percentile "$work/cpu.floor" 0.5)
cpu_junk=$(percentile "$work/cpu.junk" 0.5)
run_unflushed=$(percentile "$work/run.unflushed" 0.5)
cpu_unflushed=$(percentile "$work/cpu.unflushed" 0.5)
bytes_lotto=$(wc -c <"$work/screen.lotto")
bytes_floor=$(wc -c <"$work/screen.floor")
bound=${figure[bound.bound_bytes]}
clears_sent=${figure[lotto.clears_sent]}
clears_made=${figure[bound.bound_clears]}
redraw=$([ "$clears_sent" = "$clears_made" ] && echo yes || echo "**no**")
rss_lotto=$(percentile "$work/rss.lotto" 0.5)
rss_floor=$(percentile "$work/rss.floor" 0.5)
after_lotto=${figure[lotto.alloc_run_count]}
declare -A echo_target=([80x25]=1.05 [255x255]=1.1) paste_target=([80x25]=1.0 [255x255]=1.0)

# A row comparing the medians (or another percentile) of two sample files: figure, the files,
# the unit (ms or us), the target ratio (may be empty) and the percentile.
compare_row() {
  local name=$1 mine=$2 theirs=$3 unit=$4 target=$5 p=${6:-0.5} a b r
  a=$(percentile "$mine" "$p")
  b=$(percentile "$theirs" "$p")
  r=$(ratio "$a" "$b")
  row "$name" "$($unit "$a")" "floor $($unit "$b")" "$r" "${target:+≤ $target}" "${target:+$(within "$r" "$target")}"
}

echo
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores ($(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)), Linux $(uname -r)"
echo
row "Figure" "lotto" "Reference" "Ratio" "Target" "Met"
row "---" "---:" "---:" "---:" "---:" "---"
compare_row "Start-up to the first prompt drawn, 80x25, median of $(wc -l <"$work/startup.lotto")" \
  "$work/startup.lotto" "$work/startup.floor" ms 1.0
for size in "${sizes[@]}"; do
  compare_row "Keystroke to echo, $size, median of $(wc -l <"$work/echo.lotto.$size") keys" \
    "$work/echo.lotto.$size" "$work/echo.floor.$size" us "${echo_target[$size]:-}"
done
compare_row "Keystroke to echo, 80x25, 99th percentile" "$work/echo.lotto.80x25" "$work/echo.floor.80x25" us "" 0.99
for size in "${sizes[@]}"; do
  compare_row "Paste of $paste_pairs digit/Backspace pairs to its echo, $size, median of $(wc -l <"$work/paste.lotto.$size")" \
    "$work/paste.lotto.$size" "$work/paste.floor.$size" ms "${paste_target[$size]:-}"
done
row "Whole scripted run (both screens), 80x25, median of $(wc -l <"$work/run.lotto")" "$(ms "$run_lotto")" "floor $(ms "$run_floor")" "$(ratio "$run_lotto" "$run_floor")" "" ""
r=$(ratio "$cpu_lotto" "$cpu_floor")
row "CPU time of that run (user + system), median" "$(ms "$cpu_lotto")" "floor $(ms "$cpu_floor")" "$r" "≤ 1.5" "$(within "$r" 1.5)"
r=$(ratio "$bytes_lotto" "$bound")
row "Bytes to the terminal, scripted run" "$bytes_lotto" "lower bound $bound (floor: $bytes_floor)" "$r" "≤ 1.0" "$(within "$r" 1.0)"
row "Screen clears sent (a full redraw would add one)" "$clears_sent" "clears made by the program $clears_made" "" "no full redraw" "$redraw"
row "write() calls per run, to the terminal (all)" "${figure[lotto.tty_writes]} (${figure[lotto.writes]})" "floor ${figure[floor.tty_writes]} (${figure[floor.writes]})" "$(ratio "${figure[lotto.tty_writes]}" "${figure[floor.tty_writes]}")" "" ""
r=$(ratio "$rss_lotto" "$rss_floor")
row "Peak resident memory, median" "$rss_lotto KiB" "floor $rss_floor KiB" "$r" "≤ 1.05" "$(within "$r" 1.05)"
row "Heap allocations before the first prompt (bytes)" "${figure[lotto.alloc_startup_count]} (${figure[lotto.alloc_startup_bytes]})" "floor ${figure[floor.alloc_startup_count]} (${figure[floor.alloc_startup_bytes]})" "" "" ""
row "Heap allocations after the first prompt (bytes)" "$after_lotto (${figure[lotto.alloc_run_bytes]})" "floor ${figure[floor.alloc_run_count]} (${figure[floor.alloc_run_bytes]})" "" "0" "$([ "$after_lotto" = 0 ] && echo yes || echo "**no**")"
r=$(ratio "$run_junk" "$run_lotto")
row "Whole scripted run, lottosz.dat with 1 GiB of zero bytes after the data, median" "$(ms "$run_junk")" "sample file $(ms "$run_lotto")" "$r" "≤ 1.1" "$(within "$r" 1.1)"
row "CPU time of that run, median" "$(ms "$cpu_junk")" "sample file $(ms "$cpu_lotto")" "$(ratio "$cpu_junk" "$cpu_lotto")" "" ""
added=$(percentile "$work/added.separators" 0.5)
read_loop=$(percentile "$work/run.read_floor" 0.5)
r=$(ratio "$added" "$read_loop")
row "1 GiB of separators before the data: the time added to the whole run, median" "$(ms "$added")" "64 KiB read() loop $(ms "$read_loop")" "$r" "≤ 1.5" "$(within "$r" 1.5)"
row "Whole scripted run, the year file flushed to the disk, median" "$(ms "$run_lotto")" "not flushed $(ms "$run_unflushed")" "$(ratio "$run_lotto" "$run_unflushed")" "" ""
row "CPU time of that run, median" "$(ms "$cpu_lotto")" "not flushed $(ms "$cpu_unflushed")" "$(ratio "$cpu_lotto" "$cpu_unflushed")" "" ""
echo
echo "1 GiB of separators against the read loop, run by run: $(percentile "$work/ratio.separators" 0) to $(percentile "$work/ratio.separators" 1), quartiles $(percentile "$work/ratio.separators" 0.25) and $(percentile "$work/ratio.separators" 0.75); load average $load_before before the whole runs, $load_after after."
echo "Lower bound: ${figure[bound.bound_characters]} characters drawn in ${figure[bound.bound_glyph_bytes]} UTF-8 bytes, ${figure[bound.bound_moves]} cursor moves in ${figure[bound.bound_move_bytes]} bytes, $clears_made clears, ${figure[bound.bound_scrolls]} scrolls."
for i in $(seq 0 7); do
  caller=${figure[lotto.alloc_run_caller_$i]:-}
  [ -n "$caller" ] && echo "Allocation after the first prompt, from $caller"
done
exit 0
