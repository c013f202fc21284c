# Driving Wine's tray window and kavri's tray menu with the mouse; test files source this
# after lib.sh. Wine draws the notification area as a separate "Wine System Tray" window;
# keyboard navigation of the menu does not work there, so a row is chosen with the mouse,
# and only once the menu highlights it.
# shellcheck shell=bash

# Menu rows below the point where the menu opens (Wine's default menu font at 96 DPI):
# 17 pixels an item, 7 a separator. Read by the test files that source this.
# shellcheck disable=SC2034
kTrayRowChinese=12
kTrayRowSimplified=36
kTrayRowTraditional=53
kTrayRowTw=70
kTrayRowHk=87
kTrayRowAutorun=111
kTrayRowSettings=128
kTrayRowAbout=196
kTrayRowUninstall=221
kTrayRowExit=239

tray_window() { e2e_find_window '^Wine System Tray$' 15; }

tray_visible() { timeout 5 xdotool search --onlyvisible --name '^Wine System Tray$' >/dev/null 2>&1; }

# "X Y" of the tray window's top left corner.
tray_origin() {
  local geometry
  geometry=$(timeout 5 xdotool getwindowgeometry --shell "$(tray_window)")
  printf '%s %s\n' "$(sed -n 's/^X=//p' <<<"$geometry")" "$(sed -n 's/^Y=//p' <<<"$geometry")"
}

# Something is drawn in the icon's place: its pixels are not all of one colour.
tray_icon_drawn() {
  local x y spread
  read -r x y <<<"$(tray_origin)"
  spread=$(timeout 20 xwd -root -silent |
    timeout 20 convert xwd:- -crop "16x16+$((x + 1))+$((y + 1))" -format '%[fx:int(1000*standard_deviation)]' info:)
  ((spread > 0))
}

# Mean level (0-255) of CHANNEL (r, g, b or all) in a strip across the menu at ROW pixels
# below the click point.
tray_menu_row_level() {
  local channel=${2:+.$2}
  timeout 20 xwd -root -silent |
    timeout 20 convert xwd:- -crop "140x1+$((MENU_X + 2))+$((MENU_Y + $1))" \
      -format "%[fx:int(255*mean$channel)]" info:
}

# The screen under a menu row below the tray window is light while the menu is drawn (the
# desktop is black).
tray_menu_shown() { (($(tray_menu_row_level $kTrayRowAutorun) > 128)); }

# A highlighted row is blue: little red, where the menu's grey-white has much.
tray_menu_row_lit() { (($(tray_menu_row_level "$1" r) < 128 && $(tray_menu_row_level "$1" b) > 128)); }

# Opens the menu with a click on the icon; sets MENU_X and MENU_Y to the click point. A
# click that the tray loses is repeated once nothing has opened for a while.
tray_open_menu() {
  local tray loc
  tray=$(tray_window) || e2e_fail "no tray window"
  for _ in 1 2 3; do
    # A --sync move to where the pointer already is waits for a motion that never comes:
    # the pointer leaves the icon's middle first.
    timeout 5 xdotool mousemove --window "$tray" 1 1
    timeout 5 xdotool mousemove --sync --window "$tray" 8 8 click 1 || e2e_fail "could not click the tray"
    loc=$(timeout 5 xdotool getmouselocation --shell)
    MENU_X=$(sed -n 's/^X=//p' <<<"$loc")
    MENU_Y=$(sed -n 's/^Y=//p' <<<"$loc")
    e2e_wait_for 6 tray_menu_shown && return 0
  done
  e2e_fail "the menu did not open"
}

# Hovers the row until the menu highlights it, which shows that the menu follows the mouse,
# and only then clicks; a click that comes earlier can be lost.
tray_choose_row() {
  tray_click_row "$1"
  e2e_wait_for 5 eval '! tray_menu_shown' || e2e_fail "the menu stayed open after the click"
}

# Hovers over menu row ROW until it is highlighted, then clicks it.
tray_click_row() {
  local row=$1
  for _ in 1 2 3 4 5; do
    timeout 5 xdotool mousemove --sync $((MENU_X + 40)) $((MENU_Y + row))
    e2e_wait_for 2 tray_menu_row_lit "$row" && break
    # Nudge the pointer: the menu only sees motion.
    timeout 5 xdotool mousemove --sync $((MENU_X + 60)) $((MENU_Y + row))
  done
  tray_menu_row_lit "$row" || e2e_fail "menu row $row is not highlighted under the mouse"
  timeout 5 xdotool click 1
}

# Starts kavri.exe once the tray is empty: the icon of a program killed at the end of an
# earlier case stays for about 2 s, in the place where ours would be clicked. Then waits
# for our icon; the main window comes after the dictionary, slow on a busy machine.
start_tray_kavri() {
  e2e_wait_for 15 eval '! tray_visible' || e2e_fail "the tray still shows an icon of an earlier program"
  E2E_NO_WAIT=1 e2e_start_kavri --minimized
  e2e_wait_for 45 e2e_has_class kavri_main || e2e_fail "kavri_main window did not appear"
  tray_window >/dev/null || e2e_fail "no tray window"
  e2e_wait_for 10 tray_icon_drawn || e2e_fail "no icon drawn in the tray"
}
