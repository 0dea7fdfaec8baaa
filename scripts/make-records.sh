#!/usr/bin/env bash
# Writes the configuration records of the test and demo builds, with what they name:
#   build/records/<name>/<name>.json   the record (from tests/records/test.json.in, demo/demo.json.in)
#   build/records/<name>/panel.crt|key the local panel's certificate (panel.localhost, localhost,
#                                      127.0.0.1, ::1), trusted only by that build
#   build/records/<name>/guncelleme.pub|key  a minisign key pair without password; the record
#                                      carries the public key, tests sign packages with the other
# Existing certificates and keys are kept, and a record is only rewritten when it changes, so
# running this again does not make the builds reconfigure.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"

generate() {
  local name="$1" template="$2"
  local dir="$root/build/records/$name"
  mkdir -p "$dir"

  if [ ! -s "$dir/panel.crt" ] || [ ! -s "$dir/panel.key" ] ||
     ! openssl x509 -in "$dir/panel.crt" -noout -checkend 86400 >/dev/null 2>&1; then
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 \
      -days 3650 -subj "/O=Morvellan deneme/CN=panel.localhost" \
      -addext "subjectAltName=DNS:panel.localhost,DNS:localhost,IP:127.0.0.1,IP:::1" \
      -addext "extendedKeyUsage=serverAuth" \
      -keyout "$dir/panel.key.tmp" -out "$dir/panel.crt.tmp" 2>/dev/null
    mv "$dir/panel.key.tmp" "$dir/panel.key"
    mv "$dir/panel.crt.tmp" "$dir/panel.crt"
  fi

  if [ ! -s "$dir/guncelleme.pub" ] || [ ! -s "$dir/guncelleme.key" ]; then
    rm -f "$dir/guncelleme.pub" "$dir/guncelleme.key"
    minisign -G -W -p "$dir/guncelleme.pub" -s "$dir/guncelleme.key" >/dev/null
  fi
  local key
  key="$(base64 -w0 "$dir/guncelleme.pub")"
  if [ "${#key}" -ne 152 ]; then
    echo "make-records: $dir/guncelleme.pub does not give a 152-character key" >&2
    exit 1
  fi

  sed -e "s|@PUBLIC_KEY@|$key|" "$template" > "$dir/$name.json.tmp"
  if cmp -s "$dir/$name.json.tmp" "$dir/$name.json"; then
    rm "$dir/$name.json.tmp"
  else
    mv "$dir/$name.json.tmp" "$dir/$name.json"
  fi
}

case "${1:-all}" in
  test) generate test "$root/tests/records/test.json.in" ;;
  demo) generate demo "$root/demo/demo.json.in" ;;
  all)
    generate test "$root/tests/records/test.json.in"
    generate demo "$root/demo/demo.json.in"
    ;;
  *) echo "usage: $0 [test|demo|all]" >&2; exit 2 ;;
esac
