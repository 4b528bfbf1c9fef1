; QL2019DM for one user: no administrator rights, the programs in the user's own program
; folder, one Start-menu shortcut, both programs findable by name (App Paths), and an
; uninstaller listed under Apps & features.
;   makensis -DVERSION=1.0.0 -DBINDIR=<folder with the .exe files> -DOUTFILE=<setup.exe>
;            -DLICENSEFILE=<licence and notices, CR LF> [-DSIGNCOMMAND=<command, %1 = file>]
;            QL2019DM.nsi
; 64-bit, as the programs are: wine then needs no 32-bit part either.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!ifndef BINDIR
  !error "BINDIR is not defined"
!endif
!ifndef LICENSEFILE
  !error "LICENSEFILE is not defined"
!endif
!ifndef OUTFILE
  !define OUTFILE "QL2019DM-${VERSION}-setup.exe"
!endif
; The uninstaller is written while the setup is built; it is signed then, as the programs
; were before they were packed, and the setup after it is built.
!ifdef SIGNCOMMAND
  !uninstfinalize '${SIGNCOMMAND}'
  !finalize '${SIGNCOMMAND}'
!endif

!define PRODUCT "QL2019DM"
!define PUBLISHER "Quillory"
!define HELP_LINK "https://quillory.com/ql2019dm/"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define APP_PATHS_KEY "Software\Microsoft\Windows\CurrentVersion\App Paths"

!include "MUI2.nsh"
!include "FileFunc.nsh"

; Held by QL2019DM.exe and ql2019dm-cli.exe while they run (src/platform/RunningMark.h).
!define RUNNING_MARK "QL2019DM.Running"
; Exit code of a silent setup or uninstaller that found a program of ours running.
!define EXIT_PROGRAM_RUNNING 2

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "Copyright (C) 2019-2026 ${PUBLISHER}. MIT licence."
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"

!define MUI_ICON "..\resources\windows\QL2019DM.ico"
!define MUI_UNICON "..\resources\windows\QL2019DM.ico"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "This will install ${PRODUCT} ${VERSION}, the Quillory Data Merge Module, for you alone: no administrator rights are needed.$\r$\n$\r$\nIt checks the data extracts that your application writes and saves the import files that Quillory reads."
!define MUI_FINISHPAGE_RUN "$INSTDIR\QL2019DM.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Run ${PRODUCT}"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\THIRD-PARTY-NOTICES.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show the licence and third-party notices"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSEFILE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Before any file is changed: a running program's files can be neither replaced nor
; removed, and a half-finished upgrade or uninstall would be left behind.
!macro WAIT_UNTIL_CLOSED
  check_running:
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUNNING_MARK}") p .r0'
    StrCmp $0 0 not_running
    System::Call 'kernel32::CloseHandle(p r0)'
    IfSilent 0 +3
      SetErrorLevel ${EXIT_PROGRAM_RUNNING}
      Quit
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "QL2019DM or ql2019dm-cli is running. Close it, then choose Retry.$\r$\n$\r$\nNothing has been changed yet." \
      IDRETRY check_running
    Quit
  not_running:
!macroend

Function .onInit
  SetShellVarContext current
  !insertmacro WAIT_UNTIL_CLOSED
FunctionEnd

Function un.onInit
  SetShellVarContext current
  !insertmacro WAIT_UNTIL_CLOSED
FunctionEnd

Section "QL2019DM"
  SetOutPath "$INSTDIR"
  File "${BINDIR}\QL2019DM.exe"
  File "${BINDIR}\ql2019dm-cli.exe"
  File "..\LICENSE"
  File "..\THIRD-PARTY-NOTICES.txt"
  SetOutPath "$INSTDIR\examples"
  File "..\examples\W2_EXTRACT.txt"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; Earlier versions made a Start-menu folder with two shortcuts.
  Delete "$SMPROGRAMS\${PRODUCT}\QL2019DM.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall QL2019DM.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  ; One shortcut, named after the product, found by searching its name or description.
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\QL2019DM.exe" "" \
    "$INSTDIR\QL2019DM.exe" 0 SW_SHOWNORMAL "" "Quillory Data Merge Module"

  ; A calling program starts either program by its name alone.
  WriteRegStr HKCU "${APP_PATHS_KEY}\QL2019DM.exe" "" "$INSTDIR\QL2019DM.exe"
  WriteRegStr HKCU "${APP_PATHS_KEY}\QL2019DM.exe" "Path" "$INSTDIR"
  WriteRegStr HKCU "${APP_PATHS_KEY}\ql2019dm-cli.exe" "" "$INSTDIR\ql2019dm-cli.exe"
  WriteRegStr HKCU "${APP_PATHS_KEY}\ql2019dm-cli.exe" "Path" "$INSTDIR"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} (Quillory Data Merge Module)"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "${HELP_LINK}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HELP_LINK}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\QL2019DM.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; The user's TextDirectory value belongs to Quillory and stays.
Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\QL2019DM.exe"
  Delete "$INSTDIR\ql2019dm-cli.exe"
  Delete "$INSTDIR\LICENSE"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\examples\W2_EXTRACT.txt"
  RMDir "$INSTDIR\examples"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${APP_PATHS_KEY}\QL2019DM.exe"
  DeleteRegKey HKCU "${APP_PATHS_KEY}\ql2019dm-cli.exe"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
