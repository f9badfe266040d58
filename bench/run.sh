#!/usr/bin/env bash
# What a run of droptune costs and how the cost grows, as ratios to floors
# measured in the same run (absolute times are noisy on shared machines):
#   1. the Google Benchmark programs of bench/ (the parts of a run);
#   2. a typical node as a whole process (52-line drop file, 20 rules, no
#      terminal) beside `cat DOOR.SYS` and the `sed -i` a sysop would write;
#   3. rule files of a thousand to a million rules: wall time and peak memory.
# Ends with the targets and whether this run met them. Never run by the tests.
# Usage: bash bench/run.sh   (build directory $BUILD_DIR, default build/bench;
#        $ROUNDS and $RUNS set the rounds of the typical node and their runs)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD_DIR:-build/bench}
runs=${RUNS:-100}      # runs of each command in a round
rounds=${ROUNDS:-5}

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
install_missing libbenchmark-dev hyperfine time

echo "== build ($build, RelWithDebInfo as the test command builds it) =="
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDROPTUNE_TESTS=OFF \
  -DDROPTUNE_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
droptune=$root/$build/src/droptune
programs=(TextLineReaderBench NumericValueBench RuleFileBench TextScreenBench)
for program in "${programs[@]}"; do
  [ -x "$build/bench/$program" ] || { echo "missing $build/bench/$program" >&2; exit 1; }
done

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

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }
verdict() { if at_most "$1" "$2"; then echo met; else echo MISSED; fi; }

# --- 1. the parts -------------------------------------------------------------

echo "== Google Benchmark programs =="
# Five repetitions of each benchmark; the figures are their medians.
for program in "${programs[@]}"; do
  "$build/bench/$program" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$work/$program.csv" --benchmark_out_format=csv
done
# Google Benchmark's CSV starts after its context lines.
for program in "${programs[@]}"; do
  sed -i -n '/^name,/,$p' "$work/$program.csv"
done

reader_disk=$(csv_value "$work/TextLineReaderBench.csv" BM_LineReaderOnDisk_median real_time)
reader_memory=$(csv_value "$work/TextLineReaderBench.csv" BM_LineReaderInMemory_median real_time)
reader_floor=$(csv_value "$work/TextLineReaderBench.csv" BM_LargeBlocksOnDiskFloor_median real_time)

per_rule=()  # nanoseconds; the counter is in seconds
for rules in 1000 10000 100000 1000000; do
  seconds=$(csv_value "$work/RuleFileBench.csv" "BM_ApplyRules/${rules}_median" per_rule)
  per_rule+=("$(awk -v s="$seconds" 'BEGIN { printf "%.0f", s * 1e9 }')")
