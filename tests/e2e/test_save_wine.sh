#!/usr/bin/env bash
# Saving the user data off the keyboard's thread: while a synchronisation client holds
# user_dict.txt open without sharing, typing goes on undelayed, and the learned words are
# written once the file is free.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

t_held_dictionary_never_delays_keys_and_is_saved_when_free() {
  local holder=$E2E_BUILD_DIR/tests/win/kavri_hold_file.exe
  [[ -f "$holder" ]] || e2e_fail "missing $holder: build the mingw preset first"
  local dict=$E2E_CASE_DIR/user/user_dict.txt
  mkdir -p "$E2E_CASE_DIR/user"
  printf '我们\two men\t5\t0\t3\t0\n' >"$dict"

  E2E_NO_WAIT=1 e2e_start_kavri
  e2e_wait_for 45 e2e_has_class kavri_main || e2e_fail "kavri_main window did not appear"
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"

  # Held for longer than the typing takes; the holder prints once the file is open.
  local held_seconds=40
  wine "$holder" "$(e2e_winpath "$dict")" "$held_seconds" >"$E2E_CASE_DIR/holder.log" 2>&1 9>&- &
  local holder_pid=$!
  e2e_track "$holder_pid"
  e2e_wait_for 20 grep -q held "$E2E_CASE_DIR/holder.log" || e2e_fail "the holder could not open the file"

  local start words=11 i
  start=$(e2e_ms)
  for ((i = 0; i < words; i++)); do e2e_type "nihao "; done
  local expected
  expected=$(printf '你好%.0s' $(seq $words))
  e2e_wait_text "$expected" 20 || e2e_fail "typing stalled while the file was held"
  local took=$(($(e2e_ms) - start))
  e2e_log "eleven commits typed in $took ms with the file held"
  e2e_alive "$holder_pid" || e2e_fail "the file was released before the typing was done"
  grep -q '你好' "$dict" && e2e_fail "the held file was written"

  e2e_wait_gone "$holder_pid" $((held_seconds + 20)) || e2e_fail "the holder did not end"
  e2e_wait_for 15 grep -q '你好' "$dict" || e2e_fail "the words were not saved once the file was free"
  grep -q '我们' "$dict" || e2e_fail "the earlier entry was lost"
}

e2e_main "$@"
