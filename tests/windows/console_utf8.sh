#!/bin/sh
# Windows console: a program's UTF-8 text shows as UTF-8, and the console's
# code page is the same after the run as before it. Runs ZEF.exe under Wine
# in a console of its own (script gives it a terminal), from a batch file
# that prints the code page before and after.
#   console_utf8.sh WINE WINEPREFIX ZEF.exe
set -eu
wine=$1
export WINEPREFIX=$2
zef=$3
export WINEDEBUG=-all LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$zef" "$work/ZEF.exe"
printf 'PRINT "\303\211vening"\n' >"$work/evening.zef"
printf '@chcp\r\n@ZEF.exe evening.zef evening.scn\r\n@chcp\r\n' >"$work/run.bat"
cd "$work"
script -qec "\"$wine\" cmd /c run.bat" /dev/null </dev/null >console.txt 2>&1 || true

status=0
if ! grep -q "PRINT \"$(printf '\303\211')vening\"" console.txt; then
  echo "the echo of PRINT \"Évening\" is not UTF-8 on the console:"
  status=1
fi
pages=$(grep -o 'code page: *[0-9]*' console.txt | grep -o '[0-9]*$' | tr '\n' ' ')
set -- $pages
if [ $# -ne 2 ] || [ "$1" != "$2" ]; then
  echo "the console's code page before and after the run: ${pages:-none shown}"
  status=1
fi
if [ $status -ne 0 ]; then od -c console.txt | head -40; fi
exit $status
