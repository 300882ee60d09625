#!/usr/bin/env bash
# The benchmark: lotto as a user meets it, side by side with the floor (bench/floor.c, lotto's whole
# job done with the least work), on pseudo-terminals with the sample year and one fixed key script:
# start-up, whole runs (and what flushing the year file to the disk costs them) and bytes at 80 by
# 25; the echo of single keys and of a paste at 80 by 25, 132 by 43 and 255 by 255, and a long paste
# at 80 by 25; whole runs with a lottosz.dat of 1 GiB of zero bytes after the data (never read) and
# of 1 GiB of separators before it (read to the end), this one beside a plain loop of 64 KiB reads
# of the same file (bench/read_floor.c). Installs what it needs when missing, builds in release
# mode and prints a Markdown table: medians with their quartiles, the ratio with the quartiles of
# the ratios run by run (or batch by batch), the load average over the series, the target and
# whether it holds. bench/README.md tells the method and the targets.
#
# Environment: STARTUP_RUNS (default 1000), ECHO_PAIRS (digit and Backspace pairs a size, default
# 6000), PASTE_RUNS (pastes a size, default 101), PASTE_PAIRS (pairs a paste, default 10000),
# LONG_PASTE_PAIRS (pairs of the long paste, default 100000), FLOOR_RUNS (whole runs of lotto and the
# floor, by turns, default 301), FILE_RUNS (pairs of runs of the sample year and the zero bytes
# after it, and of the year file flushed and not through the shim, default 301), WHOLE_RUNS (rounds
# of the gigabyte of separators and its read loop, default 41), BENCH_BUILD (the build directory,
# default build-bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
startup_runs=${STARTUP_RUNS:-1000}
echo_pairs=${ECHO_PAIRS:-6000}
paste_runs=${PASTE_RUNS:-101}
paste_pairs=${PASTE_PAIRS:-10000}
long_paste_pairs=${LONG_PASTE_PAIRS:-100000}
floor_runs=${FLOOR_RUNS:-301}
file_runs=${FILE_RUNS:-301}
whole_runs=${WHOLE_RUNS:-41}
build=${BENCH_BUILD:-$root/build-bench}
batches=41  # the echo series run in batches that alternate between the programs; the others run by run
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
trap '[ -n "${BENCH_KEEP:-}" ] || rm -rf "$work"' EXIT
sample=$work/sample
# The runs with the flush shim loaded read copies of their own, each as often as the others.
flushed_sample=$work/flushed
unflushed_sample=$work/unflushed
junk_after=$work/junk-after
separators_before=$work/separators-before
mkdir -p "$sample" "$flushed_sample" "$unflushed_sample" "$junk_after" "$separators_before"
cp "$root/examples/lottosz.dat" "$sample/lottosz.dat"
cp "$root/examples/lottosz.dat" "$flushed_sample/lottosz.dat"
cp "$root/examples/lottosz.dat" "$unflushed_sample/lottosz.dat"
# The 255 numbers first, then zero bytes up to 1 GiB: a sparse file that takes no disk space.
cp "$root/examples/lottosz.dat" "$junk_after/lottosz.dat"
truncate -s 1G "$junk_after/lottosz.dat"
# 1 GiB of separators, 2^24 lines of 62 blanks and CR LF, then the 255 numbers: read to the end.
(set +o pipefail; yes "$(printf '%62s\r' '')" | head -n $((1 << 24))) >"$separators_before/lottosz.dat"
cat "$root/examples/lottosz.dat" >>"$separators_before/lottosz.dat"
sync "$separators_before/lottosz.dat"  # written back: no write-back runs beside the reads

# Week 52 typed one number a line, N, the Enter after the first screen and the two at the end.
keys='80\r5\r47\r12\r33\r7\r\r\r\r'

declare -A figure
# Runs the driver and keeps its "name=value" lines as figure[prefix.name].
measure() {
  local prefix=$1 name value
  shift
  while IFS='=' read -r name value; do
    figure[$prefix.$name]=$value
  done < <("$driver" "$@")
}

# A percentile of a file of samples, one a line.
percentile() {
  sort -g "$1" | awk -v p="$2" '{ v[NR] = $1 } END { i = int(p * NR) + 1; if (i > NR) i = NR; print v[i] }'
}

# The load average of the last minute, at the start and at the end of each series: load[series].
declare -A load
load_start() { load[$1]=$(cut -d' ' -f1 /proc/loadavg); }
load_end() { load[$1]="${load[$1]:-} to $(cut -d' ' -f1 /proc/loadavg)"; }

