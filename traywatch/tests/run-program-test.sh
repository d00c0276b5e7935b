#!/usr/bin/env bash
# run-program-test.sh TEST_EXE SHOT_DIR: runs the program test under Wine and
# turns the screen captures it saves into PNG files in SHOT_DIR.
set -euo pipefail
exe=$1 shots=$2
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
mkdir -p "$shots"
rm -f "$shots"/*.bmp "$shots"/*.png
export TRAYWATCH_SHOTS="Z:${shots//\//\\}"
set +e
"$src/tools/wine-run" "$exe"
rc=$?
set -e
for b in "$shots"/*.bmp; do
  [ -f "$b" ] || continue
  if command -v convert >/dev/null && convert "$b" "${b%.bmp}.png" 2>/dev/null; then rm -f "$b"; fi
done
[ "$rc" = 0 ] && ls "$shots" | sed "s|^|screenshot: $shots/|"
exit $rc
