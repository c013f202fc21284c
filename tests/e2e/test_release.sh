#!/usr/bin/env bash
# The Windows release under Wine, made from the mingw build by installer/package.sh.
# The installer runs in a Wine prefix of the case's own, as on a fresh Windows account:
# a silent install puts kavri into the default folder with its shortcut, uninstall entry and
# autostart value and starts it; a second install while kavri runs closes it, replaces the
# files and keeps the learned words; the tray menu's uninstall item then removes exactly what
# was installed and keeps the user folder, the pointer file and the folder it names. Clicked
# through, the installer starts kavri only once its finish page is closed; another folder is
# refused (silently with /D=, and on the folder page) while kavri is installed. The archive
# unpacks into a folder that runs as it is.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=tray_lib.sh
source "$(dirname "$0")/tray_lib.sh"

# The visible windows with a title, one id a line.
titled_windows() { timeout 5 xdotool search --onlyvisible --name '.' 2>/dev/null | sort; }
# Waits for one window more than BEFORE (a list of titled_windows) and prints its id.
new_window() {
  local before=$1 id
  for _ in $(seq 30); do
    id=$(comm -13 <(echo "$before") <(titled_windows) | head -1)
    [[ -n "$id" ]] && echo "$id" && return 0
    sleep 0.5
  done
  return 1
}

kRunKey='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
kUninstallKey='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\kavri'

# Checksum of everything the release is made from: the program, the packaging and the data.
release_inputs_sum() {
  (
    cd "$E2E_ROOT"
    md5sum "$E2E_BUILD_DIR/src/win/kavri.exe" "$E2E_BUILD_DIR/generated/kavri_version.h" installer/* \
      res/icon_cn.ico
    find data -type f -print0 | sort -z | xargs -0 md5sum
  ) | md5sum | cut -d' ' -f1
}

# Builds the installer and the archive, unless those of the same inputs are there already
# (packaging is the slowest step on a busy machine); sets SETUP, ARCHIVE, VERSION and REF
# (the archive unpacked into the case directory: the files an installation must hold).
release_build() {
  local dist=$E2E_RUN_DIR/release sum
  sum=$(release_inputs_sum)
  if [[ "$(cat "$dist/.inputs" 2>/dev/null)" != "$sum" ]]; then
    rm -rf "$dist"
    "$E2E_ROOT/installer/package.sh" "$E2E_BUILD_DIR" "$dist" >"$E2E_CASE_DIR/package.log" 2>&1 ||
      e2e_fail "packaging failed (see $E2E_CASE_DIR/package.log)"
    echo "$sum" >"$dist/.inputs"
  fi
  SETUP=$(echo "$dist"/kavri-setup-*.exe)
  ARCHIVE=$(echo "$dist"/kavri-*-win64.zip)
  [[ -f "$SETUP" && -f "$ARCHIVE" ]] || e2e_fail "no installer or archive in $dist"
  VERSION=${SETUP##*/kavri-setup-}
  VERSION=${VERSION%.exe}
  unzip -q "$ARCHIVE" -d "$E2E_CASE_DIR/ref"
  REF=$E2E_CASE_DIR/ref/kavri-$VERSION-win64
  [[ -d "$REF" ]] || e2e_fail "the archive lacks the folder kavri-$VERSION-win64"
}

# Logs how far the case has come, for reading slow runs.
phase() { e2e_log "release: $1 after $((SECONDS - CASE_START)) s"; }

# Relative paths of the files an installation holds besides its uninstaller.
release_files() { (cd "$REF" && find . -type f | sed 's|^\./||' | sort); }

# ---------------------------------------------------------------- a prefix of the case's own

