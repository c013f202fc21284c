# Driving Wine's tray window and kavri's tray menu with the mouse; test files source this
# after lib.sh. Wine draws the notification area as a separate "Wine System Tray" window;
# keyboard navigation of the menu does not work there, so a row is chosen with the mouse,
# and only once the menu highlights it.
# shellcheck shell=bash

# Menu rows below the top left corner of the menu's frame (Wine's default menu font at 96
# DPI): 17 pixels an item, 7 a separator. Read by the test files that source this.
# shellcheck disable=SC2034
kTrayRowChinese=12
kTrayRowSimplified=36
kTrayRowTraditional=53
kTrayRowTw=70
kTrayRowHk=87
kTrayRowAutorun=111
kTrayRowSettings=128
kTrayRowNames=145
kTrayRowAbout=196
kTrayRowUninstall=221
kTrayRowExit=239

# The grey level of the one-pixel frame Wine draws around a menu, and the least length of its top
# and left edges (the menu is far larger; the separators inside it touch neither edge).
kTrayMenuGrey=166
kTrayMenuEdge=100

# Milliseconds between two clicks on the icon. Wine's tray takes a click that comes within
# the double-click time (500 ms) of the one before, at the same place, for a double click,
# even when a click on the menu came between them (that one goes to kavri, which the tray
# never sees), and a double click opens the names window instead of the menu.
kTrayClickGap=800

tray_window() { e2e_find_window '^Wine System Tray$' 15; }

tray_visible() { timeout 5 xdotool search --onlyvisible --name '^Wine System Tray$' >/dev/null 2>&1; }

# No tray window is shown, and the search said so without an error: a search that ends
# with BadWindow (a window of the case before destroyed while it walks the tree) finds
# nothing too, while the icon of that case's program still lingers where ours would be.
tray_empty() {
  local out
  out=$(timeout 5 xdotool search --onlyvisible --name '^Wine System Tray$' 2>&1)
  [[ $? == 1 && -z "$out" ]]
}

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

# "X Y" of the top left corner of the menu frame on screen nearest to the point X Y: the
# menu is found where it is drawn, whether it opened at the click, above it or (the tray's
# message handled late) where the pointer was by then. Fails when no menu is drawn.
tray_menu_frame() {
  # In the grey levels of the screen, f holds the frame's grey and l the white just inside
  # it (a window's frame has a darker line there); hr and vr count frame pixels from each
  # one to the right and downwards.
  timeout 20 xwd -root -silent |
    timeout 20 convert xwd:- -colorspace gray -depth 8 -compress none pgm:- |
    awk -v nx="$1" -v ny="$2" -v edge="$kTrayMenuEdge" -v grey="$kTrayMenuGrey" '
      /^#/ || /^P2/ { next }
      !w { w = $1; h = $2; next }
      !top { top = $1; next }
      {
        for (i = 1; i <= NF; i++) {
          if ($i >= grey - 2 && $i <= grey + 2) f[n % w, int(n / w)] = 1
          else if ($i == top) l[n % w, int(n / w)] = 1
          n++
        }
      }
      END {
        for (y = h - 1; y >= 0; y--)
          for (x = w - 1; x >= 0; x--)
            if ((x, y) in f) { hr[x, y] = hr[x + 1, y] + 1; vr[x, y] = vr[x, y + 1] + 1 }
        best = -1
        for (k in hr) {
          if (hr[k] < edge || vr[k] < edge) continue
          split(k, c, SUBSEP)
          if (!((c[1] + 1, c[2] + 1) in l && (c[1] + edge, c[2] + 1) in l)) continue
          d = (c[1] - nx) ^ 2 + (c[2] - ny) ^ 2
          if (best < 0 || d < best) { best = d; bx = c[1]; by = c[2] }
        }
        if (best < 0) exit 1
        print bx, by
      }'
}

# Mean level (0-255) of CHANNEL (r, g, b or all) in a strip across the menu at ROW pixels
# below its top left corner.
tray_menu_row_level() {
  local channel=${2:+.$2}
  timeout 20 xwd -root -silent |
    timeout 20 convert xwd:- -crop "140x1+$((MENU_X + 2))+$((MENU_Y + $1))" \
      -format "%[fx:int(255*mean$channel)]" info:
}

