#!/usr/bin/env bash
# program-format.sh EXE: the delivered program is a 32-bit x86 Windows GUI
# program that needs no runtime DLL beside it.
set -euo pipefail
exe=$1
fmt=$(i686-w64-mingw32-objdump -f "$exe" | sed -n 's/.*file format //p')
[ "$fmt" = pei-i386 ] || { echo "$exe: $fmt, not PE32 i386" >&2; exit 1; }
headers=$(i686-w64-mingw32-objdump -p "$exe")
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || { echo "$exe: not a GUI program" >&2; exit 1; }
if grep -iE 'DLL Name: (libgcc|libstdc|libwinpthread)' <<<"$headers"; then echo "$exe needs a runtime DLL" >&2; exit 1; fi
echo "$exe: PE32 i386, Windows GUI, imports: $(grep 'DLL Name' <<<"$headers" | awk '{print $3}' | tr '\n' ' ')"
