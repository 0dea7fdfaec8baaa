; The web view runtime the client needs, looked up where Microsoft's installers record it: the pv
; value of the runtime's client key, machine-wide (32- and 64-bit registry views) or per user.
; A missing, empty or "0.0.0.0" value means not installed.

!define RUNTIME_CLIENT_KEY "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define RUNTIME_BOOTSTRAPPER "https://go.microsoft.com/fwlink/p/?LinkId=2124703"

; Leaves "1" on the stack when the runtime is installed, "0" otherwise.
!macro WebViewRuntimeCheck Prefix
Function ${Prefix}WebViewRuntimeInstalled
  Push $0
  SetRegView 64
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${RUNTIME_CLIENT_KEY}" "pv"
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKLM "SOFTWARE\${RUNTIME_CLIENT_KEY}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "Software\${RUNTIME_CLIENT_KEY}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    StrCpy $0 0
  ${Else}
    StrCpy $0 1
  ${EndIf}
  Exch $0
FunctionEnd
!macroend
!insertmacro WebViewRuntimeCheck ""
