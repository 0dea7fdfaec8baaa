#!/usr/bin/env bash
# Runs a Windows test program under Wine; ctest's emulator for the Windows build.
#
#   run-wine.sh --prefix DIR [--display] PROGRAM [ARGUMENTS...]
#   run-wine.sh --prefix DIR --keep-server | --stop-server
#
# DIR is the build folder's own Wine prefix, made (wineboot -i) by the first call and reused by
# every later one; concurrent first calls wait for the one that makes it. Without --display the
# program runs with no X display at all (the unit tests open no window). With --display it runs
# on $MORVELLAN_WINE_DISPLAY when that is set (scripts/test-windows.sh starts one Xvfb for the
# whole run), otherwise on a private Xvfb started for this call and stopped after it. The
# program's exit code is this script's. --keep-server makes the prefix and starts its Wine server
# to stay until --stop-server: a test run then pays Wine's start once, not once per program.
set -euo pipefail

prefix=""
display=0
server=""
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) prefix="$2"; shift 2 ;;
    --display) display=1; shift ;;
    --keep-server) server=keep; shift ;;
    --stop-server) server=stop; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if [ -z "$prefix" ] || { [ $# -eq 0 ] && [ -z "$server" ]; }; then
  echo "usage: $0 --prefix DIR [--display] PROGRAM [ARGUMENTS...] | --keep-server | --stop-server" >&2
  exit 2
fi

export WINEPREFIX="$prefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko (their installers would ask at the prefix's first start), no menu entries or
# file associations written into the host's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
unset DISPLAY WAYLAND_DISPLAY

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/.morvellan-ready" ]; then
    rm -rf "$prefix"
    wineboot -i > /dev/null 2>&1
    wineserver -w
    touch "$prefix/.morvellan-ready"
  fi
) 9> "$prefix.lock"

case "$server" in
  # A server that runs already (an earlier run's) is kept as it is. The prefix's services start
  # with the first program and live as long as the server: started here, with no pipe of a
  # caller's open (ctest would wait for them to close it before it reads the test list).
  keep)
    wineserver -p 2> /dev/null || true
    # The prefix's desktop (explorer) is made by the first program and belongs to its screen: a
    # console program gives it none, and then the later programs' windows are refused or get a
    # 1024×768 desktop. With $MORVELLAN_WINE_DESKTOP_DISPLAY (an Xvfb that lives as long as the
    # server) a window program makes it there instead.
    if [ -n "${MORVELLAN_WINE_DESKTOP_DISPLAY:-}" ]; then
      DISPLAY="$MORVELLAN_WINE_DESKTOP_DISPLAY" wine rundll32.exe < /dev/null > /dev/null 2>&1 || true
    else
      wine cmd.exe /c exit 0 < /dev/null > /dev/null 2>&1
    fi
    exit 0
    ;;
  stop) exec wineserver -k ;;
esac

xvfb_pid=""
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2> /dev/null || true
    wait "$xvfb_pid" 2> /dev/null || true
  fi
}
if [ "$display" -eq 1 ]; then
  if [ -n "${MORVELLAN_WINE_DISPLAY:-}" ]; then
    export DISPLAY="$MORVELLAN_WINE_DISPLAY"
  else
    ready="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3> "$ready" > /dev/null 2>&1 &
    xvfb_pid=$!
    trap stop_xvfb EXIT
    for _ in $(seq 100); do
      [ -s "$ready" ] && break
      sleep 0.05
    done
    if [ ! -s "$ready" ]; then
      echo "run-wine: Xvfb did not start" >&2
      exit 1
    fi
    export DISPLAY=":$(head -n 1 "$ready")"
    rm -f "$ready"
  fi
fi

status=0
wine "$@" || status=$?
exit "$status"
