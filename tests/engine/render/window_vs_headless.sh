#!/usr/bin/env bash
# The same test scene shot in a window under Xvfb and headless through EGL must match:
# at most 0.5% of the pixels may differ by more than 8 of 255 in any channel.
set -euo pipefail
shot="$1"; diff="$2"; out="$3"
mkdir -p "$out"
"$shot" --headless "$out/headless.png"
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is missing (scripts/setup installs it)" >&2
  exit 1
fi
xvfb-run -a -s "-screen 0 540x960x24" "$shot" "$out/window.png"
"$diff" "$out/headless.png" "$out/window.png" 8 0.005
