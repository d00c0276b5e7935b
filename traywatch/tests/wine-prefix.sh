#!/usr/bin/env bash
# wine-prefix.sh start|stop TREE BUILD [MEDIA]
# The tray watcher's tests run in a Wine prefix of their own (under TREE),
# since mapping drive letters as CD-ROM drives restarts its wineserver:
# E: and F: are CD-ROM drives over C:\discs\e and C:\discs\f, G: a hard disk
# over C:\discs\g. The program and the recording stand-in for the player are
# installed in "C:\Program Files\Quintaro", where "App Paths" makes the
# shell find the player as an installer would.
# The real player (with its UI package and languages) and a second copy of
# the program go to "C:\Program Files\Quintaro Player", and a DVD authored
# from the corpus's program stream waits in C:\media\dvd for a test to
# insert it.
set -euo pipefail
cmd=${1:?start or stop}
tree=${2:?tree}
build=${3:?build}
media=${4:-}
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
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
[ -f "$state/display" ] && export DISPLAY=$(cat "$state/display")

c="$WINEPREFIX/drive_c"
mkdir -p "$c/discs/e" "$c/discs/f" "$c/discs/g" "$c/Program Files/Quintaro" "$c/records"
for d in e f g; do ln -sfn "../drive_c/discs/$d" "$WINEPREFIX/dosdevices/$d:"; done
cp "$build/traywatch/Traywatch.exe" "$c/Program Files/Quintaro/Traywatch.exe"
cp "$build/traywatch/tests/standin/Quintaro.exe" "$c/Program Files/Quintaro/Quintaro.exe"
real="$c/Program Files/Quintaro Player"
mkdir -p "$real"
cp -r "$build/player/bin/." "$real/"
cp "$build/traywatch/Traywatch.exe" "$real/Traywatch.exe"
rm -rf "$c/media/dvd"
if [ -n "$media" ] && [ -f "$media/dvd_program.vob" ]; then
  mkdir -p "$c/media"
  VIDEO_FORMAT=PAL dvdauthor -o "$c/media/dvd" -t "$media/dvd_program.vob" >/dev/null 2>&1
  VIDEO_FORMAT=PAL dvdauthor -o "$c/media/dvd" -T >/dev/null 2>&1
fi
reg() { "$loader" reg add "$@" /f >/dev/null 2>&1; }
reg 'HKLM\Software\Wine\Drives' /v e: /d cdrom
reg 'HKLM\Software\Wine\Drives' /v f: /d cdrom
reg 'HKLM\Software\Wine\Drives' /v g: /d hd
reg 'HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\Quintaro.exe' /ve /d 'C:\Program Files\Quintaro\Quintaro.exe'
# No window manager runs on the test display: Wine draws the player's frame
# and caption itself, so captures show its title.
reg 'HKCU\Software\Wine\AppDefaults\Quintaro.exe\X11 Driver' /v Managed /d N
# The drive types are read when the server's services start.
end_server
"$server" -p </dev/null >/dev/null 2>&1
echo "tray watcher prefix ready: E: F: CD-ROM, G: hard disk"
