; Per-user installer of kavri, and the uninstaller it writes. Built by installer/package.sh:
;   makensis -DVERSION=1.2.3 -DSTAGE=<staged files> -DFILES=<generated lists> -DOUTFILE=<exe> kavri.nsi
; STAGE holds exactly what is installed (kavri.exe, data\, NOTICE.txt); FILES holds
; install_files.nsh and uninstall_files.nsh, the same list as File and Delete commands, so the
; uninstaller removes only what this installer wrote.
;
; Options of the installer: /S (silent; kavri then starts without its welcome), /D=DIR (the
; folder, last on the command line; refused with exit code 3 while kavri is installed in
; another folder). Options of the uninstaller: /S, and /SHOWDONE, which the
; tray menu passes so that a silent uninstall still ends with one message.

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!ifndef VERSION | STAGE | FILES | OUTFILE
  !error "define VERSION, STAGE, FILES and OUTFILE (see installer/package.sh)"
!endif

!define APP "kavri"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\kavri"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "kavri"
; kavri holds this mutex from start to exit (single instance).
!define INSTANCE_MUTEX "Local\kavri_instance"
!define SHORTCUT "$SMPROGRAMS\kavri.lnk"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"

Name "${APP}"
Caption "${APP} ${VERSION} 安装"
UninstallCaption "${APP} ${VERSION} 卸载"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\kavri"
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
BrandingText "${APP} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=2052 "ProductName" "${APP}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileDescription" "${APP} 安装程序"

!define MUI_ICON "${__FILEDIR__}/../res/icon_cn.ico"
!define MUI_UNICON "${__FILEDIR__}/../res/icon_cn.ico"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!define MUI_WELCOMEPAGE_TEXT "将为当前用户安装 kavri ${VERSION}（拼音输入），不需要管理员权限。$\r$\n$\r$\n如果 kavri 正在运行，安装程序会先让它退出；你的用户数据（自学习词库、导入的名单、设置）保持不变。"
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE directoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "kavri 已安装。点“完成”后它就会启动：蓝色图标在屏幕右下角的托盘区（可能折叠在“^”里）。$\r$\n$\r$\n然后在任意输入框直接打拼音即可。"
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "将删除 kavri 的程序文件、词库数据、开机自启和快捷方式。你的用户数据（自学习词库、导入的名单、设置）会保留。"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"

Var showDone
Var startKavri  ; the command that starts kavri once the installer has closed, empty before

; ------------------------------------------------------------------ shared by both programs

; Sets $R9 to 1 while a kavri process exists (it holds its instance mutex), else 0.
!macro DEFINE_KAVRI_RUNNING prefix
Function ${prefix}kavriRunning
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${INSTANCE_MUTEX}") p .R9'
  ${If} $R9 P<> 0
    System::Call 'kernel32::CloseHandle(p R9)'
    StrCpy $R9 1
  ${Else}
    StrCpy $R9 0
  ${EndIf}
FunctionEnd

; Waits up to $R8 tenths of a second for every kavri process to end; $R9 as above.
Function ${prefix}waitKavriGone
  ${Do}
    Call ${prefix}kavriRunning
    ${If} $R9 == 0
    ${OrIf} $R8 <= 0
      ${Break}
    ${EndIf}
    Sleep 100
    IntOp $R8 $R8 - 1
  ${Loop}
FunctionEnd
!macroend
!insertmacro DEFINE_KAVRI_RUNNING ""
!insertmacro DEFINE_KAVRI_RUNNING "un."

; ------------------------------------------------------------------ installer

; A running kavri would keep kavri.exe locked: ask it to quit (its own --quit waits up to 5 s
; for the window) with the new copy, which also reaches an instance started from elsewhere,
; then wait until the process has saved and ended.
Function closeRunningKavri
  Call kavriRunning
  ${If} $R9 == 0
    Return
  ${EndIf}
  DetailPrint "正在关闭运行中的 kavri…"
  File "/oname=$PLUGINSDIR\kavri.exe" "${STAGE}\kavri.exe"
  ExecWait '"$PLUGINSDIR\kavri.exe" --quit'
  StrCpy $R8 150
  Call waitKavriGone
  ${If} $R9 == 1
    MessageBox MB_OK|MB_ICONSTOP "kavri 仍在运行，无法替换它的文件。请从托盘菜单退出 kavri 后再安装。" /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

Function .onInit
  InitPluginsDir
  StrCpy $startKavri ""
FunctionEnd

