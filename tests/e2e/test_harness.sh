#!/usr/bin/env bash
# The harness itself: typing with xdotool reaches the test application, whose text and
# caret files follow, and screenshots are written.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

t_typed_keys_reach_test_application() {
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
  e2e_type "hello, world"
  e2e_wait_text "hello, world"
  e2e_key BackSpace BackSpace shift+a b Return c
  e2e_wait_text $'hello, worAb\r\nc'
}

t_caret_file_follows_typing() {
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
  e2e_type "a"
  e2e_wait_text "a"
  local before after
  e2e_wait_for 5 test -s "$E2E_CARET_FILE" || e2e_fail "no caret file"
  before=$(e2e_caret)
  [[ "$before" =~ ^-?[0-9]+\ -?[0-9]+\ -?[0-9]+\ -?[0-9]+$ ]] || e2e_fail "caret '$before'"
  e2e_type "bcdef"
  e2e_wait_text "abcdef"
  e2e_wait_for 5 bash -c "[[ \"\$(cat '$E2E_CARET_FILE')\" != '$before' ]]" || e2e_fail "caret did not move"
  after=$(e2e_caret)
  read -r l1 _ _ _ <<<"$before"
  read -r l2 _ _ _ <<<"$after"
  ((l2 > l1)) || e2e_fail "caret moved left: '$before' -> '$after'"
}

t_screenshot_is_png() {
  e2e_start_testapp
  local shot
  shot=$(e2e_screenshot harness-check)
  [[ "$(head -c 8 "$shot" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] || e2e_fail "not a PNG"
}

e2e_main "$@"