# From here on every Wine command of the case, the harness's helpers included, runs in a new
# prefix under the case directory; the harness's shared prefix is not touched. The prefix
# is ended and removed when the case ends, also when it fails.
fresh_prefix_start() {
  export WINEPREFIX=$E2E_CASE_DIR/prefix
  # shellcheck disable=SC2034  # read by lib.sh's process helpers
  E2E_PREFIX=$WINEPREFIX
  trap fresh_prefix_stop EXIT
  e2e_create_prefix >>"$E2E_CASE_DIR/wine.log" 2>&1 || e2e_fail "creating the Wine prefix failed"
  timeout 20 wineserver -p >/dev/null 2>&1 9>&- || true
  PROFILE=$WINEPREFIX/drive_c/users/$(id -un)
  INSTDIR=$PROFILE/AppData/Local/Programs/kavri
  SHORTCUT="$PROFILE/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/kavri.lnk"
  [[ -d "$PROFILE/AppData/Local" ]] || e2e_fail "no profile folder $PROFILE"
}

fresh_prefix_stop() {
  local rc=$? pid
  set +e
  [[ $rc == 0 ]] || e2e_screenshot "test_release.failure" >/dev/null 2>&1
  timeout 20 wineserver -k >/dev/null 2>&1 9>&-
  timeout 20 wineserver -w >/dev/null 2>&1 9>&-
  for pid in $(e2e_prefix_pids); do e2e_stop_pid "$pid"; done
  if [[ -n "$(e2e_prefix_pids)" ]]; then
    e2e_log "processes left running in the case's prefix"
    rc=1
  fi
  rm -rf "$WINEPREFIX"
  exit $rc
}

# Unix PIDs of the kavri.exe processes of the current prefix.
kavri_pids() {
  local pid
  for pid in $(e2e_app_pids); do
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qiE 'kavri\.exe' && echo "$pid"
  done
  return 0
}

# An uninstaller (NSIS runs a copy of itself from the temporary folder) is still running.
uninstaller_running() {
  local pid
  for pid in $(e2e_prefix_pids); do
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qiE 'uninstaller\.exe|un_[a-z]\.exe|au_\.exe' &&
      return 0
  done
  return 1
}

reg_value() { e2e_wine_bounded 30 reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | grep -F "$2"; }
reg_key_exists() { e2e_wine_bounded 30 reg query "$1" >/dev/null 2>&1; }

# Checksums of every file below DIR, with their relative paths.
tree_sums() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r md5sum); }

# Runs the installer silently; it returns once kavri is started again.
run_setup() {
  e2e_wine_bounded 120 "$SETUP" /S >>"$E2E_CASE_DIR/setup.log" 2>&1 || e2e_fail "the installer failed (exit $?)"
}

# Every shipped file is in place, byte for byte.
assert_installed() {
  local file
  [[ -f "$INSTDIR/uninstaller.exe" ]] || e2e_fail "no uninstaller.exe in $INSTDIR"
  while read -r file; do
    cmp -s "$REF/$file" "$INSTDIR/$file" || e2e_fail "installed $file differs from the release"
  done < <(release_files)
}

# Types pinyin into a fresh test application and waits for the Chinese text.
type_nihao() {
  e2e_start_testapp
  e2e_focus "$TESTAPP_WIN"
  e2e_type "nihao "
  e2e_wait_text "你好"
  e2e_stop_pid "$TESTAPP_PID"
}

