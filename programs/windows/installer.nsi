; The Velmora 2 installer: a per-user install of the 64-bit game under
; %LOCALAPPDATA%\Programs, a Start-menu entry and an uninstaller. /S installs
; without asking. makensis is given VERSION, STAGE (the folder to install)
; and OUTFILE.
; A 64-bit installer, as the game is: it runs where the game runs (and under
; a 64-bit-only Wine).
Target amd64-unicode

Name "Velmora 2"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Velmora 2"
InstallDirRegKey HKCU "Software\Velmora 2" "InstallLocation"
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora 2"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Velmora 2"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Velmora 2"
  CreateShortcut "$SMPROGRAMS\Velmora 2\Velmora 2.lnk" "$INSTDIR\velmora2.exe"
  CreateShortcut "$SMPROGRAMS\Velmora 2\Uninstall Velmora 2.lnk" "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "Software\Velmora 2" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Velmora 2"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velmora2.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Velmora 2\Velmora 2.lnk"
  Delete "$SMPROGRAMS\Velmora 2\Uninstall Velmora 2.lnk"
  RMDir "$SMPROGRAMS\Velmora 2"
  RMDir /r "$INSTDIR\DATA"
  RMDir /r "$INSTDIR\SOUND"
  RMDir /r "$INSTDIR\MUSIC"
  Delete "$INSTDIR\velmora2.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\log.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Velmora 2"
SectionEnd
