#!/usr/bin/env bash
# Runs every test of kavri from a fresh Debian 12 machine: installs what is missing, then
# the formatting and document-link checks, native tests, sanitizer tests, a bounded run of
# each fuzz target, the Windows build and the Wine end-to-end tests (on their own Xvfb). Ends
# with one line "N passed, N failed".
# The four builds run side by side; the unit tests follow, then the end-to-end tests with the
# fuzz runs beside them (each fuzz target takes one core, the Wine cases are timing-sensitive
# and so never share the machine with a build or a parallel ctest).
# Environment: KAVRI_JOBS (parallel jobs per build and for ctest, default the core count),
# KAVRI_FUZZ_SECONDS (per target, 15), KAVRI_E2E_RUNNERS (Wine runners side by side, 3 from
# 12 jobs, 2 from 6, else 1), KAVRI_BUILD_PREFIX (build directories are <prefix><preset>,
# default build/).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

jobs=${KAVRI_JOBS:-$(nproc)}
fuzz_seconds=${KAVRI_FUZZ_SECONDS:-15}
# A Wine runner keeps a few cores busy at its peaks (kavri.exe, the test application, the
# Wine server, Xvfb); more runners than cores allow make the timing-sensitive cases flaky.
e2e_runners=${KAVRI_E2E_RUNNERS:-$((jobs >= 12 ? 3 : jobs >= 6 ? 2 : 1))}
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

# Runs FUNCTION ARGS in the background with counts of its own; its output is kept until
# bg_collect prints it and adds its counts, so the log reads as if the steps ran in turn.
declare -A bg_pid
bg_start() {
  local name=$1
  shift
  rm -f "$logs/$name.counts"
  (
    passed=0
    failed=0
    "$@"
    rc=$?
    echo "$passed $failed" >"$logs/$name.counts"
    exit $rc
  ) >"$logs/$name.out" 2>&1 &
  bg_pid[$name]=$!
}

# Waits for background job NAME; returns its function's status.
bg_collect() {
  local name=$1 rc p f
  wait "${bg_pid[$name]}"
  rc=$?
  cat "$logs/$name.out"
  if read -r p f <"$logs/$name.counts" 2>/dev/null; then
    passed=$((passed + p))
    failed=$((failed + f))
  else
    note "$name ended without its counts"
    failed=$((failed + 1))
    rc=1
  fi
  return $rc
}

build_preset() {
  local preset=$1
  note "preset $preset: configure, build"
  run_step "$preset-configure" cmake --preset "$preset" -B "$prefix$preset" || return
  run_step "$preset-build" cmake --build "$prefix$preset" -j "$jobs"
}

test_preset() {
  local preset=$1
  note "preset $preset: test"
  ctest --test-dir "$prefix$preset" --output-on-failure -j "$jobs" --timeout 600 \
    >"$logs/$preset-test.log" 2>&1
  count_ctest "$logs/$preset-test.log" $?
}

# The C++ sources of the tree, as git knows them (new files included, ignored ones not).
cxx_sources() {
  git ls-files --cached --others --exclude-standard -- \
    'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h' \
    'bench/*.cpp' 'bench/*.h'
}

# One counted test: every C++ source is formatted as .clang-format says.
format_check() {
  note "formatting (clang-format)"
  if cxx_sources | xargs -r -d '\n' clang-format --dry-run -Werror >"$logs/format.log" 2>&1; then
    passed=$((passed + 1))
    note "formatting: ok"
  else
    failed=$((failed + 1))
    note "formatting FAILED (run clang-format -i on the files in $logs/format.log)"
    grep -E '^[^ ].*: error:' "$logs/format.log" | cut -d: -f1 | sort -u | head -n 40
  fi
}

# One counted test: every relative link between the Markdown documents leads somewhere.
links_check() {
  note "document links"
  if python3 scripts/check_links.py "$root" >"$logs/links.log" 2>&1; then
    passed=$((passed + 1))
    note "document links: ok"
  else
    failed=$((failed + 1))
    note "document links FAILED (log: $logs/links.log)"
    grep -v '^links:' "$logs/links.log" | head -n 40
  fi
}

