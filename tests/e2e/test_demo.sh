#!/usr/bin/env bash
# The demonstration options and messages put the candidate window into its states without
# typing, and the next real key goes on from there; the two probes write their reports
# beside kavri.exe and exit with their codes without starting the program.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

kRed='rgb(200,0,0)'  # the mode hint of delete, stroke, radical and symbol mode

# Starts kavri.exe with ARGS; its main window appears once the dictionary is loaded, which
# takes longer on a busy machine.
start_kavri() {
  E2E_NO_WAIT=1 e2e_start_kavri "$@"
  e2e_wait_for 45 e2e_has_class kavri_main || e2e_fail "kavri_main window did not appear"
}

# The test application with the focus, then kavri.exe with ARGS: a demo state at start-up
# opens beside the application's caret.
start_demo() {
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
  start_kavri "$@"
}

# Waits for the candidate window and sets CX CY CW CH.
wait_candidates() {
  e2e_wait_for 10 cand_geometry || e2e_fail "no candidate window"
  sleep 0.5  # it may still be moved or repainted
  read -r CX CY CW CH <<<"$(cand_geometry)"
}

# Screenshot NAME of the visible candidate window: the whole screen in shots/NAME.png and
# the window alone in shots/NAME.window.png. Sets SHOT to the first.
shoot() {
  wait_candidates
  SHOT=$(e2e_screenshot "$1") || e2e_fail "no screenshot"
  timeout 20 convert "$SHOT" -crop "${CW}x${CH}+$CX+$CY" +repage "${SHOT%.png}.window.png"
}

# Pixels of the mode hint's red inside the candidate window of the last screenshot.
red_pixels() {
  timeout 20 convert "$SHOT" -crop "${CW}x${CH}+${CX}+${CY}" +repage -fuzz 12% \
    -fill white +opaque "$kRed" -fill black -opaque "$kRed" -negate -alpha off \
    -format '%[fx:round(mean*w*h)]' info:
}

expect_hint() {
  local red
  red=$(red_pixels)
  ((red > 40)) || e2e_fail "no mode hint in the window ($red red pixels)"
}

expect_no_hint() {
  local red
  red=$(red_pixels)
  ((red < 5)) || e2e_fail "a mode hint in the window ($red red pixels)"
}

no_candidates() { ! cand_geometry >/dev/null; }

# The test application holds one or more Chinese characters and nothing else.
text_is_chinese() {
  local text
  text=$(e2e_text)
  [[ -n "$text" && "$(printf '%s' "$text" | LC_ALL=C tr -d '\000-\177')" == "$text" ]]
}

expect_chinese_text() {
  e2e_wait_for 10 text_is_chinese || e2e_fail "text '$(e2e_text)' is not a Chinese word"
}

t_demo_cand_shows_dabu_and_space_commits() {
  start_demo --demo-cand
  shoot demo.cand
  expect_no_hint
  e2e_key space
  expect_chinese_text
  e2e_wait_for 5 no_candidates || e2e_fail "window still shown after the commit"
}

t_demo_cand_in_delete_mode() {
  start_demo --demo-cand --demo-del
  shoot demo.cand.delete
  expect_hint
  e2e_key Escape  # leaves delete mode, keeps the composition
  sleep 0.5
  shoot demo.cand.delete-left
  expect_no_hint
  e2e_key space
  expect_chinese_text
}

# The delayed demo opens beside whatever has the focus when its timer fires, here the
# application started after kavri.exe.
delayed_demo() {
  start_kavri --demo-cand --demo-delay=6000 "$@"
  ! cand_geometry >/dev/null || e2e_fail "the delayed demo showed at once"
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
  e2e_wait_for 15 cand_geometry || e2e_fail "the delayed demo never showed"
  e2e_wait_for 5 test -s "$E2E_CARET_FILE" || e2e_fail "no caret file"
  local cl ct cr cb
  read -r cl ct cr cb <<<"$(e2e_caret)"
  wait_candidates
  e2e_assert_eq "$cl" "$CX" "window left (caret $cl $ct $cr $cb)"
  e2e_assert_eq "$((cb + 6))" "$CY" "window top"
}

