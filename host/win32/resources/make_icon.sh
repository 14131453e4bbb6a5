#!/usr/bin/env bash
# Draws the program's icon (a white plate on the theme's green) at the six sizes of the
# icon group, then packs them, as PNG images, into orvanel_pos.ico.
# Run by hand after a change of design: its output is kept in the repository.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
sizes=(16 32 48 64 128 256)

for size in "${sizes[@]}"; do
  scale() { echo $(( $1 * size / 256 )); }
  convert -size "${size}x${size}" xc:none \
    -fill '#0F5C2E' -draw "roundrectangle 0,0 $((size - 1)),$((size - 1)) $(scale 48),$(scale 48)" \
    -fill white -draw "circle $((size / 2)),$((size / 2)) $((size / 2)),$(scale 40)" \
    -fill '#0F5C2E' -draw "circle $((size / 2)),$((size / 2)) $((size / 2)),$(scale 64)" \
    -fill white -draw "circle $((size / 2)),$((size / 2)) $((size / 2)),$(scale 76)" \
    -define png:exclude-chunks=date,time -strip "PNG32:icon_${size}.png"
done

# ICONDIR, one ICONDIRENTRY per image, then the PNG files themselves.
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16)); }
{
  le16 0; le16 1; le16 ${#sizes[@]}
  offset=$((6 + 16 * ${#sizes[@]}))
  for size in "${sizes[@]}"; do
    bytes=$(stat -c %s "icon_${size}.png")
    side=$((size == 256 ? 0 : size))
    printf "\\x$(printf %02x $side)\\x$(printf %02x $side)\\x00\\x00"
    le16 1; le16 32; le32 "$bytes"; le32 "$offset"
    offset=$((offset + bytes))
  done
  for size in "${sizes[@]}"; do cat "icon_${size}.png"; done
} > orvanel_pos.ico
