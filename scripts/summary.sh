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
#   tally_at_exit COMMAND        runs COMMAND when the script exits, before the line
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
    rm -f "$DROPTUNE_TALLY"
    local line="${sums[0]} passed, ${sums[1]} failed"
    if [ "${sums[2]}" -gt 0 ]; then line+=", ${sums[2]} skipped"; fi
    echo "$line"
  fi
  exit "$status"
}
trap _tally_exit EXIT