; Sets $R0 to the folder of an installation elsewhere than $INSTDIR (its uninstaller still
; there), else to "". Installing beside it would leave its files without an uninstall entry.
Function otherInstall
  StrCpy $R0 ""
  ReadRegStr $R1 HKCU "${UNINST_KEY}" "InstallLocation"
  ${If} $R1 == ""
  ${OrIfNot} ${FileExists} "$R1\uninstaller.exe"
    Return
  ${EndIf}
  GetFullPathName $R2 "$R1"
  GetFullPathName $R3 "$INSTDIR"
  ${If} $R2 != $R3
    StrCpy $R0 $R1
  ${EndIf}
FunctionEnd

!define OTHER_INSTALL_TEXT "kavri 已经装在另一个文件夹：$\r$\n$R0$\r$\n$\r$\n要换文件夹，请先卸载那里的 kavri（你的用户数据会保留），再装到新文件夹；或者装回原来的文件夹。"

; The directory page keeps the user there until the folder is the installed one.
Function directoryLeave
  Call otherInstall
  ${If} $R0 != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "${OTHER_INSTALL_TEXT}"
    Abort
  ${EndIf}
FunctionEnd

; kavri's first-run welcome would cover the finish page: it starts when the installer closes.
Function .onGUIEnd
  ${If} $startKavri != ""
    Exec $startKavri
  ${EndIf}
FunctionEnd

Section "kavri" secMain
  SectionIn RO
  ; Also for /D= on a silent install, which no page checks.
  Call otherInstall
  ${If} $R0 != ""
    MessageBox MB_OK|MB_ICONSTOP "${OTHER_INSTALL_TEXT}" /SD IDOK
    SetErrorLevel 3
    Quit
  ${EndIf}
  Call closeRunningKavri
  !include "${FILES}/install_files.nsh"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstaller.exe"

  CreateShortcut "${SHORTCUT}" "$INSTDIR\kavri.exe" "" "$INSTDIR\kavri.exe" 0

  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\kavri.exe,0"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstaller.exe"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstaller.exe" /S'
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" $0
SectionEnd

Section "登录 Windows 时自动启动 kavri" secAutostart
  ; The same value as the tray menu's autostart item writes.
  WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\kavri.exe" --minimized'
SectionEnd

Section "-start"
  ${IfNot} ${SectionIsSelected} ${secAutostart}
    ReadRegStr $0 HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ${If} $0 == '"$INSTDIR\kavri.exe" --minimized'
      DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ${EndIf}
  ${EndIf}
  ; Silent installs are unattended: no welcome box, and kavri starts at once.
  ${If} ${Silent}
    Exec '"$INSTDIR\kavri.exe" --minimized'
  ${Else}
    StrCpy $startKavri '"$INSTDIR\kavri.exe"'
  ${EndIf}
SectionEnd

; ------------------------------------------------------------------ uninstaller

Function un.onInit
  StrCpy $showDone 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/SHOWDONE" $1
  ${IfNot} ${Errors}
    StrCpy $showDone 1
  ${EndIf}
FunctionEnd

; From the tray menu, kavri quits by itself right after starting the uninstaller and is
; given a moment for that; from the system's app list it may still run and is asked to quit.
Function un.closeRunningKavri
  StrCpy $R8 20
  Call un.waitKavriGone
  ${If} $R9 == 0
    Return
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\kavri.exe"
    ExecWait '"$INSTDIR\kavri.exe" --quit'
  ${EndIf}
  StrCpy $R8 150
  Call un.waitKavriGone
  ${If} $R9 == 1
    MessageBox MB_OK|MB_ICONSTOP "kavri 仍在运行，无法删除它的文件。请从托盘菜单退出 kavri 后再卸载。" /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.closeRunningKavri
  ; Only the files this installer wrote: the user folder, the pointer file kavri_userdir.txt
  ; and any folder it names are never touched, and a folder is removed only once empty.
  !include "${FILES}/uninstall_files.nsh"
  Delete "$INSTDIR\uninstaller.exe"
  RMDir "$INSTDIR"

  Delete "${SHORTCUT}"
  ReadRegStr $0 HKCU "${RUN_KEY}" "${RUN_VALUE}"
  StrLen $1 '"$INSTDIR\kavri.exe"'
  StrCpy $2 $0 $1
  ${If} $2 == '"$INSTDIR\kavri.exe"'
    DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${EndIf}
  DeleteRegKey HKCU "${UNINST_KEY}"

  ${If} $showDone == 1
    ; Shown even in silent mode: the tray's uninstall has no other sign of its end.
    MessageBox MB_OK|MB_ICONINFORMATION "kavri 已卸载。$\r$\n$\r$\n你的用户数据（自学习词库、导入的名单、设置）保留在原处。"
  ${EndIf}
SectionEnd
