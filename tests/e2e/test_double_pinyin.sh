#!/usr/bin/env bash
# Double pinyin through the keyboard hook: the scheme comes from settings.ini, two keys make
# a syllable, and the clause typed in keys lands in the test application.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

# Starts kavri.exe with SCHEME in settings.ini and the test application in front.
start_scheme() {
  mkdir -p "$E2E_CASE_DIR/user"
  printf 'scheme=%s\n' "$1" >"$E2E_CASE_DIR/user/settings.ini"
  E2E_NO_WAIT=1 e2e_start_kavri
  e2e_wait_for 45 e2e_has_class kavri_main || e2e_fail "kavri_main window did not appear"
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
}

t_xiaohe_clause_and_backspace() {
  start_scheme xiaohe
  # wo men qu xi an le: xi an stays two syllables, as full pinyin's xian would not.
  e2e_type "womfquxianle "
  e2e_wait_text "我们去西安了"
  # ni hao, then v (zh) typed and taken back: one key goes, not a letter of zh.
  e2e_type "nihcv"
  e2e_key BackSpace
  e2e_type " "
  e2e_wait_text "我们去西安了你好"
  # Enter types the keys as they were typed.
  e2e_type "nihc"
  e2e_key Return
  e2e_wait_text "我们去西安了你好nihc"
}

t_ms_semicolon_is_a_final() {
  start_scheme ms
  # ling dao: l; is ling, the ; no punctuation while it spells a final.
  e2e_type "l"
  e2e_key semicolon
  e2e_type "dk "
  e2e_wait_text "领导"
  # After a whole syllable it is the Chinese mark again, the syllable committed first.
  e2e_type "ni"
  e2e_key semicolon
  e2e_wait_text "领导你；"
}

e2e_main "$@"
