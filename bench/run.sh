#!/usr/bin/env bash
# What a run of droptune costs and how the cost grows, as ratios to floors
# measured in the same run (absolute times are noisy on shared machines):
#   1. the Google Benchmark programs of bench/ (the parts of a run);
#   2. a typical node as a whole process (52-line drop file, 20 rules, no
#      terminal) beside the floor of its guarantees (bench/FloorRewrite.c,
#      static C, the fewest system calls), `cat DOOR.SYS`, the `sed -i` a
#      sysop would write, and droptune as built from a baseline revision;
#      the system calls and instructions of that run;
#   3. rule files of a thousand to ten million rules: time and instructions
#      per rule, peak memory, ten million beside `cat` of the rule file;
#   4. a hundred thousand rules in a tmux pane and without a terminal;
#   5. a drop file of 52 lines of 32,750 bytes beside `sed -i`.
# Ends with the targets of the performance issue and whether this run met
# them, the baseline's figures beside. Never run by the tests.
# Usage: bash bench/run.sh   (build directory $BUILD_DIR, default build/bench;
#        $ROUNDS and $RUNS set the rounds of the whole-process comparisons and
#        their runs; $BASELINE the revision to compare with, "" for none;
#        $JOBS the build's parallel jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD_DIR:-build/bench}
runs=${RUNS:-100}      # runs of each command in a round
rounds=${ROUNDS:-5}
baseline_rev=${BASELINE-eea045c}
jobs=${JOBS:-$(nproc)}

install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
      || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

bash scripts/install-deps.sh build
install_missing libbenchmark-dev hyperfine time gcc libc6-dev util-linux valgrind strace tmux

echo "== build ($build, RelWithDebInfo as the test command builds it) =="
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDROPTUNE_TESTS=OFF \
  -DDROPTUNE_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j"$jobs"
droptune=$root/$build/src/droptune
programs=(TextLineReaderBench NumericValueBench RuleFileBench TextScreenBench)
for program in "${programs[@]}"; do
  [ -x "$build/bench/$program" ] || { echo "missing $build/bench/$program" >&2; exit 1; }
done
floor=$root/$build/floor-rewrite
cc -O2 -Wall -static -o "$floor" bench/FloorRewrite.c ||
  { echo "the floor must link static (libc6-dev)" >&2; exit 1; }

# The baseline: the same sources at another revision, built the same way in
# the build directory (kept there, so a second run does not build it again).
baseline=
baseline_bench=
if [ -n "$baseline_rev" ] && git rev-parse -q --verify "$baseline_rev^{commit}" >/dev/null; then
  commit=$(git rev-parse --short "$baseline_rev^{commit}")
  base_dir=$root/$build/baseline-$commit
  if [ ! -x "$base_dir/build/src/droptune" ] || [ ! -x "$base_dir/build/bench/RuleFileBench" ]; then
    echo "== baseline: droptune at $commit =="
    rm -rf "$base_dir"
    mkdir -p "$base_dir/source"
    git archive "$commit" | tar -x -C "$base_dir/source"
    cmake -S "$base_dir/source" -B "$base_dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DDROPTUNE_TESTS=OFF -DDROPTUNE_BENCHMARKS=ON -DDROPTUNE_WERROR=OFF >/dev/null
    cmake --build "$base_dir/build" -j"$jobs" --target droptune RuleFileBench
  fi
  baseline=$base_dir/build/src/droptune
  baseline_bench=$base_dir/build/bench/RuleFileBench
elif [ -n "$baseline_rev" ]; then
  echo "baseline $baseline_rev is not a revision here: no baseline figures"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- helpers over CSV files -------------------------------------------------

# The value of column `column` (by header name) in the row whose first field
# is `name` (quotes stripped); Google Benchmark and hyperfine both write CSV.
csv_value() {
  awk -F, -v OFS=, -v name="$2" -v column="$3" '
    { for (i = 1; i <= NF; i++) gsub(/^"|"$/, "", $i) }
    /^name,|^command,/ { for (i = 1; i <= NF; i++) at[$i] = i; next }
    $1 == name && (column in at) { print $(at[column]); exit }' "$1"
}

