; The Windows installer of the Morvellan client, built by scripts/make-windows-installer.sh:
;   makensis -DVERSION=X.Y.Z -DTARGET=amd64-unicode -DWORK=<folder> -DCLIENT=<client folder>
;            -DOUTFILE=<setup.exe> morvellan.nsi
; WORK holds what the script generated: payload.nsh (the client's files), payload-remove.nsh,
; install-manifest, version, managed and setup-helper.exe.
;
; Modes: interactive (no switch); /passive (progress only, nothing asked: the updater's mode);
; /S (silent, per user); /S /allusers (machine-wide, needs administrator rights); /desktop adds
; the desktop shortcut; /D=<folder> (last) another install folder.
;
; Exit codes: 0 installed; 1 cancelled; 2 aborted; the rest below, each leaving the earlier
; install as it was.

Unicode true
Target ${TARGET}

!define APP_ID "com.tessaro.morvellan"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"
!define SHORTCUT "Morvellan.lnk"
!define TRIAL_SECONDS 60

!define EXIT_RUNTIME_MISSING 3
!define EXIT_NEEDS_ADMINISTRATOR 4
!define EXIT_CLIENT_RUNNING 5
!define EXIT_FOLDER_NOT_OURS 6
!define EXIT_ROLLED_BACK 7
!define EXIT_NOT_WRITTEN 8

!include LogicLib.nsh
!include MUI2.nsh
!include Sections.nsh
!include FileFunc.nsh
!include "command_line.nsh"
!include "web_view_runtime.nsh"
!include "staging.nsh"
!include "${WORK}\payload-size.nsh"

; The installer's version is the client's: the client's updater reads it before it starts one.
!getdllversion "${CLIENT}\morvellan.exe" CLIENT_VERSION_
!searchparse "${VERSION}-" "" VERSION_MAJOR "." VERSION_MINOR "." VERSION_PATCH "-"
!if "${CLIENT_VERSION_1}.${CLIENT_VERSION_2}.${CLIENT_VERSION_3}" != "${VERSION_MAJOR}.${VERSION_MINOR}.${VERSION_PATCH}"
  !error "morvellan.exe is version ${CLIENT_VERSION_1}.${CLIENT_VERSION_2}.${CLIENT_VERSION_3}, not ${VERSION}"
!endif

Name "Morvellan"
OutFile "${OUTFILE}"
RequestExecutionLevel user
SetCompressor /SOLID lzma
BrandingText "Tessaro"
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "..\..\..\icons\icon.ico"
!define MUI_UNICON "..\..\..\icons\icon.ico"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenPassive
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenPassive
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenPassive
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenPassive
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowFinishPage
!define MUI_FINISHPAGE_RUN "$INSTDIR\morvellan.exe"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Turkish"
!include "strings.nsh"

VIProductVersion "${CLIENT_VERSION_1}.${CLIENT_VERSION_2}.${CLIENT_VERSION_3}.${CLIENT_VERSION_4}"
VIFileVersion "${CLIENT_VERSION_1}.${CLIENT_VERSION_2}.${CLIENT_VERSION_3}.${CLIENT_VERSION_4}"
VIAddVersionKey /LANG=${LANG_TURKISH} "ProductName" "Morvellan"
VIAddVersionKey /LANG=${LANG_TURKISH} "CompanyName" "Tessaro"
VIAddVersionKey /LANG=${LANG_TURKISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_TURKISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_TURKISH} "FileDescription" "Morvellan kurulumu"
VIAddVersionKey /LANG=${LANG_TURKISH} "LegalCopyright" "Tessaro"

; Ends the installer with `code`; a window tells `message` in interactive mode. In passive mode
; the client had ended for the update: the old version, which is in place, is started again
; (only an install of ours: never a program in a folder given with /D= that isn't one).
!macro Fail code message
  ${If} $Quiet == 0
    MessageBox MB_OK|MB_ICONSTOP "${message}"
  ${EndIf}
  ${If} $Passive == 1
  ${AndIf} ${FileExists} "$INSTDIR\share\morvellan\version"
  ${AndIf} ${FileExists} "$INSTDIR\morvellan.exe"
    SetOutPath "$INSTDIR"
    Exec '"$INSTDIR\morvellan.exe"'
    SetOutPath "$PLUGINSDIR"
  ${EndIf}
  SetErrorLevel ${code}
  Quit
!macroend

Section "!$(SectionClient)" SecClient
  SectionIn RO
  ${If} $Passive == 1
    SetAutoClose true
  ${EndIf}
  Call SetStagingPaths

  ; The running client holds its files: wait until it has ended (the updater ends it).
  ${If} $AllUsers == 0
    DetailPrint "$(WaitingForClient)"
    retry_wait:
    ExecWait '"$PLUGINSDIR\setup-helper.exe" wait-instance ${APP_ID} 60' $0
    ${If} $0 != 0
      ${If} $Quiet == 0
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ClientRunning)" IDRETRY retry_wait
      ${EndIf}
      SetErrorLevel ${EXIT_CLIENT_RUNNING}
      Quit
    ${EndIf}
  ${EndIf}

  Call CleanLeftovers
  Call IsFolderOurs
  Pop $0
  ${If} $0 != 1
    !insertmacro Fail ${EXIT_FOLDER_NOT_OURS} "$(FolderNotOurs)"
  ${EndIf}

  ; A disk that can't hold the new files is found before anything is written: NSIS would stop at
  ; the first file it can't write with a question, which passive mode must not ask.
  ${GetParent} "$INSTDIR" $1
  CreateDirectory "$1"
  System::Call 'kernel32::GetDiskFreeSpaceExW(w r1, *l .r2, *l, *l) i .r0'
  System::Int64Op $2 / 1024
  Pop $2
  ${If} $0 != 0
    IntOp $3 ${PAYLOAD_KIB} + 1024
    System::Int64Op $2 < $3
    Pop $0
    ${If} $0 == 1
      !insertmacro Fail ${EXIT_NOT_WRITTEN} "$(NoSpace)"
    ${EndIf}
  ${EndIf}

  DetailPrint "$(Staging)"
  ClearErrors
  CreateDirectory "$Staging"
  !include "${WORK}\payload.nsh"
  CreateDirectory "$Staging\share\morvellan"
  SetOutPath "$Staging\share\morvellan"
  File "/oname=version" "${WORK}\version"
  ${If} $AllUsers == 1
    File "/oname=managed" "${WORK}\managed"
  ${Else}
    File "/oname=install-manifest" "${WORK}\install-manifest"
  ${EndIf}
  WriteUninstaller "$Staging\uninstall.exe"
  ; The installer's own working folder must not lie in a folder it renames.
  SetOutPath "$PLUGINSDIR"
  ${IfNot} ${Errors}
  ${AndIf} ${FileExists} "$INSTDIR\share\morvellan\install-manifest"
    ExecWait '"$PLUGINSDIR\setup-helper.exe" carry-over "$INSTDIR" "$Staging"' $0
    ${If} $0 != 0
      SetErrors
    ${EndIf}
  ${EndIf}
  ${If} ${Errors}
    Call UndoStaging
    !insertmacro Fail ${EXIT_NOT_WRITTEN} "$(FilesNotWritten)"
  ${EndIf}

  StrCpy $HadPrevious 0
  ${If} ${FileExists} "$INSTDIR\*.*"
    ClearErrors
    Rename "$INSTDIR" "$Previous"
    ${If} ${Errors}
      Call UndoStaging
      !insertmacro Fail ${EXIT_NOT_WRITTEN} "$(NotReplaced)"
    ${EndIf}
    StrCpy $HadPrevious 1
  ${EndIf}
  ClearErrors
  Rename "$Staging" "$INSTDIR"
  ${If} ${Errors}
    Call UndoStaging
    !insertmacro Fail ${EXIT_NOT_WRITTEN} "$(NotReplaced)"
  ${EndIf}

  ; An update is tried before the old version goes: the new one must report that it started.
  ${If} $HadPrevious == 1
  ${AndIf} ${FileExists} "$Previous\morvellan.exe"
  ${AndIfNot} ${Silent}
    DetailPrint "$(Trying)"
    ExecWait '"$PLUGINSDIR\setup-helper.exe" trial "$INSTDIR\morvellan.exe" ${TRIAL_SECONDS}' $0
    ${If} $0 != 0
      DetailPrint "$(RolledBack)"
      Call RollBack
      SetOutPath "$INSTDIR"
      Exec '"$INSTDIR\morvellan.exe"'
      SetOutPath "$PLUGINSDIR"
      ${If} $Quiet == 0
        MessageBox MB_OK|MB_ICONSTOP "$(RolledBack)"
      ${EndIf}
      SetErrorLevel ${EXIT_ROLLED_BACK}
      Quit
    ${EndIf}
  ${EndIf}
  RMDir /r "$Previous"
SectionEnd

Section /o "$(SectionDesktop)" SecDesktop
SectionEnd

; The installed-programs entry and the shortcuts, once the new version stands.
Section "-Record"
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Morvellan"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Tessaro"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\morvellan.exe"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1

  CreateDirectory "$SMPROGRAMS"
  ExecWait '"$PLUGINSDIR\setup-helper.exe" shortcut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\morvellan.exe" ${APP_ID}' $0
  ${If} ${SectionIsSelected} ${SecDesktop}
    ExecWait '"$PLUGINSDIR\setup-helper.exe" shortcut "$DESKTOP\${SHORTCUT}" "$INSTDIR\morvellan.exe" ${APP_ID}' $0
  ${EndIf}

  ; A first install in passive mode starts the client as an update would.
  ${If} $Passive == 1
  ${AndIf} $HadPrevious == 0
    SetOutPath "$INSTDIR"
    Exec '"$INSTDIR\morvellan.exe"'
    SetOutPath "$PLUGINSDIR"
  ${EndIf}
SectionEnd

Function .onInit
  !insertmacro ReadCommandLine
  InitPluginsDir
  File "/oname=$PLUGINSDIR\setup-helper.exe" "${WORK}\setup-helper.exe"

  ; Before anything else: without the web view runtime the client can't show its panel.
  Call WebViewRuntimeInstalled
  Pop $0
  ${If} $0 != 1
    ${If} $Quiet == 0
      MessageBox MB_YESNO|MB_ICONEXCLAMATION "$(RuntimeMissing)" IDNO runtime_missing
      ExecShell "open" "${RUNTIME_BOOTSTRAPPER}"
      runtime_missing:
    ${EndIf}
    SetErrorLevel ${EXIT_RUNTIME_MISSING}
    Quit
  ${EndIf}

  ${If} $AllUsers == 1
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
      ${If} $Quiet == 0
        MessageBox MB_OK|MB_ICONSTOP "$(NeedsAdministrator)"
      ${EndIf}
      SetErrorLevel ${EXIT_NEEDS_ADMINISTRATOR}
      Quit
    ${EndIf}
    SetShellVarContext all
    ${If} $INSTDIR == ""
      !if "${TARGET}" == "amd64-unicode"
        StrCpy $INSTDIR "$PROGRAMFILES64\Morvellan"
      !else
        StrCpy $INSTDIR "$PROGRAMFILES\Morvellan"
      !endif
    ${EndIf}
  ${Else}
    SetShellVarContext current
    ${If} $INSTDIR == ""
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\Morvellan"
    ${EndIf}
  ${EndIf}
  ${If} $DesktopShortcut == 1
    SectionSetFlags ${SecDesktop} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

; NSIS ends the install itself when it can't write a file it extracts (a full disk, say): the
; staging folder goes and the old version is as it was.
Function .onInstFailed
  Call UndoStaging
  !insertmacro Fail ${EXIT_NOT_WRITTEN} "$(FilesNotWritten)"
FunctionEnd

Function SkipWhenPassive
  ${If} $Passive == 1
    Abort
  ${EndIf}
FunctionEnd

; After an update the trial has started the new version already.
Function ShowFinishPage
  ${If} $HadPrevious == 1
    SendMessage $mui.FinishPage.Run ${BM_SETCHECK} 0 0
    ShowWindow $mui.FinishPage.Run ${SW_HIDE}
  ${EndIf}
FunctionEnd

!include "uninstall.nsh"