t_delayed_demo_without_delete_mode() {
  delayed_demo
  shoot demo.delayed
  expect_no_hint
}

t_delayed_demo_in_delete_mode() {
  delayed_demo --demo-del
  shoot demo.delayed.delete
  expect_hint
  e2e_key Escape space
  expect_chinese_text
}

t_demo_stroke_then_digit_types_a_character() {
  start_demo --demo-stroke
  shoot demo.stroke
  expect_hint
  e2e_key 1
  expect_chinese_text
  e2e_assert_eq 1 "$(e2e_text | wc -m)" "characters typed"
}

t_demo_rad_keeps_li_under_w() {
  start_demo --demo-rad
  shoot demo.rad
  expect_hint
  e2e_key 1
  e2e_wait_text "理"
}

t_demo_date_offers_today() {
  start_demo --demo-date
  shoot demo.date
  expect_no_hint
  e2e_key 2
  local today
  today=$(date +%Y年%-m月%-d日)
  e2e_wait_text "$today"
}

t_demo_symbol_takes_letters_up_to_the_blank() {
  start_demo --demo-symbol=D-g --minimized
  shoot demo.symbol
  expect_hint
  e2e_key 1
  e2e_wait_text "✓"
}

t_demo_ipc_shows_dabu_in_the_running_instance() {
  start_kavri
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
  e2e_run_kavri 30 --demo-ipc || e2e_fail "--demo-ipc exit code $?"
  shoot demo.ipc
  expect_no_hint
  e2e_alive "$KAVRI_PID" || e2e_fail "the running instance ended"
  e2e_key space
  expect_chinese_text
}

t_demo_symbol_ipc_opens_and_ends_symbol_mode() {
  start_kavri
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
  e2e_run_kavri 30 --demo-symbol-ipc || e2e_fail "--demo-symbol-ipc exit code $?"
  shoot demo.symbol-ipc
  expect_hint
  e2e_run_kavri 30 --demo-symbol-ipc --demo-symbol-end || e2e_fail "--demo-symbol-end exit code $?"
  e2e_wait_for 10 no_candidates || e2e_fail "the window stayed after --demo-symbol-end"
  e2e_type "wo "
  e2e_wait_text "我"
}

t_demo_ipc_without_instance_starts_one() {
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
  start_kavri --demo-ipc
  sleep 1
  e2e_alive "$KAVRI_PID" || e2e_fail "kavri.exe --demo-ipc did not keep running"
  ! cand_geometry >/dev/null || e2e_fail "a demo state without a running instance"
  e2e_type "wo "
  e2e_wait_text "我"
}

# The report beside kavri.exe, after removing an old one.
probe() {
  local report=$1
  shift
  rm -f "$report"
  PROBE_RC=0
  e2e_run_kavri 60 "$@" || PROBE_RC=$?
  [[ -f "$report" ]] || e2e_fail "no $report"
  ! e2e_has_class kavri_main || e2e_fail "the probe started the program"
}

t_symbol_probe_lists_hits() {
  local report=$E2E_APP_DIR/symbol_probe.txt
  probe "$report" --symbol-probe=Dy-Dy --minimized
  e2e_assert_eq 0 "$PROBE_RC" "exit code"
  cp "$report" "$E2E_CASE_DIR/"
  [[ "$(sed -n 1p "$report")" =~ ^loaded=1\ entries=[1-9][0-9]*\ glyphs=[1-9][0-9]*$ ]] ||
    e2e_fail "first line: $(sed -n 1p "$report")"
  local count
  count=$(sed -n 2p "$report" | sed -n 's/^input=dydy count=\([0-9]*\)$/\1/p')
  [[ -n "$count" ]] || e2e_fail "second line: $(sed -n 2p "$report")"
  e2e_assert_eq "$((count + 2))" "$(wc -l <"$report")" "lines"
  grep -qP '^0\t≥\t大于等于$' "$report" || e2e_fail "≥ is not the first hit"
  ! grep -q $'\r' "$report" || e2e_fail "CR in the report"
}