t_install_upgrade_and_uninstall_from_tray() {
  CASE_START=$SECONDS
  release_build
  # The tray of a program stopped at the end of an earlier case lingers for a moment, where
  # ours would be clicked.
  e2e_wait_for 15 eval '! tray_visible' || e2e_fail "the tray still shows an icon of an earlier program"
  phase "packaged"
  fresh_prefix_start
  phase "prefix made"

  # ---- install
  run_setup
  assert_installed
  e2e_wait_for 30 e2e_has_class kavri_main || e2e_fail "kavri did not start after the installation"
  local first_pid pid
  first_pid=$(kavri_pids)
  [[ -n "$first_pid" ]] || e2e_fail "no kavri.exe process"
  [[ -f "$SHORTCUT" ]] || e2e_fail "no Start-menu shortcut"
  local inst_win value
  inst_win=$(e2e_wine_bounded 30 winepath -w "$INSTDIR" 2>/dev/null | tr -d '\r')
  value=$(reg_value "$kRunKey" kavri) || e2e_fail "no autostart value"
  [[ "$value" == *"REG_SZ"*"\"$inst_win\\kavri.exe\" --minimized" ]] || e2e_fail "autostart value: '$value'"
  value=$(reg_value "$kUninstallKey" UninstallString) || e2e_fail "no uninstall entry"
  [[ "$value" == *"\"$inst_win\\uninstaller.exe\"" ]] || e2e_fail "uninstall entry: '$value'"
  reg_value "$kUninstallKey" DisplayVersion | grep -qF "$VERSION" || e2e_fail "uninstall entry without the version"
  type_nihao

  phase "installed and typed"

  # ---- the learned word reaches the default user folder when kavri quits
  local dict=$INSTDIR/user/user_dict.txt dict_sum
  e2e_wine_bounded 30 "$INSTDIR/kavri.exe" --quit >>"$E2E_CASE_DIR/kavri.log" 2>&1 || e2e_fail "kavri.exe --quit failed"
  for pid in $first_pid; do
    e2e_wait_gone "$pid" 15 || e2e_fail "kavri still running after --quit"
  done
  grep -qF $'你好\tni hao\t' "$dict" || e2e_fail "user_dict.txt lacks the learned word"
  dict_sum=$(md5sum <"$dict")

  # ---- upgrade over a running kavri: it is closed, the files are replaced, the words kept
  wine "$INSTDIR/kavri.exe" --minimized >>"$E2E_CASE_DIR/kavri.log" 2>&1 9>&- &
  e2e_track $!
  e2e_wait_for 30 e2e_has_class kavri_main || e2e_fail "kavri did not start again"
  local old_pid pid
  old_pid=$(kavri_pids)
  echo "stale" >>"$INSTDIR/data/NOTICE.md"
  run_setup
  for pid in $old_pid; do
    e2e_wait_gone "$pid" 5 || e2e_fail "the installer left the old kavri running"
  done
  assert_installed
  e2e_assert_eq "$dict_sum" "$(md5sum <"$dict")" "user_dict.txt after the upgrade"
  # No typing from here on: kavri's own save at exit then leaves the user folder as it is, and
  # any change there would be the uninstaller's.
  e2e_wait_for 30 e2e_has_class kavri_main || e2e_fail "kavri did not start after the upgrade"

  phase "upgraded"

  # ---- uninstall from the tray menu
  local custom=$E2E_CASE_DIR/custom_user user_sums custom_sums pointer
  mkdir -p "$custom"
  printf '测试\tce shi\t1\t3\t0\t0\n' >"$custom/user_dict.txt"
  echo "settings" >"$custom/settings.ini"
  printf '%s\r\n' "$(e2e_winpath "$custom")" >"$INSTDIR/kavri_userdir.txt"
  pointer=$(md5sum <"$INSTDIR/kavri_userdir.txt")
  # A file the program writes beside itself, not the installer.
  echo "log" >"$INSTDIR/kavri_dbg.log"
  user_sums=$(tree_sums "$INSTDIR/user")
  custom_sums=$(tree_sums "$custom")
  local kavri_pid box text
  kavri_pid=$(kavri_pids)
  tray_window >/dev/null || e2e_fail "no tray window"
  e2e_wait_for 10 tray_icon_drawn || e2e_fail "no icon drawn in the tray"
  tray_open_menu
  tray_choose_row "$kTrayRowUninstall"
  box=$(e2e_find_window '^kavri 卸载$' 15) || e2e_fail "no uninstall confirmation"
  e2e_focus "$box"
  e2e_key Return
  for pid in $kavri_pid; do
    e2e_wait_gone "$pid" 15 || e2e_fail "kavri still running after confirming the uninstall"
  done
  box=$(e2e_find_window "^kavri $VERSION 卸载\$" 60) || e2e_fail "the uninstaller showed no closing message"
  text=$(e2e_window_text "kavri $VERSION 卸载" '#32770')
  [[ "$text" == *"kavri 已卸载"* ]] || e2e_fail "closing message: '$text'"
  e2e_focus "$box"
  e2e_key Return
  e2e_wait_for 20 eval '! uninstaller_running' || e2e_fail "the uninstaller did not end"
  phase "uninstalled"

  local file
  while read -r file; do
    [[ ! -e "$INSTDIR/$file" ]] || e2e_fail "$file is still installed"
  done < <(release_files)
  [[ ! -e "$INSTDIR/uninstaller.exe" && ! -e "$INSTDIR/data" ]] || e2e_fail "uninstaller.exe or data\\ left"
  [[ ! -e "$SHORTCUT" ]] || e2e_fail "the shortcut is still there"
  ! reg_value "$kRunKey" kavri >/dev/null || e2e_fail "the autostart value is still there"
  ! reg_key_exists "$kUninstallKey" || e2e_fail "the uninstall entry is still there"
  e2e_assert_eq "$user_sums" "$(tree_sums "$INSTDIR/user")" "the user folder"
  e2e_assert_eq "$custom_sums" "$(tree_sums "$custom")" "the custom user folder"
  e2e_assert_eq "$pointer" "$(md5sum <"$INSTDIR/kavri_userdir.txt")" "kavri_userdir.txt"
  [[ -f "$INSTDIR/kavri_dbg.log" ]] || e2e_fail "the uninstaller deleted a file it did not install"
  [[ -z "$(kavri_pids)" ]] || e2e_fail "kavri.exe runs again"
}

