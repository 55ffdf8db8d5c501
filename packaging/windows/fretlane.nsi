; Fretlane's Windows installer, built by scripts/windows.sh with Debian's
; nsis (makensis), which passes:
;   VERSION  the program's version (from project() in CMakeLists.txt)
;   EXE      the built Fretlane.exe
;   LICENSE  the licence's text
;   ICON     the program's icon
;   OUTFILE  the installer to write
;
; It installs for the user who runs it, with no administrator's rights:
; into %LOCALAPPDATA%\Programs\Fretlane, a Start menu entry, and the
; uninstaller in the list of installed programs. "/S" installs silently,
; "/D=FOLDER" (last on the line) elsewhere. The uninstaller leaves the
; user's settings (%APPDATA%\Fretlane) where they are.
;
; A Fretlane that runs is closed first, as the session's end closes it
; (its settings and place saved): its guard window (of the class
; FretlaneOneCopy) is asked to close, and the program file waited for until
; it may be replaced. Asked first unless silent. When it does not close, or
; its file cannot be replaced, the installer and the uninstaller change
; nothing, say so and end with status 2: never half of the work.

Unicode true
; A 64-bit installer for a 64-bit program.
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WinMessages.nsh"

!define APP "Fretlane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"
; The hidden window a running Fretlane keeps (app/OneCopyWindows.h).
!define GUARD_CLASS "FretlaneOneCopy"

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${APP}"
; A folder chosen before, for an update.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${APP}"
VIAddVersionKey "FileDescription" "${APP} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "The Fretlane developers"
VIAddVersionKey "LegalCopyright" "MIT License"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${APP}.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${APP}"

!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; A file that cannot be written stops the installation rather than being
; skipped.
AllowSkipFiles off

; Closes every Fretlane that runs, as the session's end does, and waits
; until $INSTDIR\Fretlane.exe may be replaced (about 20 s at most). Pushes
; "ok", "cancelled" (the user said no) or "running".
!macro CLOSE_RUNNING UN
Function ${UN}CloseRunning
  Push $0
  Push $1
  Push $2
  StrCpy $2 "running"
  FindWindow $0 "${GUARD_CLASS}"
  ${If} $0 <> 0
    MessageBox MB_OKCANCEL|MB_ICONINFORMATION \
      "${APP} is running. It will be closed, with its settings saved, to go on." \
      /SD IDOK IDOK closing
    StrCpy $2 "cancelled"
    Goto done
  ${EndIf}
  closing:
  StrCpy $1 0
  ${Do}
    FindWindow $0 "${GUARD_CLASS}"
    ${If} $0 <> 0
      SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=2000
    ${ElseIfNot} ${FileExists} "$INSTDIR\${APP}.exe"
      StrCpy $2 "ok"
      ${Break}
    ${Else}
      ; Free once the program has ended: nothing then holds it.
      ClearErrors
      FileOpen $0 "$INSTDIR\${APP}.exe" a
      ${IfNot} ${Errors}
        FileClose $0
        StrCpy $2 "ok"
        ${Break}
      ${EndIf}
    ${EndIf}
    Sleep 100
    IntOp $1 $1 + 1
  ${LoopUntil} $1 >= 200
  done:
  ; $0 to $2 as they were, the answer on the stack.
  Exch $2
  Exch 1
  Pop $1
  Exch 1
  Pop $0
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING ""
!insertmacro CLOSE_RUNNING "un."

; Ends the installation or the uninstallation with nothing changed: told,
; and status 2.
!macro STOP_UNCHANGED WHAT
  MessageBox MB_OK|MB_ICONSTOP "${WHAT}" /SD IDOK
  SetErrorLevel 2
  Abort
!macroend

Section "Install"
  SetShellVarContext current
  Call CloseRunning
  Pop $0
  ${If} $0 == "cancelled"
    SetErrorLevel 1
    Abort
  ${ElseIf} $0 != "ok"
    !insertmacro STOP_UNCHANGED "${APP} is still running, or another program holds $INSTDIR\${APP}.exe: \
      nothing was installed. Close it, then run the installer again."
  ${EndIf}
  SetOutPath "$INSTDIR"
  ; The program first: if it cannot be written, nothing else is changed.
  ClearErrors
  File "/oname=${APP}.exe" "${EXE}"
  ${If} ${Errors}
    !insertmacro STOP_UNCHANGED "$INSTDIR\${APP}.exe could not be written: nothing was installed."
  ${EndIf}
  File "/oname=LICENSE.txt" "${LICENSE}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\${APP}.exe" "" "$INSTDIR\${APP}.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Fretlane developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${APP}.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Call un.CloseRunning
  Pop $0
  ${If} $0 == "cancelled"
    SetErrorLevel 1
    Abort
  ${ElseIf} $0 != "ok"
    !insertmacro STOP_UNCHANGED "${APP} is still running, or another program holds $INSTDIR\${APP}.exe: \
      nothing was removed. Close it, then uninstall again."
  ${EndIf}
  ; The program first: while it cannot go, everything stays, the
  ; uninstaller and its entry included.
  ClearErrors
  Delete "$INSTDIR\${APP}.exe"
  ${If} ${Errors}
    !insertmacro STOP_UNCHANGED "$INSTDIR\${APP}.exe could not be removed: nothing was removed."
  ${EndIf}
  Delete "$SMPROGRAMS\${APP}.lnk"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\Uninstall.exe"
  ; Only if nothing else was put there.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The settings in $APPDATA\${APP} are the user's, and stay.
SectionEnd
