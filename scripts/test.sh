#!/usr/bin/env bash
# Runs every test of kavri from a fresh Debian 12 machine: installs what is missing, then
# native tests, sanitizer tests, a bounded run of each fuzz target, the Windows build and the
# Wine end-to-end tests (on their own Xvfb). Ends with one line "N passed, N failed".
# Environment: KAVRI_JOBS (parallel jobs, default 2), KAVRI_FUZZ_SECONDS (per target, 15),
# KAVRI_BUILD_PREFIX (build directories are <prefix><preset>, default build/).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

jobs=${KAVRI_JOBS:-2}
fuzz_seconds=${KAVRI_FUZZ_SECONDS:-15}
prefix=${KAVRI_BUILD_PREFIX:-build/}
logs=$root/${prefix}test-logs
passed=0
failed=0
mkdir -p "$logs"

note() { printf '== %s\n' "$*"; }

# A step that is not a counted test (configure, build) counts as one failure when it fails.
run_step() {
  local name=$1
  shift
  if "$@" >"$logs/$name.log" 2>&1; then
    return 0
  fi
  note "$name FAILED (log: $logs/$name.log)"
  tail -n 40 "$logs/$name.log"
  failed=$((failed + 1))
  return 1
}

# Adds the counts from ctest's closing line; a run without that line counts as one failure.
count_ctest() {
  local log=$1 rc=$2 line total fails
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [[ -n "$line" ]]; then
    fails=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
    passed=$((passed + total - fails))
    failed=$((failed + fails))
    note "$line"
  elif grep -q 'No tests were found' "$log" && ((rc == 0)); then
    note "no tests found"
  else
    failed=$((failed + 1))
  fi
  if ((rc != 0)); then
    note "ctest FAILED (log: $log)"
    grep -E '^\s*[0-9]+ - |Failed|FAILED' "$log" | tail -n 40
  fi
}

ctest_preset() {
  local preset=$1
  note "preset $preset: configure, build, test"
  run_step "$preset-configure" cmake --preset "$preset" -B "$prefix$preset" || return
  run_step "$preset-build" cmake --build "$prefix$preset" -j "$jobs" || return
  ctest --test-dir "$prefix$preset" --output-on-failure -j "$jobs" --timeout 600 \
    >"$logs/$preset-test.log" 2>&1
  count_ctest "$logs/$preset-test.log" $?
}

fuzz_targets() {
  local src
  for src in tests/fuzz/*_fuzz.cpp; do
    [[ -f "$src" ]] && basename "$src" .cpp
  done
}

fuzz_run() {
  local targets name seeds work rc
  mapfile -t targets < <(fuzz_targets)
  if ((${#targets[@]} == 0)); then
    note "fuzz: no targets"
    return
  fi
  note "fuzz: ${targets[*]} (${fuzz_seconds} s each)"
  run_step fuzz-configure cmake --preset fuzz -B "${prefix}fuzz" || return
  run_step fuzz-build cmake --build "${prefix}fuzz" -j "$jobs" --target "${targets[@]}" || return
  for name in "${targets[@]}"; do
    # New inputs go to a scratch corpus; the committed seeds are only read.
    work=$(mktemp -d)
    seeds=()
    [[ -d tests/fuzz/corpus/$name ]] && seeds=("tests/fuzz/corpus/$name")
    timeout $((fuzz_seconds + 120)) "${prefix}fuzz/tests/$name" -max_total_time="$fuzz_seconds" \
      -rss_limit_mb=2048 -timeout=30 -artifact_prefix="$logs/$name-" "$work" "${seeds[@]}" \
      >"$logs/$name.log" 2>&1
    rc=$?
    rm -rf "$work"
    if ((rc == 0)); then
      passed=$((passed + 1))
      note "fuzz $name: ok"
    else
      failed=$((failed + 1))
      note "fuzz $name FAILED (exit $rc, log: $logs/$name.log)"
      tail -n 40 "$logs/$name.log"
    fi
  done
}

e2e_run() {
  local line
  note "Windows build and Wine end-to-end tests"
  run_step mingw-configure cmake --preset mingw -B "${prefix}mingw" || return
  # A break elsewhere in the Windows build still leaves the end-to-end tests their programs.
  run_step mingw-build cmake --build "${prefix}mingw" -j "$jobs" ||
    cmake --build "${prefix}mingw" -j "$jobs" --target kavri kavri_testapp \
      >>"$logs/mingw-build.log" 2>&1 || return
  E2E_BUILD_DIR=$root/${prefix}mingw E2E_RUN_DIR=$root/${prefix}e2e-run timeout 1200 tests/e2e/run.sh >"$logs/e2e.log" 2>&1
  grep -E '^(PASS|FAIL) ' "$logs/e2e.log"
  line=$(grep -E '^e2e: [0-9]+ passed, [0-9]+ failed$' "$logs/e2e.log" | tail -n 1)
  if [[ -z "$line" ]]; then
    note "e2e run ended without a result (log: $logs/e2e.log)"
    tail -n 40 "$logs/e2e.log"
    failed=$((failed + 1))
    return
  fi
  read -r _ p _ f _ <<<"$line"
  passed=$((passed + p))
  failed=$((failed + f))
}

start=$SECONDS
note "dependencies"
if ! scripts/install-deps.sh; then
  echo "0 passed, 1 failed"
  exit 1
fi
ctest_preset native
ctest_preset asan
fuzz_run
e2e_run
note "done in $((SECONDS - start)) s"
echo "$passed passed, $failed failed"
((failed == 0))
