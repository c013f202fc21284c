#!/usr/bin/env bash
# Start-up and single instance of kavri.exe: a second start finds the instance held,
# "--quit" ends it within 5 s and nothing is left running; the command line is read as
# arguments (a folder with blanks, quoted or as the last argument, then further options; a
# folder named like an option) and a relative folder lies beside the program.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

kAlreadyRunning='kavri 已在运行（托盘图标）。'

t_starts_and_stays_running() {
  e2e_start_kavri
  sleep 1
  e2e_alive "$KAVRI_PID" || e2e_fail "kavri.exe ended by itself"
  e2e_has_class kavri_main
}

t_second_start_reports_running_instance() {
  e2e_start_kavri
  local first=$KAVRI_PID
  E2E_NO_WAIT=1 e2e_start_kavri
  local second=$KAVRI_PID box text
  box=$(e2e_find_window '^kavri$' 15) || e2e_fail "no message box from the second start"
  text=$(e2e_window_text kavri '#32770')
  [[ "$text" == *"$kAlreadyRunning"* ]] || e2e_fail "message box text: '$text'"
  e2e_focus "$box"
  e2e_key Return
  e2e_wait_gone "$second" 5 || e2e_fail "second instance still running after the message box"
  wait "$second" || e2e_fail "second instance exit code $?"
  e2e_alive "$first" || e2e_fail "first instance ended"
  e2e_has_class kavri_main
}

# "--quit" itself gives up with exit 1 when the window is not gone 5 s after its request, so
# exit 0 proves the deadline without timing a loaded machine; the process must follow.
t_quit_ends_running_instance() {
  e2e_start_kavri
  e2e_run_kavri 30 --quit || e2e_fail "--quit exit code $?"
  e2e_wait_gone "$KAVRI_PID" 5 || e2e_fail "kavri.exe still running 5 s after --quit"
  wait "$KAVRI_PID" || e2e_fail "quit instance exit code $?"
  ! e2e_has_class kavri_main || e2e_fail "main window still present"
  [[ -z "$(e2e_app_pids)" ]] || e2e_fail "programs left running: $(e2e_app_pids)"
}

# Compared with the start of another Wine program, so that a busy machine does not matter:
# waiting for a window would add 5 s.
t_quit_without_instance_exits_at_once() {
  local t0 base took
  t0=$(e2e_ms)
  e2e_has_class kavri_nothing || true
  base=$(($(e2e_ms) - t0))
  t0=$(e2e_ms)
  e2e_run_kavri 30 --quit || e2e_fail "--quit exit code $?"
  took=$(($(e2e_ms) - t0))
  ((took < base + 3000)) || e2e_fail "--quit took $took ms, a program start $base ms"
}

t_start_after_quit_runs_again() {
  e2e_start_kavri
  e2e_run_kavri 30 --quit
  e2e_wait_gone "$KAVRI_PID" 5
  e2e_start_kavri
  sleep 0.5
  e2e_alive "$KAVRI_PID" || e2e_fail "restarted kavri.exe ended by itself"
}

# Starts kavri.exe with the arguments given and no "--userdir=" of the harness, from FROM_DIR
# (the case directory unless set) as the working directory.
start_plain() {
  (cd "${FROM_DIR:-$E2E_CASE_DIR}" && exec wine "$E2E_APP_DIR/kavri.exe" "$@") \
    >>"$E2E_CASE_DIR/kavri.log" 2>&1 9>&- &
  KAVRI_PID=$!
  e2e_track "$KAVRI_PID"
  e2e_wait_for 30 e2e_has_class kavri_main || e2e_fail "kavri_main window did not appear"
}

quit_plain() {
  e2e_run_kavri 30 --quit || e2e_fail "--quit exit code $?"
  e2e_wait_gone "$KAVRI_PID" 10 || e2e_fail "kavri.exe still running after --quit"
}

no_welcome() {
  ! e2e_find_window '^kavri 使用入门$' 3 >/dev/null || e2e_fail "the welcome was shown"
}

# One argument "--userdir=…\my data" (the harness's shell quotes it for the system) and then
# "--minimized": the folder is "my data", and the welcome stays away.
t_userdir_with_blanks_then_another_option() {
  local dir="$E2E_CASE_DIR/my data"
  start_plain "--userdir=$(e2e_winpath "$dir")" --minimized
  no_welcome
  [[ -d "$dir" ]] || e2e_fail "the folder with the blank was not used"
  [[ ! -e "$dir --minimized" ]] || e2e_fail "the next option was taken as part of the folder"
  quit_plain
}

# Without quotes, a folder with a blank as the last argument comes in two arguments; it is
# still the one folder, as before the line was read as arguments.
t_unquoted_userdir_with_blanks_last() {
  local dir="$E2E_CASE_DIR/my sync"
  start_plain "--userdir=$(e2e_winpath "$E2E_CASE_DIR/my")" sync
  [[ -d "$dir" ]] || e2e_fail "the unquoted folder '$dir' was not used"
  quit_plain
}

# A folder named "--quit" is a folder: the start goes on and uses it.
t_folder_named_like_an_option_is_a_folder() {
  local dir="$E2E_CASE_DIR/--quit/x"
  start_plain "--userdir=$(e2e_winpath "$dir")" --minimized
  sleep 1
  e2e_alive "$KAVRI_PID" || e2e_fail "kavri.exe ended: the folder's name was read as --quit"
  [[ -d "$dir" ]] || e2e_fail "the folder was not used"
  quit_plain
}

# A relative folder in kavri_userdir.txt lies beside kavri.exe, whatever the working
# directory of the start (the autostart's differs from a shortcut's).
t_relative_pointer_file_is_beside_the_program() {
  local pointer=$E2E_APP_DIR/kavri_userdir.txt rel=rel-user-$$
  # Expanded now: the trap runs after this function's locals are gone.
  # shellcheck disable=SC2064
  trap "rm -rf '$pointer' '$E2E_APP_DIR/$rel'" EXIT
  printf '%s\r\n' "$rel" >"$pointer"
  start_plain --minimized
  [[ -d "$E2E_APP_DIR/$rel" ]] || e2e_fail "the relative folder is not beside kavri.exe"
  [[ ! -e "$E2E_CASE_DIR/$rel" ]] || e2e_fail "the relative folder was read against the working directory"
  quit_plain
}

e2e_main "$@"
