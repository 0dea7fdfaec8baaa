#!/bin/sh
# Stand-in default handler for http, https, mailto, tel and sms in GUI tests: records each
# address it is asked to open (one per line) and opens nothing.
dosya="$1"
shift
for adres in "$@"; do
  printf '%s\n' "$adres" >> "$dosya"
done
