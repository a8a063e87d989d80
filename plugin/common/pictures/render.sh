#!/bin/bash
# Renders the pictures' SVG sources at the sizes the image lists use (16 and 32 pixels);
# the PNG files are kept beside the sources, so a build needs no SVG renderer.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p 16 32
for source in *.svg; do
  name=${source%.svg}
  rsvg-convert -w 16 -h 16 "$source" -o "16/$name.png"
  rsvg-convert -w 32 -h 32 "$source" -o "32/$name.png"
done
