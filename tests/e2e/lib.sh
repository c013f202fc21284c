# End-to-end harness for kavri.exe under Wine + Xvfb; test files source this.
# One session = one X display and one Wine prefix in a run directory; every process the
# harness starts is recorded and stopped by its PID, and every wait is bounded.
#
# A test file defines functions named t_<case> and ends with `e2e_main "$@"`. Run alone, it
# starts its own session; run by tests/e2e/run.sh, it reuses the runner's session.
# shellcheck shell=bash

E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
: "${E2E_RUN_DIR:=$E2E_ROOT/build/e2e-run}"
: "${E2E_BUILD_DIR:=$E2E_ROOT/build/mingw}"
: "${E2E_KEY_DELAY:=40}"   # ms between synthesized keys
E2E_RUN_DIR=$(realpath -m "$E2E_RUN_DIR")
E2E_BUILD_DIR=$(realpath -m "$E2E_BUILD_DIR")
E2E_PREFIX=$E2E_RUN_DIR/prefix
E2E_APP_DIR=$E2E_RUN_DIR/app
E2E_SESSION_PIDS=$E2E_RUN_DIR/session.pids
E2E_OWNS_SESSION=0

e2e_log() { printf 'e2e: %s\n' "$*" >&2; }

# Windows form of a Unix path (Wine maps / to drive Z:).
e2e_winpath() {
  local p
  p=$(realpath -m "$1")
  printf 'Z:%s' "${p//\//\\}"
}

# Milliseconds of a monotonic-enough wall clock, for comparing durations.
e2e_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

e2e_alive() { [[ -n "$1" ]] && kill -0 "$1" 2>/dev/null; }