# Clicked through as a user does: kavri starts only once the finish page is closed, so its
# welcome never covers that page; then a second install into another folder is refused while
# the first one is in place.
t_setup_pages_then_start_and_refuse_another_folder() {
  release_build
  e2e_wait_for 15 eval '! tray_visible' || e2e_fail "the tray still shows an icon of an earlier program"
  fresh_prefix_start
  wine "$SETUP" >>"$E2E_CASE_DIR/setup.log" 2>&1 9>&- &
  e2e_track $!
  local win
  win=$(e2e_find_window "^kavri $VERSION 安装\$" 60) || e2e_fail "no installer window"
  e2e_focus "$win"
  sleep 1
  e2e_screenshot release.setup.welcome >/dev/null
  e2e_key Return # welcome -> folder
  sleep 1
  e2e_screenshot release.setup.folder >/dev/null
  e2e_key Return Return # folder -> components -> install, which goes on to the finish page
  e2e_wait_for 60 test -f "$INSTDIR/uninstaller.exe" || e2e_fail "nothing installed"
  sleep 3
  ! e2e_has_class kavri_main || e2e_fail "kavri started before the installer closed"
  e2e_screenshot release.setup.finish >/dev/null
  e2e_focus "$win"
  e2e_key Return # finish
  e2e_find_window '^kavri 使用入门$' 30 >/dev/null || e2e_fail "no welcome once the installer closed"
  sleep 0.5
  e2e_screenshot release.setup.welcome_after >/dev/null
  e2e_wine_bounded 20 "$E2E_BUILD_DIR/tests/win/kavri_window_probe.exe" command 'kavri 使用入门' \
    '#32770' 7 >/dev/null 2>&1 || e2e_fail "could not answer the welcome" # IDNO
  e2e_wait_for 30 e2e_has_class kavri_main || e2e_fail "kavri did not run on after its welcome"
  assert_installed

  local other=$E2E_CASE_DIR/other rc=0
  mkdir -p "$other"
  e2e_wine_bounded 120 "$SETUP" /S "/D=$(e2e_winpath "$other")" >>"$E2E_CASE_DIR/setup.log" 2>&1 || rc=$?
  e2e_assert_eq 3 "$rc" "exit code of an install into another folder"
  [[ ! -e "$other/kavri.exe" ]] || e2e_fail "installed beside the existing installation"
  assert_installed
  local inst_win value
  inst_win=$(e2e_wine_bounded 30 winepath -w "$INSTDIR" 2>/dev/null | tr -d '\r')
  value=$(reg_value "$kUninstallKey" UninstallString) || e2e_fail "no uninstall entry"
  [[ "$value" == *"\"$inst_win\\uninstaller.exe\"" ]] || e2e_fail "uninstall entry: '$value'"
  e2e_wine_bounded 30 "$INSTDIR/kavri.exe" --quit >>"$E2E_CASE_DIR/kavri.log" 2>&1 || true
}

