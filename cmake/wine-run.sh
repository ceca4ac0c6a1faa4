#!/usr/bin/env bash
# Runs a Windows program of the build under Wine with the project's environment:
# the Chinese locale (ANSI code page 936), a prefix of the program's width and the
# program directory on the DLL search path. Usage: wine-run.sh 32|64 program [args]
set -u
bits="$1"; shift
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export LC_ALL=zh_CN.UTF-8
if [ "$bits" = 64 ]; then
  export WINEPREFIX="${QUORVEL_WINEPREFIX64:-$HOME/.wine-quorvel64}"
  export WINEARCH=win64
  wine=/usr/lib/wine/wine64
else
  # The shipped 32-bit build. Its prefix is a 32-bit one where the machine runs 32-bit
  # code, otherwise a 64-bit one, where Wine's 32-bit loader runs the program under the CPU
  # emulation (see scripts/setup). The 32-bit loader is started directly: through the
  # 64-bit one, a helper process (start.exe) starts the program and now and then waited
  # for good on a program that had already done its work.
  export WINEPREFIX="${QUORVEL_WINEPREFIX32:-$HOME/.wine-quorvel32}"
  if grep -q '^#arch=win64' "$WINEPREFIX/system.reg" 2>/dev/null; then
    export WINEARCH=win64
    wine=/usr/lib/wine/wine
  else
    export WINEARCH=win32
    wine=wine
  fi
fi
# QUORVEL_DIST is the program directory of the build; Framework.dll lives there.
if [ -n "${QUORVEL_DIST:-}" ]; then
  export WINEPATH="Z:$(printf '%s' "$QUORVEL_DIST" | tr / '\\')"
fi
exec "$wine" "$@"