# The largest value of `column` over the median rows whose name starts with
# `prefix`.
csv_max() {
  awk -F, -v OFS=, -v prefix="$2" -v column="$3" '
    { for (i = 1; i <= NF; i++) gsub(/^"|"$/, "", $i) }
    /^name,/ { for (i = 1; i <= NF; i++) at[$i] = i; next }
    index($1, prefix) == 1 && $1 ~ /_median$/ && (!seen || $(at[column]) + 0 > max) {
      max = $(at[column]) + 0
      seen = 1
    }
    END { printf "%.1f", max }' "$1"
}

median() {
  sort -g | awk '{ v[NR] = $1 }
    END { if (NR == 0) print "-"; else print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b }'
}
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a != "-" && a <= b) }'; }
verdict() { if at_most "$1" "$2"; then echo met; else echo MISSED; fi; }
# The spread of the numbers given: largest / smallest.
spread() {
  printf '%s\n' "$@" | awk '$1 == "-" { bad = 1 } NR == 1 || $1 > max { max = $1 }
    NR == 1 || $1 < min { min = $1 } END { if (bad || min <= 0) print "-"; else printf "%.2f", max / min }'
}

# Median over the rounds `prefix`.1.csv ... of hyperfine's figure for one
# command: "median" (wall seconds) or "cpu" (user + system seconds, means).
median_of_rounds() {
  local prefix=$1 name=$2 figure=$3 round
  for round in $(seq "$rounds"); do
    if [ "$figure" = cpu ]; then
      awk -v u="$(csv_value "$prefix.$round.csv" "$name" user)" \
        -v s="$(csv_value "$prefix.$round.csv" "$name" system)" 'BEGIN { print u + s }'
    else
      csv_value "$prefix.$round.csv" "$name" "$figure"
    fi
  done | median
}

# --- 1. the parts -------------------------------------------------------------

echo "== Google Benchmark programs =="
# Five repetitions of each benchmark; the figures are their medians.
for program in "${programs[@]}"; do
  "$build/bench/$program" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$work/$program.csv" --benchmark_out_format=csv
done
if [ -n "$baseline_bench" ]; then
  echo "== the baseline's RuleFileBench =="
  "$baseline_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$work/BaselineRuleFileBench.csv" --benchmark_out_format=csv
fi
# Google Benchmark's CSV starts after its context lines.
for csv in "$work"/*Bench.csv; do
  sed -i -n '/^name,/,$p' "$csv"
done

reader_disk=$(csv_value "$work/TextLineReaderBench.csv" BM_LineReaderOnDisk_median real_time)
reader_memory=$(csv_value "$work/TextLineReaderBench.csv" BM_LineReaderInMemory_median real_time)
reader_floor=$(csv_value "$work/TextLineReaderBench.csv" BM_LargeBlocksOnDiskFloor_median real_time)

# Nanoseconds per rule of applyTo; the counter is in seconds.
apply_per_rule() {
  local seconds
  seconds=$(csv_value "$1" "BM_ApplyRules/${2}_median" per_rule)
  [ -n "$seconds" ] || { echo -; return; }
  awk -v s="$seconds" 'BEGIN { printf "%.0f", s * 1e9 }'
}
apply_counts=(1000 10000 100000 1000000 10000000)
apply_ns=()
for rules in "${apply_counts[@]}"; do
  apply_ns+=("$(apply_per_rule "$work/RuleFileBench.csv" "$rules")")
done
apply_baseline=-
[ -z "$baseline_bench" ] || apply_baseline=$(apply_per_rule "$work/BaselineRuleFileBench.csv" 1000000)

bar_bytes=$(csv_max "$work/TextScreenBench.csv" BM_MarksAlongTheBar bytes_per_mark)
scroll_bytes=$(csv_max "$work/TextScreenBench.csv" BM_MarksScrollingTheScreen bytes_per_mark)

# --- 2. a typical node --------------------------------------------------------

# Twenty rules on lines 1 to 22 of the example node, as a sysop would write
# them: line, match text ("*" for any), replacement. The same substitutions
# become a sed script, lines being CR LF terminated.
typical_rules=(
  "1|*|COM0:"        "2|38400|115200"   "3|8|8"            "4|1|2"
  "5|38400|115200"   "6|Y|N"            "7|N|Y"            "8|*|Y"
  "9|*|Y"            "10|*|SYSOP"       "11|*|LOCAL"       "12|*|000 000-0000"
  "13|*|000 000-0000" "14|*|HIDDEN"     "15|110|100"       "16|42|43"
  "18|5400|3600"     "19|90|60"         "20|NG|GR"         "21|99|23"
)
node=$work/node
mkdir -p "$node"
cp examples/node/DOOR.SYS "$node/DOOR.ORIG"
: >"$node/DOORSYS.CFG"
: >"$node/DOORSYS.SED"
for rule in "${typical_rules[@]}"; do
  IFS='|' read -r line match replacement <<<"$rule"
  printf '%s\r\n%s\r\n%s\r\n' "$line" "$match" "$replacement" >>"$node/DOORSYS.CFG"
  if [ "$match" = '*' ]; then
    printf '%ss/.*/%s\\r/\n' "$line" "$replacement" >>"$node/DOORSYS.SED"
  else
    printf '%ss/^%s\\r$/%s\\r/\n' "$line" "$match" "$replacement" >>"$node/DOORSYS.SED"
  fi
