; The switches besides NSIS's own (/S, /D=): /passive, /allusers, /desktop; for the uninstaller
; /purge. Case-insensitive, as GetOptions compares them.
!include FileFunc.nsh

Var Passive      ; 1: progress window only, nothing asked (the updater's mode)
Var AllUsers     ; 1: machine-wide (Program Files, HKLM, all users' Start menu)
Var DesktopShortcut      ; 1: the desktop shortcut was asked for on the command line
Var Purge        ; 1: the uninstaller also removes the user's data
Var Quiet        ; 1: silent or passive, so no window may ask or tell anything

!macro ReadSwitch Name Var
  ClearErrors
  ${GetOptions} $R9 "${Name}" $R8
  ${IfNot} ${Errors}
    StrCpy ${Var} 1
  ${EndIf}
!macroend

!macro ReadCommandLine
  StrCpy $Passive 0
  StrCpy $AllUsers 0
  StrCpy $DesktopShortcut 0
  StrCpy $Purge 0
  ${GetParameters} $R9
  !insertmacro ReadSwitch "/passive" $Passive
  !insertmacro ReadSwitch "/allusers" $AllUsers
  !insertmacro ReadSwitch "/desktop" $DesktopShortcut
  !insertmacro ReadSwitch "/purge" $Purge
  ; Silent wins over passive: nothing at all is shown.
  ${If} ${Silent}
    StrCpy $Passive 0
  ${EndIf}
  StrCpy $Quiet $Passive
  ${If} ${Silent}
    StrCpy $Quiet 1
  ${EndIf}
!macroend

