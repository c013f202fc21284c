#!/usr/bin/env bash
# Refreshes the README's pictures in docs/images/: builds kavri.exe and the test application
# (mingw preset) when needed, then types into the test application under Wine + Xvfb
# (tests/e2e/readme_shots.sh, on a session of its own in build/e2e-shots/).
# Environment: KAVRI_JOBS (parallel jobs, default 2).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh
cmake --preset mingw -B build/mingw >/dev/null
cmake --build build/mingw -j "${KAVRI_JOBS:-2}" --target kavri kavri_testapp
E2E_BUILD_DIR=$root/build/mingw E2E_RUN_DIR=$root/build/e2e-shots SHOTS_OUT=$root/docs/images \
  bash tests/e2e/readme_shots.sh
ls -l docs/images
