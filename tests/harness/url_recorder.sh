#!/bin/sh
# Stand-in default handler for http, https, mailto, tel, sms and folders in GUI tests: records
# each address it is asked to open (one per line) and opens nothing.
file="$1"
shift
for url in "$@"; do
  printf '%s\n' "$url" >> "$file"
done