# Line by line, the ratios of two files of samples taken in turn: OUT gets MINE / THEIRS.
pair_ratios() {
  paste "$1" "$2" | awk '$2 > 0 { printf "%.4f\n", $1 / $2 }' >"$3"
}

declare -A program=([lotto]=$lotto [floor]=$floor)
# turn RUN FUNCTION A B [ARGUMENT...]: FUNCTION A, then FUNCTION B, with the ARGUMENTs; the other
# way round when RUN is odd. Under load a run costs more or less by what ran just before it (one
# after a run that loaded a library more came out cheaper): each goes first in every other turn.
turn() {
  local run=$1 function=$2 first=$3 second=$4
  shift 4
  if ((run % 2 == 1)); then
    local earlier=$first
    first=$second
    second=$earlier
  fi
  "$function" "$first" "$@"
  "$function" "$second" "$@"
}

echo "Start-up to the first prompt, $startup_runs runs each ..." >&2
startup_run() {
  measure x --dir "$sample" --samples "$work/startup.$1" startup 1 -- "${program[$1]}"
}
load_start startup
for ((run = 0; run < startup_runs; ++run)); do turn "$run" startup_run lotto floor; done
load_end startup
pair_ratios "$work/startup.lotto" "$work/startup.floor" "$work/ratios.startup"

# paste_run PROGRAM SIZE NAME PAIRS: one paste, its sample in paste.PROGRAM.NAME.
paste_run() {
  measure x --size "$2" --dir "$sample" --samples "$work/paste.$1.$3" paste "$4" -- "${program[$1]}"
}
# paste_series NAME SIZE PAIRS RUNS: pastes by turns, samples in paste.{lotto,floor}.NAME.
paste_series() {
  local name=$1 size=$2 pairs=$3 runs=$4
  echo "A paste of $pairs digit/Backspace pairs at $size, $runs runs each ..." >&2
  load_start "paste.$name"
  for ((run = 0; run < runs; ++run)); do turn "$run" paste_run lotto floor "$size" "$name" "$pairs"; done
  load_end "paste.$name"
  pair_ratios "$work/paste.lotto.$name" "$work/paste.floor.$name" "$work/ratios.paste.$name"
}

# echo_batch PROGRAM SIZE PAIRS: a batch of echoes; every echo to echo.PROGRAM.SIZE, the batch's
# median to batch.PROGRAM.SIZE.
echo_batch() {
  rm -f "$work/echo.batch"
  measure x --size "$2" --dir "$sample" --samples "$work/echo.batch" echo "$3" -- "${program[$1]}"
  cat "$work/echo.batch" >>"$work/echo.$1.$2"
  percentile "$work/echo.batch" 0.5 >>"$work/batch.$1.$2"
}

for size in "${sizes[@]}"; do
  echo "Echo latency at $size, $((2 * echo_pairs)) keys each ..." >&2
  load_start "echo.$size"
  : >"$work/batch.lotto.$size"
  : >"$work/batch.floor.$size"
  for ((batch = 0; batch < batches; ++batch)); do
    turn "$batch" echo_batch lotto floor "$size" $(((echo_pairs + batches - 1) / batches))
  done
  load_end "echo.$size"
  pair_ratios "$work/batch.lotto.$size" "$work/batch.floor.$size" "$work/ratios.echo.$size"
  paste_series "$size" "$size" "$paste_pairs" "$paste_runs"
done
paste_series long 80x25 "$long_paste_pairs" "$paste_runs"

# whole_run SERIES DIRECTORY [DRIVER_OPTION...] -- COMMAND...: one run of COMMAND in DIRECTORY;
# wall and CPU times and the peak resident memory go to files, the rest to figure[].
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
echo "Whole scripted runs of lotto and the floor by turns, $floor_runs each ..." >&2
load_start floor
program_run() {
  whole_run "$1" "$sample" -- "${program[$1]}"
}
for ((run = 0; run < floor_runs; ++run)); do turn "$run" program_run lotto floor; done
load_end floor
for kind in run cpu rss; do
  pair_ratios "$work/$kind.lotto" "$work/$kind.floor" "$work/ratios.$kind"
done

