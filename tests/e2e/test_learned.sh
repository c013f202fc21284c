#!/usr/bin/env bash
# The learned-words window: it lists what typing taught, most used first with the count and
# the date of the last use; deleting a word takes it out of the candidates' orange at once
# and out of user_dict.txt, clearing asks first; the tray's exit keeps every learned word for
# the next start with "--learn".
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=tray_lib.sh
source "$(dirname "$0")/tray_lib.sh"
# shellcheck source=window_lib.sh
source "$(dirname "$0")/window_lib.sh"

kTitle='kavri 学习记录'

learn_list() { probe list "$kTitle" kavri_learn 2301; }
learn_status() { probe text "$kTitle" kavri_learn 2305; }
learn_heading() { probe text "$kTitle" kavri_learn 2306; }
status_is() { [[ "$(learn_status)" == "$1" ]]; }
dict_has() { grep -qF "$1" "$E2E_CASE_DIR/user/user_dict.txt" 2>/dev/null; }

# Wine's local time is the machine's, so the shell's date is the window's.
line() { printf '%s    %s    %s 次    最近 %s' "$1" "$2" "$3" "$(date +%F)"; }

type_words() {
  e2e_focus "$TESTAPP_WIN"
  local expected=""
  while (($#)); do
    e2e_type "$1 "
    expected+=$2
    e2e_wait_text "$expected"
    shift 2
  done
}

t_tray_entry_lists_deletes_one_and_clears_all() {
  start_kavri_tray
  e2e_start_testapp
  type_words nihao 你好 nihao 你好 zhongguo 中国
  tray_open_menu
  tray_open_window $kTrayRowLearned "$kTitle"
  e2e_assert_eq "$(line 你好 'ni hao' 2)"$'\n'"$(line 中国 'zhong guo' 1)" "$(learn_list)" "list"
  e2e_assert_eq '自学习词条（2 条，按学习次数排序；橙色候选就是它们）' "$(learn_heading)" "heading"
  e2e_screenshot learned.window >/dev/null

  local orange
  orange=$(orange_for nihao learned.orange_before)
  ((orange > 20)) || e2e_fail "the learned word is not orange before the deletion ($orange pixels)"

  win_click "$kTitle" kavri_learn 2302
  e2e_wait_for 10 status_is '先在列表里选中要删的记录（Ctrl/Shift 可多选）' ||
    e2e_fail "no hint without a selection: '$(learn_status)'"
  win_click "$kTitle" kavri_learn 2301 0
  e2e_wait_for 5 eval '[[ "$(probe selected "$kTitle" kavri_learn 2301)" == 0 ]]' ||
    e2e_fail "the first line was not selected"
  win_click "$kTitle" kavri_learn 2302
  e2e_wait_for 10 status_is '已删除 1 条学习记录' || e2e_fail "status after deleting: '$(learn_status)'"
  e2e_assert_eq "$(line 中国 'zhong guo' 1)" "$(learn_list)" "list after deleting"
  e2e_wait_for 10 eval '! dict_has 你好 && dict_has 中国' ||
    e2e_fail "user_dict.txt after deleting: '$(cat "$E2E_CASE_DIR/user/user_dict.txt" 2>/dev/null)'"
  orange=$(orange_for nihao learned.orange_after)
  ((orange < 5)) || e2e_fail "the deleted word is still orange ($orange pixels)"

  win_click "$kTitle" kavri_learn 2303
  msgbox_wait
  local question
  question=$(msgbox_text)
  [[ "$question" == *'清空全部 1 条学习记录？'*'名单和系统词库不受影响'* ]] || e2e_fail "question: '$question'"
  msgbox_shot learned.clear_question
  msgbox_answer $kIdYes
  e2e_wait_for 10 status_is '已清空 1 条学习记录' || e2e_fail "status after clearing: '$(learn_status)'"
  e2e_assert_eq '' "$(learn_list)" "list after clearing"
  e2e_assert_eq '自学习词条（0 条，按学习次数排序；橙色候选就是它们）' "$(learn_heading)" "heading"
  e2e_wait_for 10 eval '! dict_has 中国' || e2e_fail "user_dict.txt still holds 中国"

  # Clearing an empty list asks nothing; Esc closes the window.
  win_click "$kTitle" kavri_learn 2303
  sleep 1
  ! e2e_find_window '^kavri$' 1 >/dev/null || e2e_fail "a question for an empty list"
  win_focus "$kTitle"
  e2e_key Escape
  e2e_wait_for 10 eval '! e2e_find_window "^$kTitle\$" 1' || e2e_fail "Esc did not close the window"
}

t_learn_option_shows_the_words_the_tray_exit_kept() {
  start_kavri_tray
  e2e_start_testapp
  type_words nihao 你好 zhongguo 中国 zhongguo 中国
  tray_open_menu
  tray_choose_row $kTrayRowExit
  e2e_wait_gone "$KAVRI_PID" 15 || e2e_fail "kavri.exe still running after the exit"

  E2E_OPENS=$kTitle start_kavri_tray --learn
  e2e_assert_eq "$(line 中国 'zhong guo' 2)"$'\n'"$(line 你好 'ni hao' 1)" "$(learn_list)" "list"
  e2e_assert_eq '按住 Ctrl 或 Shift 点选多条可一起删除；输入时也可以按 Delete 进入删除模式直接删。' "$(learn_status)" "status"
  e2e_screenshot learned.option >/dev/null

  # The tray entry brings the open window back instead of a second one.
  tray_open_menu
  tray_choose_row $kTrayRowLearned
  sleep 1
  e2e_assert_eq 1 "$(win_count "$kTitle")" "learned-words windows"
}

# A learned sentence longer than the list is wide: the list scrolls sideways to its end.
t_long_entries_scroll_sideways() {
  start_kavri_tray
  e2e_start_testapp
  type_words jintiantianqihenhaowomenyiqiquchifanranhouqukandianying \
    今天天气很好我们一起去吃饭然后去看电影
  tray_open_menu
  tray_open_window $kTrayRowLearned "$kTitle"
  local extent client
  read -r extent client <<<"$(probe hextent "$kTitle" kavri_learn 2301)"
  ((extent > client)) || e2e_fail "scroll width $extent within the list's $client px"
  e2e_screenshot learned.long >/dev/null
}

e2e_main "$@"
