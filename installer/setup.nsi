; The Windows installer of the program directory, built by the build with
;   makensis -DDIST=<program directory> -DOUTFILE=<setup.exe> -DVERSION=<x.y> setup.nsi
; Installs every file of the program directory; the user's configuration (Config\) is
; written only where it is missing, so an upgrade keeps it; the uninstaller removes
; everything else and keeps Config\ (the user's own settings).
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"

!define PRODUCT "Quorvel期货模拟交易软件"
!define MENU_FOLDER "Quorvel期货模拟交易"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Quorvel"
InstallDirRegKey HKLM "Software\Quorvel" "InstallDir"
ShowInstDetails show

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Section "Install"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  SetOverwrite on
  File /r /x Config "${DIST}/*.*"
  ; The user's configuration: kept on upgrade.
  SetOverwrite off
  SetOutPath "$INSTDIR\Config"
  File /r "${DIST}/Config/*.*"
  SetOverwrite on
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${MENU_FOLDER}"
  CreateShortcut "$SMPROGRAMS\${MENU_FOLDER}\${PRODUCT}.lnk" "$INSTDIR\Quorvel.exe"
  CreateShortcut "$SMPROGRAMS\${MENU_FOLDER}\模拟交易账户注册.lnk" "$INSTDIR\模拟交易账户注册.EXE"
  CreateShortcut "$SMPROGRAMS\${MENU_FOLDER}\卸载.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "Software\Quorvel" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  ; Everything in the folder but the user's configuration.
  FindFirst $0 $1 "$INSTDIR\*"
  loop:
    StrCmp $1 "" done
    StrCmp $1 "." next
    StrCmp $1 ".." next
    StrCmp $1 "Config" next
    IfFileExists "$INSTDIR\$1\*.*" 0 file
      RMDir /r "$INSTDIR\$1"
      Goto next
    file:
      Delete "$INSTDIR\$1"
    next:
    FindNext $0 $1
    Goto loop
  done:
  FindClose $0
  RMDir "$INSTDIR"
  RMDir /r "$SMPROGRAMS\${MENU_FOLDER}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Quorvel"
SectionEnd