file_run() {
  case $1 in
    sample) whole_run sample "$sample" -- "$lotto" ;;
    junk) whole_run junk "$junk_after" -- "$lotto" ;;
    # The year file flushed or left to the system's cache (fsync() a no-op), the shim in both.
    flushed) whole_run flushed "$flushed_sample" --env "LD_PRELOAD=$no_flush" -- "$lotto" ;;
    unflushed)
      whole_run unflushed "$unflushed_sample" --env "LD_PRELOAD=$no_flush" --env NO_FLUSH=1 -- "$lotto"
      ;;
  esac
}
# Each comparison in a series of its own, so that no run of one follows a run of the other.
echo "Whole scripted runs by turns, $file_runs each: the sample year and 1 GiB of zero bytes after it ..." >&2
load_start junk
for ((run = 0; run < file_runs; ++run)); do turn "$run" file_run sample junk; done
load_end junk
echo "Whole scripted runs by turns, $file_runs each: the year file flushed and not, with the shim ..." >&2
load_start flush
for ((run = 0; run < file_runs; ++run)); do turn "$run" file_run flushed unflushed; done
load_end flush

echo "Whole scripted runs with 1 GiB of separators before the data, $whole_runs rounds with its read loop ..." >&2
load_start separators
for ((run = 0; run < whole_runs; ++run)); do
  whole_run separators "$separators_before" -- "$lotto"
  "$read_floor" "$separators_before/lottosz.dat" >>"$work/run.read_floor"
  # The run after a gigabyte read costs more, whatever it reads: one that counts for nothing comes
  # before the sample's, which the gigabyte's time added is taken from.
  measure x --dir "$sample" --keys "$keys" run 1 -- "$lotto"
  whole_run base "$sample" -- "$lotto"
done
load_end separators
# A file larger than 64 KiB is painted before its open: its bytes are those of the other large one.
if ! cmp -s "$work/screen.junk" "$work/screen.separators"; then
  echo "warning: the run with 1 GiB of separators before the data drew another screen" >&2
fi
# The time the gigabyte added to each run, and its ratio to the read loop of the same round.
paste "$work/run.separators" "$work/run.base" | awk '{ print $1 - $2 }' >"$work/added.separators"
pair_ratios "$work/added.separators" "$work/run.read_floor" "$work/ratios.separators"
for kind in run cpu; do
  pair_ratios "$work/$kind.junk" "$work/$kind.sample" "$work/ratios.$kind.junk"
  pair_ratios "$work/$kind.flushed" "$work/$kind.unflushed" "$work/ratios.$kind.flushed"
done

echo "Lower bound of the terminal bytes, system calls, heap allocations ..." >&2
measure traced --dir "$sample" --keys "$keys" --save "$work/screen.traced" \
  --env "LOTTO_BOUND_OUT=$work/bound" run 1 -- "$traced"
while IFS='=' read -r name value; do figure[bound.$name]=$value; done <"$work/bound"
if ! cmp -s "$work/screen.lotto" "$work/screen.traced"; then
  echo "warning: lotto_traced wrote other bytes than lotto; its lower bound may not fit" >&2
fi

# The system calls of one run, all of them, and the write() calls, all and those to the terminal
# (the descriptor that /dev/tty got); the dynamic loader's calls before main are in both.
count_calls() {
  local prefix=$1 trace=$work/strace.$1
  shift
  measure x --dir "$sample" --keys "$keys" run 1 -- strace -qq -o "$trace" "$@"
  figure[$prefix.calls]=$(grep -vc '^+++' "$trace" || true)
  figure[$prefix.writes]=$(grep -c '^write(' "$trace" || true)
  local tty_fd
  tty_fd=$(sed -n 's|^openat(.*"/dev/tty".*= \([0-9]*\)$|\1|p' "$trace" | head -1)
  figure[$prefix.tty_writes]=$(grep -c "^write($tty_fd," "$trace" || true)
}
count_calls lotto "$lotto"
count_calls floor "$floor"

count_allocations() {
  local prefix=$1 out=$work/alloc.$1
  shift
  measure x --dir "$sample" --keys "$keys" --env "LD_PRELOAD=$counter" --env "ALLOC_COUNTER_OUT=$out" \
    run 1 -- "$@"
  while IFS='=' read -r name value; do figure[$prefix.$name]=$value; done <"$out"
}
count_allocations lotto "$lotto"
count_allocations floor "$floor"

