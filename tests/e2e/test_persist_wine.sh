#!/usr/bin/env bash
# User files on Windows: replacing an existing user_dict.txt, refusing to replace one another
# program holds, reading a locked one as unread, and a save cycle in a non-ASCII directory.
# Runs tests/win's kavri_persist_test.exe; it needs no window.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

t_user_files_are_replaced_safely() {
  local exe=$E2E_BUILD_DIR/tests/win/kavri_persist_test.exe
  [[ -f "$exe" ]] || e2e_fail "missing $exe: build the mingw preset first"
  local scratch=$E2E_CASE_DIR/scratch
  mkdir -p "$scratch"
  local rc=0
  timeout 60 wine "$exe" "$(e2e_winpath "$E2E_ROOT/tests/fixtures/core")" \
    "$(e2e_winpath "$scratch")" >"$E2E_CASE_DIR/out.txt" 2>"$E2E_CASE_DIR/err.txt" || rc=$?
  cat "$E2E_CASE_DIR/out.txt" >&2
  ((rc == 0)) || e2e_fail "kavri_persist_test exit $rc"
  grep -q '^0 failed' "$E2E_CASE_DIR/out.txt" || e2e_fail "no summary line"
}

e2e_main "$@"
