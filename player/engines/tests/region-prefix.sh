#!/usr/bin/env bash
# region-prefix.sh start|stop TREE BUILD
# The region test runs in a Wine prefix of its own (under TREE), since
# mapping drive letters as CD-ROM drives restarts its wineserver. E: is a
# CD-ROM drive with both disc files, F: one with "VIDEO_TS.IFO" only, H: an
# empty one, G: a hard disk with both files.
set -euo pipefail
cmd=${1:?start or stop}
tree=${2:?tree}
build=${3:?build}
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
mkdir -p "$tree"
if [ "$cmd" = stop ]; then
  exec "$src/tools/wine-env" stop "$tree"
fi

arch=win32
grep -qE '^CMAKE_TOOLCHAIN_FILE:[A-Z]+=.*x86_64-mingw' "$build/CMakeCache.txt" && arch=win64
# A run that ended without its stop left the server up: begin afresh.
"$src/tools/wine-env" stop "$tree" >/dev/null
"$src/tools/wine-env" start "$tree" "$arch"
cmake_build=$build
build=$tree
source "$src/tools/wine-common.sh"
build=$cmake_build
[ "$arch" = win32 ] && ! can_run_32bit && exit 0

c="$WINEPREFIX/drive_c/discs"
rm -rf "$c"
mkdir -p "$c/e/VIDEO_TS" "$c/f/VIDEO_TS" "$c/g/VIDEO_TS" "$c/h"
for d in e g; do printf 'DVDVIDEO-VMG' > "$c/$d/VIDEO_TS/VIDEO_TS.IFO"; printf 'DVDVIDEO-VTS' > "$c/$d/VIDEO_TS/VTS_01_0.IFO"; done
printf 'DVDVIDEO-VMG' > "$c/f/VIDEO_TS/VIDEO_TS.IFO"
for d in e f g h; do ln -sfn "../drive_c/discs/$d" "$WINEPREFIX/dosdevices/$d:"; done
reg() { "$loader" reg add "$@" /f >/dev/null 2>&1; }
for d in e f h; do reg 'HKLM\Software\Wine\Drives' /v $d: /d cdrom; done
reg 'HKLM\Software\Wine\Drives' /v g: /d hd
# The drive types are read when the server's services start.
end_server
"$server" -p </dev/null >/dev/null 2>&1
echo "region prefix ready: E: F: H: CD-ROM, G: hard disk"
