# Reading and driving kavri's management windows and its message boxes under Wine; test
# files source this after lib.sh and tray_lib.sh. Controls are read with the probe program
# (list box lines, status texts) and clicked with the mouse where the probe finds them.
# shellcheck shell=bash

# Menu rows of the two management windows below the click point (see tray_lib.sh).
# shellcheck disable=SC2034
kTrayRowLearned=162
kTrayRowUserDir=179
kIdYes=6
kIdNo=7

# kavri_window_probe ACTION TITLE CLASS ID [ARG]: see tests/win/window_probe.cpp.
probe() {
  e2e_wine_bounded 20 "$E2E_BUILD_DIR/tests/win/kavri_window_probe.exe" "$@" 2>/dev/null | tr -d '\r'
}

# Clicks the middle of control ID of window TITLE (of CLASS), or of line ITEM of a list box.
win_click() {
  local rect l t r b
  rect=$(probe rect "$1" "$2" "$3" ${4:+"$4"}) || e2e_fail "no control $3 in '$1'"
  read -r l t r b <<<"$rect"
  # No --sync: it would wait forever when the pointer is already there.
  timeout 5 xdotool mousemove $(((l + r) / 2)) $(((t + b) / 2)) sleep 0.2 click 1
}

# Gives the keyboard focus to the visible window titled TITLE.
win_focus() {
  local win
  win=$(e2e_find_window "^$1\$" 15) || e2e_fail "no window '$1'"
  e2e_focus "$win"
}

# Waits for the window titled TITLE and moves it off the top left corner, where the windows
# open without a window manager: there they would hide the tray and its menu.
win_park() {
  local win
  win=$(e2e_find_window "^$1\$" "${2:-15}") || e2e_fail "no window '$1'"
  timeout 5 xdotool windowmove --sync "$win" 500 290 || e2e_fail "could not move '$1'"
}

# Chooses the menu row that opens the window titled TITLE, as tray_choose_row does, and parks
# the window before checking that the menu closed (the window opens where the menu was).
tray_open_window() {
  local row=$1 title=$2
  tray_click_row "$row"
  win_park "$title"
  e2e_wait_for 5 eval '! tray_menu_shown' || e2e_fail "the menu stayed open after the click"
}

win_count() { timeout 5 xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }

# The message box of caption "kavri": its text, waiting for it, answering it.
msgbox_text() { e2e_window_text kavri '#32770'; }
msgbox_wait() { e2e_wait_for "${1:-15}" e2e_find_window '^kavri$' 1 || e2e_fail "no message box"; }
# A screenshot NAME once the box has had time to paint.
msgbox_shot() {
  sleep 0.5
  e2e_screenshot "$1" >/dev/null
}
msgbox_answer() {
  probe command kavri '#32770' "$1" >/dev/null || e2e_fail "no message box to answer"
  e2e_wait_for 10 eval '! e2e_find_window "^kavri$" 1' || e2e_fail "the message box stayed"
}

# Starts kavri.exe (with ARGS) once the tray is empty (the icon of a program stopped in an
# earlier case lingers for about 2 s where ours would be clicked) and waits for its icon.
# With E2E_OPENS=TITLE, the window that the options open is parked first.
start_kavri_tray() {
  e2e_wait_for 15 tray_empty || e2e_fail "the tray still shows an icon of an earlier program"
  E2E_NO_WAIT=1 e2e_start_kavri --minimized "$@"
  e2e_wait_for 45 e2e_has_class kavri_main || e2e_fail "kavri_main window did not appear"
  if [[ -n "${E2E_OPENS:-}" ]]; then win_park "$E2E_OPENS" 30; fi
  tray_window >/dev/null || e2e_fail "no tray window"
  e2e_wait_for 10 tray_icon_drawn || e2e_fail "no icon drawn in the tray"
}

# Pixels of COLOUR inside the candidate window of screenshot SHOT.
cand_pixels() {
  local shot=$1 colour=$2 x y w h
  read -r x y w h <<<"$(cand_geometry)"
  timeout 20 convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage -fuzz 12% \
    -fill white +opaque "$colour" -fill black -opaque "$colour" -negate -alpha off \
    -format '%[fx:round(mean*w*h)]' info:
}

# The candidate window has been painted: mostly its white background.
cand_painted() {
  local shot x y w h
  shot=$(e2e_screenshot "$1")
  read -r x y w h <<<"$(cand_geometry)"
  (($(cand_pixels "$shot" white) * 2 > w * h))
}

# Makes the test application the foreground window again with a click low in its edit box
# (the caret goes to the end of the text). Without a window manager, X focus alone does not
# take the foreground away from another program's window that had it.
testapp_activate() {
  local geometry x y w h
  geometry=$(timeout 5 xdotool getwindowgeometry --shell "$TESTAPP_WIN")
  x=$(sed -n 's/^X=//p' <<<"$geometry")
  y=$(sed -n 's/^Y=//p' <<<"$geometry")
  w=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
  h=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
  timeout 5 xdotool mousemove --sync $((x + w / 3)) $((y + h - 20)) click 1
  e2e_focus "$TESTAPP_WIN"
}

# Types PINYIN into the test application and prints how many pixels of the learned words'
# orange its candidate window shows (screenshot NAME); cancels the composition afterwards.
orange_for() {
  testapp_activate
  e2e_type "$1"
  e2e_wait_for 5 cand_geometry || e2e_fail "no candidate window for $1"
  sleep 0.3  # the last key may still move it
  e2e_wait_for 5 cand_painted "$2" || e2e_fail "candidate window for $1 not painted"
  cand_pixels "$E2E_RUN_DIR/shots/$2.png" 'rgb(191,87,0)'
  e2e_key Escape
  e2e_wait_for 5 eval '! cand_geometry' || e2e_fail "candidate window stayed after Esc"
}
