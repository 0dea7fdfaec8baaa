#!/usr/bin/env bash
# Regenerates the packaging icons from the one vector source of the product mark, icons/mark.svg.
# The results are build inputs and are committed; run this after changing the mark.
# Needs rsvg-convert (librsvg2-bin), icotool (icoutils) and png2icns (icnsutils).
set -euo pipefail

kok="$(cd "$(dirname "$0")/.." && pwd)"
kaynak="$kok/icons/mark.svg"
hedef="$kok/icons"
gecici="$(mktemp -d)"
trap 'rm -rf "$gecici"' EXIT

for arac in rsvg-convert icotool png2icns; do
  command -v "$arac" >/dev/null || { echo "make-icons: $arac is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

ciz() {  # ciz SIZE OUT
  rsvg-convert --width "$1" --height "$1" --format png --output "$2" "$kaynak"
}

ciz 32 "$hedef/32x32.png"
ciz 128 "$hedef/128x128.png"
ciz 256 "$hedef/128x128@2x.png"

# Windows icon group: seven images; the largest stays PNG-compressed inside the container.
ico=()
for n in 16 24 32 48 64 128; do
  ciz "$n" "$gecici/$n.png"
  ico+=("$gecici/$n.png")
done
ciz 256 "$gecici/256.png"
icotool --create --output "$hedef/icon.ico" "${ico[@]}" --raw="$gecici/256.png"

# macOS icon family.
icns=()
for n in 16 32 128 256 512; do
  [ -f "$gecici/$n.png" ] || ciz "$n" "$gecici/$n.png"
  icns+=("$gecici/$n.png")
done
png2icns "$hedef/icon.icns" "${icns[@]}" >/dev/null
