#!/usr/bin/env bash
# kavri.exe carries its resources as Windows loads them: icon 1 (blue, Chinese mode),
# icon 2 (English mode, not blue) and version 1.0.0.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

t_icons_and_version_load() {
  local out
  out=$(e2e_testapp --resources="$(e2e_winpath "$E2E_APP_DIR/kavri.exe")" | tr -d '\r')
  echo "$out" >"$E2E_CASE_DIR/resources.txt"
  grep -qx 'version 1.0.0.0' <<<"$out" || e2e_fail "version: $out"
  local id size r g b count=0
  while read -r _ id size r g b; do
    count=$((count + 1))
    if ((id == 1)); then
      ((b > r + 80 && b > g + 40)) || e2e_fail "icon 1 at $size px is not blue: $r $g $b"
    else
      ((b < r + 60 && r < 230)) || e2e_fail "icon 2 at $size px is blue or empty: $r $g $b"
    fi
  done < <(grep '^icon ' <<<"$out")
  ((count == 4)) || e2e_fail "loaded $count of 4 icon images: $out"
}

e2e_main "$@"