# Polls a command until it succeeds; fails after TIMEOUT seconds.
e2e_wait_for() {
  local timeout=$1
  shift
  local deadline=$((SECONDS + timeout))
  while ! "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# Stops one process by PID: TERM, then KILL after a grace period; waits until it is gone.
e2e_stop_pid() {
  local pid=$1
  e2e_alive "$pid" || return 0
  kill -TERM "$pid" 2>/dev/null || true
  e2e_wait_for 3 bash -c "! kill -0 $pid 2>/dev/null" && return 0
  kill -KILL "$pid" 2>/dev/null || true
  e2e_wait_for 5 bash -c "! kill -0 $pid 2>/dev/null"
}

# PIDs of the Wine processes (programs, services, wineserver) of this session's prefix.
# The harness's own shells carry WINEPREFIX too, so only Wine executables count.
e2e_prefix_pids() {
  local env_file pid exe
  for env_file in $(grep -lszxF "WINEPREFIX=$E2E_PREFIX" /proc/[0-9]*/environ); do
    pid=${env_file#/proc/}
    pid=${pid%/environ}
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
    [[ "${exe##*/}" == wine* ]] && echo "$pid"
  done
  return 0
}

# Programs of ours (kavri.exe, the test application) still running in the prefix.
e2e_app_pids() {
  local pid
  for pid in $(e2e_prefix_pids); do
    if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qiE 'kavri(_testapp)?\.exe'; then
      echo "$pid"
    fi
  done
  return 0
}

# ---------------------------------------------------------------- session

# Runs a Wine program in the foreground for at most SECONDS. Wine programs never inherit
# the run directory's lock (descriptor 9): a stray one would otherwise hold it.
e2e_wine_bounded() {
  local seconds=$1
  shift
  timeout "$seconds" wine "$@" 9>&-
}

e2e_setup_env() {
  export WINEPREFIX=$E2E_PREFIX WINEARCH=win64 WINEDEBUG=-all LC_ALL=C.UTF-8
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}

e2e_start_xvfb() {
  local numfile=$E2E_RUN_DIR/display.num
  rm -f "$numfile"
  # -displayfd lets the server pick a free display number and tell us which.
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$numfile" 9>&- \
    >"$E2E_RUN_DIR/xvfb.log" 2>&1 &
  local pid=$!
  echo "$pid" >>"$E2E_SESSION_PIDS"
  if ! e2e_wait_for 10 test -s "$numfile"; then
    e2e_log "Xvfb did not start (see $E2E_RUN_DIR/xvfb.log)"
    return 1
  fi
  export DISPLAY=":$(tr -dc 0-9 <"$numfile")"
  e2e_wait_for 10 xdpyinfo || { e2e_log "display $DISPLAY does not answer"; return 1; }
  export E2E_XVFB_PID=$pid
}

# Once per run directory: a fresh prefix with the crash dialog off and Chinese font links.
e2e_prepare_prefix() {
  [[ -f "$E2E_PREFIX/.kavri-prepared" ]] && return 0
  e2e_log "preparing Wine prefix $E2E_PREFIX"
  rm -rf "$E2E_PREFIX"
  e2e_create_prefix >>"$E2E_RUN_DIR/wine.log" 2>&1 && touch "$E2E_PREFIX/.kavri-prepared"
}

e2e_create_prefix() {
  timeout 180 wineboot --init 9>&- || return 1
  local reg=(e2e_wine_bounded 60 reg add)
  "${reg[@]}" 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f || return 1
  local font
  # The installer's pages ask for 宋体 (SimSun), which Wine lacks: without a stand-in their
  # Chinese shows as boxes in the screenshots.
  for font in 'Microsoft YaHei' SimSun NSimSun '宋体'; do
    "${reg[@]}" 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /t REG_SZ \
      /d 'WenQuanYi Micro Hei' /f || return 1
  done
  for font in Tahoma 'MS Shell Dlg' 'MS Shell Dlg 2' 'Segoe UI' 'Microsoft Sans Serif'; do
    "${reg[@]}" 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
      /v "$font" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f || return 1
  done
  timeout 60 wineserver -w 9>&-
}

# Copies the built programs beside a link to the repository's data directory.
e2e_install_app() {
  local exe
  mkdir -p "$E2E_APP_DIR"
  for exe in src/win/kavri.exe tests/e2e/testapp/kavri_testapp.exe; do
    if [[ ! -f "$E2E_BUILD_DIR/$exe" ]]; then
      e2e_log "missing $E2E_BUILD_DIR/$exe: build the mingw preset first"
      return 1
    fi
    cp -f "$E2E_BUILD_DIR/$exe" "$E2E_APP_DIR/"
  done
  ln -sfn "$E2E_ROOT/data" "$E2E_APP_DIR/data"
}

# Stops what an earlier run in this directory may have left behind after being killed hard.
e2e_reap_stale() {
  local pid
  if [[ -f "$E2E_SESSION_PIDS" ]]; then
    while read -r pid; do
      # Only a process that is still an Xvfb of ours: its output goes to this run's log.
      if [[ -n "$pid" && "$(readlink "/proc/$pid/fd/1" 2>/dev/null)" == "$E2E_RUN_DIR/xvfb.log" ]]; then
        e2e_stop_pid "$pid"
      fi
    done <"$E2E_SESSION_PIDS"
  fi
  : >"$E2E_SESSION_PIDS"
  if [[ -d "$E2E_PREFIX" ]]; then
    timeout 20 wineserver -k >/dev/null 2>&1 9>&- || true
    for pid in $(e2e_prefix_pids); do e2e_stop_pid "$pid"; done
  fi
}

e2e_session_start() {
  mkdir -p "$E2E_RUN_DIR"
  exec 9>"$E2E_RUN_DIR/.lock"
  if ! flock -w 300 9; then
    e2e_log "run directory $E2E_RUN_DIR is busy"
    return 1
  fi
  E2E_OWNS_SESSION=1
  trap e2e_on_exit EXIT
  trap 'exit 130' INT TERM
  e2e_setup_env
  e2e_reap_stale
  if [[ "${E2E_USE_DISPLAY:-0}" == 1 && -n "${DISPLAY:-}" ]]; then
    e2e_log "using display $DISPLAY"
  else
    e2e_start_xvfb || return 1
  fi
  e2e_prepare_prefix || { e2e_log "Wine prefix preparation failed (see $E2E_RUN_DIR/wine.log)"; return 1; }
  e2e_install_app || return 1
  # A persistent server makes each program start in a fraction of a second.
  timeout 20 wineserver -p >/dev/null 2>&1 9>&- || true
  e2e_testapp --has-class=kavri_e2e_warmup >/dev/null 2>&1 || true
  mkdir -p "$E2E_RUN_DIR/shots" "$E2E_RUN_DIR/cases"
  export E2E_SESSION=1 DISPLAY E2E_RUN_DIR E2E_BUILD_DIR
}

e2e_on_exit() {
  local rc=$?
  e2e_session_stop || rc=1
  exit $rc
}

# Ends Wine, then the display; fails when anything of the session survived.
e2e_session_stop() {
  [[ "$E2E_OWNS_SESSION" == 1 ]] || return 0
  E2E_OWNS_SESSION=0
  trap - EXIT INT TERM
  local pid left rc=0
  timeout 20 wineserver -k >/dev/null 2>&1 9>&- || true
  timeout 20 wineserver -w >/dev/null 2>&1 9>&- || true
  for pid in $(e2e_prefix_pids); do e2e_stop_pid "$pid"; done
  if [[ -f "$E2E_SESSION_PIDS" ]]; then
    while read -r pid; do e2e_stop_pid "$pid"; done <"$E2E_SESSION_PIDS"
    : >"$E2E_SESSION_PIDS"
  fi
  left=$(e2e_prefix_pids | tr '\n' ' ')
  if [[ -n "$left" ]] || e2e_alive "${E2E_XVFB_PID:-}"; then
    e2e_log "processes left running after the session: $left ${E2E_XVFB_PID:-}"
    rc=1
  fi
  flock -u 9 2>/dev/null || true
  return $rc
}

# ---------------------------------------------------------------- per-case helpers

# Records a PID so that the case's cleanup stops it even when the case fails.
e2e_track() { echo "$1" >>"$E2E_CASE_DIR/pids"; }

# Runs the test application in one of its probe modes (synchronous, bounded).
e2e_testapp() { e2e_wine_bounded 20 "$E2E_APP_DIR/kavri_testapp.exe" "$@"; }

e2e_has_class() { e2e_testapp --has-class="$1" >/dev/null 2>&1; }

# Texts of the child windows of the top-level window TITLE (optionally of CLASS).
e2e_window_text() {
  local args=(--window-text="$1")
  [[ -n "${2:-}" ]] && args+=(--class="$2")
  e2e_testapp "${args[@]}" 2>/dev/null | tr -d '\r'
}

# Starts kavri.exe in the background with its user data inside the case directory; the
# user directory option goes last because its value runs to the end of the command line.
# Sets KAVRI_PID. Waits for the main window unless E2E_NO_WAIT=1.
e2e_start_kavri() {
  mkdir -p "$E2E_CASE_DIR/user"
  # The first-run welcome would take the focus from the window under test; only the tests
  # of the welcome itself (E2E_WELCOME=1) let it appear.
  [[ "${E2E_WELCOME:-0}" == 1 ]] || : >"$E2E_CASE_DIR/user/welcome_done"
  wine "$E2E_APP_DIR/kavri.exe" "$@" "--userdir=$(e2e_winpath "$E2E_CASE_DIR/user")" \
    >>"$E2E_CASE_DIR/kavri.log" 2>&1 9>&- &
  KAVRI_PID=$!
  e2e_track "$KAVRI_PID"
  [[ "${E2E_NO_WAIT:-0}" == 1 ]] && return 0
  e2e_wait_for 30 e2e_has_class kavri_main || { e2e_log "kavri_main window did not appear"; return 1; }
}

# Runs kavri.exe in the foreground, bounded by TIMEOUT seconds; returns its exit code.
e2e_run_kavri() {
  local timeout=$1
  shift
  e2e_wine_bounded "$timeout" "$E2E_APP_DIR/kavri.exe" "$@" >>"$E2E_CASE_DIR/kavri.log" 2>&1
}

# Starts the test application; sets TESTAPP_PID and TESTAPP_WIN (its X window).
e2e_start_testapp() {
  E2E_TEXT_FILE=$E2E_CASE_DIR/text.txt
  E2E_CARET_FILE=$E2E_CASE_DIR/caret.txt
  rm -f "$E2E_TEXT_FILE" "$E2E_CARET_FILE"
  wine "$E2E_APP_DIR/kavri_testapp.exe" "--text-file=$(e2e_winpath "$E2E_TEXT_FILE")" \
    "--caret-file=$(e2e_winpath "$E2E_CARET_FILE")" >>"$E2E_CASE_DIR/testapp.log" 2>&1 9>&- &
  TESTAPP_PID=$!
  e2e_track "$TESTAPP_PID"
  TESTAPP_WIN=$(e2e_find_window '^kavri-testapp$' 20) || { e2e_log "test application window did not appear"; return 1; }
  e2e_wait_for 10 test -f "$E2E_TEXT_FILE" || { e2e_log "test application wrote no text file"; return 1; }
}

# First visible X window whose name matches REGEX, within TIMEOUT seconds. Each search is
# tried afresh rather than left to wait with --sync: this xdotool ends with a BadWindow error
# when any window (one of the case before, say) is destroyed while it walks the tree, and a
# single waiting search would then give up at once.
e2e_find_window() {
  local regex=$1 timeout=${2:-10} deadline win
  deadline=$((SECONDS + timeout))
  while :; do
    win=$(timeout 5 xdotool search --onlyvisible --name "$regex" 2>/dev/null | head -n 1)
    [[ -n "$win" ]] && { echo "$win"; return 0; }
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# Gives WIN the keyboard focus (there is no window manager) and checks that it has it.
e2e_focus() {
  local win=$1 try
  for try in 1 2 3 4 5; do
    timeout 5 xdotool windowfocus --sync "$win" 2>/dev/null || true
    [[ "$(timeout 5 xdotool getwindowfocus 2>/dev/null)" == "$win" ]] && return 0
    sleep 0.2
  done
  e2e_log "could not focus window $win"
  return 1
}

# Types TEXT (letters, digits, punctuation) into the focused window.
e2e_type() { timeout 60 xdotool type --delay "$E2E_KEY_DELAY" -- "$1"; }

# Presses keys or combinations, e.g. e2e_key shift+a ctrl+a BackSpace space.
e2e_key() { timeout 60 xdotool key --delay "$E2E_KEY_DELAY" -- "$@"; }

# Current text of the test application's EDIT control (UTF-8).
e2e_text() { cat "$E2E_TEXT_FILE" 2>/dev/null; }

# Caret rectangle of the test application in screen pixels: "left top right bottom".
e2e_caret() { cat "$E2E_CARET_FILE" 2>/dev/null; }

# Geometry of the visible candidate window (ours has no title), "x y w h"; fails when none is shown.
cand_geometry() {
  local w
  for w in $(timeout 5 xdotool search --onlyvisible --class '^kavri\.exe$' 2>/dev/null); do
    [[ -z "$(timeout 5 xdotool getwindowname "$w" 2>/dev/null)" ]] || continue
    timeout 5 xwininfo -id "$w" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
      /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
    return 0
  done
  return 1
}

# Waits until the test application holds exactly EXPECTED.
e2e_wait_text() {
  local expected=$1 timeout=${2:-15}
  if ! e2e_wait_for "$timeout" e2e_text_is "$expected"; then
    e2e_log "text: expected '$expected', got '$(e2e_text)'"
    return 1
  fi
}
e2e_text_is() { [[ "$(e2e_text)" == "$1" ]]; }

# Saves a PNG of the whole screen under the run directory; prints its path.
e2e_screenshot() {
  local out=$E2E_RUN_DIR/shots/$1.png
  mkdir -p "$(dirname "$out")"
  timeout 20 xwd -root -silent | timeout 20 convert xwd:- "png:$out" && echo "$out"
}

# Waits until process PID has ended (TIMEOUT seconds); fails if it is still running.
e2e_wait_gone() { e2e_wait_for "${2:-5}" bash -c "! kill -0 $1 2>/dev/null"; }

e2e_fail() {
  e2e_log "FAILED: $*"
  return 1
}

e2e_assert_eq() {
  [[ "$1" == "$2" ]] || e2e_fail "${3:-value}: expected '$1', got '$2'"
}

# ---------------------------------------------------------------- running cases

# Stops what a case started. A program of ours that the case did not start itself (one
# that kavri.exe would have spawned, say) and that is still running fails the case.
e2e_case_cleanup() {
  local pid left=""
  if [[ -f "$E2E_CASE_DIR/pids" ]]; then
    while read -r pid; do e2e_stop_pid "$pid"; done <"$E2E_CASE_DIR/pids"
  fi
  for pid in $(e2e_app_pids); do
    left+=" $pid"
    e2e_stop_pid "$pid"
  done
  [[ -z "$left" ]] && return 0
  e2e_log "programs left running after the case:$left"
  return 1
}

e2e_record() {
  echo "$1 $2" >>"${E2E_RESULTS:-$E2E_RUN_DIR/results.txt}"
  printf '%s %s\n' "$1" "$2"
}

# Runs every t_* function of the calling test file in definition order, each in a subshell
# with errexit, then cleans up after it. Optional argument: a regex selecting cases.
e2e_main() {
  local file=${BASH_SOURCE[1]} filter=${1:-} name fn rc start failed=0 passed=0
  name=$(basename "$file" .sh)
  if [[ "${E2E_SESSION:-0}" != 1 ]]; then
    export E2E_RESULTS=$E2E_RUN_DIR/results.txt
    mkdir -p "$E2E_RUN_DIR"
    : >"$E2E_RESULTS"
    e2e_session_start || { e2e_record FAIL "$name:session"; return 1; }
  fi
  for fn in $(grep -oE '^t_[A-Za-z0-9_]+\(\)' "$file" | tr -d '()'); do
    [[ -n "$filter" && ! "$fn" =~ $filter ]] && continue
    export E2E_CASE_DIR=$E2E_RUN_DIR/cases/$name.$fn
    rm -rf "$E2E_CASE_DIR"
    # A failure screenshot of an earlier run would mislead once the case passes.
    rm -f "$E2E_RUN_DIR/shots/$name.$fn.png"
    mkdir -p "$E2E_CASE_DIR"
    start=$SECONDS
    set +e
    (
      set -eu -o pipefail
      "$fn"
    )
    rc=$?
    if ((rc != 0)); then e2e_screenshot "$name.$fn" >/dev/null 2>&1; fi
    e2e_case_cleanup || rc=1
    if ((rc == 0)); then
      passed=$((passed + 1))
      e2e_record PASS "$name:$fn ($((SECONDS - start)) s)"
    else
      failed=$((failed + 1))
      e2e_record FAIL "$name:$fn (logs: $E2E_CASE_DIR)"
    fi
  done
  if [[ "$E2E_OWNS_SESSION" == 1 ]]; then
    e2e_session_stop || { failed=$((failed + 1)); e2e_record FAIL "$name:teardown"; }
    echo "$passed passed, $failed failed"
  fi
  ((failed == 0))
}

# ---------------------------------------------------------------- windows read back by id

# Runs tests/win's kavri_names_probe.exe (bounded): lines of a list box, a control's text
# or screen rectangle, in a top-level window found by class; and the clipboard.
e2e_probe() {
  e2e_wine_bounded 20 "$E2E_BUILD_DIR/tests/win/kavri_names_probe.exe" "$@" 2>/dev/null | tr -d '\r'
}

# Lines of list box ID in the window of CLASS.
e2e_list_lines() { e2e_probe --class="$1" --list="$2"; }

# Text of control ID (0: the title) in the window of CLASS.
e2e_control_text() { e2e_probe --class="$1" --text="$2"; }

# Clicks the middle of control ID of the window of CLASS with the mouse.
e2e_click_control() {
  local l t r b
  read -r l t r b <<<"$(e2e_probe --class="$1" --rect="$2")"
  [[ -n "$b" ]] || e2e_fail "no control $2 in a window of class $1"
  e2e_click_at $(((l + r) / 2)) $(((t + b) / 2))
}

# Clicks at X Y on the screen. A move onto the point where the pointer already is would wait
# for motion that never comes.
e2e_click_at() {
  local here
  here=$(timeout 5 xdotool getmouselocation | awk '{print $1, $2}')
  if [[ "$here" != "x:$1 y:$2" ]]; then timeout 5 xdotool mousemove --sync "$1" "$2"; fi
  timeout 5 xdotool click 1
}

# Puts TEXT (UTF-8) on the Windows clipboard; prints the clipboard's text.
# Under Wine the clipboard is now and then found empty right after it was set (its X
# selection changing hands as the setting process ends), so the text is set until it reads
# back.
e2e_clip_set() {
  local file=$E2E_CASE_DIR/clip.txt try
  printf '%s' "$1" >"$file"
  for try in 1 2 3 4 5; do
    e2e_probe --clip-set="$(e2e_winpath "$file")" &&
      [[ "$(e2e_clip_get)" == "$(cat "$file")" ]] && return 0
    sleep 0.3
  done
  e2e_log "the clipboard does not keep its text"
  return 1
}
e2e_clip_get() { e2e_probe --clip-get; }

# Sets the DPI that Wine gives programs (96 is the default) and restarts the Wine server
# so that the next program reads it.
e2e_set_log_pixels() {
  local key
  for key in 'HKCU\Control Panel\Desktop' \
    'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
    e2e_wine_bounded 30 reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  done
  timeout 20 wineserver -k >/dev/null 2>&1 9>&- || true
  timeout 20 wineserver -w >/dev/null 2>&1 9>&- || true
  timeout 20 wineserver -p >/dev/null 2>&1 9>&- || true
  e2e_testapp --has-class=kavri_e2e_warmup >/dev/null 2>&1 || true
}