# The folder page does not let another folder through while kavri is installed: it says
# why and stays.
t_folder_page_refuses_another_folder() {
  release_build
  e2e_wait_for 15 eval '! tray_visible' || e2e_fail "the tray still shows an icon of an earlier program"
  fresh_prefix_start
  run_setup
  assert_installed
  # The path is typed as letters, not through kavri's Chinese input.
  local pid
  e2e_wait_for 30 e2e_has_class kavri_main || e2e_fail "kavri did not start after the installation"
  pid=$(kavri_pids)
  e2e_wine_bounded 30 "$INSTDIR/kavri.exe" --quit >>"$E2E_CASE_DIR/kavri.log" 2>&1 || e2e_fail "kavri.exe --quit failed"
  for pid in $pid; do e2e_wait_gone "$pid" 15 || e2e_fail "kavri still running after --quit"; done
  wine "$SETUP" >>"$E2E_CASE_DIR/setup.log" 2>&1 9>&- &
  e2e_track $!
  local win other=$E2E_CASE_DIR/other
  win=$(e2e_find_window "^kavri $VERSION 安装\$" 60) || e2e_fail "no installer window"
  e2e_focus "$win"
  sleep 1
  e2e_key Return # welcome -> folder, its path selected
  sleep 1
  e2e_type "$(e2e_winpath "$other")"
  local before box
  before=$(titled_windows)
  e2e_key Return
  box=$(new_window "$before") || e2e_fail "no message on the folder page"
  timeout 5 xdotool getwindowname "$box" >>"$E2E_CASE_DIR/windows.log" 2>&1 || true
  timeout 5 xdotool windowmove "$box" 300 100 || true # over its owner it would stay black
  sleep 0.5
  e2e_screenshot release.setup.other_folder >/dev/null
  e2e_focus "$box"
  e2e_key Return # the message's OK: back on the folder page
  e2e_wait_for 15 eval '[[ "$(titled_windows)" == "$before" ]]' || e2e_fail "the message stayed"
  [[ ! -e "$other/kavri.exe" ]] || e2e_fail "installed into the other folder"
  e2e_focus "$win"
  e2e_key Escape
  box=$(new_window "$before") || e2e_fail "no question on cancelling"
  e2e_focus "$box"
  e2e_key Return # yes, quit the installer
  e2e_wait_for 15 eval '! timeout 5 xdotool getwindowname "$win" >/dev/null 2>&1' ||
    e2e_fail "the installer did not end"
  assert_installed
}

# The archive runs where it is unpacked, with its user data beside it (the harness's prefix).
t_archive_unpacks_and_runs() {
  release_build
  [[ -f "$REF/NOTICE.txt" && -f "$REF/data/NOTICE.md" && -f "$REF/data/licenses/LGPL-3.0.txt" ]] ||
    e2e_fail "the archive lacks the licence notices"
  [[ ! -e "$REF/uninstaller.exe" ]] || e2e_fail "the archive holds an uninstaller"
  local dir=$E2E_CASE_DIR/unpacked
  unzip -q "$ARCHIVE" -d "$dir"
  dir=$dir/kavri-$VERSION-win64
  mkdir -p "$dir/user"
  : >"$dir/user/welcome_done"
  wine "$dir/kavri.exe" >>"$E2E_CASE_DIR/kavri.log" 2>&1 9>&- &
  KAVRI_PID=$!
  e2e_track "$KAVRI_PID"
  e2e_wait_for 30 e2e_has_class kavri_main || e2e_fail "kavri_main window did not appear"
  type_nihao
  e2e_wine_bounded 30 "$dir/kavri.exe" --quit >>"$E2E_CASE_DIR/kavri.log" 2>&1 || e2e_fail "kavri.exe --quit failed"
  e2e_wait_gone "$KAVRI_PID" 15 || e2e_fail "kavri still running after --quit"
  grep -qF $'你好\tni hao\t' "$dir/user/user_dict.txt" || e2e_fail "no learned word in the folder's user\\"
}

e2e_main "$@"
