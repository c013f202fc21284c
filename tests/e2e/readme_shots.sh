#!/usr/bin/env bash
# The README's pictures of the candidate window, made by real typing into the test
# application and cropped to the window. Not a test (the e2e
# run does not pick it up); scripts/screenshots.sh runs it and keeps the PNGs in docs/.
# Environment: SHOTS_OUT, the folder for the pictures.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

: "${SHOTS_OUT:?set SHOTS_OUT to the folder for the pictures}"

start_typing() {
  e2e_start_kavri
  e2e_start_testapp
  timeout 5 xdotool windowmove --sync "$TESTAPP_WIN" 40 40
  e2e_focus "$TESTAPP_WIN"
}

# Saves the candidate window as SHOTS_OUT/NAME.png, framed in grey (the window is white on
# the test application's white); few colours and no metadata keep the file small.
shoot() {
  local name=$1 cx cy cw ch shot
  e2e_wait_for 5 cand_geometry || e2e_fail "no candidate window"
  sleep 0.5  # the last key may still move or repaint it
  read -r cx cy cw ch <<<"$(cand_geometry)"
  shot=$(e2e_screenshot "readme.$name") || e2e_fail "no screenshot"
  mkdir -p "$SHOTS_OUT"
  timeout 20 convert "$shot" -crop "${cw}x${ch}+$cx+$cy" +repage -bordercolor '#a0a0a0' -border 1 \
    -strip -colors 64 -define png:compression-level=9 "PNG8:$SHOTS_OUT/$name.png"
  e2e_log "wrote $SHOTS_OUT/$name.png"
}

t_sentence() {
  start_typing
  e2e_type "jintiantianqihenhao"
  shoot candidates-sentence
}

t_paging() {
  start_typing
  e2e_type "shi"
  e2e_key equal
  shoot candidates-page2
}

t_learned_word() {
  start_typing
  e2e_type "nihao "
  e2e_wait_for 5 bash -c "[[ -n \"\$(cat '$E2E_TEXT_FILE')\" ]]" || e2e_fail "nothing committed"
  e2e_type "nihao"
  shoot candidates-learned
}

t_stroke_mode() {
  start_typing
  e2e_type "uhsp"
  shoot candidates-strokes
}

t_dark_vertical() {
  mkdir -p "$E2E_CASE_DIR/user"
  printf 'layout=vertical\ntheme=dark\n' >"$E2E_CASE_DIR/user/settings.ini"
  start_typing
  e2e_type "nihao"
  shoot candidates-dark-vertical
}

t_settings_window() {
  e2e_start_kavri --settings
  local win x y w h shot
  win=$(e2e_find_window '^kavri 设置$' 20) || e2e_fail "no settings window"
  timeout 5 xdotool windowmove --sync "$win" 40 40
  sleep 1
  read -r x y w h < <(timeout 5 xwininfo -id "$win" | awk '/Absolute upper-left X/{x=$4}
    /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}')
  shot=$(e2e_screenshot readme.settings) || e2e_fail "no screenshot"
  mkdir -p "$SHOTS_OUT"
  timeout 20 convert "$shot" -crop "${w}x${h}+$x+$y" +repage -bordercolor '#a0a0a0' -border 1 \
    -strip -colors 64 -define png:compression-level=9 "PNG8:$SHOTS_OUT/settings-window.png"
  e2e_log "wrote $SHOTS_OUT/settings-window.png"
}

e2e_main "$@"
