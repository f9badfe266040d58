# Counts the checks of a test run and ends it with one line:
# "N passed, M failed" (", K skipped" when some were skipped).
#
# Source it near the top of a test script. The first script of a run owns the
# tally and prints the line when it exits, however it exits; a script it
# starts finds the tally in DROPTUNE_TALLY and adds to it.
#
#   tally_step NAME COMMAND...   runs COMMAND as a step under a "== NAME ==" heading
#   tally_check NAME COMMAND...  the same without the heading, for small checks
#   tally_ctest DIR [ARGS...]    runs ctest in DIR and counts each of its tests
#   tally_add PASSED FAILED [SKIPPED]
#   tally_skip NAME REASON       counts one check as skipped, and why
#   tally_at_exit COMMAND        runs COMMAND when the script exits, before the line
#
# The line names the reasons for the skipped checks with how many each held
# back, for example "350 passed, 0 failed, 4 skipped (tmux is not available:
# 3; strace cannot trace here: 1)"; the lines above it name each skipped
# check. A reason is the message a test gave when it skipped itself.
#
# A step that adds counts of its own (ctest, or a script that sources this
# file) is counted by them; any other step counts as one check, passed when it
# exits with 0. A step that fails without having counted a failure counts one.
# Steps always return 0, so a run goes on past a failure and reports them all;
# the script then exits with status 1 by itself (it need not call exit). A
# script that stops part-way (set -e, exit N) counts one more failure. COMMAND
# runs in a subshell with `set -e`.

if [ -z "${DROPTUNE_TALLY:-}" ]; then
  DROPTUNE_TALLY=$(mktemp)
  export DROPTUNE_TALLY
  _tally_owner=1
else
  _tally_owner=0
fi
_tally_failed_here=0
_tally_cleanups=()

tally_add() {
  echo "$1 $2 ${3:-0}" >>"$DROPTUNE_TALLY"
  if [ "$2" -gt 0 ]; then _tally_failed_here=1; fi
}

# Why checks were skipped: "REASON<TAB>NAME" lines beside the tally.
_tally_reasons() { echo "$DROPTUNE_TALLY.skipped"; }

tally_skip() {
  printf '%s\t%s\n' "${2:-no reason given}" "$1" >>"$(_tally_reasons)"
  tally_add 0 0 1
}

# The skipped test cases of a ctest JUnit report as "REASON<TAB>NAME" lines:
# the reason is what GoogleTest printed after "Skipped", else what ctest said.
tally_junit_skips() {
  awk '
    function plain(text) {
      gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text)
      gsub(/&apos;/, "\047", text); gsub(/&amp;/, "\\&", text)
      return text
    }
    /<testcase / {
      name = ""; reason = ""; next_is_reason = 0
      skipped = ($0 ~ /status="(notrun|disabled)"/)
      if (match($0, /name="[^"]*"/)) name = substr($0, RSTART + 6, RLENGTH - 7)
      if ($0 ~ /status="disabled"/) reason = "disabled"
      next
    }
    skipped && next_is_reason {
      reason = ($0 ~ /^\[  SKIPPED \]/ ? "no reason given" : $0); next_is_reason = 0
    }
    skipped && reason == "" && /: Skipped$/ { next_is_reason = 1 }
    skipped && reason == "" && match($0, /<skipped message="[^"]*"/) {
      fallback = substr($0, RSTART + 18, RLENGTH - 19)
    }
    /<\/testcase>/ {
      if (skipped) {
        if (reason == "") reason = (fallback != "" ? fallback : "no reason given")
        print plain(reason) "\t" plain(name)
      }
      skipped = 0; fallback = ""
    }
  ' "$1"
}

# Prints "PASSED FAILED SKIPPED" summed over the tally.
_tally_sums() {
  awk '{ p += $1; f += $2; s += $3 } END { printf "%d %d %d\n", p, f, s }' "$DROPTUNE_TALLY"
}

