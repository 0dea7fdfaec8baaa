#!/usr/bin/env bash
# Regenerates the packaging icons from the one vector source of the product mark, icons/mark.svg.
# The results are build inputs and are committed; run this after changing the mark.
# Needs rsvg-convert (librsvg2-bin), icotool (icoutils) and png2icns (icnsutils).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
svg="$root/icons/mark.svg"
target="$root/icons"
temp_dir="$(mktemp -d)"
trap 'rm -rf "$temp_dir"' EXIT

for tool in rsvg-convert icotool png2icns; do
  command -v "$tool" >/dev/null || { echo "make-icons: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

render() {  # ciz SIZE OUT
  rsvg-convert --width "$1" --height "$1" --format png --output "$2" "$svg"
}

render 32 "$target/32x32.png"
render 128 "$target/128x128.png"
render 256 "$target/128x128@2x.png"

# Windows icon group: seven images; the largest stays PNG-compressed inside the container.
ico=()
for n in 16 24 32 48 64 128; do
  render "$n" "$temp_dir/$n.png"
  ico+=("$temp_dir/$n.png")
done
render 256 "$temp_dir/256.png"
icotool --create --output "$target/icon.ico" "${ico[@]}" --raw="$temp_dir/256.png"

# macOS icon family.
icns=()
for n in 16 32 128 256 512; do
  [ -f "$temp_dir/$n.png" ] || render "$n" "$temp_dir/$n.png"
  icns+=("$temp_dir/$n.png")
done
png2icns "$target/icon.icns" "${icns[@]}" >/dev/null