# ---- the table ----
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "-"; else printf "%.2f", a / b }'; }
within() { awk -v r="$1" -v t="$2" 'BEGIN { print (r != "-" && r <= t) ? "yes" : "**no**" }'; }
ms() { awk -v us="$1" 'BEGIN { printf "%.2f", us / 1000 }'; }
us() { awk -v us="$1" 'BEGIN { printf "%.1f", us }'; }
kib() { printf '%s' "$1"; }
row() { printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$@"; }
# "median (first quartile–third quartile) unit" of a file of samples.
summary() {
  local file=$1 unit=$2 suffix=$3
  echo "$($unit "$(percentile "$file" 0.5)") ($($unit "$(percentile "$file" 0.25)")–$($unit "$(percentile "$file" 0.75)")) $suffix"
}
quartiles() { printf '%.2f–%.2f' "$(percentile "$1" 0.25)" "$(percentile "$1" 0.75)"; }
# The target of a ratio and whether it holds, the two last cells of a row: cell_target, cell_held.
target_cells() {
  local r=$1 target=$2
  cell_target=""
  cell_held=""
  if [ -n "$target" ]; then
    cell_target="≤ $target"
    cell_held=$(within "$r" "$target")
  fi
}
# A row comparing two series of samples taken in turn: figure, the two files, the unit (ms, us or
# kib) and its name, the file of the ratios run by run, the load, the target (may be empty) and
# the percentile compared (the median unless given).
compare_row() {
  local name=$1 mine=$2 theirs=$3 unit=$4 unit_name=$5 ratios=$6 series_load=$7 target=$8
  local p=${9:-0.5} r spread
  r=$(ratio "$(percentile "$mine" "$p")" "$(percentile "$theirs" "$p")")
  spread=$([ "$p" = 0.5 ] && [ -n "$ratios" ] && quartiles "$ratios" || echo "")
  target_cells "$r" "$target"
  if [ "$p" = 0.5 ]; then
    row "$name" "$(summary "$mine" "$unit" "$unit_name")" "$(summary "$theirs" "$unit" "$unit_name")" \
      "$r" "$spread" "$series_load" "$cell_target" "$cell_held"
  else
    row "$name" "$($unit "$(percentile "$mine" "$p")") $unit_name" \
      "$($unit "$(percentile "$theirs" "$p")") $unit_name" "$r" "" "$series_load" "$cell_target" "$cell_held"
  fi
}
# A row of two single counts.
count_row() {
  local name=$1 mine=$2 theirs=$3 target=$4 r
  r=$(ratio "${mine%% *}" "${theirs%% *}")
  target_cells "$r" "$target"
  row "$name" "$mine" "$theirs" "$r" "" "" "$cell_target" "$cell_held"
}

bytes_lotto=$(wc -c <"$work/screen.lotto")
bytes_floor=$(wc -c <"$work/screen.floor")
bound=${figure[bound.bound_bytes]}
clears_sent=${figure[lotto.clears_sent]}
clears_made=${figure[bound.bound_clears]}
after_lotto=${figure[lotto.alloc_run_count]}
# The targets (bench/README.md). Those marked "today" keep the figures that have no target of their
# own from getting worse than on the code of 2027-01-02, before the work on the floor's figures: the
# third quartile of the ratios then for the noisy ones, the ratio itself for the exact counts.
declare -A echo_target=([80x25]=1.05 [132x43]=1.1 [255x255]=1.1)  # 132x43: today
declare -A paste_target=([80x25]=1.2 [132x43]=1.2 [255x255]=1.2 [long]=1.2)
whole_target=1.25      # today
echo_p99_target=1.25   # today
calls_target=3.33      # today: 183 against 55
writes_target=4.0      # today: 12 against 3
flushed_target=1.25    # today

echo
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores ($(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)), Linux $(uname -r)"
echo
row "Figure" "lotto: median (quartiles)" "Reference: median (quartiles)" "Ratio" "Ratio's quartiles" "Load" "Target" "Holds"
row "---" "---:" "---:" "---:" "---:" "---:" "---:" "---"
compare_row "Start-up to the first prompt drawn, 80x25, $(wc -l <"$work/startup.lotto") runs, run by run" \
  "$work/startup.lotto" "$work/startup.floor" ms ms "$work/ratios.startup" "${load[startup]}" 1.05
for size in "${sizes[@]}"; do
  compare_row "Keystroke to echo, $size, $(wc -l <"$work/echo.lotto.$size") keys, $batches batches" \
    "$work/echo.lotto.$size" "$work/echo.floor.$size" us µs "$work/ratios.echo.$size" "${load[echo.$size]}" \
    "${echo_target[$size]}"
done
compare_row "Keystroke to echo, 80x25, 99th percentile" "$work/echo.lotto.80x25" "$work/echo.floor.80x25" us µs \
  "" "${load[echo.80x25]}" "$echo_p99_target" 0.99
for size in "${sizes[@]}"; do
  compare_row "Paste of $paste_pairs digit/Backspace pairs to its echo, $size, $(wc -l <"$work/paste.lotto.$size") runs" \
    "$work/paste.lotto.$size" "$work/paste.floor.$size" ms ms "$work/ratios.paste.$size" "${load[paste.$size]}" \
    "${paste_target[$size]}"
done
compare_row "Paste of $long_paste_pairs digit/Backspace pairs to its echo, 80x25, $(wc -l <"$work/paste.lotto.long") runs" \
  "$work/paste.lotto.long" "$work/paste.floor.long" ms ms "$work/ratios.paste.long" "${load[paste.long]}" \
  "${paste_target[long]}"
compare_row "Whole scripted run (both screens), 80x25, $(wc -l <"$work/run.lotto") runs" \
  "$work/run.lotto" "$work/run.floor" ms ms "$work/ratios.run" "${load[floor]}" "$whole_target"
compare_row "CPU time of that run (user + system)" "$work/cpu.lotto" "$work/cpu.floor" ms ms \
  "$work/ratios.cpu" "${load[floor]}" 1.1
compare_row "Peak resident memory of that run" "$work/rss.lotto" "$work/rss.floor" kib KiB \
  "$work/ratios.rss" "${load[floor]}" 1.1
count_row "Bytes to the terminal, scripted run, against the lower bound (floor: $bytes_floor)" \
  "$bytes_lotto" "$bound" 1.0
row "Screen clears sent (a full redraw would add one)" "$clears_sent" "clears made by the program: $clears_made" \
  "" "" "" "no full redraw" "$([ "$clears_sent" = "$clears_made" ] && echo yes || echo "**no**")"
count_row "System calls of a run, the loader's included" "${figure[lotto.calls]}" "${figure[floor.calls]}" \
  "$calls_target"
count_row "write() calls of a run, all (to the terminal)" "${figure[lotto.writes]} (${figure[lotto.tty_writes]})" \
  "${figure[floor.writes]} (${figure[floor.tty_writes]})" "$writes_target"
count_row "Heap allocations before the first prompt (bytes)" \
  "${figure[lotto.alloc_startup_count]} (${figure[lotto.alloc_startup_bytes]})" \
  "${figure[floor.alloc_startup_count]} (${figure[floor.alloc_startup_bytes]})" ""
row "Heap allocations after the first prompt (bytes)" "$after_lotto (${figure[lotto.alloc_run_bytes]})" \
  "${figure[floor.alloc_run_count]} (${figure[floor.alloc_run_bytes]})" "" "" "" "0" \
  "$([ "$after_lotto" = 0 ] && echo yes || echo "**no**")"
compare_row "Whole scripted run, lottosz.dat with 1 GiB of zero bytes after the data, $file_runs runs by turns; reference: the sample file" \
  "$work/run.junk" "$work/run.sample" ms ms "$work/ratios.run.junk" "${load[junk]}" 1.1
compare_row "CPU time of that run; reference: the sample file" "$work/cpu.junk" "$work/cpu.sample" ms ms \
  "$work/ratios.cpu.junk" "${load[junk]}" 1.1
compare_row "1 GiB of separators before the data, $whole_runs rounds: the time added to the whole run; reference: a 64 KiB read() loop" \
  "$work/added.separators" "$work/run.read_floor" ms ms "$work/ratios.separators" "${load[separators]}" 1.5
compare_row "Whole scripted run, the year file flushed; reference: not flushed (the shim loaded in both)" \
  "$work/run.flushed" "$work/run.unflushed" ms ms "$work/ratios.run.flushed" "${load[flush]}" "$flushed_target"
compare_row "CPU time of that run; reference: not flushed" "$work/cpu.flushed" "$work/cpu.unflushed" ms ms \
  "$work/ratios.cpu.flushed" "${load[flush]}" "$flushed_target"
echo
echo "Lower bound: ${figure[bound.bound_characters]} characters drawn in ${figure[bound.bound_glyph_bytes]} UTF-8 bytes, ${figure[bound.bound_moves]} cursor moves in ${figure[bound.bound_move_bytes]} bytes, $clears_made clears, ${figure[bound.bound_scrolls]} scrolls."
for i in $(seq 0 7); do
  caller=${figure[lotto.alloc_run_caller_$i]:-}
  [ -n "$caller" ] && echo "Allocation after the first prompt, from $caller"
done
exit 0
