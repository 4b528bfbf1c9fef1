; QL2019DM for one user: no administrator rights, the programs in the user's own program
; folder, a Start-menu entry and an uninstaller listed under Apps.
;   makensis -DVERSION=1.0.0 -DBINDIR=<folder with the .exe files> -DOUTFILE=<setup.exe> QL2019DM.nsi
; 64-bit, as the programs are: wine then needs no 32-bit part either.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!ifndef BINDIR
  !error "BINDIR is not defined"
!endif
!ifndef OUTFILE
  !define OUTFILE "QL2019DM-${VERSION}-setup.exe"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QL2019DM"

Name "QL2019DM ${VERSION}"
OutFile "${OUTFILE}"
Icon "..\resources\windows\QL2019DM.ico"
UninstallIcon "..\resources\windows\QL2019DM.ico"
InstallDir "$LOCALAPPDATA\Programs\QL2019DM"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "QL2019DM"
VIAddVersionKey "FileDescription" "QL2019DM setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "QL2019DM"
  SetOutPath "$INSTDIR"
  File "${BINDIR}\QL2019DM.exe"
  File "${BINDIR}\ql2019dm-cli.exe"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "$SMPROGRAMS\QL2019DM"
  CreateShortcut "$SMPROGRAMS\QL2019DM\QL2019DM.lnk" "$INSTDIR\QL2019DM.exe"
  CreateShortcut "$SMPROGRAMS\QL2019DM\Uninstall QL2019DM.lnk" "$INSTDIR\Uninstall.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "QL2019DM"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\QL2019DM.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The user's TextDirectory value belongs to Quillory and stays.
Section "Uninstall"
  Delete "$SMPROGRAMS\QL2019DM\QL2019DM.lnk"
  Delete "$SMPROGRAMS\QL2019DM\Uninstall QL2019DM.lnk"
  RMDir "$SMPROGRAMS\QL2019DM"
  Delete "$INSTDIR\QL2019DM.exe"
  Delete "$INSTDIR\ql2019dm-cli.exe"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
