; Replacing the install folder so that a failed, cancelled or killed install leaves the old
; version working: the new files go into "<dir>.yeni" beside it; then "<dir>" becomes
; "<dir>.eski" and "<dir>.yeni" becomes "<dir>". Until the second rename the old folder is
; untouched; a later run clears what an interrupted one left.

Var Staging      ; <dir>.yeni
Var Previous     ; <dir>.eski
Var HadPrevious  ; 1: an earlier version was installed in <dir>

; Renames `from` to `to`, trying again for up to ten seconds: a process that just ended (the
; tried version) or a scanner reading the new files can hold them a moment longer. Sets the error
; flag when the folder could not be moved.
!macro RenameFolder from to
  Push "${to}"
  Push "${from}"
  Call RenameFolderRetrying
!macroend

Function RenameFolderRetrying
  Exch $0  ; from
  Exch
  Exch $1  ; to
  Push $2
  StrCpy $2 0
  ${Do}
    ClearErrors
    Rename "$0" "$1"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    IntOp $2 $2 + 1
    ${If} $2 >= 40
      ${Break}
    ${EndIf}
    Sleep 250
  ${Loop}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function SetStagingPaths
  StrCpy $Staging "$INSTDIR.yeni"
  StrCpy $Previous "$INSTDIR.eski"
FunctionEnd

; What an interrupted run left: a staging folder always goes; a kept old folder goes back where
; the install folder is missing (killed between the two renames), otherwise it goes too (the
; new version had been put in place).
Function CleanLeftovers
  ${If} ${FileExists} "$Staging\*.*"
  ${OrIf} ${FileExists} "$Previous\*.*"
    DetailPrint "$(CleaningLeftovers)"
  ${EndIf}
  ${If} ${FileExists} "$Staging\*.*"
    RMDir /r "$Staging"
  ${EndIf}
  ${If} ${FileExists} "$Previous\*.*"
    ${IfNot} ${FileExists} "$INSTDIR\*.*"
      !insertmacro RenameFolder "$Previous" "$INSTDIR"
    ${Else}
      RMDir /r "$Previous"
    ${EndIf}
  ${EndIf}
FunctionEnd

; An existing folder is replaced only when it is empty or an earlier install of ours: a folder
; given with /D= that holds anything else is never moved or removed.
Function IsFolderOurs
  Push $0
  Push $1
  StrCpy $0 1
  ${If} ${FileExists} "$INSTDIR\*.*"
  ${AndIfNot} ${FileExists} "$INSTDIR\share\morvellan\version"
    FindFirst $1 $R7 "$INSTDIR\*.*"
    ${DoWhile} $R7 != ""
      ${If} $R7 != "."
      ${AndIf} $R7 != ".."
        StrCpy $0 0
        ${Break}
      ${EndIf}
      FindNext $1 $R7
    ${Loop}
    FindClose $1
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; After a failure before the new version was put in place: the staging folder goes, the old
; folder is where it was.
Function UndoStaging
  SetOutPath "$PLUGINSDIR"
  RMDir /r "$Staging"
  ${If} ${FileExists} "$Previous\*.*"
  ${AndIfNot} ${FileExists} "$INSTDIR\*.*"
    !insertmacro RenameFolder "$Previous" "$INSTDIR"
  ${EndIf}
FunctionEnd

; The new version failed its trial: it leaves, the old folder comes back, the failed version is
; recorded for the old client to tell the user (it reads and deletes the file).
Function RollBack
  SetOutPath "$PLUGINSDIR"
  RMDir /r "$Staging"
  !insertmacro RenameFolder "$INSTDIR" "$Staging"
  !insertmacro RenameFolder "$Previous" "$INSTDIR"
  RMDir /r "$Staging"
  SetShellVarContext current
  CreateDirectory "$LOCALAPPDATA\${APP_ID}\updates"
  ClearErrors
  FileOpen $0 "$LOCALAPPDATA\${APP_ID}\updates\rolled-back" w
  ${IfNot} ${Errors}
    FileWrite $0 "${VERSION}$\n"
    FileClose $0
  ${EndIf}
  ${If} $AllUsers == 1
    SetShellVarContext all
  ${EndIf}
FunctionEnd
