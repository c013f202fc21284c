#!/usr/bin/env bash
# Runs kavri from a fresh Debian 12 machine. With an X display: builds kavri.exe and runs it
# under Wine beside a small window to type into (close that window to end). Without a
# display: builds and runs the interactive console tool of the conversion core.
# Arguments are passed to kavri.exe or the console tool.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${KAVRI_JOBS:-2}

scripts/install-deps.sh

if [[ -z "${DISPLAY:-}" ]]; then
  if ! compgen -G "tools/cli/*.cpp" >/dev/null; then
    echo "run: no display, and the console tool (tools/cli) does not exist yet" >&2
    exit 1
  fi
  cmake --preset native >/dev/null
  cmake --build build/native -j "$jobs" --target kavri-cli
  exec build/native/kavri-cli "$@"
fi

cmake --preset mingw >/dev/null
cmake --build build/mingw -j "$jobs" --target kavri kavri_testapp

export E2E_USE_DISPLAY=1 E2E_BUILD_DIR=$root/build/mingw E2E_RUN_DIR=$root/build/run
# shellcheck source=../tests/e2e/lib.sh
source tests/e2e/lib.sh
e2e_session_start
# User data survives between runs in build/run/session/user.
export E2E_CASE_DIR=$E2E_RUN_DIR/session
mkdir -p "$E2E_CASE_DIR"
e2e_start_kavri "$@"
e2e_start_testapp
echo "run: kavri.exe runs under Wine on $DISPLAY; type into the \"kavri-testapp\" window."
echo "run: Shift switches Chinese/English. Close that window (or press Ctrl+C) to stop."
wait "$TESTAPP_PID" || true
e2e_run_kavri 10 --quit || true
e2e_wait_gone "$KAVRI_PID" 5 || true