done

# Both must do the same substitutions, or the floor means nothing.
same_as_sed() {
  (cd "$1" && cp DOOR.ORIG DOOR.SYS && setsid -w "$droptune" </dev/null >/dev/null &&
    cp DOOR.SYS by-droptune && cp DOOR.ORIG DOOR.SYS && sed -i -f "$node/DOORSYS.SED" DOOR.SYS &&
    cmp -s <(head -n 22 by-droptune) <(head -n 22 DOOR.SYS) && rm by-droptune) ||
    { echo "droptune and the sed floor disagree on lines 1-22 in $1" >&2; exit 1; }
}
same_as_sed "$node"

# The floor must write what droptune writes, or it is no floor.
(cd "$node" && cp DOOR.ORIG DOOR.SYS && setsid -w "$droptune" </dev/null >/dev/null &&
  cp DOOR.SYS by-droptune && cp DOOR.ORIG DOOR.SYS && "$floor" && cmp -s DOOR.SYS by-droptune &&
  rm by-droptune) || { echo "droptune and the floor write different files" >&2; exit 1; }

echo "== a typical node: 52-line drop file, 20 rules, no terminal =="
# Rounds of all commands in turn, so a burst of load elsewhere on the
# machine falls on every command alike; each figure is the median of the
# rounds' medians (wall) or of their means (CPU). setsid: no controlling
# terminal, as a BBS starts a door from its service.
typical_commands=(-n droptune "$droptune" -n floor "$floor" -n cat 'cat DOOR.SYS'
  -n 'sed -i' 'sed -i -f DOORSYS.SED DOOR.SYS')
[ -z "$baseline" ] || typical_commands+=(-n baseline "$baseline")
for round in $(seq "$rounds"); do
  (cd "$node" && setsid -w hyperfine -N --style basic --warmup 10 --runs "$runs" \
    --export-csv "$work/typical.$round.csv" --prepare 'cp DOOR.ORIG DOOR.SYS' \
    "${typical_commands[@]}" >/dev/null 2>&1) || { echo "hyperfine failed in round $round" >&2; exit 1; }
  awk -F, -v round="$round" 'NR > 1 { line = line sprintf("  %s %.3f ms", $1, $4 * 1000) }
    END { print "round " round ", medians:" line }' "$work/typical.$round.csv"
done
figure() { median_of_rounds "$work/typical" "$1" "$2"; }
typical=$(figure droptune median)
typical_cpu=$(figure droptune cpu)
floor_wall=$(figure floor median)
floor_cpu=$(figure floor cpu)
cat_floor=$(figure cat median)
sed_floor=$(figure 'sed -i' median)
baseline_typical=-
baseline_typical_cpu=-
if [ -n "$baseline" ]; then
  baseline_typical=$(figure baseline median)
  baseline_typical_cpu=$(figure baseline cpu)
fi

# System calls of one run, as strace counts them: no load blurs the figure.
system_calls() {
  local dir=$1 program=$2
  cp "$dir/DOOR.ORIG" "$dir/DOOR.SYS"
  (cd "$dir" && setsid -w strace -f -c -o "$work/strace.out" "$program" </dev/null >/dev/null)
  awk '$NF == "total" { print $4 }' "$work/strace.out"  # % time, seconds, usecs/call, calls
}
declare -A calls
for program in droptune floor baseline; do
  [ -n "${!program}" ] || continue
  calls[$program]=$(system_calls "$node" "${!program}")
