#!/usr/bin/env bash
# Every program and library of the Windows tree is a 32-bit x86 PE image.
set -euo pipefail
build=$1
mapfile -t bins < <(find "$build" \( -name '*.exe' -o -name '*.dll' -o -name '*.ax' \) -not -path '*/wine/*' -not -path '*/CMakeFiles/*')
((${#bins[@]})) || { echo "no binaries found" >&2; exit 1; }
bad=0
for b in "${bins[@]}"; do
  fmt=$(i686-w64-mingw32-objdump -f "$b" | sed -n 's/.*file format //p')
  if [ "$fmt" != pei-i386 ]; then echo "$b: $fmt" >&2; bad=1; fi
  if i686-w64-mingw32-objdump -p "$b" | grep -qiE 'DLL Name: (libgcc|libstdc|libwinpthread)'; then
    echo "$b needs a runtime DLL" >&2; bad=1
  fi
done
echo "${#bins[@]} binaries checked"
exit $bad
