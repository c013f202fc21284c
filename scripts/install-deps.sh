#!/usr/bin/env bash
# Installs what building, testing, benchmarking and generating data need on Debian 12.
# A machine that already has every package skips apt entirely.
set -euo pipefail

packages=(
  # native build, tests, benchmarks, sanitizers, fuzzing
  build-essential g++ cmake ninja-build git pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev valgrind
  # Windows cross build and the Wine end-to-end harness
  g++-mingw-w64-x86-64-posix mingw-w64-tools
  wine wine64 xvfb xauth xdotool x11-utils x11-apps x11-xkb-utils imagemagick fonts-wqy-microhei
  openbox  # a window manager for the focus-change cases
  # Windows release: installer and archive
  nsis zip unzip
  # data generation and helper scripts
  nodejs npm python3 ca-certificates
)

# A node installed from another source may bundle npm (its package then conflicts with
# Debian's npm): a working command counts as present.
declare -A commands=([nodejs]=node [npm]=npm)

declare -A installed=()
while read -r name state; do
  [[ "$state" == "install ok installed" ]] && installed[${name%%:*}]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)

missing=()
for p in "${packages[@]}"; do
  if [[ -n "${commands[$p]:-}" ]] && command -v "${commands[$p]}" >/dev/null; then continue; fi
  [[ -n "${installed[$p]:-}" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null; then
    sudo=(sudo)
  else
    echo "install-deps: missing packages and not root: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