done

# --- 3. many rules --------------------------------------------------------------

# The cycle of four of RuleFileBench: a wildcard, a match of what it stored,
# a failing match, a rule without a line number.
rule_file() {
  awk -v rules="$1" 'BEGIN {
    for (r = 0; r < rules; r++) {
      slot = 1 + int(r / 4) % 52; k = r % 4
      if (k == 0) printf "%d\r\n*\r\nVALUE%03d\r\n", slot, r % 1000
      else if (k == 1) printf "%d\r\nVALUE%03d\r\nVALUE%03d\r\n", slot, (r - 1) % 1000, r % 1000
      else if (k == 2) printf "%d\r\nnomatch\r\nVALUE%03d\r\n", slot, r % 1000
      else printf "\r\nunused\r\nunused\r\n"
    } }'
}

# Median wall seconds and median peak resident KiB of three runs of
# `program` in `dir`, with no terminal, after one to warm the caches.
measure_run() {
  local dir=$1 program=$2 i
  for i in 0 1 2 3; do
    cp "$dir/DOOR.ORIG" "$dir/DOOR.SYS"
    (cd "$dir" && setsid -w /usr/bin/time -f '%e %M' -o "$work/time.$i" $program \
      </dev/null >/dev/null)
  done
  local wall peak
  wall=$(cut -d' ' -f1 "$work"/time.[123] | median)
  peak=$(cut -d' ' -f2 "$work"/time.[123] | median)
  echo "$wall $peak"
}

echo "== rule files of 20 to ten million rules: wall time and peak memory =="
printf '%10s %10s %10s\n' rules wall/s peak/KiB
measure_run "$node" "$droptune" >"$work/measured"
read -r wall20 peak20 <"$work/measured"
printf '%10s %10s %10s\n' 20 "$wall20" "$peak20"
process_counts=(1000 10000 100000 1000000 10000000)
declare -A wall peak
for rules in "${process_counts[@]}"; do
  dir=$work/rules-$rules
  mkdir -p "$dir"
  cp examples/node/DOOR.SYS "$dir/DOOR.ORIG"
  rule_file "$rules" >"$dir/DOORSYS.CFG"
  measure_run "$dir" "$droptune" >"$work/measured"
  read -r "wall[$rules]" "peak[$rules]" <"$work/measured"
  printf '%10s %10s %10s\n' "$rules" "${wall[$rules]}" "${peak[$rules]}"
done
peak_spread=$(spread "$peak20" "${peak[1000]}" "${peak[10000]}" "${peak[100000]}" \
  "${peak[1000000]}" "${peak[10000000]}")
peak_largest=$(printf '%s\n' "$peak20" "${peak[@]}" | sort -n | tail -n 1)

# Ten million rules beside `cat` of the same rule file, in hyperfine rounds.
largest=$work/rules-10000000
for round in 1 2 3; do
  (cd "$largest" && setsid -w hyperfine -N --style basic --warmup 1 --runs 3 \
    --export-csv "$work/largest.$round.csv" --prepare 'cp DOOR.ORIG DOOR.SYS' \
    -n droptune "$droptune" -n cat 'cat DOORSYS.CFG' >/dev/null 2>&1) ||
    { echo "hyperfine failed at ten million rules" >&2; exit 1; }
done
largest_now=$(for round in 1 2 3; do csv_value "$work/largest.$round.csv" droptune median; done |
  median)
largest_cat=$(for round in 1 2 3; do csv_value "$work/largest.$round.csv" cat median; done |
  median)

# --- 4. a terminal ------------------------------------------------------------------

echo "== a hundred thousand rules in a tmux pane and without a terminal =="
# In an 80 x 25 pane of a private tmux server: `env droptune` draws on the
# pane, `setsid droptune` runs without a terminal; neither forks, so the two
# cost the same to start. Standard output is /dev/null in both.
hundred=$work/rules-100000
server=droptune-bench-$$
cat >"$work/terminal-round.sh" <<ROUND
cd "$hundred" && hyperfine -N --style basic --warmup 2 --runs 10 \
  --export-csv "$work/terminal.\$1.csv" --prepare 'cp DOOR.ORIG DOOR.SYS' \
  -n terminal "env $droptune" -n 'no terminal' "setsid $droptune" >/dev/null 2>&1
