#!/usr/bin/env bash
# The application shell under Wine: the first-run welcome tied to the user data directory,
# each source of that directory (option, environment, pointer file, unusable path) and the
# hand-over of "--wait-start" after "--quit". The welcome's marker shows which directory
# a run used.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

kWelcomeTitle='kavri 使用入门'
kUnusable='指定的用户数据目录不可用'

# Starts kavri.exe with the arguments given and no "--userdir=" of the harness.
start_plain() {
  wine "$E2E_APP_DIR/kavri.exe" "$@" >>"$E2E_CASE_DIR/kavri.log" 2>&1 9>&- &
  KAVRI_PID=$!
  e2e_track "$KAVRI_PID"
}

# Answers the welcome (Enter: the default button) and waits for the marker in DIR.
dismiss_welcome() {
  local dir=$1 box text
  box=$(e2e_find_window "^$kWelcomeTitle\$" 30) || e2e_fail "no welcome message"
  text=$(e2e_window_text "$kWelcomeTitle" '#32770')
  [[ "$text" == *'快速上手'* ]] || e2e_fail "welcome text: '$text'"
  e2e_focus "$box"
  e2e_key Return
  e2e_wait_for 10 test -f "$dir/welcome_done" || e2e_fail "no welcome_done in $dir"
}

quit_kavri() {
  e2e_run_kavri 30 --quit || e2e_fail "--quit exit code $?"
  e2e_wait_gone "$KAVRI_PID" 10 || e2e_fail "kavri.exe still running after --quit"
}

t_welcome_once_per_user_directory() {
  E2E_WELCOME=1 e2e_start_kavri
  dismiss_welcome "$E2E_CASE_DIR/user"
  quit_kavri
  E2E_WELCOME=1 e2e_start_kavri
  sleep 2
  ! e2e_find_window "^$kWelcomeTitle\$" 2 >/dev/null || e2e_fail "welcome shown a second time"
  e2e_alive "$KAVRI_PID" || e2e_fail "kavri.exe ended by itself"
}

t_userdir_option_with_trailing_backslashes() {
  local dir=$E2E_CASE_DIR/opt
  start_plain "--userdir=$(e2e_winpath "$dir")\\\\"
  dismiss_welcome "$dir"
}

t_userdir_from_environment() {
  local dir=$E2E_CASE_DIR/env
  KAVRI_USERDIR=$(e2e_winpath "$dir") start_plain
  dismiss_welcome "$dir"
}

# UTF-8 with a byte-order mark, the path in quotes starting with a variable, CR LF.
t_userdir_from_pointer_file() {
  pointer=$E2E_APP_DIR/kavri_userdir.txt
  trap 'rm -f "$pointer"' EXIT
  printf '\xEF\xBB\xBF  "%%KAVRI_E2E_BASE%%\\ptr"\r\nignored\r\n' >"$pointer"
  KAVRI_E2E_BASE=$(e2e_winpath "$E2E_CASE_DIR") start_plain
  dismiss_welcome "$E2E_CASE_DIR/ptr"
}

# A file where the directory should be: the warning, then the default beside the executable.
t_unusable_userdir_warns_and_falls_back() {
  local box text
  pointer=$E2E_APP_DIR/kavri_userdir.txt
  : >"$E2E_CASE_DIR/blocker"
  trap 'rm -f "$pointer"' EXIT
  printf '%s\\sub\n' "$(e2e_winpath "$E2E_CASE_DIR/blocker")" >"$pointer"
  start_plain --minimized
  box=$(e2e_find_window '^kavri$' 30) || e2e_fail "no warning"
  text=$(e2e_window_text kavri '#32770')
  [[ "$text" == *"$kUnusable"* && "$text" == *'blocker\sub'* ]] || e2e_fail "warning text: '$text'"
  e2e_focus "$box"
  e2e_key Return
  e2e_wait_for 30 e2e_has_class kavri_main || e2e_fail "no main window after the warning"
  [[ -d "$E2E_APP_DIR/user" ]] || e2e_fail "default user directory missing"
}

t_wait_start_follows_quit() {
  e2e_start_kavri --minimized
  local first=$KAVRI_PID
  e2e_run_kavri 30 --quit &
  local quitter=$!
  E2E_NO_WAIT=1 e2e_start_kavri --minimized --wait-start
  wait "$quitter" || e2e_fail "--quit exit code $?"
  e2e_wait_gone "$first" 10 || e2e_fail "old instance still running"
  e2e_wait_for 30 e2e_has_class kavri_main || e2e_fail "new instance has no main window"
  ! e2e_find_window '^kavri$' 2 >/dev/null || e2e_fail "a message box appeared"
  e2e_alive "$KAVRI_PID" || e2e_fail "new instance ended"
}

e2e_main "$@"
