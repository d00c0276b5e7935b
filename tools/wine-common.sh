# Shared by tools/wine-env and tools/wine-run: the environment of one build
# tree's private prefix. Sourced with $build set.
state="$build/wine"
arch=win32
if [ -f "$state/arch" ]; then
  arch=$(cat "$state/arch")
elif grep -qE '^CMAKE_TOOLCHAIN_FILE:[A-Z]+=.*x86_64-mingw' "$build/CMakeCache.txt" 2>/dev/null; then
  arch=win64
fi
if [ "$arch" = win64 ]; then loader=/usr/lib/wine/wine64 server=/usr/lib/wine/wineserver64
else loader=wine server=/usr/lib/wine/wineserver32; fi
export WINEPREFIX="$state/prefix" WINEARCH=$arch WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installers in a test prefix.
export WINEDLLOVERRIDES="mscoree,mshtml=" HOME="$state/home"

# Whether this kernel runs 32-bit x86 code at all (some virtual machines
# refuse i386 executables outright, and 32-bit Wine with them).
can_run_32bit() {
  timeout 10 /usr/lib/wine/wineserver32 --version >/dev/null 2>&1
}

# The display this tree started, when its X server still runs: the pid is an
# Xvfb and still owns the display's lock.
own_display_alive() {
  [ -f "$state/display" ] && [ -f "$state/xvfb.pid" ] || return 1
  local n pid
  n=$(cut -c2- "$state/display") pid=$(cat "$state/xvfb.pid")
  [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ] &&
    [ "$(tr -d ' ' <"/tmp/.X$n-lock" 2>/dev/null)" = "$pid" ] && [ -e "/tmp/.X11-unix/X$n" ]
}

# The wineservers of this prefix: a server works in a folder named for the
# prefix's device and inode ("server-DEV-INODE").
prefix_servers() {
  [ -d "$WINEPREFIX" ] || return 0
  local id p
  id=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
  for p in $(pgrep -x "$(basename "$server")" || true); do
    case "$(readlink "/proc/$p/cwd" 2>/dev/null)" in */"$id") echo "$p" ;; esac
  done
}
# Ends this prefix's server and waits until it is gone: `wineserver -w`
# returns while the old server still holds its lock, and a new one started
# then would not start (-p exits 2).
end_server() {
  "$server" -k >/dev/null 2>&1 || true
  timeout 60 "$server" -w >/dev/null 2>&1 || true
  local _
  for _ in $(seq 300); do
    [ -z "$(prefix_servers)" ] && return 0
    sleep 0.2
  done
  echo "wine: the server of $WINEPREFIX did not end within 60 s" >&2
  return 1
}