done
per_rule_spread=$(printf '%s\n' "${per_rule[@]}" |
  awk 'NR == 1 || $1 > max { max = $1 } NR == 1 || $1 < min { min = $1 }
       END { printf "%.2f", max / min }')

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
(cd "$node" && cp DOOR.ORIG DOOR.SYS && setsid -w "$droptune" </dev/null >/dev/null &&
  cp DOOR.SYS by-droptune && cp DOOR.ORIG DOOR.SYS && sed -i -f DOORSYS.SED DOOR.SYS &&
  cmp -s <(head -n 22 by-droptune) <(head -n 22 DOOR.SYS)) ||
  { echo "droptune and the sed floor disagree on lines 1-22" >&2; exit 1; }

echo "== a typical node: 52-line drop file, 20 rules, no terminal =="
# Rounds of all three commands in turn, so a burst of load elsewhere on the
# machine falls on every command alike; each figure is the median of the
# rounds' medians. setsid: no controlling terminal, as a BBS starts a door
# from its service.
for round in $(seq "$rounds"); do
  (cd "$node" && setsid -w hyperfine -N --style basic --warmup 10 --runs "$runs" \
    --export-csv "$work/typical.$round.csv" --prepare 'cp DOOR.ORIG DOOR.SYS' \
    -n droptune "$droptune" -n cat 'cat DOOR.SYS' -n 'sed -i' 'sed -i -f DOORSYS.SED DOOR.SYS' \
    >/dev/null 2>&1) || { echo "hyperfine failed in round $round" >&2; exit 1; }
  awk -F, -v round="$round" 'NR > 1 { line = line sprintf("  %s %.2f ms", $1, $4 * 1000) }
    END { print "round " round ", medians:" line }' "$work/typical.$round.csv"
done
median_of_rounds() {
  local round
  for round in $(seq "$rounds"); do csv_value "$work/typical.$round.csv" "$1" median; done |
    sort -g | awk '{ v[NR] = $1 }
      END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
typical=$(median_of_rounds droptune)
cat_floor=$(median_of_rounds cat)
sed_floor=$(median_of_rounds 'sed -i')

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

# Median wall seconds and largest peak resident KiB of three runs in `dir`.
measure_run() {
  local dir=$1 i
  for i in 1 2 3; do
    cp "$dir/DOOR.ORIG" "$dir/DOOR.SYS"
    (cd "$dir" && setsid -w /usr/bin/time -f '%e %M' -o "$work/time.$i" "$droptune" \
      </dev/null >/dev/null)
  done
  cat "$work"/time.[123] | sort -n | awk '{ wall[NR] = $1; if ($2 > peak) peak = $2 }
    END { print wall[2], peak }'
}

echo "== rule files of 20 to a million rules: wall time and peak memory =="
printf '%10s %10s %12s %10s\n' rules wall/s per-rule/ns peak/KiB
measure_run "$node" >"$work/measured"
read -r wall20 peak20 <"$work/measured"
printf '%10s %10s %12s %10s\n' 20 "$wall20" - "$peak20"
declare -A wall peak per_rule_process
for rules in 1000 100000 1000000; do
  dir=$work/rules-$rules
  mkdir -p "$dir"
  cp examples/node/DOOR.SYS "$dir/DOOR.ORIG"
  rule_file "$rules" >"$dir/DOORSYS.CFG"
  measure_run "$dir" >"$work/measured"
  read -r "wall[$rules]" "peak[$rules]" <"$work/measured"
  # Below half a second the start of the process and the clock's 10 ms steps
  # hide the rules.
  per_rule_process[$rules]=$(awk -v w="${wall[$rules]}" -v b="$wall20" -v n="$rules" \
    'BEGIN { if (w < 0.5) print "-"; else printf "%.0f", (w - b) / n * 1e9 }')
  printf '%10s %10s %12s %10s\n' "$rules" "${wall[$rules]}" "${per_rule_process[$rules]}" \
    "${peak[$rules]}"
done
big=$work/rules-1000000
(cd "$big" && hyperfine -N --style basic --warmup 1 --runs 5 --export-csv "$work/big.csv" \
  -n 'cat DOORSYS.CFG' 'cat DOORSYS.CFG' >/dev/null)
big_cat=$(csv_value "$work/big.csv" 'cat DOORSYS.CFG' median)

# --- summary --------------------------------------------------------------------

echo
echo "== figures of this run, as ratios =="
printf '%-58s %s\n' \
  "line reader, 128-byte block, disk / large-block read" "$(ratio "$reader_disk" "$reader_floor")" \
  "line reader, 128-byte block, in memory / large-block read" \
  "$(ratio "$reader_memory" "$reader_floor")" \
  "typical node / cat DOOR.SYS" "$(ratio "$typical" "$cat_floor")" \
  "typical node / sed -i" "$(ratio "$typical" "$sed_floor")" \
  "a million rules / cat of that rule file" "$(ratio "${wall[1000000]}" "$big_cat")" \
  "peak memory, a million rules / 20 rules" "$(ratio "${peak[1000000]}" "$peak20")" \
  "peak memory, a million rules / a thousand rules" "$(ratio "${peak[1000000]}" "${peak[1000]}")"
printf 'applyTo, ns per rule at 10^3 10^4 10^5 10^6 rules: %s\n' "${per_rule[*]}"
printf 'whole process, ns per rule at 10^5 10^6 rules: %s %s\n' \
  "${per_rule_process[100000]}" "${per_rule_process[1000000]}"
printf 'bytes sent per mark: %s along the bar, %s while scrolling\n' "$bar_bytes" "$scroll_bytes"

echo
echo "== targets =="
printf '%-58s %-8s %s\n' \
  "time per rule flat within 1.5x, 10^3 to 10^6 rules" "$per_rule_spread" \
  "$(verdict "$per_rule_spread" 1.5)" \
  "peak memory not growing with the rules (10^6 / 10^3)" \
  "$(ratio "${peak[1000000]}" "${peak[1000]}")" \
  "$(verdict "$(ratio "${peak[1000000]}" "${peak[1000]}")" 1.10)" \
  "at most 24 bytes to the terminal per progress mark" "$bar_bytes" "$(verdict "$bar_bytes" 24)" \
  "typical node no slower than sed -i (droptune / sed)" "$(ratio "$typical" "$sed_floor")" \
  "$(verdict "$(ratio "$typical" "$sed_floor")" 1.00)"
