#!/usr/bin/env bash
# The user-data-directory window: a folder typed with an environment variable is written to
# kavri_userdir.txt as typed, the user files are copied there and kavri restarts from it with
# every learned word; a folder inside the current one is refused; a folder that already has a
# user dictionary keeps it and gets the current words merged in; a dictionary held by
# another program is not moved; "恢复默认" removes the pointer file.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=tray_lib.sh
source "$(dirname "$0")/tray_lib.sh"
# shellcheck source=window_lib.sh
source "$(dirname "$0")/window_lib.sh"

kTitle='kavri 用户数据目录（同步盘）'
kPointer=$E2E_APP_DIR/kavri_userdir.txt

ud_text() { probe text "$kTitle" kavri_userdir "$1"; }
ud_status_is() { [[ "$(ud_text 2509)" == "$1" ]]; }
ud_box_is() { [[ "$(ud_text 2502)" == "$1" ]]; }

# Replaces the folder box's text by TEXT, typed in English mode (a Shift tap before).
ud_enter() {
  win_focus "$kTitle"
  win_click "$kTitle" kavri_userdir 2502
  e2e_key End shift+Home BackSpace
  e2e_type "$1"
  e2e_wait_for 5 ud_box_is "$1" || e2e_fail "folder box holds '$(ud_text 2502)'"
}

# The pointer file is beside the shared kavri.exe: no case leaves one behind.
ud_case_start() {
  rm -f "$kPointer"
  trap 'rm -f "$kPointer"' EXIT
}

# The kavri.exe that the restart started: its PID in NEW_PID, once the old one is gone and
# the new one has its main window.
wait_restarted() {
  e2e_wait_gone "$KAVRI_PID" 20 || e2e_fail "the old kavri.exe did not end"
  e2e_wait_for 30 eval '[[ -n "$(e2e_app_pids_but "$KAVRI_PID" "$TESTAPP_PID")" ]]' ||
    e2e_fail "no new kavri.exe"
  NEW_PID=$(e2e_app_pids_but "$KAVRI_PID" "$TESTAPP_PID")
  e2e_track "$NEW_PID"
  e2e_wait_for 30 e2e_has_class kavri_main || e2e_fail "the new kavri.exe has no main window"
  e2e_wait_for 10 tray_icon_drawn || e2e_fail "the new kavri.exe has no tray icon"
  e2e_log "new kavri.exe ready $(($(e2e_ms) - RESTART_FROM)) ms after the answer"
}

e2e_app_pids_but() {
  local pid
  for pid in $(e2e_app_pids); do
    [[ " $* " == *" $pid "* ]] || echo "$pid"
  done
}

quit_restarted() {
  e2e_run_kavri 20 --quit || e2e_fail "--quit did not end the new kavri.exe"
  e2e_wait_gone "$NEW_PID" 15 || e2e_fail "the new kavri.exe is still running"
}

