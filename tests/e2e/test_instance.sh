#!/usr/bin/env bash
# Start-up and single instance of kavri.exe: a second start finds the instance held,
# "--quit" ends it within 5 s and nothing is left running.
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

e2e_main "$@"
