#!/usr/bin/env bash
# Builds the Windows release from this tree into dist/: the installer
# kavri-setup-<version>.exe and the archive kavri-<version>-win64.zip. Installs what is
# missing first (scripts/install-deps.sh), then configures a fresh mingw build of its own.
# The version is the project version in CMakeLists.txt.
# Environment: KAVRI_JOBS (parallel jobs, default 2), KAVRI_RELEASE_BUILD (the build
# directory, default build/release), KAVRI_DIST (the output directory, default dist).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

jobs=${KAVRI_JOBS:-2}
build=${KAVRI_RELEASE_BUILD:-build/release}
dist=${KAVRI_DIST:-dist}

scripts/install-deps.sh
if [[ -n "$(git status --porcelain 2>/dev/null)" ]]; then
  echo "release: warning: the work tree has uncommitted changes; they go into the release" >&2
fi

rm -rf "$build"
cmake --preset mingw -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target kavri
mkdir -p "$dist"
# The artefacts are made here, never committed.
echo '*' >"$dist/.gitignore"
installer/package.sh "$build" "$dist"