echo \$? >"$work/terminal.\$1.done"
ROUND
for round in $(seq "$rounds"); do
  tmux -L "$server" -f /dev/null new-session -d -x 80 -y 25 "bash $work/terminal-round.sh $round"
  for _ in $(seq 600); do
    [ -e "$work/terminal.$round.done" ] && break
    sleep 0.5
  done
  tmux -L "$server" kill-server 2>/dev/null || true
  [ "$(cat "$work/terminal.$round.done" 2>/dev/null)" = 0 ] ||
    { echo "the terminal round $round failed" >&2; exit 1; }
done
on_terminal=$(median_of_rounds "$work/terminal" terminal median)
off_terminal=$(median_of_rounds "$work/terminal" 'no terminal' median)

# --- 5. long lines -----------------------------------------------------------------

echo "== 52 lines of 32,750 bytes =="
# Mixed-case letters, so upper-casing lines 26 to 52 has work to do, and a
# "/" in line 25 as the anchor of the realignment.
long=$work/long
mkdir -p "$long"
awk 'BEGIN {
  for (n = 1; n <= 52; n++) {
    line = ""
    for (i = 0; i < 32750; i++) line = line sprintf("%c", (n + i) % 52 < 26 ? 65 + (n + i) % 26 : 97 + (n + i) % 26)
    if (n == 25) line = "/" substr(line, 2)
    printf "%s\r\n", line
  } }' >"$long/DOOR.ORIG"
cp "$node/DOORSYS.CFG" "$node/DOORSYS.SED" "$long/"
same_as_sed "$long"
long_commands=(-n droptune "$droptune" -n 'sed -i' 'sed -i -f DOORSYS.SED DOOR.SYS')
[ -z "$baseline" ] || long_commands+=(-n baseline "$baseline")
for round in $(seq "$rounds"); do
  (cd "$long" && setsid -w hyperfine -N --style basic --warmup 3 --runs $((runs / 4 + 1)) \
    --export-csv "$work/long.$round.csv" --prepare 'cp DOOR.ORIG DOOR.SYS' \
    "${long_commands[@]}" >/dev/null 2>&1) || { echo "hyperfine failed in round $round" >&2; exit 1; }
done
long_droptune=$(median_of_rounds "$work/long" droptune median)
long_sed=$(median_of_rounds "$work/long" 'sed -i' median)
long_baseline=-
[ -z "$baseline" ] || long_baseline=$(median_of_rounds "$work/long" baseline median)

# --- 6. instructions -------------------------------------------------------------

# Instructions a whole run executes (callgrind), which a loaded machine does
# not blur: the typical node for droptune, the floor and the baseline; each
# rule file for droptune, and 10^5 rules for the baseline.
instructions() {
  local dir=$1 program=$2
  cp "$dir/DOOR.ORIG" "$dir/DOOR.SYS"
  (cd "$dir" && setsid -w valgrind --tool=callgrind --callgrind-out-file=/dev/null "$program" \
    </dev/null >/dev/null 2>"$work/callgrind.err")
  awk '/ refs:/ { gsub(",", "", $NF); print $NF }' "$work/callgrind.err"
}
echo "== instructions (callgrind) =="
declare -A counted
for program in droptune floor baseline; do
  [ -n "${!program}" ] || continue
  counted[$program,node]=$(instructions "$node" "${!program}")
done
[ -z "$baseline" ] || counted[baseline,100000]=$(instructions "$work/rules-100000" "$baseline")
for rules in "${process_counts[@]}"; do
  counted[droptune,$rules]=$(instructions "$work/rules-$rules" "$droptune")
done
# Per rule: a rule file's run less the typical node (20 rules beside the
# same drop file), over the rules added.
per_rule_instructions() {
  awk -v r="${counted[$1,$2]:-}" -v n="${counted[$1,node]:-}" -v rules="$2" \
    'BEGIN { if (r == "" || n == "") print "-"; else printf "%.0f", (r - n) / (rules - 20) }'
}
per_rule=()
for rules in "${process_counts[@]}"; do per_rule+=("$(per_rule_instructions droptune "$rules")"); done
per_rule_spread=$(spread "${per_rule[@]}")
per_rule_largest=$(printf '%s\n' "${per_rule[@]}" | sort -n | tail -n 1)