# The menu found by tray_open_menu is still drawn: its frame's top and left edges start at
# MENU_X MENU_Y, with the menu's light inside at the autostart row. A window that a menu
# item opened in the menu's place has no such frame.
tray_menu_shown() {
  local edges
  edges=$(timeout 20 xwd -root -silent | timeout 20 convert xwd:- \
    \( -clone 0 -crop "${kTrayMenuEdge}x1+$MENU_X+$MENU_Y" +repage \) \
    \( -clone 0 -crop "1x${kTrayMenuEdge}+$MENU_X+$MENU_Y" +repage \) \
    \( -clone 0 -crop "140x1+$((MENU_X + 2))+$((MENU_Y + kTrayRowAutorun))" +repage \) \
    -delete 0 -colorspace gray -format '%[fx:int(255*mean)] %[fx:int(1000*standard_deviation)]\n' info:)
  # The frame's grey, level along both edges; the row is light.
  awk -v want="$kTrayMenuGrey" 'NR <= 2 && ($1 < want - 3 || $1 > want + 3 || $2 > 5) { bad = 1 }
    NR == 3 && $1 <= 128 { bad = 1 } END { exit bad || NR != 3 }' <<<"$edges"
}

# A highlighted row is blue: little red, where the menu's grey-white has much.
tray_menu_row_lit() { (($(tray_menu_row_level "$1" r) < 128 && $(tray_menu_row_level "$1" b) > 128)); }

# The same menu found twice a moment apart: a menu that is still being drawn, or one that a
# late message reopens elsewhere, is not clicked.
tray_menu_settled() {
  local first
  first=$(tray_menu_frame "$1" "$2") || return 1
  sleep 0.3
  [[ "$(tray_menu_frame "$1" "$2")" == "$first" ]] || return 1
  echo "$first"
}

# Sleeps until kTrayClickGap has passed since the last click on the icon.
tray_wait_click_gap() {
  local left=$((kTrayClickGap - ($(e2e_ms) - ${TRAY_CLICKED_MS:-0})))
  if ((left > 0)); then sleep "$((left / 1000)).$(printf %03d $((left % 1000)))"; fi
}

# Opens the menu with a click on the icon; sets MENU_X and MENU_Y to the top left corner of
# the menu's frame, which the rows are counted from. No menu may be on the screen before the
# click: one left open would take it. A click that the tray loses is repeated once nothing
# has opened for a while.
tray_open_menu() {
  local tray loc x y frame
  tray=$(tray_window) || e2e_fail "no tray window"
  e2e_wait_for 5 eval '! tray_menu_frame 0 0' || e2e_fail "a menu is open before the click on the tray"
  for _ in 1 2 3; do
    # A --sync move to where the pointer already is waits for a motion that never comes:
    # the pointer leaves the icon's middle first.
    timeout 5 xdotool mousemove --window "$tray" 1 1
    tray_wait_click_gap
    timeout 5 xdotool mousemove --sync --window "$tray" 8 8 click 1 || e2e_fail "could not click the tray"
    TRAY_CLICKED_MS=$(e2e_ms)
    loc=$(timeout 5 xdotool getmouselocation --shell)
    x=$(sed -n 's/^X=//p' <<<"$loc")
    y=$(sed -n 's/^Y=//p' <<<"$loc")
    if e2e_wait_for 6 tray_menu_frame "$x" "$y"; then
      frame=""
      for _ in 1 2 3 4 5; do frame=$(tray_menu_settled "$x" "$y") && break; done
      [[ -n "$frame" ]] || e2e_fail "the menu did not settle"
      read -r MENU_X MENU_Y <<<"$frame"
      [[ "$MENU_X $MENU_Y" == "$x $y" ]] || e2e_log "the menu opened at $MENU_X $MENU_Y, the click was at $x $y"
      tray_menu_shown || e2e_fail "the menu found at $MENU_X $MENU_Y does not look like the tray menu"
      return 0
    fi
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
  e2e_wait_for 15 tray_empty || e2e_fail "the tray still shows an icon of an earlier program"
  E2E_NO_WAIT=1 e2e_start_kavri --minimized
  e2e_wait_for 45 e2e_has_class kavri_main || e2e_fail "kavri_main window did not appear"
  tray_window >/dev/null || e2e_fail "no tray window"
  e2e_wait_for 10 tray_icon_drawn || e2e_fail "no icon drawn in the tray"
}
