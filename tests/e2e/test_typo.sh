#!/usr/bin/env bash
# Forgiving typos through the keyboard hook (settings.ini typo=1): a slip reads as what was
# meant, and letters without one convert as always.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

t_slips_type_what_was_meant() {
  mkdir -p "$E2E_CASE_DIR/user"
  printf 'typo=1\n' >"$E2E_CASE_DIR/user/settings.ini"
  E2E_NO_WAIT=1 e2e_start_kavri
  e2e_wait_for 45 e2e_has_class kavri_main || e2e_fail "kavri_main window did not appear"
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
  # gn for ng, then a doubled letter, then the letters as typed.
  e2e_type "jign "
  e2e_wait_text "经"
  e2e_type "niihao "
  e2e_wait_text "经你好"
  e2e_type "women "
  e2e_wait_text "经你好我们"
}

e2e_main "$@"