fuzz_targets() {
  local src
  for src in tests/fuzz/*_fuzz.cpp; do
    [[ -f "$src" ]] && basename "$src" .cpp
  done
}

fuzz_build() {
  local targets
  mapfile -t targets < <(fuzz_targets)
  ((${#targets[@]} == 0)) && return 0
  note "fuzz: configure, build"
  run_step fuzz-configure cmake --preset fuzz -B "${prefix}fuzz" || return
  run_step fuzz-build cmake --build "${prefix}fuzz" -j "$jobs" --target "${targets[@]}"
}

fuzz_run() {
  local targets name seeds work rc
  mapfile -t targets < <(fuzz_targets)
  if ((${#targets[@]} == 0)); then
    note "fuzz: no targets"
    return
  fi
  note "fuzz: ${targets[*]} (${fuzz_seconds} s each)"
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

mingw_build() {
  note "Windows build"
  run_step mingw-configure cmake --preset mingw -B "${prefix}mingw" || return
  # A break elsewhere in the Windows build still leaves the end-to-end tests their programs.
  run_step mingw-build cmake --build "${prefix}mingw" -j "$jobs" ||
    cmake --build "${prefix}mingw" -j "$jobs" --target kavri kavri_testapp \
      >>"$logs/mingw-build.log" 2>&1
}

# The Wine cases in RUNNERS runners side by side, each with its own display, Wine prefix and
# run directory (the first is <prefix>e2e-run, the others <prefix>e2e-run-N); they share the
# test files through a claims directory. Each runner's closing line adds its counts.
e2e_run() {
  local i line claims pids=() log dir
  note "Wine end-to-end tests ($e2e_runners runners)"
  claims=$(mktemp -d)
  for ((i = 1; i <= e2e_runners; i++)); do
    log=$logs/e2e.log dir=$root/${prefix}e2e-run
    ((i > 1)) && log=$logs/e2e-$i.log dir=$root/${prefix}e2e-run-$i
    E2E_BUILD_DIR=$root/${prefix}mingw E2E_RUN_DIR=$dir timeout 1200 tests/e2e/run.sh \
      --claims "$claims" >"$log" 2>&1 &
    pids+=($!)
  done
  wait "${pids[@]}"
  rm -rf "$claims"
  for ((i = 1; i <= e2e_runners; i++)); do
    log=$logs/e2e.log
    ((i > 1)) && log=$logs/e2e-$i.log
    grep -E '^(PASS|FAIL) ' "$log"
    line=$(grep -E '^e2e: [0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
    if [[ -z "$line" ]]; then
      note "e2e runner $i ended without a result (log: $log)"
      tail -n 40 "$log"
      failed=$((failed + 1))
      continue
    fi
    read -r _ p _ f _ <<<"$line"
    passed=$((passed + p))
    failed=$((failed + f))
  done
}

# Seconds since the start, for the phase lines.
phase() { note "$1 at $((SECONDS - start)) s"; }

start=$SECONDS
note "dependencies"
if ! scripts/install-deps.sh; then
  echo "0 passed, 1 failed"
  exit 1
fi
phase "builds"
bg_start native build_preset native
bg_start asan build_preset asan
bg_start fuzz fuzz_build
bg_start mingw mingw_build
format_check
links_check
bg_collect native && native_ok=1 || native_ok=0
bg_collect asan && asan_ok=1 || asan_ok=0
bg_collect fuzz && fuzz_ok=1 || fuzz_ok=0
bg_collect mingw && mingw_ok=1 || mingw_ok=0
phase "unit tests"
((native_ok)) && test_preset native
((asan_ok)) && test_preset asan
phase "end-to-end tests and fuzz runs"
((fuzz_ok)) && bg_start fuzzrun fuzz_run
((mingw_ok)) && e2e_run
((fuzz_ok)) && bg_collect fuzzrun
note "done in $((SECONDS - start)) s"
echo "$passed passed, $failed failed"
((failed == 0))
