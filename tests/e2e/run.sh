#!/usr/bin/env bash
# Runs every tests/e2e/test_*.sh (bash, sourcing lib.sh) and test_*.py (python3) in one
# shared Xvfb + Wine session, then tears the session down and checks nothing survived.
# Usage: tests/e2e/run.sh [--repeat N] [--claims DIR] [FILE_REGEX]
# With --claims, runners of their own run directories (own display, own prefix) share the
# files: each runs only the files it claims first in DIR, so several can run side by side.
# Environment: E2E_BUILD_DIR (the mingw build, default build/mingw), E2E_RUN_DIR.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

repeat=1
filter=""
claims=""
while (($#)); do
  case $1 in
    --repeat) repeat=$2; shift 2 ;;
    --claims) claims=$2; shift 2 ;;
    *) filter=$1; shift ;;
  esac
done

mkdir -p "$E2E_RUN_DIR"
export E2E_RESULTS=$E2E_RUN_DIR/results.txt
: >"$E2E_RESULTS"

if e2e_session_start; then
  for ((round = 1; round <= repeat; round++)); do
    ((repeat > 1)) && e2e_log "round $round of $repeat"
    [[ -n "$claims" ]] && mkdir -p "$claims/$round"
    for test in "$here"/test_*.sh "$here"/test_*.py; do
      [[ -f "$test" ]] || continue
      [[ -n "$filter" && ! "$(basename "$test")" =~ $filter ]] && continue
      # mkdir is atomic: exactly one runner gets each file (of each round).
      [[ -n "$claims" ]] && ! mkdir "$claims/$round/$(basename "$test")" 2>/dev/null && continue
      before=$(grep -c '^FAIL' "$E2E_RESULTS")
      case $test in
        *.sh) bash "$test" ;;
        *.py) python3 "$test" ;;
      esac
      rc=$?
      # A file that failed without reporting a failed case still counts once.
      if ((rc != 0)) && [[ "$(grep -c '^FAIL' "$E2E_RESULTS")" == "$before" ]]; then
        e2e_record FAIL "$(basename "$test") (exit $rc)"
      fi
    done
  done
  e2e_session_stop || e2e_record FAIL "session teardown: processes left running"
else
  e2e_record FAIL "session start (see $E2E_RUN_DIR)"
  e2e_session_stop || true
fi

passed=$(grep -c '^PASS' "$E2E_RESULTS")
failed=$(grep -c '^FAIL' "$E2E_RESULTS")
echo "e2e: screenshots in $E2E_RUN_DIR/shots, case logs in $E2E_RUN_DIR/cases"
echo "e2e: $passed passed, $failed failed"
((failed == 0))
