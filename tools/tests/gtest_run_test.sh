#!/usr/bin/env bash
# How tools/gtest-run judges a program's end: a table of exit statuses and
# outputs, each given by a stand-in for wine-run (or for a native program).
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
gtest_run="$here/../gtest-run"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

whole='[==========] Running 2 tests from 1 test suite.
[ RUN      ] A.One
[       OK ] A.One (1 ms)
[ RUN      ] A.Two
[       OK ] A.Two (1 ms)
[==========] 2 tests from 1 test suite ran. (2 ms total)
[  PASSED  ] 2 tests.'
cut='[==========] Running 2 tests from 1 test suite.
[ RUN      ] A.One
[       OK ] A.One (1 ms)
[ RUN      ] A.Two'
failed='[==========] 2 tests from 1 test suite ran. (2 ms total)
[  PASSED  ] 1 test.
[  FAILED  ] 1 test, listed below:
[  FAILED  ] A.Two'
none='[==========] 0 tests from 0 test suites ran. (0 ms total)
[  PASSED  ] 0 tests.'
skipped='[==========] 2 tests from 1 test suite ran. (2 ms total)
[  PASSED  ] 1 test.
[  SKIPPED ] 1 test, listed below:
[  SKIPPED ] A.Two'

# name | runner (wine-run or native) | output | its status | gtest-run's status
cases=(
  "passed|wine-run|whole|0|0"
  "passed, then killed at its exit|wine-run|whole|137|0"
  "killed before the summary|wine-run|cut|137|137"
  "killed with a failed case|wine-run|failed|137|137"
  "a native program killed|native|whole|137|137"
  "ended with 0 before the summary|wine-run|cut|0|1"
  "no test ran|wine-run|none|0|1"
  "a skipped case|wine-run|skipped|0|0"
  "failed|wine-run|failed|1|1"
  "the whole program skipped|wine-run|none|77|77"
  "timed out|wine-run|whole|124|124"
)
pass=0 fail=0
for c in "${cases[@]}"; do
  IFS='|' read -r name runner output status want <<<"$c"
  mkdir -p "$tmp/$runner"
  prog="$tmp/$runner/wine-run"
  [ "$runner" = native ] && prog="$tmp/$runner/program"
  printf '#!/bin/sh\ncat <<"OUT"\n%s\nOUT\nexit %s\n' "${!output}" "$status" >"$prog"
  chmod +x "$prog"
  "$gtest_run" "$prog" >/dev/null 2>&1
  got=$?
  if [ "$got" = "$want" ]; then
    pass=$((pass + 1))
  else
    fail=$((fail + 1))
    echo "FAILED: $name: gtest-run exited $got, wanted $want"
  fi
done
echo "$pass passed, $fail failed"
((fail == 0))
