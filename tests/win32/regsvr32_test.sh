#!/usr/bin/env bash
# regsvr32 registers and unregisters a cross-built COM server in the test prefix.
set -euo pipefail
dll=$1
build=${QUINTARO_BUILD:?}
source_dir=${QUINTARO_SOURCE:?}
run() { "$source_dir/tools/wine-run" "$@"; }
key='HKCR\CLSID\{5E0B7D2A-51C3-4C0E-9D7A-2F0A8E41C0DE}\InprocServer32'

run regsvr32 /s "$dll" || exit $?
out=$(run reg query "$key" /v ThreadingModel | tr -d '\r')
echo "$out"
grep -q 'ThreadingModel.*REG_SZ.*Both' <<<"$out"
run reg query "$key" /ve | tr -d '\r' | grep -qi 'tinycom.dll'

run regsvr32 /s /u "$dll"
if run reg query "$key" >/dev/null 2>&1; then
  echo "key still present after unregistration" >&2
  exit 1
fi
echo "registered and unregistered"