_tally_run() {
  local heading=$1 name=$2
  shift 2
  [ "$heading" = 1 ] && echo "== $name =="
  local before after status
  before=$(wc -l <"$DROPTUNE_TALLY")
  set +e
  (set -e; "$@")
  status=$?
  set -e
  after=$(wc -l <"$DROPTUNE_TALLY")
  local -a added
  read -r -a added < <(tail -n +"$((before + 1))" "$DROPTUNE_TALLY" |
    awk '{ f += $2 } END { printf "%d %d\n", NR, f }')
  if [ "$after" -eq "$before" ]; then
    if [ "$status" -eq 0 ]; then tally_add 1 0; else tally_add 0 1; fi
  elif [ "$status" -ne 0 ] && [ "${added[1]}" -eq 0 ]; then
    tally_add 0 1
  elif [ "${added[1]}" -gt 0 ]; then
    _tally_failed_here=1
  fi
  if [ "$status" -ne 0 ]; then echo "FAILED: $name (status $status)"; fi
  return 0
}

tally_step() { _tally_run 1 "$@"; }
tally_check() { _tally_run 0 "$@"; }

tally_ctest() {
  local dir=$1 junit status=0
  shift
  junit=$(mktemp)
  ctest --test-dir "$dir" --output-junit "$junit" "$@" || status=$?
  local tests failures skipped disabled
  tests=$(grep -m1 -o 'tests="[0-9]*"' "$junit" | tr -dc 0-9 || true)
  failures=$(grep -m1 -o 'failures="[0-9]*"' "$junit" | tr -dc 0-9 || true)
  skipped=$(grep -m1 -o 'skipped="[0-9]*"' "$junit" | tr -dc 0-9 || true)
  disabled=$(grep -m1 -o 'disabled="[0-9]*"' "$junit" | tr -dc 0-9 || true)
  tally_junit_skips "$junit" >>"$(_tally_reasons)"
  rm -f "$junit"
  if [ -z "$tests" ]; then
    # No report at all: ctest itself could not run.
    tally_add 0 1
  else
    skipped=$((${skipped:-0} + ${disabled:-0}))
    tally_add "$((tests - failures - skipped))" "$failures" "$skipped"
    # A failure that ctest did not put into its report (no test found, say).
    if [ "$status" -ne 0 ] && [ "$failures" -eq 0 ]; then tally_add 0 1; fi
  fi
  return "$status"
}

tally_at_exit() { _tally_cleanups+=("$1"); }

# "REASON: COUNT; ..." in the order the reasons first came, for COUNT skips;
# skips counted without a reason are "no reason recorded".
_tally_why() {
  awk -F'\t' -v total="$1" '
    !($1 in count) { order[++n] = $1 }
    { count[$1]++; known++ }
    END {
      if (total > known) { order[++n] = "no reason recorded"; count["no reason recorded"] = total - known }
      for (i = 1; i <= n; i++) printf "%s%s: %d", (i > 1 ? "; " : ""), order[i], count[order[i]]
    }
  ' "$2"
}

_tally_exit() {
  local status=$?
  local cleanup
  for cleanup in "${_tally_cleanups[@]}"; do eval "$cleanup" || true; done
  # Failed checks give status 1 below; any status here is a stop part-way.
  if [ "$status" -ne 0 ]; then
    echo "FAILED: $(basename "$0") stopped with status $status"
    tally_add 0 1
  fi
  if [ "$_tally_failed_here" -ne 0 ] && [ "$status" -eq 0 ]; then status=1; fi
  if [ "$_tally_owner" -eq 1 ]; then
    local -a sums
    read -r -a sums < <(_tally_sums)
    local reasons
    reasons=$(_tally_reasons)
    touch "$reasons"
    local line="${sums[0]} passed, ${sums[1]} failed"
    if [ "${sums[2]}" -gt 0 ]; then
      awk -F'\t' '{ print "skipped: " $2 " (" $1 ")" }' "$reasons"
      line+=", ${sums[2]} skipped ($(_tally_why "${sums[2]}" "$reasons"))"
    fi
    rm -f "$DROPTUNE_TALLY" "$reasons"
    echo "$line"
  fi
  exit "$status"
}
trap _tally_exit EXIT