# --- summary --------------------------------------------------------------------

ms() { awk -v s="$1" 'BEGIN { if (s == "-") print "-"; else printf "%.3f", s * 1000 }'; }

echo
echo "== figures of this run =="
printf '%-66s %s\n' \
  "line reader, 128-byte block, disk / large-block read" "$(ratio "$reader_disk" "$reader_floor")" \
  "line reader, 128-byte block, in memory / large-block read" \
  "$(ratio "$reader_memory" "$reader_floor")" \
  "typical node, median wall ms: droptune / floor / baseline" \
  "$(ms "$typical") / $(ms "$floor_wall") / $(ms "$baseline_typical")" \
  "  cat / sed -i" "$(ms "$cat_floor") / $(ms "$sed_floor")" \
  "typical node, CPU ms (user + system): droptune / floor / baseline" \
  "$(ms "$typical_cpu") / $(ms "$floor_cpu") / $(ms "$baseline_typical_cpu")" \
  "typical node, system calls: droptune / floor / baseline" \
  "${calls[droptune]:--} / ${calls[floor]:--} / ${calls[baseline]:--}" \
  "typical node, instructions: droptune / floor / baseline" \
  "${counted[droptune,node]:--} / ${counted[floor,node]:--} / ${counted[baseline,node]:--}" \
  "ten million rules, median wall s: droptune / cat of the rule file" \
  "$largest_now / $largest_cat" \
  "10^5 rules, median wall ms: in a tmux pane / no terminal" \
  "$(ms "$on_terminal") / $(ms "$off_terminal")" \
  "52 long lines, median wall ms: droptune / sed -i / baseline" \
  "$(ms "$long_droptune") / $(ms "$long_sed") / $(ms "$long_baseline")" \
  "peak memory, KiB, 20 and 10^3 to 10^7 rules" \
  "$peak20 ${peak[1000]} ${peak[10000]} ${peak[100000]} ${peak[1000000]} ${peak[10000000]}"
printf 'applyTo, ns per rule at 10^3 .. 10^7 rules: %s (baseline at 10^6: %s)\n' \
  "${apply_ns[*]}" "$apply_baseline"
printf 'instructions per rule at 10^3 .. 10^7 rules: %s (baseline at 10^5: %s)\n' \
  "${per_rule[*]}" "$(per_rule_instructions baseline 100000)"
printf 'bytes sent per mark (TextScreenBench): %s along the bar, %s while scrolling\n' \
  "$bar_bytes" "$scroll_bytes"

echo
echo "== targets, with the baseline ($baseline_rev) beside where it was built =="
printf '%-52s %-9s %-9s %-7s %s\n' "" baseline "this run" target verdict
target() {
  printf '%-52s %-9s %-9s %-7s %s\n' "$1" "$2" "$3" "$4" "$(verdict "$3" "$4")"
}
target "typical node / static floor, wall" "$(ratio "$baseline_typical" "$floor_wall")" \
  "$(ratio "$typical" "$floor_wall")" 1.04
target "typical node / static floor, CPU" "$(ratio "$baseline_typical_cpu" "$floor_cpu")" \
  "$(ratio "$typical_cpu" "$floor_cpu")" 1.06
target "system calls of a typical run" "${calls[baseline]:--}" "${calls[droptune]:--}" 80
target "instructions of a typical run" "${counted[baseline,node]:--}" \
  "${counted[droptune,node]:--}" 90000
target "instructions per rule, largest of 10^3 to 10^7" \
  "$(per_rule_instructions baseline 100000)" "$per_rule_largest" 350
target "  the same, largest / smallest (flat within 5 %)" - "$per_rule_spread" 1.05
target "10^7 rules / cat of the rule file" - "$(ratio "$largest_now" "$largest_cat")" 6
target "10^5 rules in a tmux pane / without a terminal" - \
  "$(ratio "$on_terminal" "$off_terminal")" 1.5
target "peak memory, 20 to 10^7 rules, largest KiB" - "$peak_largest" 1024
target "  the same, largest / smallest (flat within 10 %)" - "$peak_spread" 1.10
target "52 lines of 32,750 bytes / sed -i" "$(ratio "$long_baseline" "$long_sed")" \
  "$(ratio "$long_droptune" "$long_sed")" 0.91
