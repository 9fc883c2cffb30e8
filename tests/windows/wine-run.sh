#!/bin/sh
# Runs one Windows program under Wine in a prefix of its own and ends that
# prefix's wineserver afterwards: CTest's emulator for the Windows build.
# The prefix is VELMORA2_WINE_PREFIX (the test's build folder), made fresh
# with wineboot; Wine's output goes to files, as a pipe can hang it, and is
# shown afterwards. Exit code 77 (a skip) when Wine is not installed.
set -u
if ! command -v wine >/dev/null 2>&1; then
    echo "Wine is not installed: the Windows program cannot run here (skipped)."
    exit 77
fi
prefix=${VELMORA2_WINE_PREFIX:-$PWD/wine-prefix}
rm -rf "$prefix"
mkdir -p "$prefix"
logs=$prefix.logs
mkdir -p "$logs"
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installer dialogs in a fresh prefix.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
trap 'wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1' EXIT
wineboot -i >"$logs/wineboot.txt" 2>&1 </dev/null
# A crash ends the program with its code instead of a dialog nobody closes.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >"$logs/reg.txt" 2>&1 </dev/null
wine "$@" >"$logs/stdout.txt" 2>"$logs/stderr.txt" </dev/null
code=$?
cat "$logs/stdout.txt"
grep -v 'wine32 is missing\|multiarch needs\|dpkg --add-architecture\|apt-get install wine32' \
    "$logs/stderr.txt" >&2
exit $code