t_symbol_probe_without_table() {
  local bare=$E2E_CASE_DIR/bare
  mkdir -p "$bare/data"
  cp "$E2E_APP_DIR/kavri.exe" "$bare/"
  rm -f "$bare/symbol_probe.txt"
  local rc=0
  e2e_wine_bounded 60 "$bare/kavri.exe" --symbol-probe=dg >>"$E2E_CASE_DIR/kavri.log" 2>&1 || rc=$?
  e2e_assert_eq 1 "$rc" "exit code"
  e2e_assert_eq "loaded=0 entries=0 glyphs=0" "$(cat "$bare/symbol_probe.txt")" "report"
  e2e_assert_eq 1 "$(wc -l <"$bare/symbol_probe.txt")" "lines"
}

mouse_at() { [[ "$(timeout 5 xdotool getmouselocation)" == "x:$1 y:$2 "* ]]; }

# UI Automation is not available under Wine: three failed queries for the foreground window.
t_uia_probe_reports_foreground_and_mouse() {
  local report=$E2E_APP_DIR/uia_probe.txt
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
  # Without --sync, which would wait for ever when the pointer is already there.
  timeout 5 xdotool mousemove 321 234
  e2e_wait_for 5 mouse_at 321 234 || e2e_fail "the pointer did not move"
  probe "$report" --uia-probe
  cp "$report" "$E2E_CASE_DIR/"
  e2e_assert_eq 1 "$PROBE_RC" "exit code"
  [[ "$(sed -n 1p "$report")" =~ ^fg=0x[0-9A-F]{16}\ class=kavri_testapp$ ]] ||
    e2e_fail "first line: $(sed -n 1p "$report")"
  e2e_assert_eq "ok=0" "$(sed -n 2p "$report")" "line 2"
  e2e_assert_eq "point=0,0" "$(sed -n 3p "$report")" "line 3"
  [[ "$(sed -n 4p "$report")" =~ ^queries=#0:[0-9]+ms/none\ #1:[0-9]+ms/none\ #2:[0-9]+ms/none$ ]] ||
    e2e_fail "line 4: $(sed -n 4p "$report")"
  e2e_assert_eq "mouse=321,234" "$(sed -n 5p "$report")" "line 5"
  e2e_assert_eq 5 "$(wc -l <"$report")" "lines"
}

# The focus goes back to the screen when the focused application ends.
t_uia_probe_without_foreground_window() {
  local report=$E2E_APP_DIR/uia_probe.txt
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
  e2e_stop_pid "$TESTAPP_PID"
  probe "$report" --uia-probe
  cp "$report" "$E2E_CASE_DIR/"
  e2e_assert_eq 1 "$PROBE_RC" "exit code"
  e2e_assert_eq "fg=0x0000000000000000 class=" "$(sed -n 1p "$report")" "line 1"
  e2e_assert_eq "ok=0" "$(sed -n 2p "$report")" "line 2"
  [[ "$(sed -n 4p "$report")" =~ ^queries=#0:[0-9]+ms/none\ #1:[0-9]+ms/none\ #2:[0-9]+ms/none$ ]] ||
    e2e_fail "line 4: $(sed -n 4p "$report")"
}

# The widest hints at 144 DPI: the window grows with its texts (the pictures show whether
# anything is clipped).
t_demo_states_at_144_dpi() {
  trap 'e2e_set_log_pixels 96' EXIT
  e2e_set_log_pixels 144
  start_demo --demo-cand --demo-del
  shoot demo.dpi144.delete
  e2e_assert_eq 89 "$CH" "window height"
  expect_hint
  e2e_key Escape Escape
  e2e_run_kavri 30 --demo-symbol-ipc || e2e_fail "--demo-symbol-ipc exit code $?"
  shoot demo.dpi144.symbol
  e2e_assert_eq 89 "$CH" "window height"
  expect_hint
}

e2e_main "$@"