t_move_with_variable_restarts_from_new_folder_then_default() {
  ud_case_start
  export E2E_SYNC_ROOT
  E2E_SYNC_ROOT=$(e2e_winpath "$E2E_CASE_DIR/sync")
  local target=$E2E_CASE_DIR/sync/kavri/data
  start_kavri_tray
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
  e2e_type "nihao "
  e2e_wait_text 你好

  tray_open_menu
  tray_open_window $kTrayRowUserDir "$kTitle"
  e2e_assert_eq "$(e2e_winpath "$E2E_CASE_DIR/user")" "$(ud_text 2501)" "current folder"
  e2e_assert_eq 1 "$(probe checked "$kTitle" kavri_userdir 2504)" "migration box"
  win_focus "$kTitle"
  e2e_key shift  # English mode: the path's letters go to the box, not into a composition
  local typed=' "%E2E_SYNC_ROOT%\kavri\data\" '
  ud_enter "$typed"
  e2e_screenshot userdir.window >/dev/null
  win_click "$kTitle" kavri_userdir 2506
  msgbox_wait
  local question
  question=$(msgbox_text)
  [[ "$question" == *'已保存，已迁移 3 个文件。'*'立即重启吗？'* ]] || e2e_fail "question: '$question'"
  msgbox_shot userdir.question
  e2e_assert_eq '%E2E_SYNC_ROOT%\kavri\data\' "$(cat "$kPointer")" "pointer file"
  [[ "$(tail -c 1 "$kPointer" | od -An -c | tr -d ' ')" == '\' ]] || e2e_fail "pointer file ends in a line break"
  RESTART_FROM=$(e2e_ms)
  msgbox_answer $kIdYes
  wait_restarted

  grep -qF $'你好\tni hao\t' "$target/user_dict.txt" || e2e_fail "user_dict.txt not moved"
  [[ -f "$target/settings.ini" && -f "$target/welcome_done" ]] || e2e_fail "files in the new folder: $(ls "$target")"
  local orange
  orange=$(orange_for nihao userdir.learned_after_restart)
  ((orange > 20)) || e2e_fail "the learned word is not offered after the restart ($orange pixels)"

  tray_open_menu
  tray_open_window $kTrayRowUserDir "$kTitle"
  e2e_assert_eq "$(e2e_winpath "$target")" "$(ud_text 2501)" "folder of the new kavri.exe"
  win_click "$kTitle" kavri_userdir 2507
  msgbox_wait
  [[ "$(msgbox_text)" == *'已恢复默认（exe目录\user）。'* ]] || e2e_fail "restore question: '$(msgbox_text)'"
  msgbox_answer $kIdNo
  e2e_wait_for 10 ud_status_is '已恢复默认，重启 kavri 后生效' || e2e_fail "status: '$(ud_text 2509)'"
  [[ ! -e "$kPointer" ]] || e2e_fail "the pointer file is still there"
  win_click "$kTitle" kavri_userdir 2507
  e2e_wait_for 10 ud_status_is '当前没有自定义目录（kavri_userdir.txt 不存在或不可删）' ||
    e2e_fail "status without a pointer file: '$(ud_text 2509)'"
  quit_restarted
}

t_nested_folder_refused_and_existing_dictionary_kept_and_merged() {
  ud_case_start
  local other=$E2E_CASE_DIR/other
  mkdir -p "$other"
  printf '中国\tzhong guo\t4\t0\t3\t0\n' >"$other/user_dict.txt"
  E2E_NO_WAIT=1 e2e_start_kavri --minimized --userdir
  e2e_wait_for 45 e2e_has_class kavri_main || e2e_fail "kavri_main window did not appear"
  win_park "$kTitle" 30
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
  e2e_type "nihao "
  e2e_wait_text 你好

  win_focus "$kTitle"
  e2e_key shift
  local current
  current=$(e2e_winpath "$E2E_CASE_DIR/user")
  ud_enter "$current\\sync"
  win_click "$kTitle" kavri_userdir 2506
  e2e_wait_for 10 ud_status_is '新目录不能是当前目录的子目录/父目录（迁移会嵌套或散落数据），请选一个平行的文件夹' ||
    e2e_fail "nested folder: '$(ud_text 2509)'"
  [[ ! -e "$kPointer" ]] || e2e_fail "a pointer file for a refused folder"
  e2e_screenshot userdir.nested >/dev/null
  # The same folder spelled through ".." and through a link to it is still inside.
  ln -s "$E2E_CASE_DIR/user" "$E2E_CASE_DIR/link"
  local spelled
  for spelled in "$(e2e_winpath "$other")\\..\\user\\x" "$(e2e_winpath "$E2E_CASE_DIR/link")\\y"; do
    ud_enter "$spelled"
    win_click "$kTitle" kavri_userdir 2506
    # The status already shows the refusal: an accepted folder would write the pointer file
    # and ask to restart instead.
    sleep 2
    [[ ! -e "$kPointer" ]] || e2e_fail "a pointer file for '$spelled'"
    [[ "$(ud_text 2509)" == 新目录不能是当前目录的子目录* ]] ||
      e2e_fail "nested folder '$spelled': '$(ud_text 2509)'"
  done

  ud_enter "$(e2e_winpath "$other")"
  win_click "$kTitle" kavri_userdir 2506
  msgbox_wait
  local question
  question=$(msgbox_text)
  [[ "$question" == *'已迁移 3 个文件'*'user_dict-moved.txt'* ]] || e2e_fail "question: '$question'"
  msgbox_shot userdir.conflict_question
  RESTART_FROM=$(e2e_ms)
  msgbox_answer $kIdYes
  wait_restarted

  e2e_wait_for 15 test -f "$other/sync_merge.log" || e2e_fail "no merge at the start from the folder"
  grep -qF $'中国\tzhong guo\t4' "$other/user_dict.txt" || e2e_fail "the folder's own word was lost"
  grep -qF $'你好\tni hao\t' "$other/user_dict.txt" || e2e_fail "the moved word was not merged"
  [[ ! -e "$other/user_dict-moved.txt" ]] || e2e_fail "the conflict copy stayed after the merge"
  quit_restarted
}

# A dictionary that a synchronisation client holds cannot take the latest words: copying the
# stale file would lose them, so nothing is moved and the pointer file is not written.
t_held_dictionary_is_neither_moved_nor_pointed_at() {
  ud_case_start
  local holder=$E2E_BUILD_DIR/tests/win/kavri_hold_file.exe other=$E2E_CASE_DIR/other
  mkdir -p "$E2E_CASE_DIR/user" "$other"
  printf '我们\two men\t5\t0\t3\t0\n' >"$E2E_CASE_DIR/user/user_dict.txt"
  E2E_NO_WAIT=1 e2e_start_kavri --minimized --userdir
  e2e_wait_for 45 e2e_has_class kavri_main || e2e_fail "kavri_main window did not appear"
  win_park "$kTitle" 30
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
  e2e_type "nihao "
  e2e_wait_text 你好

  wine "$holder" "$(e2e_winpath "$E2E_CASE_DIR/user/user_dict.txt")" 40 >"$E2E_CASE_DIR/holder.log" 2>&1 9>&- &
  e2e_track $!
  e2e_wait_for 20 grep -q held "$E2E_CASE_DIR/holder.log" || e2e_fail "the holder could not open the file"
  win_focus "$kTitle"
  e2e_key shift
  ud_enter "$(e2e_winpath "$other")"
  win_click "$kTitle" kavri_userdir 2506
  e2e_wait_for 15 ud_status_is '当前的学习记录没能写盘（文件被占用？），未迁移也未保存，请稍后再试' ||
    e2e_fail "status with the dictionary held: '$(ud_text 2509)'"
  [[ ! -e "$kPointer" ]] || e2e_fail "a pointer file although nothing was moved"
  [[ -z "$(ls -A "$other")" ]] || e2e_fail "files moved: $(ls "$other")"
  e2e_screenshot userdir.held >/dev/null
}

e2e_main "$@"
