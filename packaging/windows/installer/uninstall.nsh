; The uninstaller: removes what the install wrote (the list below is the install's own, made
; from the same walk as its install manifest), its shortcuts and its installed-programs entry,
; and nothing else: files it did not write stay, and the folders that hold them. The user's data
; (%LOCALAPPDATA%\com.tessaro.morvellan) stays unless asked for (/purge, or the unticked
; component on the components page).

Section "un.$(SectionClient)" UnSecClient
  SectionIn RO
  ${If} $AllUsers == 0
    DetailPrint "$(WaitingForClient)"
    un.retry_wait:
    ExecWait '"$PLUGINSDIR\setup-helper.exe" wait-instance ${APP_ID} 60' $0
    ${If} $0 != 0
      ${If} $Quiet == 0
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ClientRunning)" IDRETRY un.retry_wait
      ${EndIf}
      SetErrorLevel ${EXIT_CLIENT_RUNNING}
      Quit
    ${EndIf}
  ${EndIf}

  ; Shortcuts only where they lead to this install's client.
  ${ForEach} $1 0 1 + 1
    ${If} $1 == 0
      StrCpy $2 "$SMPROGRAMS\${SHORTCUT}"
    ${Else}
      StrCpy $2 "$DESKTOP\${SHORTCUT}"
    ${EndIf}
    ${If} ${FileExists} "$2"
      ExecWait '"$PLUGINSDIR\setup-helper.exe" leads-to "$2" "$INSTDIR\morvellan.exe"' $0
      ${If} $0 == 0
        Delete "$2"
      ${EndIf}
    ${EndIf}
  ${Next}

  Delete "$INSTDIR\share\morvellan\managed"
  !include "${WORK}\payload-remove.nsh"
  RMDir "$INSTDIR"
  ${If} ${FileExists} "$INSTDIR\*.*"
    DetailPrint "$(KeptFiles)"
  ${EndIf}
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.$(SectionUserData)" UnSecUserData
  SetShellVarContext current
  RMDir /r "$LOCALAPPDATA\${APP_ID}"
SectionEnd

Function un.onInit
  !insertmacro ReadCommandLine
  InitPluginsDir
  File "/oname=$PLUGINSDIR\setup-helper.exe" "${WORK}\setup-helper.exe"
  ; A machine-wide install says so in its folder.
  ${If} ${FileExists} "$INSTDIR\share\morvellan\managed"
    StrCpy $AllUsers 1
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
      ${If} $Quiet == 0
        MessageBox MB_OK|MB_ICONSTOP "$(UninstallNeedsAdministrator)"
      ${EndIf}
      SetErrorLevel ${EXIT_NEEDS_ADMINISTRATOR}
      Quit
    ${EndIf}
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
  ${If} $Purge == 1
    SectionSetFlags ${UnSecUserData} ${SF_SELECTED}
  ${EndIf}
FunctionEnd
