#!/usr/bin/env bash
# The run command: builds the demo client (the "demo" preset, trusting only the demo panel's
# certificate), starts the local demo panel on https://panel.localhost:48443 and runs the client
# on it. The client ends when its last window closes; the panel stops with it.
#
#   scripts/run-demo.sh          on your desktop (needs $DISPLAY)
#   scripts/run-demo.sh --xvfb   without a desktop: on a virtual display of its own, with a
#                                screenshot every 2 seconds in build/demo/screen/last.png
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

use_xvfb=0
case "${1:-}" in
  --xvfb) use_xvfb=1 ;;
  "") ;;
  *) echo "usage: $0 [--xvfb]" >&2; exit 2 ;;
esac

if [ "$use_xvfb" -eq 0 ] && [ -z "${DISPLAY:-}" ]; then
  cat >&2 <<MESSAGE
No display: \$DISPLAY is empty, so the client has nowhere to show its windows.
Run it on a desktop, or on a virtual display with either of:
  scripts/run-demo.sh --xvfb     starts Xvfb and a window manager itself and saves a screenshot
                                 every 2 seconds to build/demo/screen/last.png
  xvfb-run -a scripts/run-demo.sh
MESSAGE
  exit 1
fi

bash scripts/install-deps.sh test
bash scripts/make-records.sh demo
cmake --preset demo >/dev/null
cmake --build --preset demo --target morvellan

record=build/records/demo
workdir="$(mktemp -d /tmp/morvellan-demo.XXXXXX)"
pids=()
cleanup() {
  # Everything this script started, by process id (each in a group of its own).
  # Newest first, each waited for, so the client still has its display while it saves.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM -- "-${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

wait_for_file() {
  local file="$1" name="$2"
  for _ in $(seq 200); do
    [ -s "$file" ] && return 0
    sleep 0.1
  done
  echo "$name did not start" >&2
  exit 1
}

if [ "$use_xvfb" -eq 1 ]; then
  exec 3>"$workdir/screen-no"
  setsid /usr/bin/Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 2>/dev/null &
  pids+=($!)
  exec 3>&-
  wait_for_file "$workdir/screen-no" "Xvfb"
  export DISPLAY=":$(head -n1 "$workdir/screen-no")"
  setsid openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
fi

setsid /usr/bin/python3 tests/panel/server.py --certificate "$record/panel.crt" --key "$record/panel.key" \
  --port 48443 --port 48444 --ready "$workdir/panel-ready" --quiet &
pids+=($!)
for _ in $(seq 200); do
  [ -e "$workdir/panel-ready" ] && break
  kill -0 "${pids[-1]}" 2>/dev/null || { echo "The demo panel could not start (is port 48443 taken?)" >&2; exit 1; }
  sleep 0.1
done
echo "Demo panel: https://panel.localhost:48443/ (trusted by the demo client only)"

client=build/demo/src/morvellan
if [ "$use_xvfb" -eq 1 ]; then
  mkdir -p build/demo/screen
  # A private session bus that starts no services: nothing of this machine's desktop is involved.
  NO_AT_BRIDGE=1 setsid dbus-run-session --config-file="$root/tests/harness/dbus-session.conf" -- "$client" &
  pids+=($!)
  client_pid=$!
  echo "The client runs on the virtual display $DISPLAY."
  echo "Look at it: build/demo/screen/last.png (renewed every 2 seconds)."
  echo "Drive it:   DISPLAY=$DISPLAY xdotool key ctrl+2    (Ctrl+C here ends the demo)"
  while kill -0 "$client_pid" 2>/dev/null; do
    /usr/bin/import -display "$DISPLAY" -window root build/demo/screen/new.png 2>/dev/null &&
      mv build/demo/screen/new.png build/demo/screen/last.png
    sleep 2
  done
  wait "$client_pid" || true
else
  echo "Starting the demo client on $DISPLAY; close its last window to end the demo."
  "$client" || true
fi
