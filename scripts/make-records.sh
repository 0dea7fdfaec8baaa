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

kok="$(cd "$(dirname "$0")/.." && pwd)"

uret() {
  local ad="$1" sablon="$2"
  local klasor="$kok/build/records/$ad"
  mkdir -p "$klasor"

  if [ ! -s "$klasor/panel.crt" ] || [ ! -s "$klasor/panel.key" ] ||
     ! openssl x509 -in "$klasor/panel.crt" -noout -checkend 86400 >/dev/null 2>&1; then
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 \
      -days 3650 -subj "/O=Morvellan deneme/CN=panel.localhost" \
      -addext "subjectAltName=DNS:panel.localhost,DNS:localhost,IP:127.0.0.1,IP:::1" \
      -addext "extendedKeyUsage=serverAuth" \
      -keyout "$klasor/panel.key.tmp" -out "$klasor/panel.crt.tmp" 2>/dev/null
    mv "$klasor/panel.key.tmp" "$klasor/panel.key"
    mv "$klasor/panel.crt.tmp" "$klasor/panel.crt"
  fi

  if [ ! -s "$klasor/guncelleme.pub" ] || [ ! -s "$klasor/guncelleme.key" ]; then
    rm -f "$klasor/guncelleme.pub" "$klasor/guncelleme.key"
    minisign -G -W -p "$klasor/guncelleme.pub" -s "$klasor/guncelleme.key" >/dev/null
  fi
  local anahtar
  anahtar="$(base64 -w0 "$klasor/guncelleme.pub")"
  if [ "${#anahtar}" -ne 152 ]; then
    echo "make-records: $klasor/guncelleme.pub does not give a 152-character key" >&2
    exit 1
  fi

  sed -e "s|@PUBLIC_KEY@|$anahtar|" "$sablon" > "$klasor/$ad.json.tmp"
  if cmp -s "$klasor/$ad.json.tmp" "$klasor/$ad.json"; then
    rm "$klasor/$ad.json.tmp"
  else
    mv "$klasor/$ad.json.tmp" "$klasor/$ad.json"
  fi
}

case "${1:-all}" in
  test) uret test "$kok/tests/records/test.json.in" ;;
  demo) uret demo "$kok/demo/demo.json.in" ;;
  all)
    uret test "$kok/tests/records/test.json.in"
    uret demo "$kok/demo/demo.json.in"
    ;;
  *) echo "usage: $0 [test|demo|all]" >&2; exit 2 ;;
esac
